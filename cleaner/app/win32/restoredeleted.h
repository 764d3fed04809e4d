// TfrmRestore: the modal dialog that lists the backups of earlier repairs,
// imports one back into the registry, or deletes backups. It returns Ok
// after a restore and Cancel otherwise; the problem list is not touched.
#pragma once

#include <string>
#include <vector>

#include "cleaner/app/restorelist.h"
#include "widgets/controls.h"
#include "widgets/window.h"

namespace cleaner {

class TfrmRestore : public widgets::Form {
 public:
  TfrmRestore() = default;
  // Builds the dialog, centred on `owner`, and lists the backups of the
  // cleaner's Backups folder, or of `folder` (ending with a backslash).
  [[nodiscard]] bool Create(widgets::Form* owner);
  [[nodiscard]] bool Create(widgets::Form* owner, const std::string& folder);

  widgets::Label Label1;
  widgets::ListView ListView1;  // caption, size; the backup name stays with the row
  widgets::Button BitBtn1, BitBtn2, BitBtn3;

  // The backup a row stands for; empty for no row.
  std::string BackupNameOf(int row) const;

  void BitBtn1Click();
  void BitBtn3Click();

 private:
  void FormCreate();
  // The "Size" column takes what "Creation Date" leaves of the list's width.
  void FitSizeColumn();

  std::string folder_;
  std::vector<std::string> names_;  // per row, in row order
};

}  // namespace cleaner
