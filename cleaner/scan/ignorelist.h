// The entries the user keeps out of every scan: a registry key, a key with
// everything below it, a value, or a shortcut file. A scan hides every
// problem one of them covers. The list is kept in a text file beside the
// backups; a file that cannot be read is reported and left as it is, never
// emptied or written over.
//
// The file is UTF-8 with a byte-order mark, so any key or value name fits,
// with CR LF line ends:
//   Cobaltine ignore list 1
//   ; comment lines start with ";", blank lines are skipped
//   value<TAB>2025-12-13 14:05:09<TAB>HKEY_CURRENT_USER\Software\Vendor<TAB>Data
//   key<TAB>...<TAB>HKEY_CLASSES_ROOT\Wow6432Node\CLSID\{...}
//   tree<TAB>...<TAB>HKEY_LOCAL_MACHINE\SOFTWARE\Vendor
//   shortcut<TAB>...<TAB>C:\Users\Me\Desktop\Old.lnk
// Fields: what is ignored, when it was added (local time), the location (a
// root name and the key path, or the shortcut's file), and for a value its
// name. A control character or "%" in a field is written as "%" and two hex
// digits ("%09" for a tab, "%25" for "%"). A location of the 32-bit view on
// 64-bit Windows carries its view in its path, below Wow6432Node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/scan/regdata.h"
#include "foundation/datetime.h"

namespace cleaner {

enum class IgnoreKind {
  Key,       // a key row at exactly this key
  Tree,      // every key and value row at this key or below it, in its view
  Value,     // a value row of exactly this value
  Shortcut,  // a shortcut row of exactly this file
};

struct IgnoredEntry {
  IgnoreKind kind = IgnoreKind::Key;
  std::uint32_t rootKey = 0;    // 0 for a shortcut
  std::string keyPath;          // below rootKey, beginning with "\"; a shortcut's file path
  std::string valueName;        // Value only; empty also for the default value
  found::TDateTime added = 0;   // local time

  // The same kind at the same place, names compared as Windows compares
  // them; when it was added does not count.
  bool SameLocation(const IgnoredEntry& other) const;
};

// "Ignore this entry" for a problem row: its key, its value or its shortcut.
IgnoredEntry EntryOf(const TRegData& row, found::TDateTime now);
// "Ignore this key and everything below it": the row's key (a value row's
// key) with its subtree. Only for registry rows.
IgnoredEntry KeyAndBelowOf(const TRegData& row, found::TDateTime now);

class IgnoreList {
 public:
  const std::vector<IgnoredEntry>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  // False, and nothing added, when an entry at the same location is there.
  bool Add(const IgnoredEntry& entry);
  // False when no entry has that location.
  bool Remove(const IgnoredEntry& entry);

  // Whether a problem row at this location stays out of the list.
  bool Hides(std::uint32_t rootKey, const std::string& keyPath, const std::string& valueName, int kind) const;
  bool Hides(const TRegData& row) const { return Hides(row.RootKey, row.KeyPath, row.ValueName, row.Kind); }

 private:
  // The entry at the same location as `entry`, whose path folds to
  // `folded`; entries_.size() when there is none.
  size_t IndexOf(const IgnoredEntry& entry, const std::string& folded) const;

  std::vector<IgnoredEntry> entries_;
  std::vector<std::string> folded_;  // per entry: its path upper-case, without a trailing "\"
};

// The file: "...\Quorvell\Cobaltine\IgnoreList.txt" under the user's
// application data folder, beside the Backups folder; empty without that
// folder (nothing is read then, and nothing can be written).
std::string IgnoreListFile();

enum class IgnoreFileError { None, Unreadable, Damaged, Unwritable };

struct IgnoreFileResult {
  IgnoreFileError error = IgnoreFileError::None;
  int line = 0;  // Damaged: the first line that cannot be read, from 1
  bool ok() const { return error == IgnoreFileError::None; }
};

// The text of the file for a list, and the list of a text. A text that is
// not an ignore list gives Damaged with its first bad line and leaves `list`
// untouched.
std::string IgnoreListText(const IgnoreList& list);
[[nodiscard]] IgnoreFileResult ParseIgnoreList(const std::string& text, IgnoreList& list);

// Reads the file; a file that is not there is an empty list. On failure
// `list` is left untouched.
[[nodiscard]] IgnoreFileResult LoadIgnoreList(const std::string& path, IgnoreList& list);
// Writes the file safely (its folder made first): the old file stays whole
// until the new one is complete.
[[nodiscard]] IgnoreFileResult SaveIgnoreList(const std::string& path, const IgnoreList& list);
// Reads the file, adds or removes entries and writes it back. A file that
// cannot be read is not written; `saved` becomes what the file holds after a
// successful change.
[[nodiscard]] IgnoreFileResult AddToIgnoreList(const std::string& path, const IgnoredEntry& entry, IgnoreList& saved);
[[nodiscard]] IgnoreFileResult RemoveFromIgnoreList(const std::string& path, const std::vector<IgnoredEntry>& entries,
                                                    IgnoreList& saved);

// Where an entry points: its root's name and key path, or a shortcut's file.
std::string LocationText(const IgnoredEntry& entry);

// What the user is told of a failure: `File "..." is not a valid ignore
// list: line 3 cannot be read.` and the like; empty for success.
std::string IgnoreFileErrorText(const std::string& path, const IgnoreFileResult& result);

}  // namespace cleaner
