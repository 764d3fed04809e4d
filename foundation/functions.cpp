#include "foundation/functions.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/text.h"

namespace found {
namespace {

struct TokenRow {
  const char* token;
  std::string TGlobalVars::*folder;
};

constexpr TokenRow kCleanerTokens[] = {
    {"%SYSTEMROOT%\\", &TGlobalVars::WindowsDir}, {"%PROGRAMFILES%\\", &TGlobalVars::ProgramFilesDir},
    {"%SYSTEMDIRECTORY%\\", &TGlobalVars::SystemDir}, {"%WINDIR%\\", &TGlobalVars::WindowsDir},
    {"%TEMP%\\", &TGlobalVars::TempDir}, {"%TMP%\\", &TGlobalVars::TempDir},
};

constexpr TokenRow kUninstallTokens[] = {
    {"%APP%\\", &TGlobalVars::ProgramFilesDir}, {"%COM%\\", &TGlobalVars::CommonFilesDir},
    {"%WIN%\\", &TGlobalVars::WindowsDir},      {"%SYS%\\", &TGlobalVars::SystemDir},
    {"%SYS32%\\", &TGlobalVars::SystemDir},     {"%APPDATA%\\", &TGlobalVars::AppDataDir},
    {"%USRPROFILE%\\", &TGlobalVars::UserProfileDir}, {"%ALLUSRPROFILE%\\", &TGlobalVars::AllUsersDir},
};

// The running thread's view: a scan puts its cache of existence tests in front.
FileSystem& Files() { return ThreadFiles(); }

bool Exists(const std::string& path) { return Files().FileExists(path) || Files().DirectoryExists(path); }

std::string LongIfTilde(const std::string& path) {
  return path.find('~') != std::string::npos ? GetLongPath(path) : path;
}

bool HasDrivePath(const std::string& s) { return s.size() >= 3 && s[1] == ':' && s[2] == '\\'; }

// Cuts the text before the last blank; false when there is none.
bool CutLastWord(std::string& s) {
  const size_t blank = s.rfind(' ');
  if (blank == std::string::npos) return false;
  s.erase(blank);
  return true;
}

void CutAt(std::string& s, char c) {
  const size_t at = s.find(c);
  if (at != std::string::npos) s = Trim(s.substr(0, at));
}

struct PathParts {
  std::vector<std::string> parts;  // the root ("C:" or "\\server\share") first
};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An absolute path taken apart as Windows resolves it: "." and ".." applied,
// trailing dots and blanks of a name dropped ("C:\Windows." is C:\Windows).
std::optional<PathParts> SplitAbsolute(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  if (s.rfind("\\\\?\\UNC\\", 0) == 0) s = "\\\\" + s.substr(8);
  else if (s.rfind("\\\\?\\", 0) == 0 || s.rfind("\\\\.\\", 0) == 0) s = s.substr(4);

  PathParts p;
  size_t pos = 0;
  size_t rootCount = 1;
  if (s.size() >= 2 && s[1] == ':' && IsAsciiLetter(s[0])) {
    if (s.size() > 2 && s[2] != '\\') return std::nullopt;  // relative to the drive's current folder
    p.parts.push_back(UpperCase(s.substr(0, 2)));
    pos = 2;
  } else if (s.rfind("\\\\", 0) == 0) {
    pos = 2;
    rootCount = 2;
  } else {
    return std::nullopt;
  }
  while (pos < s.size()) {
    const size_t next = std::min(s.find('\\', pos), s.size());
    std::string name = s.substr(pos, next - pos);
    pos = next + 1;
    if (name == "..") {
      if (p.parts.size() > rootCount) p.parts.pop_back();
      continue;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) p.parts.push_back(name);
  }
  if (rootCount == 2) {
    if (p.parts.size() < 2) return std::nullopt;
    p.parts[0] = "\\\\" + p.parts[0] + "\\" + p.parts[1];
    p.parts.erase(p.parts.begin() + 1);
  }
  return p;
}

}  // namespace

std::string GetLongPath(const std::string& path) {
  const std::optional<std::string> longPath = Files().LongPathName(path);
  if (longPath && !longPath->empty() && longPath->size() <= 260) return *longPath;
  return path;
}

std::string AddBackslash(const std::string& path) {
  if (path.empty() || path.back() == '\\') return path;
  return path + "\\";
}

bool ForceFolders(const std::string& path) {
  FileSystem& files = *CurrentPlatform().files;
  std::string folder = path;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (folder.empty()) return false;
  if (files.DirectoryExists(folder)) return true;
  const size_t cut = folder.find_last_of('\\');
  // A drive root ("C:") is never created; it exists or it does not.
  if (cut == std::string::npos || folder.size() <= 2) return false;
  if (!ForceFolders(folder.substr(0, cut))) return false;
  // Another program may have made it meanwhile.
  return files.CreateFolder(folder) || files.DirectoryExists(folder);
}

namespace {

// programFiles stands in for GlobalVars.ProgramFilesDir.
std::string ExpandWith(const std::string& text, Tool tool, const std::string& programFiles) {
  const auto expand = [&](const auto& table) {
    std::string s = text;
    for (const TokenRow& row : table) {
      s = UpperCase(s);
      const std::string token = row.token;
      const std::string& folder =
          row.folder == &TGlobalVars::ProgramFilesDir ? programFiles : GlobalVars.*(row.folder);
      for (size_t at = s.find(token); at != std::string::npos; at = s.find(token, at + folder.size())) {
        s.replace(at, token.size(), folder);
      }
    }
    return s;
  };
  return tool == Tool::Cleaner ? expand(kCleanerTokens) : expand(kUninstallTokens);
}

}  // namespace

std::string ExpandPathTokens(const std::string& text, Tool tool) {
  return ExpandWith(text, tool, GlobalVars.ProgramFilesDir);
}

std::vector<std::string> ExpandPathTokensInEachView(const std::string& text, Tool tool) {
  std::vector<std::string> views{ExpandPathTokens(text, tool)};
  const std::string& native = GlobalVars.ProgramFiles64Dir;
  if (native.empty() || SameText(native, GlobalVars.ProgramFilesDir)) return views;
  std::string other = ExpandWith(text, tool, native);
  if (other != views.front()) views.push_back(std::move(other));
  return views;
}

std::vector<std::string> PathInEachProgramFilesFolder(const std::string& path) {
  std::vector<std::string> spellings{path};
  // Common Files first: it usually lies inside Program Files.
  for (const auto& [ours, native] : {std::pair{&GlobalVars.CommonFilesDir, &GlobalVars.CommonFiles64Dir},
                                     std::pair{&GlobalVars.ProgramFilesDir, &GlobalVars.ProgramFiles64Dir}}) {
    if (ours->empty() || native->empty() || SameText(*ours, *native)) continue;
    for (const auto& [from, to] : {std::pair{ours, native}, std::pair{native, ours}}) {
      if (path.size() > from->size() && SameText(path.substr(0, from->size()), *from)) {
        spellings.push_back(*to + path.substr(from->size()));
        return spellings;
      }
    }
  }
  return spellings;
}

namespace {

// What SplitCommandLine finds in a trimmed text, and how many of its
// characters name it (`matched` may have ".exe" added).
struct Split {
  std::string fullPath;
  std::string matched;
  size_t written = 0;
};

std::optional<Split> SplitTrimmed(const std::string& t) {
  if (HasDrivePath(t)) {
    if (Exists(LongIfTilde(t)) || Exists(LongIfTilde(t + ".exe"))) return Split{t, t, t.size()};
    std::string cut = t;
    while (CutLastWord(cut)) {
      if (Files().FileExists(LongIfTilde(cut)) || Files().FileExists(LongIfTilde(cut + ".exe"))) {
        return Split{cut, cut, cut.size()};
      }
    }
    return std::nullopt;
  }
  for (const std::string& folder : GlobalVars.SearchPath) {
    const std::string p = AddBackslash(folder);
    if (Exists(p + t)) return Split{p + t, t, t.size()};
    if (Exists(p + t + ".exe")) return Split{p + t + ".exe", t + ".exe", t.size()};
    std::string w = t;
    while (CutLastWord(w)) {
      if (Files().FileExists(p + w)) return Split{p + w, w, w.size()};
      if (Files().FileExists(p + w + ".exe")) return Split{p + w + ".exe", w + ".exe", w.size()};
    }
  }
  return std::nullopt;
}

// The command line's target as CommandLineTargetExists judges it. A path
// with a drive is the text as written: it may name a file or that file with
// ".exe" (FindCommandTarget tells which).
std::optional<CommandTarget> FindTarget(const std::string& commandLine, Tool tool) {
  std::string t = Trim(commandLine);
  if (!t.empty() && t[0] == '"') {
    t.erase(0, 1);
    const size_t quote = t.find('"');
    const size_t length = quote == std::string::npos ? t.size() + 1 : quote + 2;
    if (quote != std::string::npos) t.erase(quote);
    if (!HasDrivePath(t)) {
      // "" names the search folder itself, so a lone pair of quotes is found.
      for (const std::string& folder : GlobalVars.SearchPath) {
        const std::string p = AddBackslash(folder);
        if (Exists(p + t)) return CommandTarget{p + t, length};
        if (Exists(p + t + ".exe")) return CommandTarget{p + t + ".exe", length};
      }
      return std::nullopt;
    }
    if (const std::string asWritten = LongIfTilde(t); Exists(asWritten)) return CommandTarget{asWritten, length};
    if (const std::string withExe = LongIfTilde(t + ".exe"); Exists(withExe)) return CommandTarget{withExe, length};
    return std::nullopt;
  }
  CutAt(t, '"');
  CutAt(t, '/');
  if (tool == Tool::Cleaner) CutAt(t, ',');
  const std::optional<Split> split = SplitTrimmed(Trim(t));
  if (!split || split->matched.empty()) return std::nullopt;
  return CommandTarget{split->fullPath, split->written};
}

}  // namespace

void SplitCommandLine(const std::string& commandLine, std::string& fullPath, std::string& matched) {
  const std::optional<Split> split = SplitTrimmed(Trim(commandLine));
  if (!split) {
    matched.clear();
    return;
  }
  fullPath = split->fullPath;
  matched = split->matched;
}

bool CommandLineTargetExists(const std::string& commandLine, Tool tool) {
  return FindTarget(commandLine, tool).has_value();
}

std::optional<CommandTarget> FindCommandTarget(const std::string& commandLine, Tool tool) {
  std::optional<CommandTarget> target = FindTarget(commandLine, tool);
  if (!target || !HasDrivePath(target->path) || Files().FileExists(LongIfTilde(target->path))) return target;
  if (const std::string withExe = LongIfTilde(target->path + ".exe"); Files().FileExists(withExe)) {
    target->path = withExe;
  } else {
    target->path = LongIfTilde(target->path);
  }
  return target;
}

std::optional<StartCommand> CommandToStart(const std::string& commandLine) {
  const std::optional<CommandTarget> target = FindCommandTarget(commandLine, Tool::UninstallManager);
  if (!target) return std::nullopt;
  const std::string t = Trim(commandLine);
  // A quoted program already stands apart from its arguments.
  if (t[0] == '"') return StartCommand{target->path, t};
  const std::string rest = t.substr(target->length);
  return StartCommand{target->path, "\"" + target->path + "\"" + (rest.empty() || rest[0] == ' ' ? rest : " " + rest)};
}

std::uint32_t FileSizeOf(const std::string& path) {
  std::vector<DirEntry> entries;
  if (!Files().FindFiles(path, entries) || entries.empty()) return 0;
  return static_cast<std::uint32_t>(entries.front().size);
}

bool ShowFileProperties(const std::string& path) { return CurrentPlatform().shell->ShowProperties(path); }

TDateTime FolderCreationTime(const std::string& folder) {
  if (folder.empty() || !Files().DirectoryExists(GetLongPath(folder))) return 0;
  std::string name = folder;
  if (name.back() == '\\') name.pop_back();
  std::vector<DirEntry> entries;
  if (!Files().FindFiles(name, entries) || entries.empty()) return 0;
  return FileTimeToDateTime(entries.front().creationTime);
}

std::int64_t FolderSize(const std::string& folder) {
  if (folder.empty()) return 0;
  const std::string p = AddBackslash(folder);
  std::vector<DirEntry> entries;
  if (!Files().FindFiles(p + "*", entries)) return 0;
  std::int64_t total = 0;
  for (const DirEntry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    total += (e.attributes & kAttrDirectory) != 0 ? FolderSize(p + e.name) : static_cast<std::int64_t>(e.size);
  }
  return total;
}

namespace {

// How a path stands to a guarded folder, both taken apart.
bool IsSameOrParent(const PathParts& candidate, const PathParts& guarded) {
  if (candidate.parts.size() > guarded.parts.size()) return false;
  for (size_t i = 0; i < candidate.parts.size(); ++i) {
    if (!SameText(candidate.parts[i], guarded.parts[i])) return false;
  }
  return true;
}

bool IsInside(const PathParts& candidate, const PathParts& folder, bool directlyOnly) {
  if (candidate.parts.size() <= folder.parts.size()) return false;
  if (directlyOnly && candidate.parts.size() != folder.parts.size() + 1) return false;
  for (size_t i = 0; i < folder.parts.size(); ++i) {
    if (!SameText(candidate.parts[i], folder.parts[i])) return false;
  }
  return true;
}

bool GuardedByGlobalVars(const PathParts& candidate) {
  const TGlobalVars& g = GlobalVars;
  for (const std::string* folder : {&g.AppDataDir, &g.ProgramFilesDir, &g.CommonFilesDir, &g.WindowsDir, &g.TempDir,
                                    &g.SystemDir, &g.AllUsersDir, &g.UserProfileDir, &g.ProgramFiles64Dir,
                                    &g.CommonFiles64Dir}) {
    const std::optional<PathParts> guarded = SplitAbsolute(*folder);
    if (guarded && IsSameOrParent(candidate, *guarded)) return true;
  }
  for (const std::vector<std::string>* list : {&g.KnownDirs, &g.ProfileDirs}) {
    for (const std::string& folder : *list) {
      const std::optional<PathParts> guarded = SplitAbsolute(folder);
      if (guarded && IsSameOrParent(candidate, *guarded)) return true;
    }
  }
  // A user's own folders sit directly inside the profile (Desktop, Downloads,
  // a cloud drive's root); Windows keeps everything of its own below its folder.
  for (const std::string& profile : g.ProfileDirs) {
    const std::optional<PathParts> folder = SplitAbsolute(profile);
    if (folder && IsInside(candidate, *folder, true)) return true;
  }
  const std::optional<PathParts> windows = SplitAbsolute(g.WindowsDir);
  return windows && IsInside(candidate, *windows, false);
}

}  // namespace

bool IsProtectedFolder(const std::string& path) {
  const std::string trimmed = Trim(path);
  const std::optional<PathParts> asWritten = SplitAbsolute(GetLongPath(trimmed));
  const std::optional<PathParts> lexical = SplitAbsolute(trimmed);
  if (!asWritten || asWritten->parts.size() <= 1 || !lexical || lexical->parts.size() <= 1) return true;
  // The long form of a path with ".." fails when a folder before the ".." is
  // gone ("C:\PROGRA~1\gone\.."), while the shell still deletes the folder
  // it names: so the path is judged with the dots applied first as well.
  std::string applied;
  for (const std::string& part : lexical->parts) applied += (applied.empty() ? "" : "\\") + part;
  const std::optional<PathParts> resolved = SplitAbsolute(GetLongPath(applied));
  if (!resolved || resolved->parts.size() <= 1) return true;
  return GuardedByGlobalVars(*asWritten) || GuardedByGlobalVars(*resolved);
}

bool DeletePath(const std::string& path, bool toRecycleBin) {
  std::string p = Trim(path);
  if (p.empty() || IsProtectedFolder(p)) return false;
  if (p.back() == '\\') p.pop_back();
  return CurrentPlatform().shell->DeleteItem(p, toRecycleBin);
}

int RunAndWait(const std::string& commandLine, int showCommand, WaitScope scope, const std::function<void()>& pump) {
  const std::optional<std::uint32_t> exitCode = TryRunAndWait(commandLine, showCommand, scope, pump);
  return exitCode ? static_cast<int>(*exitCode) : -1;
}

std::optional<std::uint32_t> TryRunAndWait(const std::string& commandLine, int showCommand, WaitScope scope,
                                           const std::function<void()>& pump) {
  const std::optional<StartCommand> start = CommandToStart(commandLine);
  if (!start) return std::nullopt;
  RunRequest request;
  request.program = start->program;
  request.commandLine = start->commandLine;
  request.showCommand = showCommand;
  request.scope = scope;
  request.othersMilliseconds = scope == WaitScope::ProgramAndItsCopies ? kOtherProcessesWaitMs : 0;
  request.pumpMessages = pump;
  return CurrentPlatform().processes->RunAndWait(request);
}

int SystemIconIndex(const std::string& path) {
  return CurrentPlatform().shell->SystemIconIndex(path).value_or(-1);
}

}  // namespace found
