#include "foundation/regviews.h"

#include <string_view>

#include "foundation/registry.h"
#include "foundation/text.h"

namespace found {
namespace {

constexpr std::string_view kWow = "Wow6432Node";

// Below HKLM\SOFTWARE, the keys 64-bit Windows shares between the views
// (Windows 7 and later); their subkeys are shared too.
constexpr std::string_view kSharedSoftware[] = {
    "Clients",
    "Policies",
    "RegisteredApplications",
    "Microsoft\\COM3",
    "Microsoft\\Cryptography\\Calais\\Current",
    "Microsoft\\Cryptography\\Calais\\Readers",
    "Microsoft\\Cryptography\\Services",
    "Microsoft\\CTF\\SystemShared",
    "Microsoft\\CTF\\TIP",
    "Microsoft\\DFS",
    "Microsoft\\Driver Signing",
    "Microsoft\\EnterpriseCertificates",
    "Microsoft\\EventSystem",
    "Microsoft\\MSMQ",
    "Microsoft\\Non-Driver Signing",
    "Microsoft\\Notepad\\DefaultFonts",
    "Microsoft\\OLE",
    "Microsoft\\RAS",
    "Microsoft\\RPC",
    "Microsoft\\SOFTWARE\\Microsoft\\Shared Tools\\MSInfo",
    "Microsoft\\SystemCertificates",
    "Microsoft\\TermServLicensing",
    "Microsoft\\TransactionServer",
    "Microsoft\\Windows\\CurrentVersion\\App Paths",
    "Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cursors\\Schemes",
    "Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers",
    "Microsoft\\Windows\\CurrentVersion\\Explorer\\DriveIcons",
    "Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap",
    "Microsoft\\Windows\\CurrentVersion\\Group Policy",
    "Microsoft\\Windows\\CurrentVersion\\Policies",
    "Microsoft\\Windows\\CurrentVersion\\PreviewHandlers",
    "Microsoft\\Windows\\CurrentVersion\\Setup",
    "Microsoft\\Windows\\CurrentVersion\\Telephony\\Locations",
    "Microsoft\\Windows NT\\CurrentVersion\\Console",
    "Microsoft\\Windows NT\\CurrentVersion\\FontDpi",
    "Microsoft\\Windows NT\\CurrentVersion\\FontLink",
    "Microsoft\\Windows NT\\CurrentVersion\\FontMapper",
    "Microsoft\\Windows NT\\CurrentVersion\\Fonts",
    "Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
    "Microsoft\\Windows NT\\CurrentVersion\\Gre_Initialize",
    "Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
    "Microsoft\\Windows NT\\CurrentVersion\\Language Pack",
    "Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
    "Microsoft\\Windows NT\\CurrentVersion\\Perflib",
    "Microsoft\\Windows NT\\CurrentVersion\\Ports",
    "Microsoft\\Windows NT\\CurrentVersion\\Print",
    "Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
    "Microsoft\\Windows NT\\CurrentVersion\\Time Zones",
    // Wine links these as well, some under the names it gives them.
    "Registered Applications",
    "Microsoft\\Transaction Server",
    "Microsoft\\Windows NT\\CurrentVersion\\LanguagePack",
    "Microsoft\\Windows\\CurrentVersion\\Time Zones",
};

// The classes (HKCR, HKLM\SOFTWARE\Classes, a user's Software\Classes) that
// each view keeps for itself; every other class key is shared.
constexpr std::string_view kRedirectedClasses[] = {"CLSID", "DirectShow", "Interface", "Media Type",
                                                                "MediaFoundation"};

struct Parts {
  bool leadingSlash = false;
  std::vector<std::string> names;
};

Parts Split(const std::string& path) {
  Parts parts;
  size_t start = 0;
  if (!path.empty() && path.front() == '\\') {
    parts.leadingSlash = true;
    start = 1;
  }
  while (start < path.size()) {
    const size_t end = path.find('\\', start);
    parts.names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string Join(const Parts& parts) {
  std::string path = parts.leadingSlash ? "\\" : "";
  for (size_t i = 0; i < parts.names.size(); ++i) {
    if (i > 0) path += '\\';
    path += parts.names[i];
  }
  return path;
}

bool Is(const Parts& parts, size_t index, std::string_view name) {
  return index < parts.names.size() && SameText(parts.names[index], name);
}

// Whether the names from `from` on begin with the levels of `prefix`.
bool StartsWith(const Parts& parts, size_t from, std::string_view prefix) {
  size_t index = from;
  size_t start = 0;
  while (start <= prefix.size()) {
    const size_t end = prefix.find('\\', start);
    const std::string_view level = prefix.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!Is(parts, index, level)) return false;
    ++index;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
  return true;
}

// Where a 32-bit view begins: the index at which "Wow6432Node" stands or
// would be put, for the classes below `classes` (their first level).
std::optional<size_t> ClassesViewPoint(const Parts& parts, size_t classes) {
  if (classes >= parts.names.size() || Is(parts, classes, kWow)) return std::nullopt;
  for (const auto name : kRedirectedClasses) {
    if (Is(parts, classes, name)) return classes;
  }
  return std::nullopt;
}

// The index at which the 32-bit copy of the path puts "Wow6432Node", or
// nullopt when the key is shared.
std::optional<size_t> ViewPoint(RootHandle root, const Parts& parts) {
  switch (root) {
    case kHkeyLocalMachine:
      if (!Is(parts, 0, "SOFTWARE") || Is(parts, 1, kWow)) return std::nullopt;
      if (Is(parts, 1, "Classes")) return ClassesViewPoint(parts, 2);
      for (const auto shared : kSharedSoftware) {
        if (StartsWith(parts, 1, shared)) return std::nullopt;
      }
      return 1;
    case kHkeyClassesRoot:
      return ClassesViewPoint(parts, 0);
    case kHkeyCurrentUser:
      if (Is(parts, 0, "Software") && Is(parts, 1, "Classes")) return ClassesViewPoint(parts, 2);
      return std::nullopt;
    case kHkeyUsers:
      if (parts.names.empty()) return std::nullopt;
      if (parts.names[0].size() > 8 && SameText(parts.names[0].substr(parts.names[0].size() - 8), "_Classes")) {
        return ClassesViewPoint(parts, 1);
      }
      if (Is(parts, 1, "Software") && Is(parts, 2, "Classes")) return ClassesViewPoint(parts, 3);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The index of the "Wow6432Node" level that puts the path in the 32-bit view.
std::optional<size_t> WowLevel(RootHandle root, const Parts& parts) {
  switch (root) {
    case kHkeyLocalMachine:
      if (!Is(parts, 0, "SOFTWARE")) return std::nullopt;
      if (Is(parts, 1, kWow)) return 1;
      if (Is(parts, 1, "Classes") && Is(parts, 2, kWow)) return 2;
      return std::nullopt;
    case kHkeyClassesRoot:
      if (Is(parts, 0, kWow)) return 0;
      return std::nullopt;
    case kHkeyCurrentUser:
      if (Is(parts, 0, "Software") && Is(parts, 1, "Classes") && Is(parts, 2, kWow)) return 2;
      return std::nullopt;
    case kHkeyUsers:
      if (parts.names.empty()) return std::nullopt;
      if (parts.names[0].size() > 8 && SameText(parts.names[0].substr(parts.names[0].size() - 8), "_Classes") &&
          Is(parts, 1, kWow)) {
        return 1;
      }
      if (Is(parts, 1, "Software") && Is(parts, 2, "Classes") && Is(parts, 3, kWow)) return 3;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool HasWow32View() {
  const RegistryStore* store = CurrentPlatform().registry;
  return store && store->HasWow32View();
}

std::optional<std::string> Wow32PathOf(RootHandle root, const std::string& path) {
  Parts parts = Split(path);
  if (WowLevel(root, parts)) return std::nullopt;
  const auto at = ViewPoint(root, parts);
  if (!at) return std::nullopt;
  parts.names.insert(parts.names.begin() + static_cast<std::ptrdiff_t>(*at), std::string(kWow));
  return Join(parts);
}

std::vector<std::string> ViewPathsOf(RootHandle root, const std::string& path) {
  std::vector<std::string> paths{path};
  if (HasWow32View()) {
    if (auto wow = Wow32PathOf(root, path)) paths.push_back(std::move(*wow));
  }
  return paths;
}

RegView ViewOf(RootHandle root, const std::string& path) {
  return WowLevel(root, Split(path)) ? RegView::Wow32 : RegView::Native;
}

bool IsSharedCopy(RootHandle root, const std::string& path) {
  Parts parts = Split(path);
  const auto level = WowLevel(root, parts);
  // The view's own key (SOFTWARE\Wow6432Node) holds the 32-bit view itself.
  if (!level || *level + 1 >= parts.names.size()) return false;
  parts.names.erase(parts.names.begin() + static_cast<std::ptrdiff_t>(*level));
  return !ViewPoint(root, parts);
}

bool KeyExistsInEitherView(TRegistry& registry, const std::string& path) {
  if (registry.KeyExists(path)) return true;
  if (!HasWow32View()) return false;
  const auto wow = Wow32PathOf(registry.RootKey(), "\\" + registry.ResolvePath(path));
  return wow && registry.KeyExists(*wow);
}

}  // namespace found
