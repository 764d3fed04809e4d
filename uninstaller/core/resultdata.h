// The uninstall manager's inventory: which uninstall keys are programs, the
// record of one listed program (TResultData), the main window's ordered list
// of them (ProgramList) with its two sort orders, and the snapshot of known
// programs (Last.txt) that marks new ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/platform.h"

namespace uninst {

// The machine's Uninstall key, below HKEY_LOCAL_MACHINE.
inline constexpr const char* kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Where 64-bit Windows keeps the entries of 32-bit installers.
inline constexpr const char* kUninstallKey32 = "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The key of one entry: kUninstallKey + "\" + key name.
std::string EntryKeyPath(const std::string& keyName);

// One Uninstall key the list is read from.
struct UninstallPlace {
  found::RootHandle root;
  const char* path;
};
// In listing order: the machine's, its 32-bit copy (absent on 32-bit
// Windows), the user's.
const std::vector<UninstallPlace>& UninstallPlaces();

// Where one entry's key lives. A bare key name means the machine's
// Uninstall key, so callers that know only the name keep their meaning.
struct EntryKey {
  found::RootHandle root = found::kHkeyLocalMachine;
  std::string place = kUninstallKey;
  std::string name;

  EntryKey() = default;
  EntryKey(found::RootHandle r, std::string uninstallKey, std::string keyName)
      : root(r), place(std::move(uninstallKey)), name(std::move(keyName)) {}
  EntryKey(const std::string& keyName) : name(keyName) {}  // NOLINT(google-explicit-constructor)
  EntryKey(const char* keyName) : name(keyName) {}         // NOLINT(google-explicit-constructor)

  // place + "\" + name
  std::string Path() const;
  // "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER", as registry files name it.
  std::string RootName() const;
  bool operator==(const EntryKey&) const = default;
};

struct TResultData {
  std::string KeyName;
  // The Uninstall key the entry was read from.
  found::RootHandle Root = found::kHkeyLocalMachine;
  std::string Place = kUninstallKey;
  std::string ProgramName;
  std::string UninstallCommand;
  std::int32_t IconIndex = -1;  // system small-icon list; -1: the default picture
  std::string InstallFolder;    // long form ending with "\", or empty
  std::string InstalledOnText;  // InstalledOn in the short date format; empty for 0
  double InstalledOn = 0;       // days since 1899-12-30; 0: no date
  std::string SizeText;         // "12.3MB"; empty until measured or when unknown
  bool Expanded = false;
  bool IsNew = false;
  bool HasSupportInfo = false;
  std::int32_t ModifyMode = 1;  // 1 Change/Remove, 2 Change + Remove, 3 Remove only
  std::string ModifyCommand;
  // Removes the program without asking anything: "QuietUninstallString", or
  // a Windows Installer product's remove command without a user interface.
  // Empty when the entry offers none.
  std::string QuietUninstallCommand;
  // Windows counts the entry as a part of itself ("SystemComponent" = 1) or
  // as an update of another product (it names a parent).
  bool IsSystemComponent = false;
  // Ticked in the list, for "Uninstall selected".
  bool Chosen = false;
  // Never reused within a run: how a worker that was started for an entry
  // finds that entry again, wherever it moved. Given by the listing worker
  // (its icon follows the entry) or else by ProgramList::Append.
  std::uint64_t Id = 0;

  EntryKey Key() const { return {Root, Place, KeyName}; }
};

// A fresh identity for an entry (any thread).
std::uint64_t NewEntryId();

enum class SortKey { Name = 0, InstallDate = 1 };

// The list owns its records; position i is row i of the program list.
class ProgramList {
 public:
  // Appends, giving the record an identity when it has none; returns its
  // position.
  int Append(std::unique_ptr<TResultData> entry);
  int Count() const { return static_cast<int>(entries_.size()); }
  // Null for a position outside the list.
  TResultData* At(int position) const;
  // The position of the entry with this identity, or -1 when it is gone.
  int PositionOf(std::uint64_t id) const;
  void Remove(int position);
  // Takes the record at a position out of the list; null outside it.
  std::unique_ptr<TResultData> Take(int position);
  void Clear();
  // Sorts and clears Expanded on every entry. Name: ascending, letters a-z
  // folded only, byte by byte; InstallDate: newest first, values within one
  // millisecond equal, undated (0) last.
  void Sort(SortKey key);

 private:
  std::vector<std::unique_ptr<TResultData>> entries_;
};

// AppDataDir + "Quorvell\Tidewell\Last.txt".
std::string SnapshotPath();
// Whole text of Last.txt, empty when it is missing or unreadable.
std::string ReadSnapshot();
// Rewrites Last.txt: one line "..KeyName.." per entry in list order, CR LF,
// making the folder first; then the entries the list does not show, which
// are known all the same. False when it cannot be written.
bool WriteSnapshot(const ProgramList& list, const ProgramList* notShown = nullptr);

// The "new" rule: the key name is absent from a non-empty snapshot, or the
// install date lies in today's month and at most two days before today (a
// later day of this month counts too). Dates are local date-times.
bool IsNewEntry(const std::string& snapshot, const std::string& keyName, double installedOn, double today);

}  // namespace uninst
