#include "uninstaller/core/uninstallflow.h"

#include "foundation/functions.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "uninstaller/core/entrybackup.h"

namespace uninst {

namespace {

constexpr const char* kMsiPrefix = "MSIEXEC.EXE /I";

std::unique_ptr<found::TRegistry> RegistryAt(found::RootHandle root) {
  auto reg = std::make_unique<found::TRegistry>();
  reg->SetRootKey(root);
  return reg;
}

// True while the entry's key still has what makes it a program of the list:
// then it must stay listed, whatever failed.
bool StillRegistered(const EntryKey& key) {
  auto reg = RegistryAt(key.root);
  if (!reg->OpenKeyReadOnly(key.Path())) return false;
  return reg->ValueExists("DisplayName");
}

int RunExternal(UninstallHost& host, const std::string& commandLine, found::WaitScope scope) {
  const std::optional<std::uint32_t> exitCode = RunHeld(host, commandLine, scope);
  return exitCode ? static_cast<int>(*exitCode) : -1;
}

}  // namespace

// The entry's position may have moved while a dialog or the uninstaller ran
// (a listing ended and sorted): it is looked up again.
void DropWhereItIsNow(const ProgramList& programs, std::uint64_t entryId, UninstallHost& host) {
  const int position = programs.PositionOf(entryId);
  if (position >= 0) host.DropEntry(position);
}

std::optional<std::uint32_t> RunHeld(UninstallHost& host, const std::string& commandLine, found::WaitScope scope) {
  host.HoldInput(true);
  const std::optional<std::uint32_t> exitCode =
      found::TryRunAndWait(commandLine, kShowNormal, scope, [&host] { host.ProcessMessages(); });
  host.HoldInput(false);
  return exitCode;
}

bool RemoveLeftEntry(const TResultData& entry, UninstallHost& host) {
  const EntryKey key = entry.Key();
  // Values the uninstaller left in its key are backed up before they go.
  if (EntryKeyExists(key) && !host.BackupEntry(entry)) return false;
  (void)RegistryAt(key.root)->DeleteKey(key.Path());
  return true;
}

std::string LeftoverFolder(const std::string& installFolder) {
  if (!CleansShortcutsInto(installFolder) || !found::CurrentPlatform().files->DirectoryExists(installFolder)) {
    return std::string();
  }
  return found::GetLongPath(installFolder);
}

bool CleansShortcutsInto(const std::string& installFolder) {
  return !installFolder.empty() && !found::IsProtectedFolder(installFolder);
}

std::string MsiConfirmText(const std::string& programName) {
  return "Are you sure you want to remove " + programName + " from your computer?";
}

std::string RemoveEntryErrorText(const std::string& programName) {
  return "A error occurred while trying to remove " + programName + ".It may have already been uninstalled.Would you like to remove " +
         programName + " from the installed programs list?";
}

std::string RemoveEntryFolderText(const std::string& folder) {
  return "There are still files left in the installation directory \"" + folder +
         "\". To be sure not to remove useful data files, you can browse the directory" +
         " by clicking \"Browse the directory\" button.If you are sure they are useless,click" +
         " \"Delete All\" button.";
}

std::string FindProgramText(const std::string& programName, const std::string& command) {
  return "An error occurred while trying to remove " + programName + ".You do not have access to " + command + "." +
         "\r\n" + "You can specify the new uninstall program below.";
}

std::string RemoveFolderQuestion(const std::string& folder) {
  return "Cannot remove folder " + folder + " ,It is being used by " + "another person or program.Would you like to remove " +
         "it at next start?";
}

std::optional<std::string> MsiRemoveCommand(const std::string& uninstallCommand) {
  const std::string c = found::Trim(uninstallCommand);
  if (c.size() < 14 || found::UpperCase(c.substr(0, 14)) != kMsiPrefix) return std::nullopt;
  return "MSIexec.exe /x" + c.substr(14) + " /qb";
}

bool EntryKeyExists(const EntryKey& key) { return RegistryAt(key.root)->KeyExists(key.Path()); }

bool ProgramGone(const EntryKey& key) {
  // Read access is enough to tell: a user who may only read the key must not
  // have a program that is still there taken for gone.
  auto reg = RegistryAt(key.root);
  if (!reg->OpenKeyReadOnly(key.Path())) return true;
  return !reg->ValueExists("DisplayName");
}

void UninstallEntry(const ProgramList& programs, int position, UninstallHost& host,
                    const std::optional<std::string>& command) {
  const TResultData* selected = programs.At(position);
  if (!selected) return;
  // The record may go with a refresh while a command runs; keep what is needed.
  const TResultData e = *selected;
  const EntryKey key = e.Key();
  if (!EntryKeyExists(key)) {
    host.Refresh();
    return;
  }
  const std::string folder = e.InstallFolder;

  int r = -1;
  if (command) {
    r = RunExternal(host, *command, found::WaitScope::ProgramAndItsCopies);
  } else {
    if (e.ModifyMode == 2) {
      if (const std::optional<std::string> msi = MsiRemoveCommand(e.UninstallCommand)) {
        r = host.ConfirmMsiRemove(MsiConfirmText(e.ProgramName))
                ? RunExternal(host, *msi, found::WaitScope::ProgramAndItsCopies)
                : 1;
      }
    }
    // The program's own uninstaller asks its own questions.
    if (r == -1) r = RunExternal(host, e.UninstallCommand, found::WaitScope::ProgramAndItsCopies);
  }

  if (r == -1) {
    bool backup = true;
    if (!host.AskRemoveEntry(e.ProgramName, backup)) return;
    // Nothing is deleted that was meant to be backed up and was not.
    if (backup && !host.BackupEntry(e)) {
      host.ShowFailure(BackupFailedText(e.ProgramName));
      return;
    }
    (void)RegistryAt(key.root)->DeleteKey(key.Path());
    if (StillRegistered(key)) {
      host.ShowFailure(RemoveFailedText(e.ProgramName));
      return;
    }
    DropWhereItIsNow(programs, e.Id, host);
    return;
  }

  if (!ProgramGone(key)) return;

  // A key that cannot be backed up stays; the program is gone all the same,
  // and what it left in its folder and shortcuts is still offered.
  if (!RemoveLeftEntry(e, host)) host.ShowFailure(BackupFailedText(e.ProgramName));
  host.Pause(1000);
  if (const std::string leftover = LeftoverFolder(folder); !leftover.empty()) {
    if (host.AskDeleteFolder(e.ProgramName, leftover)) {
      RemoveFolder(
          leftover, [&host](const std::string& text) { return host.AskRemoveLater(text); },
          [&host](const std::string& text) { host.ShowFailure(text); });
    }
  }
  host.ProcessMessages();
  if (CleansShortcutsInto(folder)) host.StartShortcutCleanup(folder);
  DropWhereItIsNow(programs, e.Id, host);
}

void ChangeEntry(const ProgramList& programs, int position, UninstallHost& host) {
  const TResultData* selected = programs.At(position);
  if (!selected) return;
  const TResultData e = *selected;
  if (!EntryKeyExists(e.Key())) {
    host.Refresh();
    return;
  }
  if (e.ModifyCommand.empty()) return;
  if (RunExternal(host, e.ModifyCommand, found::WaitScope::Program) == -1) {
    host.ShowFindProgram(e.ProgramName, e.ModifyCommand);
  }
}

namespace {

// Where a folder pending for the next start is kept: the machine's key, and
// the user's where the machine's is refused (a standard user's).
constexpr found::RootHandle kPendingRoots[] = {found::kHkeyLocalMachine, found::kHkeyCurrentUser};

std::string PendingFolderAt(found::RootHandle root) {
  auto reg = RegistryAt(root);
  if (!reg->OpenKeyReadOnly(kPendingKey)) return {};
  found::RegValue value;
  if (reg->ReadRaw(kPendingValue, value) != found::QueryStatus::Ok ||
      (value.type != found::kRegSz && value.type != found::kRegExpandSz)) {
    return {};
  }
  return found::DecodeRegText(value.data);
}

// Writes the folder where it can be written, `first` tried first; false when
// no place takes it.
bool StorePending(const std::string& folder, found::RootHandle first) {
  for (const found::RootHandle root : {first, first == kPendingRoots[0] ? kPendingRoots[1] : kPendingRoots[0]}) {
    try {
      auto reg = RegistryAt(root);
      if (!reg->OpenKey(kPendingKey, true)) continue;
      reg->WriteString(kPendingValue, folder);
      return true;
    } catch (const found::ERegistryException&) {
      // Refused here; the next place may take it.
    }
  }
  return false;
}

void ForgetPending(found::RootHandle root) {
  auto reg = RegistryAt(root);
  if (reg->OpenKey(kPendingKey, false)) (void)reg->DeleteValue(kPendingValue);
}

// Deletes `target` (given by the workflow, or pending at `origin`); what
// cannot be deleted is kept for the next start when the user says so.
// `forget` lists the places whose pending folder is settled afterwards.
void RemoveOneFolder(const std::string& target, found::RootHandle origin,
                     std::initializer_list<found::RootHandle> forget,
                     const std::function<bool(const std::string&)>& askLater,
                     const std::function<void(const std::string&)>& tell) {
  // A protected folder is never deleted and never kept for later.
  if (found::IsProtectedFolder(target)) return;
  if (!found::CurrentPlatform().files->DirectoryExists(target)) return;
  if (!found::DeletePath(target, false)) {
    if (askLater(RemoveFolderQuestion(target))) {
      if (!StorePending(target, origin)) tell(PendingNotStoredText(target));
      return;
    }
  }
  for (const found::RootHandle root : forget) ForgetPending(root);
}

}  // namespace

std::string PendingNotStoredText(const std::string& folder) {
  return "The folder " + folder +
         " could not be noted for removal at next start. Please delete it yourself when it is no longer in use.";
}

std::string PendingFolder() {
  for (const found::RootHandle root : kPendingRoots) {
    std::string folder = PendingFolderAt(root);
    if (!folder.empty()) return folder;
  }
  return {};
}

void RemoveFolder(const std::string& folder, const std::function<bool(const std::string&)>& askLater,
                  const std::function<void(const std::string&)>& tell) {
  if (!folder.empty()) {
    // A newer folder replaces any older one pending.
    RemoveOneFolder(folder, kPendingRoots[0], {kPendingRoots[0], kPendingRoots[1]}, askLater, tell);
    return;
  }
  for (const found::RootHandle root : kPendingRoots) {
    const std::string pending = PendingFolderAt(root);
    if (!pending.empty()) RemoveOneFolder(pending, root, {root}, askLater, tell);
  }
}

}  // namespace uninst
