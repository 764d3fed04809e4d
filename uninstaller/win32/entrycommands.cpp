#include "uninstaller/win32/entrycommands.h"

#include <optional>
#include <string>

#include "uninstaller/core/entrybackup.h"
#include "uninstaller/win32/autofix.h"
#include "uninstaller/win32/modifyentry.h"
#include "uninstaller/win32/restoredeleted.h"
#include "widgets/dialogs.h"

namespace uninst {

namespace {
constexpr const char* kRegFilter = "Registry files(*.reg)|*.reg";
}  // namespace

bool BackupEntryCommand(const TResultData* entry) {
  if (!entry) return false;
  if (BackupEntry(*entry)) return true;
  // The user may count on this copy before removing the entry.
  widgets::MessageDlg(BackupFailedText(entry->ProgramName), widgets::MsgDlgType::Warning,
                      widgets::MsgDlgButtons::Ok);
  return false;
}

bool RemoveEntryCommand(const TResultData* entry) {
  if (!entry) return false;
  // The question is modal and the list may be listed anew meanwhile.
  const EntryKey key = entry->Key();
  const std::string name = entry->ProgramName;
  const std::string question = "Are you sure you want to remove " + name + " from the installed programs list?";
  if (widgets::MessageDlg(question, widgets::MsgDlgType::Confirmation, widgets::MsgDlgButtons::OkCancel) !=
      widgets::ModalResult::Ok) {
    return false;
  }
  switch (BackUpAndRemoveEntry(key, name)) {
    case RemoveOutcome::Removed:
      return true;
    case RemoveOutcome::NotBackedUp:
      widgets::MessageDlg(BackupFailedText(name), widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::Ok);
      return false;
    case RemoveOutcome::NotRemoved:
      break;
  }
  widgets::MessageDlg(RemoveFailedText(name), widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::Ok);
  return false;
}

bool RestoreRemovedCommand(widgets::Form& owner) {
  TfrmRestore dialog;
  if (!dialog.Create(&owner)) return false;
  return dialog.ShowModal() == widgets::ModalResult::Ok;
}

void BackupAllCommand() {
  widgets::FileDialogOptions options;
  options.filter = kRegFilter;
  options.overwritePrompt = true;
  const std::optional<std::string> chosen = widgets::SaveFileDialog(options);
  if (!chosen) return;
  const std::string file = BackupAllFileName(*chosen);
  if (!ExportAll(file)) {
    widgets::MessageDlg(SaveAllFailedText(file), widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::Ok);
    return;
  }
  widgets::MessageDlg("Uninstall information saved to: " + file, widgets::MsgDlgType::Information,
                      widgets::MsgDlgButtons::Ok);
}

bool RestoreAllCommand() {
  widgets::FileDialogOptions options;
  options.filter = kRegFilter;
  options.overwritePrompt = false;
  const std::optional<std::string> chosen = widgets::OpenFileDialog(options);
  if (!chosen) return false;
  // A missing file, or one with a line the import cannot read, is reported by
  // the import, and then nothing was restored.
  if (!ImportAll(*chosen)) return false;
  widgets::MessageDlg("Uninstall information restored from " + *chosen, widgets::MsgDlgType::Information,
                      widgets::MsgDlgButtons::Ok);
  return true;
}

bool AutofixCommand(widgets::Form& owner, const ProgramList& list) {
  std::vector<AutofixRow> rows = InvalidEntries(list);
  if (rows.empty()) {
    widgets::MessageDlg("All programs installed on your system are OK,no invalid entries found.",
                        widgets::MsgDlgType::Information, widgets::MsgDlgButtons::Ok);
    return false;
  }
  TfrmAutofix dialog;
  if (!dialog.Create(&owner, std::move(rows))) return false;
  return dialog.ShowModal() == widgets::ModalResult::Ok;
}

bool ModifyCommand(widgets::Form& owner, TResultData* entry) {
  if (!entry) return false;
  TfrmModify dialog;
  if (!dialog.Create(&owner, *entry)) return false;
  return dialog.ShowModal() == widgets::ModalResult::Ok;
}

}  // namespace uninst
