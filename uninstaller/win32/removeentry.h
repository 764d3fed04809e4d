// TfrmRemoveEntry: asks what to do after a failed or finished uninstall. The
// error form offers to remove the entry from the list (with a backup box);
// the folder form offers to delete the leftover installation folder.
#pragma once

#include <string>

#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

enum class RemoveEntryKind { Error, Folder };

class TfrmRemoveEntry : public widgets::Form {
 public:
  // Set before Create.
  std::string ProgramName;
  RemoveEntryKind Kind = RemoveEntryKind::Error;
  std::string Folder;  // the folder form's path

  // Builds the form for its kind, centred on the owner.
  [[nodiscard]] bool Create(widgets::Form* owner);

  widgets::Label lblMessage;
  widgets::Button btnRemove;  // "Remove Entry" or "Delete All"; closes with OK
  widgets::Button btnCancel;
  widgets::Button btnBrowse;  // "Browse the directory", folder form only
  widgets::CheckBox chkBackup;
  HWND Image1 = nullptr;
  HWND Bevel1 = nullptr;
};

}  // namespace uninst
