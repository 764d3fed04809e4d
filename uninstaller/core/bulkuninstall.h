// "Uninstall selected": the ticked programs' uninstallers one after another,
// each through the steps of "Remove" (the wait, the leftover entry, the
// shortcuts) but without its questions, quietly where the user asked for it
// and the entry offers a quiet command. What became of each program and the
// folders they left are gathered for one summary at the end; the folders the
// user keeps ticked there go to the recycle bin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uninstaller/core/resultdata.h"
#include "uninstaller/core/uninstallflow.h"

namespace uninst {

// What the run needs besides the steps of Remove. Every call runs on the
// GUI thread (or the one thread of a host without windows).
class BulkHost : public UninstallHost {
 public:
  // Before each program's turn.
  virtual void ShowProgress(int number, int count, const std::string& programName) = 0;
  // "Stop after this one": no further uninstaller starts.
  virtual bool StopRequested() = 0;
};

enum class BulkOutcome {
  Removed,
  AlreadyGone,         // its entry was gone when its turn came
  UninstallerMissing,  // its command names no program that exists
  NotStarted,          // the program is there but would not start
  Failed,              // it ended with a non-zero code and left the program
  Cancelled,           // it ended with 0 and left the program
  Stopped,             // not run: the user stopped the run before its turn
};

struct BulkResult {
  std::string programName;
  BulkOutcome outcome = BulkOutcome::Stopped;
  std::uint32_t exitCode = 0;  // Failed
  bool quiet = false;          // its quiet command ran
  bool entryKept = false;      // Removed, but what was left of its key could not be backed up
};

// A folder a removed program left behind, offered with a box.
struct LeftoverOffer {
  std::string folder;       // long form, ending with "\"
  std::string programName;  // the program that left it
  bool ticked = false;      // as offered: inside a Program Files folder
};

struct BulkSummary {
  std::vector<BulkResult> results;  // in the order the programs were chosen
  std::vector<LeftoverOffer> folders;
};

// The identities of the entries ticked in the list, in list order.
std::vector<std::uint64_t> ChosenEntries(const ProgramList& programs);
// How many of those offer a quiet command.
int QuietCapableCount(const ProgramList& programs, const std::vector<std::uint64_t>& chosen);

// The command a program's turn runs: its quiet command when `quietly` and the
// program that command names is there; else as Remove runs it, the Windows
// Installer rewrite included (not asked about again: the run was agreed to).
std::string BulkCommand(const TResultData& entry, bool quietly);

// Runs the turns of the chosen entries, which `programs` holds now; entries
// whose program is gone leave the list through the host. The folders offered
// are those still there at the end, each once, never a protected one.
BulkSummary UninstallChosen(const ProgramList& programs, const std::vector<std::uint64_t>& chosen, bool quietly,
                            BulkHost& host);

// Whether a folder lies inside a Program Files folder of the machine (not
// being one): such a leftover is offered ticked.
bool InsideProgramFiles(const std::string& folder);

// Sends each ticked folder to the recycle bin; the ones that are still there
// afterwards (in use, refused), in order. A protected folder is never touched.
std::vector<std::string> RecycleFolders(const std::vector<LeftoverOffer>& folders);

// The texts of the run's windows.
std::string BulkProgressText(int number, int count, const std::string& programName);
std::string BulkOutcomeText(const BulkResult& result);
std::string QuietCapableText(int quiet, int count);
std::string FoldersNotRecycledText(const std::vector<std::string>& folders);

}  // namespace uninst
