// TFindIcon: the listing worker. It walks the Uninstall key, works out for
// every program entry its install folder, icon, install date, support flag
// and buttons, and hands each finished entry to the GUI thread; at its end
// the main window sorts and counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/registry.h"
#include "foundation/thread.h"
#include "uninstaller/core/resultdata.h"

namespace uninst {

// The main window's side of a listing, called on the GUI thread only. The
// entries come first, each with its identity and IconIndex -1 (the default
// picture); when the list is complete (ListingDone) their icons follow, the
// shown entries' first, until IconsDone.
class ListingHost {
 public:
  virtual ~ListingHost() = default;
  // AddEntry: the record is complete but for its icon.
  virtual void AddEntry(std::unique_ptr<TResultData> entry, int progress) = 0;
  virtual void ListingDone() = 0;
  // The icon of the entry with this identity, which may be gone by now.
  virtual void IconFound(std::uint64_t /*entryId*/, int /*iconIndex*/) {}
  // Every entry with an icon file has had its icon looked up.
  virtual void IconsDone() {}
  // The identities of the entries the window shows now: their icons come next.
  virtual std::vector<std::uint64_t> VisibleEntries() { return {}; }
};

// An entry's values, read in one enumeration (name, type and data a step):
// the rules look them up here instead of asking the registry once for each
// name they try, most of which an entry does not have.
class EntryValues {
 public:
  // The values of the open key; none when it has no key open.
  explicit EntryValues(found::TRegistry& key);
  // Whether the value is there and readable.
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  // A text or expandable text; empty when missing or of another type.
  std::string Text(const std::string& name) const;
  // Null when missing or unreadable.
  const found::RegValue* Find(const std::string& name) const;

 private:
  std::vector<found::NamedValue> values_;
};

// The rules, each on the values of one entry, read once.

// "InstallLocation", else "Inno Setup: App Path", else derived from
// "UninstallString"; GetLongPath(AddBackslash(...)), or empty.
std::string InstallFolderRule(const EntryValues& values);
// The folder an uninstall command points to (the derivation step alone):
// InstallShield's and Wise's log-file command lines, a second path cut off,
// the Windows folder refused. Not yet in long form.
std::string FolderFromUninstallCommand(const std::string& command);
// The icon file: "DisplayIcon" without its ",index", else the largest .exe or
// .ico of the Windows Installer cache folder (Installer entries) or of the
// install folder. Empty when none.
std::string IconRule(const EntryValues& values, const std::string& keyName, const std::string& installFolder);
// The largest plain .exe/.ico file of a folder (ending with "\"), the first
// listed of equal sizes; empty when there is none.
std::string IconFileOfFolder(const std::string& folder);
// "InstallDate" as YYYYMMDD, else the install folder's creation time; 0 when
// neither gives a date.
double InstallDateRule(const EntryValues& values, const std::string& installFolder);
bool HasSupportInfoRule(const EntryValues& values, const std::string& installFolder);
// 3 when "NoModify" is the integer 1; else 2 when "ModifyPath" is not empty;
// else 1.
int ModifyModeRule(const EntryValues& values);
// "QuietUninstallString" as stored when it is not blank; else, for a Windows
// Installer entry ("WindowsInstaller" the integer 1) named by its product
// code, "msiexec /x {code} /qn"; else empty.
std::string QuietCommandRule(const EntryValues& values, const std::string& keyName);
// "SystemComponent" is the integer 1, or "ParentKeyName" or
// "ParentDisplayName" names a parent product.
bool SystemComponentRule(const EntryValues& values);
// "{" 8-4-4-4-12 hexadecimal digits "}", as Windows Installer names products.
bool IsProductCode(const std::string& keyName);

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

  // How many entries at most go to the window in one GUI step (each step
  // costs the walk a wait for the GUI thread); 1 hands each over as soon as
  // it is read (tests that change keys between hand-overs).
  static std::atomic<size_t> EntriesPerStep;

 protected:
  void Execute() override;

 private:
  struct IconRequest {
    std::uint64_t entryId;
    std::string file;
  };
  // The walk itself; it returns early when the window has gone. The icons to
  // look up go to `icons`.
  void Walk(std::vector<IconRequest>& icons);
  // The icons, looked up after the listing, the shown entries' first.
  void FindIcons(std::vector<IconRequest>& icons);

  ListingHost* host_;  // GUI thread only
  std::string snapshot_;
};

}  // namespace uninst
