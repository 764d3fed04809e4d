#include "cleaner/app/win32/ignoredialog.h"

#include "foundation/platform.h"
#include "foundation/regviews.h"
#include "widgets/dialogs.h"

namespace cleaner {

namespace {
// Location, value, what, view, added: widths at 96 DPI.
constexpr int kLocationWidth = 250;
constexpr int kValueWidth = 100;
constexpr int kWhatWidth = 110;
constexpr int kViewWidth = 50;
constexpr int kAddedWidth = 130;
}  // namespace

bool TfrmIgnoreList::Create(widgets::Form* owner, const std::string& path) {
  path_ = path;
  twoViews_ = found::HasWow32View();
  widgets::FormOptions options;
  options.caption = "Ignore list";
  options.clientWidth = 640;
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
      Label1.Create(*this, {8, 10, 624, 13},
                    "These entries are left out of every scan. Select the ones to be scanned again and click "
                    "'Remove'.") &&
      ListView1.Create(*this, {8, 30, 624, 244}, "Ignored entries", list) &&
      btnRemove.Create(*this, {8, 286, 75, 25}, "Remove") &&
      btnClose.Create(*this, {557, 286, 75, 25}, "Close", close);
  if (!ok) return false;
  for (const std::string& column : IgnoreColumns(twoViews_)) {
    const int width = column == "Location" ? kLocationWidth
                      : column == "Value"  ? kValueWidth
                      : column == "Ignored" ? kWhatWidth
                      : column == "View"    ? kViewWidth
                                            : kAddedWidth;
    ListView1.AddColumn(column, width);
  }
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

void TfrmIgnoreList::SelectionChanged() { btnRemove.SetEnabled(!ListView1.SelectedIndices().empty()); }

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
