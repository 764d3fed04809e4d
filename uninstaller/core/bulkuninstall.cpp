/*
 * Runs the chosen programs' uninstallers one at a time from copies taken up front, and gathers one
 * result per program plus the folders they left. UninstallChosen drives the loop and checks
 * StopRequested before each turn. TakeTurn runs one uninstaller through RunHeld, judges the
 * outcome by whether the entry's key survived, and adds to the shared folders vector through
 * OfferFolder. Folders that vanished during the run are dropped at the end, and RecycleFolders
 * later acts on the user's ticks.
 */
#include "uninstaller/core/bulkuninstall.h"

#include <algorithm>

#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/text.h"

namespace uninst {

namespace {

bool FolderExists(const std::string& folder) { return found::CurrentPlatform().files->DirectoryExists(folder); }

// The quiet command runs only when the program it names is there: a quiet
// command naming a missing file is no promise that the program allows it.
bool RunsQuietly(const TResultData& entry, bool quietly) {
  // The checks short-circuit, so CommandToStart is asked only when quietly is set and a quiet
  // command is stored.
  return quietly && !entry.QuietUninstallCommand.empty() && found::CommandToStart(entry.QuietUninstallCommand);
}

void OfferFolder(const TResultData& entry, std::vector<LeftoverOffer>& folders) {
  const std::string leftover = LeftoverFolder(entry.InstallFolder);
  if (leftover.empty()) return;
  // Two programs sharing one install folder offer it once, credited to the first; paths are
  // compared with SameText, not byte for byte.
  const bool offered = std::any_of(folders.begin(), folders.end(),
                                   [&](const LeftoverOffer& o) { return found::SameText(o.folder, leftover); });
  // The tick starts from InsideProgramFiles, so only leftovers under a Program Files root are
  // offered ticked.
  if (!offered) folders.push_back({leftover, entry.ProgramName, InsideProgramFiles(leftover)});
}

// One program's turn: Remove's steps, its questions answered by the run.
BulkResult TakeTurn(const ProgramList& programs, const TResultData& entry, bool quietly, BulkHost& host,
                    std::vector<LeftoverOffer>& folders) {
  BulkResult result;
  result.programName = entry.ProgramName;
  const EntryKey key = entry.Key();
  // The key is checked before anything starts, so an entry removed by an earlier turn never runs
  // its uninstaller.
  if (!EntryKeyExists(key)) {
    // Another uninstaller of the run took it (one of a suite): what it left
    // is still the user's to clear.
    result.outcome = BulkOutcome::AlreadyGone;
  } else {
    const std::string command = BulkCommand(entry, quietly);
    if (!found::CommandToStart(command)) {
      // Returning here skips OfferFolder and DropWhereItIsNow: the row stays and no folder is
      // offered.
      result.outcome = BulkOutcome::UninstallerMissing;
      return result;
    }
    result.quiet = RunsQuietly(entry, quietly);
    const std::optional<std::uint32_t> exitCode = RunHeld(host, command, found::WaitScope::ProgramAndItsCopies);
    // The outcome rests on whether the key survived, not on the exit code: exit 0 with the key
    // present gives Cancelled, exit 3 gives Failed with exitCode 3, and no code at all gives
    // NotStarted with exitCode 0.
    if (!ProgramGone(key)) {
      result.outcome = !exitCode        ? BulkOutcome::NotStarted
                       : *exitCode == 0 ? BulkOutcome::Cancelled
                                        : BulkOutcome::Failed;
      result.exitCode = exitCode.value_or(0);
      return result;
    }
    result.outcome = BulkOutcome::Removed;
    // entryKept is set only when RemoveLeftEntry returns false.
    result.entryKept = !RemoveLeftEntry(entry, host);
    host.Pause(1000);
  }
  // Both Removed and AlreadyGone reach here, so either kind can offer its folder and have its
  // shortcuts cleaned.
  OfferFolder(entry, folders);
  host.ProcessMessages();
  if (CleansShortcutsInto(entry.InstallFolder)) host.StartShortcutCleanup(entry.InstallFolder);
  // entry is a copy held in the caller's queue, so it stays valid after its row leaves the list.
  DropWhereItIsNow(programs, entry.Id, host);
  return result;
}

}  // namespace

std::vector<std::uint64_t> ChosenEntries(const ProgramList& programs) {
  std::vector<std::uint64_t> chosen;
  for (int i = 0; i < programs.Count(); ++i) {
    // Each ticked row is listed, in list order.
    if (programs.At(i)->Chosen) chosen.push_back(programs.At(i)->Id);
  }
  return chosen;
}

int QuietCapableCount(const ProgramList& programs, const std::vector<std::uint64_t>& chosen) {
  int quiet = 0;
  for (const std::uint64_t id : chosen) {
    const TResultData* entry = programs.At(programs.PositionOf(id));
    // An id no longer in the list gives a null entry and adds 0; the bool adds 1 for each
    // quiet-capable entry.
    quiet += entry && RunsQuietly(*entry, true);
  }
  return quiet;
}

std::string BulkCommand(const TResultData& entry, bool quietly) {
  if (RunsQuietly(entry, quietly)) return entry.QuietUninstallCommand;
  // When ModifyMode is 2, the rewrite is used only if CommandToStart finds its program; otherwise
  // the stored command runs.
  if (entry.ModifyMode == 2) {
    // As Remove: the rewrite when msiexec is there, else the command as stored.
    const std::optional<std::string> msi = MsiRemoveCommand(entry.UninstallCommand);
    if (msi && found::CommandToStart(*msi)) return *msi;
  }
  return entry.UninstallCommand;
}

BulkSummary UninstallChosen(const ProgramList& programs, const std::vector<std::uint64_t>& chosen, bool quietly,
                            BulkHost& host) {
  // Copies: a record goes with its row once its program is gone.
  std::vector<TResultData> queue;
  for (const std::uint64_t id : chosen) {
    // Ids missing from the list are skipped here and get no result at all.
    if (const TResultData* entry = programs.At(programs.PositionOf(id))) queue.push_back(*entry);
  }
  BulkSummary summary;
  const int count = static_cast<int>(queue.size());
  for (int i = 0; i < count; ++i) {
    const TResultData& entry = queue[static_cast<size_t>(i)];
    // Every remaining entry still gets a Stopped result, so results keep one row per queued
    // program.
    if (host.StopRequested()) {
      BulkResult stopped;
      stopped.programName = entry.ProgramName;
      stopped.outcome = BulkOutcome::Stopped;
      summary.results.push_back(stopped);
      continue;
    }
    // number is 1-based: the first of 4 shows "1 of 4".
    host.ShowProgress(i + 1, count, entry.ProgramName);
    summary.results.push_back(TakeTurn(programs, entry, quietly, host, summary.folders));
  }
  // A later uninstaller may have taken a folder an earlier one left.
  std::erase_if(summary.folders, [](const LeftoverOffer& o) { return !FolderExists(o.folder); });
  return summary;
}

bool InsideProgramFiles(const std::string& folder) {
  const std::string path = found::UpperCase(found::AddBackslash(folder));
  for (const std::string* root : {&found::GlobalVars.ProgramFilesDir, &found::GlobalVars.ProgramFiles64Dir}) {
    const std::string top = found::UpperCase(found::AddBackslash(*root));
    // Both sides end with a backslash, so "C:\Program Files" equals the top and fails the size
    // test, while "C:\Program Filesx\Y" fails the prefix test; an empty root is skipped.
    if (!root->empty() && path.size() > top.size() && path.compare(0, top.size(), top) == 0) return true;
  }
  return false;
}

std::vector<std::string> RecycleFolders(const std::vector<LeftoverOffer>& folders) {
  std::vector<std::string> kept;
  for (const LeftoverOffer& offer : folders) {
    if (!offer.ticked || !FolderExists(offer.folder)) continue;
    // A folder is reported kept when it is protected, when DeletePath fails, or when it still
    // exists afterwards; unticked or already vanished folders are skipped silently.
    if (found::IsProtectedFolder(offer.folder) || !found::DeletePath(offer.folder, true) ||
        FolderExists(offer.folder)) {
      kept.push_back(offer.folder);
    }
  }
  return kept;
}

std::string BulkProgressText(int number, int count, const std::string& programName) {
  return "Uninstalling " + std::to_string(number) + " of " + std::to_string(count) + ": " + programName;
}

std::string BulkOutcomeText(const BulkResult& result) {
  switch (result.outcome) {
    case BulkOutcome::Removed: {
      std::string text = result.quiet ? "Removed quietly" : "Removed";
      if (result.entryKept) text += "; what was left of its entry could not be backed up and stays";
      return text;
    }
    case BulkOutcome::AlreadyGone:
      return "Already removed: its entry was gone before its turn";
    case BulkOutcome::UninstallerMissing:
      return "Not removed: its uninstaller is missing";
    case BulkOutcome::NotStarted:
      return "Not removed: its uninstaller could not be started";
    case BulkOutcome::Failed:
      return "Not removed: its uninstaller ended with exit code " + std::to_string(result.exitCode);
    case BulkOutcome::Cancelled:
      return "Not removed: its uninstaller ended without removing it (cancelled)";
    case BulkOutcome::Stopped:
      return "Not removed: stopped before its turn";
  }
  // Reached only for a value outside the listed outcomes.
  return std::string();
}

std::string QuietCapableText(int quiet, int count) {
  if (count == 1) {
    return quiet == 1 ? "It can be removed quietly."
                      : "It cannot be removed quietly: its uninstaller will ask its questions.";
  }
  if (quiet == count) return "All " + std::to_string(count) + " can be removed quietly.";
  if (quiet == 0) return "None of them can be removed quietly: their uninstallers will ask their questions.";
  // For example, 2 of 5 gives "2 of these 5 programs can be removed quietly; ...".
  return std::to_string(quiet) + " of these " + std::to_string(count) +
         " programs can be removed quietly; the other uninstallers will ask their questions.";
}

std::string FoldersNotRecycledText(const std::vector<std::string>& folders) {
  std::string text = "These folders could not be moved to the Recycle Bin and stay:";
  // Each folder goes on its own line below the heading.
  for (const std::string& folder : folders) text += "\r\n" + folder;
  return text;
}

}  // namespace uninst
