// cobaltine.exe started with arguments: a scan, a repair, the list of
// backups or a restore without a window. The work runs through the same
// workers as the window's (CleanerWorkers, TScan, TCleaning, the backup
// list), with a console host in place of the window and its progress dialog.
#pragma once

#include <string>
#include <vector>

#include "cleaner/scan/regdata.h"
#include "foundation/console.h"
#include "foundation/records.h"

namespace cleaner {

enum class CleanerAction { Usage, Scan, Backups, Restore };

struct CleanerOptions {
  CleanerAction action = CleanerAction::Scan;
  std::vector<int> sections;  // the section ids to scan, in the table's order
  bool repair = false;
  std::string reportFile;     // empty: the report goes to standard output
  found::ReportFormat format = found::ReportFormat::Text;
  std::string restoreName;    // a backup's name as /backups lists it, or "latest"
  bool quiet = false;
};

// The options the arguments ask for; nullopt with `error` for arguments
// that ask for nothing, for two things at once or for what cannot be done.
std::optional<CleanerOptions> ParseCleanerArguments(const std::vector<std::string>& args, std::string& error);

// The ids of the sections a /sections: list names (tree captions, the
// captions a scan shows, "Files and Folders" for its three roots, or ids),
// in the table's order; nullopt with `error` naming what is unknown.
std::optional<std::vector<int>> SectionsNamed(const std::string& list, std::string& error);

// The usage text, one string with CR LF line ends.
std::string CleanerUsage();

// The rows of a scan as the csv and json reports carry them: section, root,
// key, view, valueName, data, reason, correction, repaired.
std::vector<found::Record> ProblemRecords(const ProblemTree& problems);
const std::vector<std::string>& ProblemColumns();

// Parses the arguments and does what they ask, writing on `console`; returns
// the exit code. Bad arguments give the usage text.
int RunCleanerCommandLine(const std::vector<std::string>& args, found::ConsoleOutput& console);

}  // namespace cleaner
