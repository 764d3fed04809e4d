// TFindIcon: the listing worker. It walks the Uninstall key, works out for
// every program entry its install folder, icon, install date, support flag
// and buttons, and hands each finished entry to the GUI thread; at its end
// the main window sorts and counts.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "foundation/registry.h"
#include "foundation/thread.h"
#include "uninstaller/core/resultdata.h"

namespace uninst {

// The main window's side of a listing, called on the GUI thread only.
class ListingHost {
 public:
  virtual ~ListingHost() = default;
  // AddEntry: the record is complete but for IsNew (set by the worker's
  // hand-over before this call) and Id (set when appended).
  virtual void AddEntry(std::unique_ptr<TResultData> entry, int progress) = 0;
  virtual void ListingDone() = 0;
};

// The rules, each on the open key of one entry (HKEY_LOCAL_MACHINE).

// "InstallLocation", else "Inno Setup: App Path", else derived from
// "UninstallString"; GetLongPath(AddBackslash(...)), or empty.
std::string InstallFolderRule(found::TRegistry& key);
// The folder an uninstall command points to (the derivation step alone):
// InstallShield's and Wise's log-file command lines, a second path cut off,
// the Windows folder refused. Not yet in long form.
std::string FolderFromUninstallCommand(const std::string& command);
// The icon file: "DisplayIcon" without its ",index", else the largest .exe or
// .ico of the Windows Installer cache folder (Installer entries) or of the
// install folder. Empty when none.
std::string IconRule(found::TRegistry& key, const std::string& keyName, const std::string& installFolder);
// The largest plain .exe/.ico file of a folder (ending with "\"), the first
// listed of equal sizes; empty when there is none.
std::string IconFileOfFolder(const std::string& folder);
// "InstallDate" as YYYYMMDD, else the install folder's creation time; 0 when
// neither gives a date.
double InstallDateRule(found::TRegistry& key, const std::string& installFolder);
bool HasSupportInfoRule(found::TRegistry& key, const std::string& installFolder);
// 3 when "NoModify" is the integer 1; else 2 when "ModifyPath" is not empty;
// else 1.
int ModifyModeRule(found::TRegistry& key);

// One entry as the walk builds it (all but IsNew, Id and the texts the GUI
// thread formats); nullopt for a key that is no program entry. Given
// `iconFile`, the shell's icon lookup is left to the caller: the entry's
// IconIndex stays -1 and the file to look up (or empty) is put there.
std::optional<TResultData> ReadEntry(const EntryKey& where, std::string* iconFile = nullptr);

class TFindIcon : public found::TThread {
 public:
  // Loads the snapshot and starts at once. `host` must outlive the worker, or
  // Detach it first (from the GUI thread).
  TFindIcon(found::GuiDispatcher& gui, ListingHost* host);
  ~TFindIcon() override;
  // The window is going: no further hand-over reaches it, the walk stops.
  void Detach();

  // Entries read ahead of the one handed over, so that the shell finds their
  // icons meanwhile on a thread of its own. 0 reads each entry when its turn
  // comes (tests that change keys between hand-overs).
  static std::atomic<size_t> ReadAhead;

 protected:
  void Execute() override;

 private:
  // The walk itself; it returns early when the window has gone.
  void Walk();

  ListingHost* host_;  // GUI thread only
  std::string snapshot_;
};

}  // namespace uninst
