// TfrmRestore: the uninstall manager's modal dialog that lists the backed-up
// entries, imports one back into the registry, or deletes backups. It closes
// with Ok after a restore (the caller refreshes its list), else with Cancel.
#pragma once

#include <string>
#include <vector>

#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmRestore : public widgets::Form {
 public:
  TfrmRestore() = default;
  // Builds the dialog, centred on `owner`, listing the backups of the
  // uninstall manager's Backups folder, or of `folder` (ending with "\").
  [[nodiscard]] bool Create(widgets::Form* owner);
  [[nodiscard]] bool Create(widgets::Form* owner, const std::string& folder);

  widgets::Label Label1;
  widgets::ListView ListView1;  // program entry, backup date; the stamp stays with the row
  widgets::Button BitBtn1, BitBtn2, BitBtn3;  // Restore, Cancel, Delete

  // The stamp a row stands for; empty for no row.
  std::string StampOf(int row) const;

  void BitBtn1Click();
  void BitBtn3Click();

 private:
  void FormCreate();
  void Layout();
  void FitDateColumn();

  std::string folder_;
  std::vector<std::string> stamps_;  // per row, in row order
};

}  // namespace uninst
