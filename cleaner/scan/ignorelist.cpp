/*
 * Reads, writes and matches the ignore list. Each entry is one tab-separated line with %XX-escaped
 * fields and a checked timestamp. IgnoreList keeps a folded copy of every entry's path, aligned by
 * index, so Add, Remove and Hides compare upper-case strings without folding the stored entries
 * again. Parsing builds into a separate list and assigns it only on success, so a damaged file
 * leaves the caller's list as it was. AddToIgnoreList and RemoveFromIgnoreList re-read the file
 * before writing it.
 */
#include "cleaner/scan/ignorelist.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/ioregistry.h"
#include "foundation/platform.h"
#include "foundation/records.h"
#include "foundation/regviews.h"
#include "foundation/text.h"
#include "foundation/textfile.h"

namespace cleaner {

namespace {

constexpr const char* kHeader = "Cobaltine ignore list 1";
constexpr const char* kBom = "\xEF\xBB\xBF";

struct KindName {
  IgnoreKind kind;
  const char* name;
};
// These are the file's first field. ParseEntry matches them exactly, case included, and
// IgnoreListText looks up every kind here, so each IgnoreKind needs a row.
constexpr KindName kKindNames[] = {{IgnoreKind::Key, "key"},
                                   {IgnoreKind::Tree, "tree"},
                                   {IgnoreKind::Value, "value"},
                                   {IgnoreKind::Shortcut, "shortcut"}};

// The roots the scan reports problems under.
constexpr std::uint32_t kRoots[] = {found::kHkeyClassesRoot, found::kHkeyCurrentUser, found::kHkeyLocalMachine,
                                    found::kHkeyUsers};

bool IsRegistryKind(IgnoreKind kind) { return kind != IgnoreKind::Shortcut; }

// A key path as the entries compare it: upper-case, no trailing "\" (a key
// name is never empty, so "\A\" names the key "\A").
std::string FoldedKey(const std::string& path) {
  // Only backslashes after the first character are stripped: "\a\\" becomes "\A", and "\\" becomes
  // "\".
  std::string folded = found::UpperCase(path);
  while (folded.size() > 1 && folded.back() == '\\') folded.pop_back();
  return folded;
}

// A field with every control character and "%" as "%" and two hex digits.
std::string Escape(const std::string& field) {
  std::string out;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    // A tab would split a field and CR or LF would end the line, so these are escaped. "%" is
    // escaped as well so Unescape can tell it from a code: "a\tb%" becomes "a%09b%25".
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // A "%" needs two more characters: for "ab%4", i is 2 and i + 2 is 4, which is not below the
    // size 4, so the field is rejected.
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = found::HexDigit(field[i + 1]);
    const int low = found::HexDigit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%25" gives 2 * 16 + 5 = 37, the byte of "%".
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string MomentText(found::TDateTime moment) {
  // The character at index 10, between the date and the time, becomes a space, the separator
  // ParseMoment requires.
  std::string text = found::IsoDateTime(moment);
  text[10] = ' ';
  return text;
}

// "YYYY-MM-DD hh:mm:ss", and nothing else.
std::optional<found::TDateTime> ParseMoment(const std::string& text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  // A non-digit gives -1, which the range check below rejects. A year of "0000" gives 0 and is
  // rejected by year < 1.
  const auto number = [&](size_t at, size_t length) -> int {
    int value = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  found::DateTimeParts p;
  p.year = number(0, 4);
  p.month = number(5, 2);
  p.day = number(8, 2);
  p.hour = number(11, 2);
  p.minute = number(14, 2);
  p.second = number(17, 2);
  if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour < 0 || p.hour > 23 ||
      p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59) {
    return std::nullopt;
  }
  // The day is only limited to 31 above; the round trip below rejects days a month lacks.
  const found::TDateTime moment = found::EncodeDateTime(p);
  // A day the month does not have (31 April) comes back as another day.
  const found::DateTimeParts back = found::DecodeDateTime(moment);
  if (back.year != p.year || back.month != p.month || back.day != p.day) return std::nullopt;
  return moment;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  // There is always at least one field. A trailing tab adds an empty last field, so "key\tT\tL\t"
  // has 4 fields and is rejected as a key entry.
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::optional<IgnoredEntry> ParseEntry(const std::string& line) {
  const std::vector<std::string> fields = SplitTabs(line);
  // Three fields are required before fields[0] to fields[2] are read. The exact count per kind (4
  // for a value, 3 for the others) is checked once the kind is known.
  if (fields.size() < 3) return std::nullopt;
  IgnoredEntry entry;
  const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                 [&](const KindName& k) { return fields[0] == k.name; });
  if (kind == std::end(kKindNames)) return std::nullopt;
  entry.kind = kind->kind;
  if (fields.size() != (entry.kind == IgnoreKind::Value ? 4u : 3u)) return std::nullopt;
  const auto added = ParseMoment(fields[1]);
  const auto location = Unescape(fields[2]);
  // An empty location is rejected, but a value's name may be empty (the default value).
  if (!added || !location || location->empty()) return std::nullopt;
  entry.added = *added;
  if (entry.kind == IgnoreKind::Value) {
    const auto name = Unescape(fields[3]);
    if (!name) return std::nullopt;
    entry.valueName = *name;
  }
  if (entry.kind == IgnoreKind::Shortcut) {
    entry.keyPath = *location;
    return entry;
  }
  // A registry location: a root's name, then the key path below it.
  const size_t slash = location->find('\\');
  // A root name, a backslash and at least one more character are required, so "HKEY_USERS\" fails.
  // "HKEY_CURRENT_USER\Software" gives root HKEY_CURRENT_USER and keyPath "\Software", which keeps
  // its leading backslash.
  if (slash == std::string::npos || slash + 1 >= location->size()) return std::nullopt;
  const std::string rootName = location->substr(0, slash);
  // The root's name must match exactly, and only the four roots of kRoots are accepted.
  const auto root = std::find_if(std::begin(kRoots), std::end(kRoots),
                                 [&](std::uint32_t r) { return found::RootKeyToName(r) == rootName; });
  if (root == std::end(kRoots)) return std::nullopt;
  entry.rootKey = *root;
  entry.keyPath = location->substr(slash);
  return entry;
}

// Whether the bytes read as UTF-8 (the system's names as WTF-8 included)
// without a byte that had to be replaced.
bool IsWellFormed(const std::string& text) { return found::Utf16ToUtf8(found::Utf8ToUtf16(text)) == text; }

}  // namespace

bool IgnoredEntry::SameLocation(const IgnoredEntry& other) const {
  if (kind != other.kind || rootKey != other.rootKey) return false;
  // A shortcut's path is compared whole by SameText, without stripping trailing backslashes; key
  // paths are folded on each call.
  if (kind == IgnoreKind::Shortcut) return found::SameText(keyPath, other.keyPath);
  return FoldedKey(keyPath) == FoldedKey(other.keyPath) &&
         (kind != IgnoreKind::Value || found::SameText(valueName, other.valueName));
}

IgnoredEntry EntryOf(const TRegData& row, found::TDateTime now) {
  IgnoredEntry entry;
  // Every row kind other than a file or a value row becomes a Key entry.
  entry.kind = row.Kind == kKindDeleteFile    ? IgnoreKind::Shortcut
               : row.Kind == kKindDeleteValue ? IgnoreKind::Value
                                              : IgnoreKind::Key;
  // A shortcut gets root 0, the root a parsed shortcut entry keeps, so IndexOf's root comparison
  // matches the two.
  entry.rootKey = entry.kind == IgnoreKind::Shortcut ? 0 : row.RootKey;
  entry.keyPath = row.KeyPath;
  if (entry.kind == IgnoreKind::Value) entry.valueName = row.ValueName;
  entry.added = now;
  return entry;
}

IgnoredEntry KeyAndBelowOf(const TRegData& row, found::TDateTime now) {
  IgnoredEntry entry;
  entry.kind = IgnoreKind::Tree;
  entry.rootKey = row.RootKey;
  // For a value row only its key is taken and the value name is dropped, so the whole key is
  // ignored.
  entry.keyPath = row.KeyPath;
  entry.added = now;
  return entry;
}

namespace {

// An entry's path as the list compares it: upper-case, a key's without a
// trailing "\".
std::string FoldedPath(const IgnoredEntry& entry) {
  // A shortcut's path is only upper-cased, matching how Hides folds a file row.
  return entry.kind == IgnoreKind::Shortcut ? found::UpperCase(entry.keyPath) : FoldedKey(entry.keyPath);
}

}  // namespace

// The paths are folded once, here and when added: a list read from its file
// is checked against itself line by line.
size_t IgnoreList::IndexOf(const IgnoredEntry& entry, const std::string& folded) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const IgnoredEntry& e = entries_[i];
    // The added time is not compared, so the same location with a newer time counts as a
    // duplicate.
    if (e.kind == entry.kind && e.rootKey == entry.rootKey && folded_[i] == folded &&
        (entry.kind != IgnoreKind::Value || found::SameText(e.valueName, entry.valueName))) {
      return i;
    }
  }
  return entries_.size();
}

bool IgnoreList::Add(const IgnoredEntry& entry) {
  std::string folded = FoldedPath(entry);
  // On a duplicate the earlier entry, with its earlier time, is kept.
  if (IndexOf(entry, folded) != entries_.size()) return false;
  entries_.push_back(entry);
  folded_.push_back(std::move(folded));
  return true;
}

bool IgnoreList::Remove(const IgnoredEntry& entry) {
  const size_t i = IndexOf(entry, FoldedPath(entry));
  if (i == entries_.size()) return false;
  // Both vectors are erased at the same index so folded_ stays aligned with entries_.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  folded_.erase(folded_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

bool IgnoreList::Hides(std::uint32_t rootKey, const std::string& keyPath, const std::string& valueName,
                       int kind) const {
  if (entries_.empty()) return false;
  // A file row is upper-cased without stripping backslashes and is compared only with Shortcut
  // entries.
  if (kind == kKindDeleteFile) {
    const std::string file = found::UpperCase(keyPath);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].kind == IgnoreKind::Shortcut && folded_[i] == file) return true;
    }
    return false;
  }
  const std::string key = FoldedKey(keyPath);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const IgnoredEntry& e = entries_[i];
    // The root must match exactly; Shortcut entries have root 0 and are skipped anyway.
    if (!IsRegistryKind(e.kind) || e.rootKey != rootKey) continue;
    const std::string& at = folded_[i];
    switch (e.kind) {
      case IgnoreKind::Key:
        // A Key entry hides only the key row itself, not the value rows of that key.
        if (kind == kKindDeleteKey && key == at) return true;
        break;
      case IgnoreKind::Value:
        if (kind == kKindDeleteValue && key == at && found::SameText(valueName, e.valueName)) return true;
        break;
      case IgnoreKind::Tree: {
        // The character after the prefix must be a backslash, so "\SOFTWARE\VENDOR" covers
        // "\SOFTWARE\VENDOR\X" but not "\SOFTWARE\VENDORX". Any non-file row kind below the key is
        // hidden.
        const bool below = key == at || (key.size() > at.size() && key.compare(0, at.size(), at) == 0 &&
                                         key[at.size()] == '\\');
        // The 32-bit view lies below the native SOFTWARE key by its path,
        // but is no part of it: each view's keys are ignored on their own.
        if (below && found::ViewOf(rootKey, keyPath) == found::ViewOf(rootKey, e.keyPath)) return true;
        break;
      }
      case IgnoreKind::Shortcut:
        break;
    }
  }
  return false;
}

std::string IgnoreListFile() {
  // Without an application data folder there is no place for it.
  if (found::GlobalVars.AppDataDir.empty()) return {};
  return found::GlobalVars.AppDataDir + "Quorvell\\Cobaltine\\IgnoreList.txt";
}

std::string IgnoreListText(const IgnoreList& list) {
  std::string text = std::string(kBom) + kHeader + "\r\n";
  text += "; What is ignored, when it was added, where, and a value's name, separated by tabs.\r\n";
  for (const IgnoredEntry& entry : list.Entries()) {
    // Each of the four IgnoreKind values has a row in kKindNames, so this search always finds one.
    const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                   [&](const KindName& k) { return k.kind == entry.kind; });
    // The time is written unescaped because MomentText gives only digits, "-", ":" and a space.
    text += std::string(kind->name) + "\t" + MomentText(entry.added) + "\t" + Escape(LocationText(entry));
    if (entry.kind == IgnoreKind::Value) text += "\t" + Escape(entry.valueName);
    text += "\r\n";
  }
  return text;
}

IgnoreFileResult ParseIgnoreList(const std::string& text, IgnoreList& list) {
  std::string_view body = text;
  if (body.substr(0, 3) == kBom) body.remove_prefix(3);
  const std::vector<std::string> lines = found::SplitLines(body);
  IgnoreList parsed;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const IgnoreFileResult bad{IgnoreFileError::Damaged, static_cast<int>(i + 1)};
    // Every line is checked as UTF-8 first, including comment and blank lines.
    if (!IsWellFormed(line)) return bad;
    if (i == 0) {
      if (line != kHeader) return bad;
      continue;
    }
    // Only a line whose first character is ";" is a comment: " ;x" goes to ParseEntry and makes
    // the file Damaged.
    if (found::Trim(line).empty() || line[0] == ';') continue;
    const auto entry = ParseEntry(line);
    if (!entry) return bad;
    (void)parsed.Add(*entry);  // a line said twice is one entry
  }
  // An empty file holds no entry to lose; it reads as an empty list.
  list = std::move(parsed);
  return {};
}

IgnoreFileResult LoadIgnoreList(const std::string& path, IgnoreList& list) {
  found::FileSystem& files = *found::CurrentPlatform().files;
  // A missing file is a successful empty list.
  if (!files.FileExists(path)) {
    // A folder in its place is no list and must not pass for an empty one.
    if (files.DirectoryExists(path)) return {IgnoreFileError::Unreadable, 0};
    list = IgnoreList();
    return {};
  }
  std::string bytes;
  if (!files.ReadWholeFile(path, bytes)) return {IgnoreFileError::Unreadable, 0};
  return ParseIgnoreList(bytes, list);
}

IgnoreFileResult SaveIgnoreList(const std::string& path, const IgnoreList& list) {
  // An empty path, which IgnoreListFile gives without an application data folder, reports
  // Unwritable.
  if (path.empty()) return {IgnoreFileError::Unwritable, 0};
  const size_t slash = path.find_last_of('\\');
  // The folder part keeps its trailing backslash. A path without a backslash skips creating the
  // folder.
  if (slash != std::string::npos && !found::ForceFolders(path.substr(0, slash + 1))) {
    return {IgnoreFileError::Unwritable, 0};
  }
  if (!found::CurrentPlatform().files->WriteFileReplace(path, IgnoreListText(list))) {
    return {IgnoreFileError::Unwritable, 0};
  }
  return {};
}

IgnoreFileResult AddToIgnoreList(const std::string& path, const IgnoredEntry& entry, IgnoreList& saved) {
  IgnoreList list;
  // The list starts from the file's current content. An unreadable or damaged file returns its
  // error and leaves `saved` as it was.
  if (const IgnoreFileResult read = LoadIgnoreList(path, list); !read.ok()) return read;
  if (!list.Add(entry)) {
    // Nothing is written for a duplicate, but `saved` still takes the file's content.
    saved = std::move(list);  // there already: nothing to write
    return {};
  }
  if (const IgnoreFileResult written = SaveIgnoreList(path, list); !written.ok()) return written;
  saved = std::move(list);
  return {};
}

IgnoreFileResult RemoveFromIgnoreList(const std::string& path, const std::vector<IgnoredEntry>& entries,
                                      IgnoreList& saved) {
  IgnoreList list;
  if (const IgnoreFileResult read = LoadIgnoreList(path, list); !read.ok()) return read;
  bool changed = false;
  // Remove is called before `|| changed` so that short-circuiting never skips a later entry.
  for (const IgnoredEntry& entry : entries) changed = list.Remove(entry) || changed;
  // The file is written only when something was removed; `saved` is updated either way.
  if (changed) {
    if (const IgnoreFileResult written = SaveIgnoreList(path, list); !written.ok()) return written;
  }
  saved = std::move(list);
  return {};
}

std::string LocationText(const IgnoredEntry& entry) {
  // This is the reverse of ParseEntry's split: "HKEY_LOCAL_MACHINE" and "\SOFTWARE\Vendor" give
  // the file's location field.
  return entry.kind == IgnoreKind::Shortcut ? entry.keyPath : found::RootKeyToName(entry.rootKey) + entry.keyPath;
}

std::string IgnoreFileErrorText(const std::string& path, const IgnoreFileResult& result) {
  switch (result.error) {
    case IgnoreFileError::None:
      return {};
    case IgnoreFileError::Unreadable:
      return "File \"" + path + "\" cannot be read.";
    case IgnoreFileError::Damaged:
      return "File \"" + path + "\" is not a valid ignore list: line " + std::to_string(result.line) +
             " cannot be read.";
    case IgnoreFileError::Unwritable:
      return "File \"" + path + "\" cannot be written.";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace cleaner
