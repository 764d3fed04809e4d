// Path, command-line and shell routines of both programs. Paths are Windows
// paths; names compare case-insensitively, as the file system does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/platform.h"

namespace found {

// The two programs differ in their path tokens and in how a command line is cut.
enum class Tool { Cleaner, UninstallManager };

// The long form of a path (8.3 names replaced), taken only when it has 1 to
// 260 characters; otherwise, or when the system cannot tell, `path` itself.
std::string GetLongPath(const std::string& path);

// "" stays "", "C:\" stays, "C:\x" becomes "C:\x\".
std::string AddBackslash(const std::string& path);

// Upper-cases the text and replaces the tool's tokens ("%WINDIR%\",
// "%APP%\", ...) by the folders of GlobalVars.
std::string ExpandPathTokens(const std::string& text, Tool tool);
// The expansion, and on 64-bit Windows, when the text names the Program Files
// token, also the one with the native 64-bit folder: a 64-bit program's entry
// means that folder, while our ProgramFiles names the 32-bit one.
std::vector<std::string> ExpandPathTokensInEachView(const std::string& text, Tool tool);
// The path, and on 64-bit Windows, when it lies in one Program Files (or
// Common Files) folder, the same path in the other one.
std::vector<std::string> PathInEachProgramFilesFolder(const std::string& path);

// Finds the leading part of a command line that names an existing program or
// file, cutting words off at blanks and trying ".exe", in the search path for
// a name without a drive. `matched` is that part as written (maybe with
// ".exe"), or empty when nothing was found; `fullPath` is where it was found
// and is left untouched when nothing was.
void SplitCommandLine(const std::string& commandLine, std::string& fullPath, std::string& matched);

// Whether the program or file a command line starts with exists. The cleaner
// also cuts at "," (shell32.dll,-154); the uninstall manager does not.
bool CommandLineTargetExists(const std::string& commandLine, Tool tool);

// The program or file a command line starts with, found as
// CommandLineTargetExists finds it: `path` is where it exists (with ".exe"
// where that is what exists), `length` the characters of the trimmed command
// line that name it, quotes included. nullopt when nothing is found.
struct CommandTarget {
  std::string path;
  size_t length = 0;
};
std::optional<CommandTarget> FindCommandTarget(const std::string& commandLine, Tool tool);

// How a command line of the uninstall manager is started: the program its
// routines found, named as the program to start, and the command line it
// receives, that program quoted ("C:\Program Files\App\uninst.exe /S" must
// never start C:\Program.exe) with the rest as written. nullopt when no
// program is found.
struct StartCommand {
  std::string program;
  std::string commandLine;
};
std::optional<StartCommand> CommandToStart(const std::string& commandLine);

// Creates a folder and every missing folder above it; true when it exists
// afterwards.
bool ForceFolders(const std::string& path);

// Size of the first entry matching the path, the low 32 bits as the platform's
// find record has them; 0 when there is none.
std::uint32_t FileSizeOf(const std::string& path);

// Asks the shell for the properties sheet; does not wait for it to close.
bool ShowFileProperties(const std::string& path);

// Creation time (UTC) of a folder; 0 for an empty argument, a missing folder
// or a path that names a file.
TDateTime FolderCreationTime(const std::string& folder);

// Bytes of all files in the folder and its subfolders; 0 when it is missing.
std::int64_t FolderSize(const std::string& folder);

// A folder that must never be deleted: a drive root, a folder of GlobalVars
// (the system folders, every known folder, every profile) or any parent of
// one, any folder directly inside a profile, anything inside the Windows
// folder. A path that does not name its drive cannot be placed and counts as
// protected too.
bool IsProtectedFolder(const std::string& path);

// Deletes a file or a folder with everything in it through the shell, without
// questions; refuses a protected folder. True when the shell reports success.
bool DeletePath(const std::string& path, bool toRecycleBin);

// How long an uninstaller's processes other than itself and its copies are
// waited for: a farewell page it opens in the browser must not hold us.
inline constexpr std::uint32_t kOtherProcessesWaitMs = 5000;

// Starts the command line as CommandToStart says and waits as `scope` says
// (ProgramAndItsCopies gives the rest kOtherProcessesWaitMs); `pump` handles
// the calling thread's messages while it waits. The program's exit code, or
// -1 when no program is found or it cannot be started.
int RunAndWait(const std::string& commandLine, int showCommand, WaitScope scope = WaitScope::Program,
               const std::function<void()>& pump = {});
// The same run, telling a program that could not be started (nullopt: none
// found, or it would not start) from one that ended with the code -1.
std::optional<std::uint32_t> TryRunAndWait(const std::string& commandLine, int showCommand,
                                           WaitScope scope = WaitScope::Program,
                                           const std::function<void()>& pump = {});

// Index of the path's icon in the system image list; -1 when the shell cannot tell.
int SystemIconIndex(const std::string& path);

}  // namespace found
