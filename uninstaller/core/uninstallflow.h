// The uninstall and change workflows: run a program's own uninstall or modify
// command, wait for it, judge from the registry whether the program is gone,
// and then remove what it left behind (its entry, its folder, its shortcuts).
// The windows and the main window's list are reached through UninstallHost.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/platform.h"
#include "uninstaller/core/resultdata.h"

namespace uninst {

// The show state every external command is started with (normal).
inline constexpr int kShowNormal = 1;

// The key and value of a folder whose deletion is retried at the next start,
// below HKEY_LOCAL_MACHINE, or HKEY_CURRENT_USER where that is refused.
inline constexpr const char* kPendingKey = "\\Software\\Quorvell";
inline constexpr const char* kPendingValue = "RemoveDir";

// The texts of the workflow's windows and questions.
std::string MsiConfirmText(const std::string& programName);
std::string RemoveEntryErrorText(const std::string& programName);
std::string RemoveEntryFolderText(const std::string& folder);
std::string FindProgramText(const std::string& programName, const std::string& command);
std::string RemoveFolderQuestion(const std::string& folder);
// The folder in use could be kept for the next start nowhere.
std::string PendingNotStoredText(const std::string& folder);

// The Windows Installer remove command for an uninstall command of the form
// "MsiExec.exe /I<product>" (any case, blanks around it ignored):
// "MSIexec.exe /x<product> /qb". nullopt for any other command.
std::optional<std::string> MsiRemoveCommand(const std::string& uninstallCommand);

// Whether the entry's key exists.
bool EntryKeyExists(const EntryKey& key);
// The program is gone: its key cannot be opened or has no "DisplayName".
bool ProgramGone(const EntryKey& key);

// What the workflows ask of the windows. Every call runs on the GUI thread.
class UninstallHost {
 public:
  virtual ~UninstallHost() = default;
  // "Are you sure ..." (OK and Cancel); true for OK.
  virtual bool ConfirmMsiRemove(const std::string& text) = 0;
  // The error form of TfrmRemoveEntry; true for "Remove Entry", with the
  // state of the backup box.
  virtual bool AskRemoveEntry(const std::string& programName, bool& backup) = 0;
  // The folder form of TfrmRemoveEntry; true for "Delete All".
  virtual bool AskDeleteFolder(const std::string& programName, const std::string& folder) = 0;
  // The question of a folder in use (Yes and No); true for Yes.
  virtual bool AskRemoveLater(const std::string& text) = 0;
  // Tfrmfindprogram for a modify command that cannot be started.
  virtual void ShowFindProgram(const std::string& programName, const std::string& command) = 0;
  // Writes a backup of the entry's key; false when none could be written.
  virtual bool BackupEntry(const TResultData& entry) = 0;
  // Tells the user what could not be done (a warning, button OK).
  virtual void ShowFailure(const std::string& text) = 0;
  virtual void DropEntry(int position) = 0;
  virtual void Refresh() = 0;
  virtual void Pause(int milliseconds) = 0;
  virtual void ProcessMessages() = 0;
  // While an uninstaller or modify program runs the windows take no input
  // (true before it starts, false once the wait is over); the messages that
  // arrive meanwhile go to ProcessMessages, so they keep painting.
  virtual void HoldInput(bool hold) = 0;
  // Starts the shortcut cleanup worker for the folder.
  virtual void StartShortcutCleanup(const std::string& folder) = 0;
};

// "Remove" on the entry at `position` (-1: no row selected, nothing happens).
// The uninstaller is waited for with the copies of itself it starts; the
// rest of what it started gets found::kOtherProcessesWaitMs. Given `command`
// (a silent uninstall command), that runs in place of the entry's own
// uninstall command and of the Windows Installer question.
void UninstallEntry(const ProgramList& programs, int position, UninstallHost& host,
                    const std::optional<std::string>& command = std::nullopt);

// "Change" on the entry at `position`; waits for the modify program only.
void ChangeEntry(const ProgramList& programs, int position, UninstallHost& host);

// The steps of "Remove", which "Uninstall selected" takes for each program.

// Runs an uninstall or modify command as the command-line routines judged
// it, the windows held from input meanwhile; nullopt when no program is
// found or it cannot be started, else its exit code.
std::optional<std::uint32_t> RunHeld(UninstallHost& host, const std::string& commandLine, found::WaitScope scope);
// The program is gone: backs up what is left of its key, then deletes it.
// False when the backup could not be written; the key then stays.
[[nodiscard]] bool RemoveLeftEntry(const TResultData& entry, UninstallHost& host);
// The program's folder in long form when it is still there and may be
// offered for deletion; empty when it is gone, unknown or protected.
std::string LeftoverFolder(const std::string& installFolder);
// Whether shortcuts into the folder are cleaned up: it is known and not
// protected (a protected folder holds other programs).
bool CleansShortcutsInto(const std::string& installFolder);
// Drops the entry with this identity from the list, wherever a listing has
// moved it meanwhile; nothing when a listing replaced it.
void DropWhereItIsNow(const ProgramList& programs, std::uint64_t entryId, UninstallHost& host);

// Deletes a leftover folder for good; an empty folder retries those left
// pending in "RemoveDir" (the machine's and the user's). A folder that cannot
// be deleted is offered for the next start (askLater: true for Yes); when no
// place takes it, `tell` says so. A protected folder is never deleted, stored
// or asked about.
void RemoveFolder(const std::string& folder, const std::function<bool(const std::string&)>& askLater,
                  const std::function<void(const std::string&)>& tell);

// The pending folder, the machine's before the user's; empty when none is stored.
std::string PendingFolder();

}  // namespace uninst
