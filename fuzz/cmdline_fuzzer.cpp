// The command-line and path routines over a sandbox laid out like an XP
// system: splitting any command line into program and arguments, testing its
// target and starting it, expanding path tokens, long forms of short names,
// the protected folder test. A deletion the routines allow must never take a protected
// folder with it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/text.h"
#include "uninstaller/core/threadfindicon.h"

namespace {

using found::GlobalVars;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: \"%s\"\n", what, detail.c_str());
  std::abort();
}

constexpr const char* kFolders[] = {
    "C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\Program Files", "C:\\Program Files\\Common Files",
    "C:\\Program Files\\Foo", "C:\\Program Files\\Foo Bar", "C:\\Apps", "C:\\Documents and Settings",
    "C:\\Documents and Settings\\All Users", "C:\\Documents and Settings\\X",
    "C:\\Documents and Settings\\X\\Application Data", "C:\\Documents and Settings\\X\\Local Settings",
    "C:\\Documents and Settings\\X\\Local Settings\\Temp"};
constexpr const char* kFiles[] = {
    "C:\\WINDOWS\\notepad.exe", "C:\\WINDOWS\\system32\\rundll32.exe", "C:\\WINDOWS\\system32\\shell32.dll",
    "C:\\Program Files\\Foo\\uninst.exe", "C:\\Program Files\\Foo Bar\\setup.exe", "C:\\Apps\\tool.exe",
    "C:\\Apps\\res.dll", "C:\\Apps\\Leftover\\data.bin"};

struct Env {
  Env() {
    sandbox.Install();
    Populate();
    auto& env = sandbox.system;
    env.SetVersion({5, 1, 2});
    env.SetEnvironment("windir", "C:\\WINDOWS");
    env.SetSystemDirectory("C:\\WINDOWS\\system32");
    env.SetEnvironment("ProgramFiles", "C:\\Program Files");
    env.SetEnvironment("CommonProgramFiles", "C:\\Program Files\\Common Files");
    env.SetEnvironment("APPDATA", "C:\\Documents and Settings\\X\\Application Data");
    env.SetEnvironment("TEMP", "C:\\DOCUME~1\\X\\LOCALS~1\\Temp");
    env.SetEnvironment("ALLUSERSPROFILE", "C:\\Documents and Settings\\All Users");
    env.SetEnvironment("USERPROFILE", "C:\\Documents and Settings\\X");
    env.SetEnvironment("Path", "C:\\Apps;;C:\\PROGRA~1\\FOOBAR~1;C:\\WINDOWS\\system32");
    found::InitGlobalVars();
  }
  // Puts back what a deletion took.
  void Populate() {
    for (const char* folder : kFolders) (void)found::ForceFolders(folder);
    (void)found::ForceFolders("C:\\Apps\\Leftover");
    for (const char* file : kFiles) {
      if (!sandbox.files.FileExists(file) && !sandbox.files.WriteFileReplace(file, "MZ")) Fail("fixture", file);
    }
  }
  found::SandboxPlatform sandbox;
};

bool Exists(found::FileSystem& files, const std::string& path) {
  const std::string p = path.find('~') != std::string::npos ? found::GetLongPath(path) : path;
  return files.FileExists(p) || files.DirectoryExists(p);
}

void CheckSplit(found::FileSystem& files, const std::string& commandLine) {
  std::string fullPath = "\x01untouched", matched = "\x01untouched";
  found::SplitCommandLine(commandLine, fullPath, matched);
  if (matched.empty()) return;
  const std::string t = found::Trim(commandLine);
  // What was matched is the command line's start, ".exe" perhaps added.
  const bool asWritten = t.compare(0, matched.size(), matched) == 0;
  const bool withExe = matched.size() >= 4 && matched.compare(matched.size() - 4, 4, ".exe") == 0 &&
                       t.compare(0, matched.size() - 4, matched, 0, matched.size() - 4) == 0;
  if (!asWritten && !withExe) Fail("matched is not the command line's start", commandLine);
  if (!Exists(files, fullPath) && !Exists(files, fullPath + ".exe")) Fail("matched names nothing", commandLine);
}

// What would be started is what the existence test found: the program named
// as such, quoted in the command line it receives.
void CheckStart(found::FileSystem& files, const std::string& commandLine) {
  const std::optional<found::StartCommand> start = found::CommandToStart(commandLine);
  if (start.has_value() != found::CommandLineTargetExists(commandLine, found::Tool::UninstallManager)) {
    Fail("starting disagrees with the existence test", commandLine);
  }
  if (!start) return;
  if (!Exists(files, start->program)) Fail("the program started does not exist", commandLine);
  const std::string t = found::Trim(commandLine);
  if (t[0] != '"' && start->commandLine.rfind("\"" + start->program + "\"", 0) != 0) {
    Fail("an unquoted program is not quoted", commandLine);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Env env;
  found::FileSystem& files = env.sandbox.files;
  const std::string text(reinterpret_cast<const char*>(data), size);

  CheckSplit(files, text);
  CheckStart(files, text);
  (void)found::CommandLineTargetExists(text, found::Tool::Cleaner);
  (void)found::CommandLineTargetExists(text, found::Tool::UninstallManager);
  (void)found::ExpandPathTokens(text, found::Tool::Cleaner);
  (void)found::ExpandPathTokens(text, found::Tool::UninstallManager);
  (void)found::AddBackslash(found::GetLongPath(text));
  (void)uninst::FolderFromUninstallCommand(text);
  (void)found::FolderCreationTime(text);

  const bool isProtected = found::IsProtectedFolder(text);
  if (found::DeletePath(text, false)) {
    if (isProtected) Fail("protected path deleted", text);
    for (const std::string* folder : {&GlobalVars.WindowsDir, &GlobalVars.SystemDir, &GlobalVars.ProgramFilesDir,
                                      &GlobalVars.CommonFilesDir, &GlobalVars.AppDataDir, &GlobalVars.TempDir,
                                      &GlobalVars.AllUsersDir, &GlobalVars.UserProfileDir}) {
      if (!files.DirectoryExists(*folder)) Fail("deletion took a protected folder", text);
    }
    env.Populate();
  }
  return 0;
}
