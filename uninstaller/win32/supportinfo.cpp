#include "uninstaller/win32/supportinfo.h"

#include <algorithm>

#include "foundation/platform.h"
#include "uninstaller/core/listservices.h"
#include "uninstaller/win32/main.h"
#include "widgets/metrics.h"

namespace uninst {

namespace {

constexpr int kBottomPanel = 35;  // Panel1: the line and the Close button

}  // namespace

bool Tfrmsupportinfo::Create(TfrmUninstaller& main) {
  widgets::FormOptions options;
  options.caption = "Support Info";
  options.clientWidth = 298;
  options.clientHeight = 192;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = &main;
  options.className = "Tfrmsupportinfo";
  if (!widgets::Form::Create(options)) return false;
  widgets::LabelOptions bold;
  bold.bold = true;
  widgets::ButtonOptions close;
  close.isCancel = true;
  close.modalResult = widgets::ModalResult::Cancel;
  close.id = IDCANCEL;
  if (!lbname.Create(*this, {8, 8, 280, 16}, "lbname", bold) ||
      !Label1.Create(*this, {8, 30, 280, 14}, "Use the following information to get technical support for") ||
      !lbname2.Create(*this, {8, 48, 280, 14}, "lbname2") || !BitBtn1.Create(*this, {215, 160, 75, 25}, "Close", close)) {
    return false;
  }
  Bevel1 = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 10, 2, Handle(), nullptr,
                           nullptr, nullptr);
  panelLeft_ = widgets::Scale(8);
  panelTop_ = widgets::Scale(72);
  FormShow(main);
  FitLabels();
  LayoutBottom();
  return true;
}

void Tfrmsupportinfo::FormShow(TfrmUninstaller& main) {
  const TResultData* entry = main.Programs().At(EntryIndex);
  if (!entry) return;
  const SupportInfo info = ReadSupportInfo(*entry);
  if (!info.displayName.empty()) {
    lbname.SetText(info.displayName);
    lbname2.SetText(info.displayName);
  }
  const int h = lbname.BoundsRect().bottom - lbname.BoundsRect().top;
  for (const SupportRow& row : info.rows) {
    AddInfoRow(row.stepRows * h, row.caption, row.value, row.link);
    RowTop += row.trailingRows * h;
  }
}

void Tfrmsupportinfo::AddInfoRow(int step, const std::string& caption, const std::string& value,
                                 const std::string& link) {
  using widgets::Scale;
  RowTop += step;
  const int lineHeight = Scale(14);
  Row row;
  row.caption = std::make_unique<widgets::Label>();
  const int captionWidth = widgets::FormTextWidth(caption.c_str()) + Scale(2);
  if (!row.caption->Create(*this, {0, 0, 10, 10}, caption)) return;
  row.caption->SetBounds(panelLeft_, panelTop_ + RowTop, captionWidth, lineHeight);

  const int valueLeft = widgets::FormTextWidth("Support Information: ");
  const int valueWidth = widgets::FormTextWidth(value.c_str()) + Scale(2);
  widgets::Window* valueControl = nullptr;
  if (!link.empty()) {
    row.link = std::make_unique<widgets::LinkLabel>();
    if (!row.link->Create(*this, {0, 0, 10, 10}, value)) return;
    const std::string address = link;
    row.link->OnClick = [address] { found::CurrentPlatform().shell->Open(address); };
    valueControl = row.link.get();
  } else {
    row.plain = std::make_unique<widgets::Label>();
    if (!row.plain->Create(*this, {0, 0, 10, 10}, value)) return;
    valueControl = row.plain.get();
  }
  valueControl->SetBounds(panelLeft_ + valueLeft, panelTop_ + RowTop, valueWidth, lineHeight);
  rows_.push_back(std::move(row));

  // Wider for a long value, taller so the Close button stays below the rows.
  const SIZE client = ClientSize();
  int width = client.cx, height = client.cy;
  if (width < panelLeft_ + valueLeft + valueWidth) width = panelLeft_ + valueLeft + valueWidth + Scale(20);
  const int r = lineHeight;
  if (height - r < panelTop_ + RowTop + r + Scale(kBottomPanel)) {
    height = panelTop_ + RowTop + 2 * r + Scale(kBottomPanel);
  }
  if (width != client.cx || height != client.cy) SetClientSize(width, height);
}

void Tfrmsupportinfo::FitLabels() {
  // The fixed texts and the names show whole in the system's font.
  int width = ClientSize().cx;
  for (widgets::Label* label : {&lbname, &Label1, &lbname2}) {
    const RECT r = label->BoundsRect();
    const widgets::FontStyle style = label == &lbname ? widgets::FontStyle::Bold : widgets::FontStyle::Normal;
    const int needed = widgets::FormTextWidth(label->Text().c_str(), style) + widgets::Scale(2);
    if (needed > r.right - r.left) label->SetBounds(r.left, r.top, needed, r.bottom - r.top);
    width = std::max(width, static_cast<int>(r.left) + needed + widgets::Scale(8));
  }
  if (width != ClientSize().cx) SetClientSize(width, ClientSize().cy);
}

void Tfrmsupportinfo::LayoutBottom() {
  using widgets::Scale;
  const SIZE client = ClientSize();
  const int top = client.cy - Scale(kBottomPanel);
  SetWindowPos(Bevel1, nullptr, 0, top, client.cx, 2, SWP_NOZORDER | SWP_NOACTIVATE);
  BitBtn1.SetBounds(client.cx - Scale(83), top + Scale(6), Scale(75), Scale(25));
}

}  // namespace uninst
