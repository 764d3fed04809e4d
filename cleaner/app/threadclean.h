// TCleaning: the repair worker. It first writes every ticked registry key and
// value into one backup file of the Backups folder (recorded in index.ini),
// then deletes what the ticked problems name, section by section, reporting
// each step to the progress dialog and marking what it repaired. Nothing is
// deleted without a backup, and a row is marked only when its key, value or
// file is really gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cleaner/app/problemlist.h"
#include "cleaner/scan/regdata.h"
#include "cleaner/scan/scanhost.h"
#include "foundation/ioregistry.h"
#include "foundation/registry.h"
#include "foundation/thread.h"

namespace cleaner {

// "...\Quorvell\Cobaltine\Backups\" under the user's application data folder.
std::string BackupFolder();

class TCleaning : public found::TThread {
 public:
  // Starts at once. `list` is read from the worker while the main window is
  // disabled behind the modal dialog; `dialog` is touched only on the GUI
  // thread and only while no stop request is set (a closed dialog may be gone).
  TCleaning(found::GuiDispatcher& gui, ProblemTree& list, ScanDialogHost* dialog);
  ~TCleaning() override;

  ScanDialogHost* Dialog;
  std::unique_ptr<found::TIORegistry> Exporter;
  ProblemNode* CurrentRow = nullptr;
  std::string SectionText;
  std::string ItemText;
  int Progress = 0;

  // Read on the GUI thread once the worker has ended.
  const RepairOutcome& Outcome() const { return outcome_; }
  // The backup file written by this run (empty before the backup step).
  const std::string& BackupFile() const { return backupFile_; }

  // The GUI-thread updates of the dialog.
  void ShowSectionStatus();
  void ShowItemStatus();

  // Deletes the emptied menu-order keys from `path` upwards, stopping at a key
  // with subkeys and never leaving "...\Start Menu2\Programs\".
  static void PruneMenuOrder(found::TRegistry& reg, std::string path);
  // Rewrites "MRUList" of the open key from the names of its values.
  static void RebuildMruList(found::TRegistry& reg);

 protected:
  void Execute() override;

 private:
  // What the backup could not hold: rows that must not be deleted.
  bool Backup(std::vector<const ProblemNode*>& notBackedUp);
  // Deletes what the row names; true when it is gone afterwards.
  bool Repair(ProblemNode& row, const ProblemNode& section, found::TRegistry& reg);
  bool StillPresent(const TRegData& d, found::TRegistry& reg);
  // Whether the row's key has a value "MRUList".
  static bool HasMruList(found::TRegistry& reg, const TRegData& d);

  ProblemTree& list_;
  RepairOutcome outcome_;
  std::string backupFile_;
  bool currentGone_ = false;
  int total_ = 0;
  int done_ = 0;
};

}  // namespace cleaner
