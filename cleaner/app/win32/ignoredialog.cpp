#include "cleaner/app/win32/ignoredialog.h"

#include <algorithm>

#include "foundation/platform.h"
#include "foundation/regviews.h"
#include "widgets/dialogs.h"

namespace cleaner {

namespace {
// Widths at 96 DPI; the location takes what the others leave.
constexpr int kValueWidth = 110;
constexpr int kWhatWidth = 175;
constexpr int kViewWidth = 50;
constexpr int kAddedWidth = 135;
constexpr int kLeastLocationWidth = 150;
}  // namespace

bool TfrmIgnoreList::Create(widgets::Form* owner, const std::string& path) {
  path_ = path;
  twoViews_ = found::HasWow32View();
  widgets::FormOptions options;
  options.caption = "Ignore list";
  options.clientWidth = 760;
  options.clientHeight = 320;
  options.border = widgets::BorderStyle::Dialog;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmIgnoreList";
  if (!widgets::Form::Create(options)) return false;

  widgets::ListViewOptions list;
  list.multiSelect = true;
  widgets::ButtonOptions close;
  close.isCancel = true;
  close.isDefault = true;
  close.modalResult = widgets::ModalResult::Cancel;
  close.id = IDCANCEL;
  const bool ok =
      Label1.Create(*this, {8, 10, 744, 13},
                    "These entries are left out of every scan. Select the ones to be scanned again and click "
                    "'Remove'.") &&
      ListView1.Create(*this, {8, 30, 744, 244}, "Ignored entries", list) &&
      btnRemove.Create(*this, {8, 286, 75, 25}, "Remove") &&
      btnClose.Create(*this, {677, 286, 75, 25}, "Close", close);
  if (!ok) return false;
  for (const std::string& column : IgnoreColumns(twoViews_)) {
    const int width = column == "Value"     ? kValueWidth
                      : column == "Ignored" ? kWhatWidth
                      : column == "View"    ? kViewWidth
                      : column == "Added"   ? kAddedWidth
                                            : kLeastLocationWidth;
    ListView1.AddColumn(column, width);
  }
  FitLocationColumn();
  btnRemove.SetEnabled(false);
  btnRemove.OnClick = [this] { btnRemoveClick(); };
  ListView1.OnSelectionChanged = [this] { SelectionChanged(); };
  return true;
}

IgnoreFileResult TfrmIgnoreList::Load() {
  IgnoreList list;
  const IgnoreFileResult read = LoadIgnoreList(path_, list);
  if (read.ok()) ShowRows(list);
  return read;
}

void TfrmIgnoreList::ShowRows(const IgnoreList& list) {
  rows_ = IgnoreRows(list, *found::CurrentPlatform().locale, twoViews_);
  ListView1.BeginUpdate();
  ListView1.Clear();
  for (const IgnoreRow& row : rows_) {
    const int item = ListView1.AddItem(row.location);
    if (item < 0) continue;
    int column = 1;
    ListView1.SetItemText(item, column++, row.value);
    ListView1.SetItemText(item, column++, row.what);
    if (twoViews_) ListView1.SetItemText(item, column++, row.view);
    ListView1.SetItemText(item, column, row.added);
  }
  ListView1.EndUpdate();
  SelectionChanged();
}

void TfrmIgnoreList::FitLocationColumn() {
  const HWND list = ListView1.Handle();
  RECT client{};
  GetClientRect(list, &client);
  const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  int others = 0;
  for (int column = 1; column < columns; ++column) {
    others += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
  }
  const int least = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(std::max(static_cast<int>(client.right) - others, least), 0));
}

void TfrmIgnoreList::SelectionChanged() {
  const bool chosen = !ListView1.SelectedIndices().empty();
  // A button disabled while it has the focus would leave the keyboard with
  // nowhere to go: Esc and Tab would do nothing.
  if (!chosen && GetFocus() == btnRemove.Handle()) ListView1.Focus();
  btnRemove.SetEnabled(chosen);
}

const IgnoredEntry* TfrmIgnoreList::EntryOf(int row) const {
  return row >= 0 && static_cast<size_t>(row) < rows_.size() ? &rows_[static_cast<size_t>(row)].entry : nullptr;
}

void TfrmIgnoreList::btnRemoveClick() {
  std::vector<IgnoredEntry> leaving;
  for (const int row : ListView1.SelectedIndices()) {
    if (const IgnoredEntry* entry = EntryOf(row)) leaving.push_back(*entry);
  }
  if (leaving.empty()) return;
  IgnoreList saved;
  const IgnoreFileResult result = RemoveFromIgnoreList(path_, leaving, saved);
  if (!result.ok()) {
    widgets::MessageDlg(IgnoreFileErrorText(path_, result) + " Nothing was removed from it.",
                        widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::Ok);
    return;
  }
  // What the file holds now, also entries another window added meanwhile.
  ShowRows(saved);
}

}  // namespace cleaner
