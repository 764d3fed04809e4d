#include "uninstaller/win32/autofix.h"

#include <algorithm>

#include "foundation/backends/win32/wide.h"
#include "widgets/dialogs.h"
#include "widgets/metrics.h"

namespace uninst {

namespace {

constexpr int kNameColumnWidth = 200;
constexpr const char* kPrompt =
    "The following invalid entries have been found.Would you like to delete these registry entires?(You can also "
    "delete them manually later)";
constexpr const char* kBackupBox = "Backup these entries before deleting.";

// Height of a text wrapped at `width` device pixels in the form font.
int WrappedHeight(const char* text, int width) {
  HDC dc = GetDC(nullptr);
  if (!dc) return widgets::Scale(26);
  const HGDIOBJ previous = SelectObject(dc, widgets::FormFont());
  RECT r{0, 0, width, 0};
  const std::wstring wide = found::Widen(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return r.bottom - r.top;
}

}  // namespace

bool TfrmAutofix::Create(widgets::Form* owner, std::vector<AutofixRow> rows) {
  using widgets::Scale;
  rows_ = std::move(rows);
  widgets::FormOptions options;
  options.caption = "Invalid entries found";
  options.clientWidth = 480;
  options.clientHeight = 300;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmAutofix";
  if (!widgets::Form::Create(options)) return false;

  widgets::LabelOptions wrap;
  wrap.wordWrap = true;
  widgets::ButtonOptions del;
  del.isDefault = true;
  widgets::ButtonOptions cancel;
  cancel.isCancel = true;
  cancel.modalResult = widgets::ModalResult::Cancel;
  cancel.id = IDCANCEL;
  widgets::CheckBoxOptions ticked;
  ticked.checked = true;
  const bool ok = Label1.Create(*this, {8, 8, 464, 28}, kPrompt, wrap) &&
                  ListView1.Create(*this, {8, 40, 464, 220}, "Invalid entries") &&
                  CheckBox1.Create(*this, {8, 270, 250, 17}, kBackupBox, ticked) &&
                  BitBtn1.Create(*this, {316, 266, 75, 25}, "Delete", del) &&
                  BitBtn2.Create(*this, {397, 266, 75, 25}, "Cancel", cancel);
  if (!ok) return false;
  BitBtn1.OnClick = [this] { BitBtn1Click(); };

  // Laid out for the font the system gives us, which may be wider than the
  // design's: the prompt wraps within the list's width and shows whole, the
  // box's caption is not cut.
  const SIZE client = ClientSize();
  const int margin = Scale(8);
  const int inner = client.cx - 2 * margin;
  const int labelHeight = WrappedHeight(kPrompt, inner) + Scale(2);
  Label1.SetBounds(margin, margin, inner, labelHeight);
  const int listTop = margin + labelHeight + Scale(6);
  const int listHeight = Scale(210);
  ListView1.SetBounds(margin, listTop, inner, listHeight);
  const int bottomTop = listTop + listHeight + Scale(8);
  const int buttonHeight = Scale(25);
  const auto width = [](const widgets::Button& b) {
    return std::max(Scale(75), widgets::FormTextWidth(b.Text().c_str()) + Scale(16));
  };
  const int cancelWidth = width(BitBtn2), deleteWidth = width(BitBtn1);
  BitBtn2.SetBounds(client.cx - margin - cancelWidth, bottomTop, cancelWidth, buttonHeight);
  BitBtn1.SetBounds(client.cx - margin - cancelWidth - Scale(6) - deleteWidth, bottomTop, deleteWidth, buttonHeight);
  CheckBox1.SetBounds(margin, bottomTop + Scale(4), widgets::FormTextWidth(kBackupBox) + Scale(24), Scale(17));
  SetClientSize(client.cx, bottomTop + buttonHeight + margin);
  if (owner) CenterOnOwner();

  ListView1.AddColumn("Invalid entries", kNameColumnWidth);
  ListView1.AddColumn("Command Line", 0);
  ListView1.BeginUpdate();
  for (const AutofixRow& row : rows_) {
    const int item = ListView1.AddItem(row.name);
    if (item >= 0) ListView1.SetItemText(item, 1, row.command);
  }
  ListView1.EndUpdate();
  // "Command Line" takes what the name column leaves of the list's width.
  RECT listClient{};
  GetClientRect(ListView1.Handle(), &listClient);
  const int rest = listClient.right - static_cast<int>(SendMessageW(ListView1.Handle(), LVM_GETCOLUMNWIDTH, 0, 0));
  SendMessageW(ListView1.Handle(), LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(rest > 0 ? rest : 0, 0));
  return true;
}

void TfrmAutofix::BitBtn1Click() {
  // Every listed row, whatever is selected. The rows that stay are named in
  // one warning rather than one box each.
  std::vector<std::string> failures;
  (void)DeleteInvalidEntries(rows_, CheckBox1.Checked(), &failures);
  if (!failures.empty()) {
    std::string text;
    for (const std::string& line : failures) text += (text.empty() ? "" : "\r\n") + line;
    widgets::MessageDlg(text, widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::Ok);
  }
  SetModalResult(widgets::ModalResult::Ok);
}

}  // namespace uninst
