#include "uninstaller/win32/restoredeleted.h"

#include <algorithm>

#include "uninstaller/core/entrybackup.h"
#include "widgets/dialogs.h"
#include "widgets/metrics.h"

namespace uninst {

namespace {
constexpr int kNameColumnWidth = 200;
constexpr const char* kPrompt = "Please select a program entry which you want to restore and click 'Restore' button.";
}  // namespace

bool TfrmRestore::Create(widgets::Form* owner) { return Create(owner, BackupFolder()); }

bool TfrmRestore::Create(widgets::Form* owner, const std::string& folder) {
  folder_ = folder;
  widgets::FormOptions options;
  options.caption = "Restore";
  options.clientWidth = 450;
  options.clientHeight = 300;
  options.border = widgets::BorderStyle::Sizeable;
  options.position = widgets::Position::OwnerCenter;
  options.owner = owner;
  options.className = "TfrmRestore";
  if (!widgets::Form::Create(options)) return false;

  widgets::ButtonOptions restore;
  restore.isDefault = true;
  widgets::ButtonOptions cancel;
  cancel.isCancel = true;
  cancel.modalResult = widgets::ModalResult::Cancel;
  cancel.id = IDCANCEL;
  const bool ok = Label1.Create(*this, {8, 10, 434, 13}, kPrompt) &&
                  ListView1.Create(*this, {8, 30, 434, 224}, "Backups") &&
                  BitBtn3.Create(*this, {8, 266, 75, 25}, "Delete") &&
                  BitBtn1.Create(*this, {286, 266, 75, 25}, "Restore", restore) &&
                  BitBtn2.Create(*this, {367, 266, 75, 25}, "Cancel", cancel);
  if (!ok) return false;
  ListView1.AddColumn("Program Entry", kNameColumnWidth);
  ListView1.AddColumn("Backup Date", 0);
  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BitBtn3.OnClick = [this] { BitBtn3Click(); };

  // The system's font may be wider than the design's: the prompt shows whole.
  const int needed = widgets::FormTextWidth(kPrompt) + widgets::Scale(16);
  const SIZE client = ClientSize();
  if (needed > client.cx) SetClientSize(needed, client.cy);
  OnResize = [this] { Layout(); };
  Layout();
  if (owner) CenterOnOwner();
  FormCreate();
  return true;
}

void TfrmRestore::Layout() {
  using widgets::Scale;
  const SIZE client = ClientSize();
  const int margin = Scale(8);
  const int buttonHeight = Scale(25);
  const int buttonTop = client.cy - margin - buttonHeight;
  const int labelHeight = Scale(16);  // room for the system font's taller line
  Label1.SetBounds(margin, Scale(10), std::max(0, static_cast<int>(client.cx) - 2 * margin), labelHeight);
  const int listTop = Scale(10) + labelHeight + Scale(4);
  ListView1.SetBounds(margin, listTop, std::max(0, static_cast<int>(client.cx) - 2 * margin),
                      std::max(0, buttonTop - margin - listTop));
  const auto width = [](const widgets::Button& b) {
    return std::max(Scale(75), widgets::FormTextWidth(b.Text().c_str()) + Scale(16));
  };
  BitBtn3.SetBounds(margin, buttonTop, width(BitBtn3), buttonHeight);
  const int cancelWidth = width(BitBtn2), restoreWidth = width(BitBtn1);
  BitBtn2.SetBounds(client.cx - margin - cancelWidth, buttonTop, cancelWidth, buttonHeight);
  BitBtn1.SetBounds(client.cx - margin - cancelWidth - Scale(6) - restoreWidth, buttonTop, restoreWidth, buttonHeight);
  FitDateColumn();
}

void TfrmRestore::FormCreate() {
  // Sorted by the model: by stamp, descending, so the newest comes first.
  ListView1.BeginUpdate();
  ListView1.Clear();
  stamps_.clear();
  for (const RestoreRow& row : ListEntryBackups(folder_)) {
    const int item = ListView1.AddItem(row.caption);
    if (item < 0) continue;
    ListView1.SetItemText(item, 1, row.dateText);
    stamps_.push_back(row.stamp);
  }
  ListView1.EndUpdate();
  FitDateColumn();
}

std::string TfrmRestore::StampOf(int row) const {
  return row >= 0 && static_cast<size_t>(row) < stamps_.size() ? stamps_[static_cast<size_t>(row)] : std::string();
}

void TfrmRestore::FitDateColumn() {
  const HWND list = ListView1.Handle();
  if (!list) return;
  RECT client{};
  GetClientRect(list, &client);
  const int nameWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  const int rest = client.right - nameWidth;
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(rest > 0 ? rest : 0, 0));
}

void TfrmRestore::BitBtn1Click() {
  const int row = ListView1.SelectedIndex();
  if (row < 0) return;
  const std::string question = "Are you sure you want to restore the program entry " + ListView1.ItemText(row, 0) +
                               " to the system registry?";
  if (widgets::MessageDlg(question, widgets::MsgDlgType::Confirmation, widgets::MsgDlgButtons::YesNo) ==
      widgets::ModalResult::No) {
    return;
  }
  // The import tells the user of a missing file, of a line it cannot read
  // (and then writes nothing) and of deletions it skipped; the dialog closes
  // anyway, and so does it after a refused write, which the general error box
  // shows.
  SetModalResult(widgets::ModalResult::Ok);
  (void)RestoreEntryBackup(folder_, StampOf(row));
}

void TfrmRestore::BitBtn3Click() {
  const int row = ListView1.SelectedIndex();
  if (row < 0) return;
  // No question and no message: the row goes whether or not the file was there.
  (void)DeleteEntryBackup(folder_, StampOf(row));
  ListView1.DeleteItem(row);
  stamps_.erase(stamps_.begin() + row);
  FitDateColumn();
}

}  // namespace uninst
