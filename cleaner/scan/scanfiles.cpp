// "Registry Integrity", "Files and Folders" and "Obsolete Software", and the
// value walker several sections share.
#include "cleaner/scan/regchecks.h"
#include "cleaner/scan/threadscan.h"
#include "foundation/ioregistry.h"
#include "foundation/regviews.h"
#include "foundation/text.h"

namespace cleaner {

using found::TRegistry;

// Walks keyPath and every key below it depth first, reporting each text value that
// ValueTargetExists rejects as a value to delete. Fraction passes unchanged into each recursive
// call, so the progress bar stays put for a whole walk.
void TScan::WalkKeyValues(TRegistry& registry, std::uint32_t rootKey, double fraction,
                          const std::vector<std::string>& exclusions, const std::string& keyPath) {
  // Exclusions are matched as substrings of the upper-cased path, so they must be given in upper
  // case. An excluded key also cuts off its whole subtree.
  const std::string upperPath = found::UpperCase(keyPath);
  for (const auto& exclusion : exclusions) {
    if (upperPath.find(exclusion) != std::string::npos) return;
  }
  // A key both views of 64-bit Windows share is walked once, in the native view.
  if (upperPath.find("WOW6432NODE") != std::string::npos && found::HasWow32View() &&
      found::IsSharedCopy(rootKey, keyPath)) {
    return;
  }
  // A key that cannot be opened is skipped along with all its subkeys.
  if (!registry.OpenKey(keyPath, false)) return;
  // Names, types and texts in one enumeration.
  std::vector<found::NamedValue> values;
  registry.GetValues(values);
  for (const auto& value : values) {
    // After a stop request, the subkey loop below breaks too, so the walk unwinds without visiting
    // more keys.
    if (Terminated()) break;
    // Only values that hold text.
    if (value.status != found::QueryStatus::Ok ||
        (value.value.type != found::kRegSz && value.value.type != found::kRegExpandSz)) {
      continue;
    }
    const std::string& name = value.name;
    const std::string text = found::DecodeRegText(value.value.data);
    ReportProgress(Position(fraction * 100), keyPath, name);
    if (ValueTargetExists(text)) continue;
    AddProblem(rootKey, keyPath, name, text,
               "The entry " + name + " points to the missing file or folder " + text, kKindDeleteValue);
  }
  // The recursive calls reuse this one registry object, so subkey names are read and the key is
  // closed before descending.
  std::vector<std::string> subkeys;
  registry.GetKeyNames(subkeys);
  registry.CloseKey();
  for (const auto& name : subkeys) {
    if (Terminated()) break;
    WalkKeyValues(registry, rootKey, fraction, exclusions, keyPath + "\\" + name);
  }
}

// For HKEY_USERS, each user's Software key is walked in turn, and the user's place sets the bar:
// the second of four users passes 0.5, shown as Position(50).
void TScan::ScanFilesAndFolders(std::uint32_t rootKey) {
  PrepareRow(nullptr, rootKey, found::RootKeyToName(rootKey) + " - Files and Folders", 1, "", "", "", "", "", 1,
             kKindDeleteValue);
  Synchronize([this] { AddRow(); });
  // In the native view of 64-bit Windows the 32-bit copies of both lie
  // below Software\Wow6432Node.
  const std::vector<std::string> exclusions = {"SOFTWARE\\CLASSES", "SOFTWARE\\MICROSOFT",
                                               "SOFTWARE\\WOW6432NODE\\CLASSES", "SOFTWARE\\WOW6432NODE\\MICROSOFT"};
  TRegistry registry;
  registry.SetRootKey(rootKey);
  if (rootKey == found::kHkeyUsers) {
    if (registry.OpenKey("", false)) {
      std::vector<std::string> users;
      registry.GetKeyNames(users);
      for (size_t i = 0; i < users.size(); ++i) {
        if (Terminated()) break;
        WalkKeyValues(registry, rootKey, static_cast<double>(i + 1) / users.size(), exclusions,
                      "\\" + users[i] + "\\Software");
      }
      registry.CloseKey();
    }
  } else {
    // Any other root is walked as one piece with fraction 0.
    WalkKeyValues(registry, rootKey, 0, exclusions, "\\Software");
  }
  EndSection();
}

// Each value in the list that holds text must name an existing folder; a value without text is
// passed over.
void TScan::CheckFolderValues(const std::string& keyPath, int part) {
  CheckValueList(found::kHkeyCurrentUser, keyPath, part,
                 [&](const std::string& listPath, const std::string& name, const auto& text) {
                   if (!text || ValueTargetExists(*text)) return;
                   AddProblem(found::kHkeyCurrentUser, listPath, name, *text,
                              "The entry " + name + " points to the missing folder " + *text, kKindDeleteValue);
                 });
}

void TScan::ScanRegistryIntegrity() {
  AddHeaderRow(1);
  CheckFolderValues("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0);
  if (!Terminated()) CheckFolderValues("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 1);
  EndSection();
}

// Gathers the maker keys below Software, with those inside Wow6432Node named "Wow6432Node\inner",
// then reports each empty one. Part selects the half of the bar: the 3rd of 10 makers in part 1
// shows 50*3/10+50 = 65.
void TScan::FindEmptyVendorKeys(std::uint32_t rootKey, int part) {
  TRegistry registry;
  registry.SetRootKey(rootKey);
  // Wow6432Node (64-bit Windows) is no program maker: it holds the 32-bit
  // programs' keys, which are judged in its place.
  std::vector<std::string> vendors;
  for (const std::string& name : SubKeysOf(registry, "\\SOFTWARE")) {
    if (found::UpperCase(name) != "WOW6432NODE") {
      vendors.push_back(name);
      continue;
    }
    for (const std::string& inner : SubKeysOf(registry, "\\SOFTWARE\\" + name)) {
      // A key both views share is judged once, in the native view.
      if (found::HasWow32View() && found::IsSharedCopy(rootKey, "\\SOFTWARE\\" + name + "\\" + inner)) continue;
      vendors.push_back(name + "\\" + inner);
    }
  }
  const size_t n = vendors.size();
  for (size_t i = 0; i < n; ++i) {
    if (Terminated()) break;
    const std::string& name = vendors[i];
    // Because the maker is the last path element, "Wow6432Node\Policies" is skipped like
    // "Policies". A name without a backslash gives npos+1, which wraps to 0, so the whole name is
    // used.
    const std::string maker = name.substr(name.find_last_of('\\') + 1);
    if (found::UpperCase(maker) == "POLICIES") continue;
    ReportProgress(Position(50.0 * (i + 1) / n + 50 * part), "Software\\" + name);
    if (IsKeyEmpty(rootKey, "\\software\\" + name, true)) {
      AddProblem(rootKey, "\\software\\" + name, "", "",
                 "This registry key contains no data and is not needed.It can be deleted.", kKindDeleteKey);
    }
  }
}

void TScan::ScanObsoleteSoftware() {
  AddHeaderRow(3);
  // HKEY_CURRENT_USER fills the first half of the bar; HKEY_LOCAL_MACHINE runs only if no stop was
  // requested.
  FindEmptyVendorKeys(found::kHkeyCurrentUser, 0);
  if (!Terminated()) FindEmptyVendorKeys(found::kHkeyLocalMachine, 1);
  EndSection();
}

}  // namespace cleaner
