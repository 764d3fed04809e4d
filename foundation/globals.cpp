#include "foundation/globals.h"

#include <optional>
#include <set>

#include "foundation/functions.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "foundation/text.h"

namespace found {

TGlobalVars GlobalVars;

namespace {

constexpr unsigned kPlatformWin9x = 1;

std::string EnvironmentText(SystemInfo& system, const char* name) {
  return system.Environment(name).value_or(std::string());
}

// "C:\A;;C:\B" gives three entries; an unset or empty Path gives none.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> entries;
  if (path.empty()) return entries;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = path.find(';', start);
    entries.push_back(path.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  return entries;
}

void FillIfEmpty(std::string& field, const std::string& value) {
  if (field.empty()) field = value;
}

constexpr const char* kProfileList = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char* kUserShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};
using FolderSet = std::set<std::string, NameLess>;

// "%SystemDrive%\Users\X": every variable that is set replaced by its value,
// USERPROFILE by `profile` when one is given; nullopt when one is not set.
std::optional<std::string> ExpandVariables(SystemInfo& system, const std::string& text,
                                           const std::string& profile = {}) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = text.find('%', at);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    std::optional<std::string> value;
    if (!profile.empty() && SameText(name, "USERPROFILE")) {
      value = profile.substr(0, profile.size() - 1);  // without its backslash, as the variable holds it
    } else if (!name.empty()) {
      value = system.Environment(name);
    }
    if (!value) return std::nullopt;
    out += text.substr(at, open - at) + *value;
    at = close + 1;
  }
  return out + text.substr(at);
}

// A text value of the open key (plain or expandable); nullopt otherwise.
std::optional<std::string> ReadText(TRegistry& key, const std::string& name) {
  RegValue value;
  if (key.ReadRaw(name, value) != QueryStatus::Ok) return std::nullopt;
  if (value.type != kRegSz && value.type != kRegExpandSz) return std::nullopt;
  return DecodeRegText(value.data);
}

std::string NormalFolder(const std::string& path) { return AddBackslash(GetLongPath(path)); }

// Whether `path` lies in `folder` (which ends with "\"), or is it.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() >= folder.size() && SameText(path.substr(0, folder.size()), folder);
}

// The profiles of ProfileList: each SID's folder, the Default and Public
// profiles (named by path, or on XP by name inside the profiles folder), and
// every folder inside the profiles folder. The SIDs with their folders go to
// `users`.
FolderSet ReadProfiles(SystemInfo& system, std::vector<std::pair<std::string, std::string>>& users) {
  FolderSet profiles;
  if (CurrentPlatform().registry == nullptr) return profiles;
  TRegistry list;
  list.SetRootKey(kHkeyLocalMachine);
  if (!list.OpenKeyReadOnly(kProfileList)) return profiles;
  const auto expanded = [&](const std::string& name) -> std::optional<std::string> {
    const std::optional<std::string> text = ReadText(list, name);
    if (!text || Trim(*text).empty()) return std::nullopt;
    return ExpandVariables(system, Trim(*text));
  };
  std::string profilesDir;
  if (const std::optional<std::string> dir = expanded("ProfilesDirectory")) profilesDir = NormalFolder(*dir);
  for (const char* name : {"Default", "Public"}) {
    if (const std::optional<std::string> dir = expanded(name)) profiles.insert(NormalFolder(*dir));
  }
  for (const char* name : {"AllUsersProfile", "DefaultUserProfile"}) {
    const std::optional<std::string> dir = expanded(name);
    if (dir && !profilesDir.empty()) profiles.insert(NormalFolder(profilesDir + *dir));
  }
  std::vector<std::string> sids;
  list.GetKeyNames(sids);
  for (const std::string& sid : sids) {
    TRegistry user;
    user.SetRootKey(kHkeyLocalMachine);
    if (!user.OpenKeyReadOnly(std::string(kProfileList) + "\\" + sid)) continue;
    const std::optional<std::string> image = ReadText(user, "ProfileImagePath");
    if (!image || Trim(*image).empty()) continue;
    const std::optional<std::string> dir = ExpandVariables(system, Trim(*image));
    if (!dir) continue;
    users.emplace_back(sid, NormalFolder(*dir));
    profiles.insert(users.back().second);
  }
  std::vector<DirEntry> entries;
  if (!profilesDir.empty() && CurrentPlatform().files->FindFiles(profilesDir + "*", entries)) {
    for (const DirEntry& e : entries) {
      if ((e.attributes & kAttrDirectory) != 0 && e.name != "." && e.name != "..") {
        profiles.insert(profilesDir + e.name + "\\");
      }
    }
  }
  return profiles;
}

// The shell folders another user's loaded settings name, in that user's profile.
void AddLoadedShellFolders(SystemInfo& system, const std::string& sid, const std::string& profile, FolderSet& known) {
  TRegistry key;
  key.SetRootKey(kHkeyUsers);
  if (!key.OpenKeyReadOnly("\\" + sid + kUserShellFolders)) return;
  std::vector<std::string> names;
  key.GetValueNames(names);
  for (const std::string& name : names) {
    const std::optional<std::string> text = ReadText(key, name);
    if (!text || Trim(*text).empty()) continue;
    // A folder named through another variable of that user is not known here.
    if (const std::optional<std::string> folder = ExpandVariables(system, Trim(*text), profile)) {
      known.insert(NormalFolder(*folder));
    }
  }
}

// Fills ProfileDirs and KnownDirs of `g`, whose other folders are final.
void FindUserFolders(SystemInfo& system, TGlobalVars& g) {
  std::vector<std::pair<std::string, std::string>> users;
  FolderSet profiles = ReadProfiles(system, users);
  if (!g.UserProfileDir.empty()) profiles.insert(g.UserProfileDir);

  FolderSet known;
  for (const std::string& path : system.KnownFolders()) {
    if (!Trim(path).empty()) known.insert(NormalFolder(Trim(path)));
  }
  // Every profile has the running user's folders at the same places.
  std::vector<std::string> relocated;
  for (const std::string& folder : known) {
    if (!StartsWithFolder(folder, g.UserProfileDir)) continue;
    const std::string inside = folder.substr(g.UserProfileDir.size());
    for (const std::string& profile : profiles) relocated.push_back(profile + inside);
  }
  known.insert(relocated.begin(), relocated.end());
  if (CurrentPlatform().registry != nullptr) {
    for (const auto& [sid, profile] : users) AddLoadedShellFolders(system, sid, profile, known);
  }
  g.ProfileDirs.assign(profiles.begin(), profiles.end());
  g.KnownDirs.assign(known.begin(), known.end());
}

}  // namespace

std::string OSVersionName(unsigned major, unsigned minor, unsigned platform) {
  if (major == 3) return "nt3.51";
  if (major == 4 && minor == 0) return platform == kPlatformWin9x ? "95" : "nt4.0";
  if (major == 4 && minor == 10) return "98";
  if (major == 4 && minor == 90) return "me";
  if (major == 5 && minor == 0) return "2000";
  if (major == 5 && minor == 1) return "xp";
  return "";
}

void InitGlobalVars() {
  SystemInfo& system = *CurrentPlatform().system;
  TGlobalVars g;

  const VersionInfo version = system.Version();
  g.OSVersion = OSVersionName(version.major, version.minor, version.platform);

  g.AppDataDir = EnvironmentText(system, "APPDATA");
  g.ProgramFilesDir = EnvironmentText(system, "ProgramFiles");
  g.CommonFilesDir = EnvironmentText(system, "CommonProgramFiles");
  g.WindowsDir = EnvironmentText(system, "windir");
  g.TempDir = EnvironmentText(system, "TEMP");
  g.AllUsersDir = EnvironmentText(system, "ALLUSERSPROFILE");
  g.UserProfileDir = EnvironmentText(system, "USERPROFILE");
  g.ProgramFiles64Dir = EnvironmentText(system, "ProgramW6432");
  g.CommonFiles64Dir = EnvironmentText(system, "CommonProgramW6432");
  g.SearchPath = SplitPath(EnvironmentText(system, "Path"));
  if (const std::optional<std::string> systemDir = system.SystemDirectory()) g.SystemDir = *systemDir;

  // 98 and Me set few of these variables; their folders sit at fixed places.
  if (g.OSVersion == "98" || g.OSVersion == "me") {
    const std::string w = g.WindowsDir;
    const std::string drive = w.substr(0, 1);
    FillIfEmpty(g.ProgramFilesDir, drive + ":\\program files");
    FillIfEmpty(g.CommonFilesDir, drive + ":\\program files\\Common Files");
    FillIfEmpty(g.AllUsersDir, AddBackslash(w) + "All Users");
    FillIfEmpty(g.UserProfileDir, AddBackslash(w));
    FillIfEmpty(g.AppDataDir, AddBackslash(w) + "Application Data");
  }

  for (std::string* field : {&g.AppDataDir, &g.ProgramFilesDir, &g.CommonFilesDir, &g.WindowsDir, &g.TempDir,
                             &g.SystemDir, &g.AllUsersDir, &g.UserProfileDir, &g.ProgramFiles64Dir,
                             &g.CommonFiles64Dir}) {
    *field = AddBackslash(GetLongPath(*field));
  }
  g.SearchPath.push_back(g.WindowsDir);
  g.SearchPath.push_back(g.SystemDir);
  FindUserFolders(system, g);

  GlobalVars = std::move(g);
}

}  // namespace found
