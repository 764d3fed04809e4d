#include "uninstaller/core/cleanshortcuts.h"

#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/text.h"

namespace uninst {

namespace {

bool IsShortcutFile(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && found::UpperCase(name.substr(dot)) == ".LNK";
}

// The target as the shell stores it; empty when the file cannot be loaded.
std::string ResolveShortcut(const std::string& file) {
  if (!IsShortcutFile(file)) return {};
  return found::CurrentPlatform().shell->ShortcutTarget(file).value_or(std::string());
}

void CheckShortcut(const std::string& file, const std::string& targetFolder) {
  const std::string target = ResolveShortcut(file);
  if (target.empty()) return;
  const std::string stored = found::CurrentPlatform().shell->ShortcutStoredTarget(file).value_or(target);
  // Into the recycle bin, so a user can get it back. The result does not
  // matter: a shortcut that stays is harmless.
  if (ShortcutPointsInto(target, stored, targetFolder)) (void)found::CurrentPlatform().shell->DeleteItem(file, true);
}

void WalkShortcutFolder(const std::string& folder, const std::string& targetFolder) {
  const std::string base = found::AddBackslash(folder);
  std::vector<found::DirEntry> entries;
  if (!found::CurrentPlatform().files->FindFiles(base + "*", entries)) return;
  for (const found::DirEntry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    if (e.attributes & found::kAttrDirectory) {
      WalkShortcutFolder(base + e.name, targetFolder);
    } else if (IsShortcutFile(e.name)) {
      CheckShortcut(base + e.name, targetFolder);
    }
  }
}

}  // namespace

std::vector<std::string> ShortcutFolders() {
  const std::string& all = found::GlobalVars.AllUsersDir;
  const std::string& user = found::GlobalVars.UserProfileDir;
  return {all + "Desktop", all + "Recent", user + "Desktop", user + "Recent",
          all + "Start Menu\\programs", user + "Start Menu\\programs"};
}

bool TargetInFolder(const std::string& target, const std::string& targetFolder) {
  if (target.empty() || targetFolder.empty()) return false;
  const std::string expanded = found::ExpandPathTokens(target, found::Tool::UninstallManager);
  const size_t cut = expanded.find_last_of('\\');
  if (cut == std::string::npos) return false;
  const std::string folderPart = found::AddBackslash(found::UpperCase(expanded.substr(0, cut + 1)));
  const std::string wanted = found::AddBackslash(found::UpperCase(targetFolder));
  return folderPart.compare(0, wanted.size(), wanted) == 0;
}

bool ShortcutPointsInto(const std::string& target, const std::string& storedTarget, const std::string& targetFolder) {
  const std::string stored = found::UpperCase(storedTarget);
  if (stored.find("%PROGRAMFILES%") == std::string::npos && stored.find("%COMMONPROGRAMFILES%") == std::string::npos) {
    return TargetInFolder(target, targetFolder);
  }
  bool inside = false;
  found::FileSystem& files = *found::CurrentPlatform().files;
  for (const std::string& spelling : found::PathInEachProgramFilesFolder(target)) {
    if (TargetInFolder(spelling, targetFolder)) {
      inside = true;
    } else if (files.FileExists(spelling) || files.DirectoryExists(spelling)) {
      return false;
    }
  }
  return inside;
}

void CleanShortcuts(const std::string& targetFolder) {
  if (found::Trim(targetFolder).empty() || found::IsProtectedFolder(targetFolder)) return;
  for (const std::string& folder : ShortcutFolders()) WalkShortcutFolder(folder, targetFolder);
}

TCleanShortcuts::TCleanShortcuts(found::GuiDispatcher& gui, const std::string& targetFolder)
    : TThread(gui), TargetFolder(targetFolder) {
  FreeOnTerminate = true;
  Start();
}

void TCleanShortcuts::Execute() { CleanShortcuts(TargetFolder); }

}  // namespace uninst
