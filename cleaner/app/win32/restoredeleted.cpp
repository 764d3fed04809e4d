#include "cleaner/app/win32/restoredeleted.h"

#include "cleaner/app/threadclean.h"
#include "widgets/dialogs.h"
#include "widgets/metrics.h"

namespace cleaner {

namespace {
constexpr int kDateColumnWidth = 250;
}  // namespace

bool TfrmRestore::Create(widgets::Form* owner) { return Create(owner, BackupFolder()); }

bool TfrmRestore::Create(widgets::Form* owner, const std::string& folder) {
  folder_ = folder;
  widgets::FormOptions options;
  options.caption = "Restore";
  options.clientWidth = 450;
  options.clientHeight = 300;
  options.border = widgets::BorderStyle::Dialog;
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
  const bool ok =
      Label1.Create(*this, {8, 10, 434, 13},
                    "Please select a backup which you want to restore and click 'Restore' button.") &&
      ListView1.Create(*this, {8, 30, 434, 224}, "Backups") &&
      BitBtn3.Create(*this, {8, 266, 75, 25}, "Delete") &&
      BitBtn1.Create(*this, {286, 266, 75, 25}, "Restore", restore) &&
      BitBtn2.Create(*this, {367, 266, 75, 25}, "Cancel", cancel);
  if (!ok) return false;
  ListView1.AddColumn("Creation Date", kDateColumnWidth);
  ListView1.AddColumn("Size", 0);
  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BitBtn3.OnClick = [this] { BitBtn3Click(); };
  FormCreate();
  return true;
}

void TfrmRestore::FormCreate() {
  // Sorted by the model: by name, descending, so the newest comes first.
  ListView1.BeginUpdate();
  ListView1.Clear();
  names_.clear();
  for (const BackupEntry& entry : ListBackups(folder_)) {
    const int row = ListView1.AddItem(entry.caption);
    if (row < 0) continue;
    ListView1.SetItemText(row, 1, entry.sizeText);
    names_.push_back(entry.name);
  }
  ListView1.EndUpdate();
  FitSizeColumn();
  // Nothing is selected: "Restore" and "Delete" act only on a backup the user
  // chose.
}

std::string TfrmRestore::BackupNameOf(int row) const {
  return row >= 0 && static_cast<size_t>(row) < names_.size() ? names_[static_cast<size_t>(row)] : std::string();
}

void TfrmRestore::FitSizeColumn() {
  const HWND list = ListView1.Handle();
  RECT client{};
  GetClientRect(list, &client);
  const int dateWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  const int rest = client.right - dateWidth;
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(rest > 0 ? rest : 0, 0));
}

void TfrmRestore::BitBtn1Click() {
  const int row = ListView1.SelectedIndex();
  if (row < 0) return;
  const std::string question =
      "Are you sure you want to restore " + ListView1.ItemText(row, 0) + " to the system registry?";
  if (widgets::MessageDlg(question, widgets::MsgDlgType::Confirmation, widgets::MsgDlgButtons::YesNo) ==
      widgets::ModalResult::No) {
    return;
  }
  // The import tells the user of a missing file, of a line it cannot read
  // (and then writes nothing) and of deletions it skipped; the dialog closes
  // anyway.
  (void)RestoreBackup(folder_, BackupNameOf(row));
  SetModalResult(widgets::ModalResult::Ok);
}

void TfrmRestore::BitBtn3Click() {
  const int row = ListView1.SelectedIndex();
  if (row < 0) return;
  // A backup is the only way back from its repair: asked first.
  const std::string question = "Are you sure you want to delete " + ListView1.ItemText(row, 0) +
                               "? The repair it holds can then no longer be undone.";
  if (widgets::MessageDlg(question, widgets::MsgDlgType::Confirmation, widgets::MsgDlgButtons::YesNo) !=
      widgets::ModalResult::Yes) {
    return;
  }
  // The row goes whether or not the file was there.
  (void)DeleteBackup(folder_, BackupNameOf(row));
  ListView1.DeleteItem(row);
  names_.erase(names_.begin() + row);
  FitSizeColumn();
}

}  // namespace cleaner
