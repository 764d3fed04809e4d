/*
 * Parses the cleaner's command-line switches into options and runs one of three actions: a scan
 * that may go on to a repair, a listing of the backups of earlier repairs, or the restore of one
 * backup. A scan drives the same workers as the window through a console host that stands in for
 * the list and the progress dialog; it pumps the queue dispatcher until the worker's finish
 * callback sets a flag, then counts problems and delivers a report. Reports go to the /report:
 * file or to standard output as text, CSV or JSON. Each path returns an exit code from the usage
 * text, and a std::exception thrown by an action is logged and ends the run with kExitFailed.
 */
#include "cleaner/app/commandline.h"

#include <algorithm>
#include <stdexcept>

#include "cleaner/app/problemlist.h"
#include "cleaner/app/report.h"
#include "cleaner/app/restorelist.h"
#include "cleaner/app/sectiontree.h"
#include "cleaner/app/threadclean.h"
#include "cleaner/app/workers.h"
#include "cleaner/scan/ignorelist.h"
#include "cleaner/scan/sections.h"
#include "cleaner/scan/threadscan.h"
#include "foundation/ioregistry.h"
#include "foundation/regviews.h"
#include "foundation/switches.h"
#include "foundation/text.h"

namespace cleaner {

namespace {

// With /restore:latest, RestoreCommand takes the first entry ListBackups returns; the name is
// compared without regard to case.
constexpr const char* kLatest = "latest";

// The flag marks the switches given with a value (/sections:, /report:, /format:, /restore:),
// matching the usage text.
const std::vector<found::SwitchInfo> kSwitches = {
    {"scan", false},    {"sections", true}, {"repair", false}, {"report", true}, {"format", true},
    {"backups", false}, {"restore", true},  {"quiet", false},  {"?", false},     {"help", false},
};

// The window and the progress dialog of a scan or a repair, for the console:
// the tree ticks the chosen sections, the list is a plain problem tree, and
// what the dialog would show goes to the log (section lines; in a repair,
// each deletion too).
class ConsoleHost : public ScanListHost, public ScanDialogHost {
 public:
  // Only sections missing from the chosen list are unchecked, so the tree keeps whatever check
  // state SectionTree gives the chosen ones.
  ConsoleHost(const std::vector<int>& sections, found::CommandLog& log) : log_(log) {
    for (const SectionInfo& section : kSections) {
      const bool chosen = std::find(sections.begin(), sections.end(), section.id) != sections.end();
      if (!chosen) sections_.SetCheck(sections_.Find(section.id), found::CheckState::Unchecked);
    }
  }

  // Scan calls this after the scan has ended and before StartRepair, so only a repair's key lines
  // reach the log.
  void Repairing() { repairing_ = true; }

  std::vector<SectionTreeItem> SectionItems() override { return sections_.Items(); }
  ProblemTree& Problems() override { return problems_; }
  // Widths are counted in characters, so the first column width is a character count too.
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()); }
  int FirstColumnWidth() override { return columnWidth_; }
  void SetFirstColumnWidth(int width) override { columnWidth_ = width; }

  void SetSectionText(const std::string& text) override {
    // A section may show its line again (Add/Remove Programs sets its own
    // position); the log keeps one.
    if (text.empty() || text == lastSection_) return;
    // Only a repeat of the line just before is dropped; a section that shows again after another
    // section logs again.
    lastSection_ = text;
    log_.Line(text);
  }
  void SetKeyText(const std::string& text) override {
    // A scan's key line changes with every few keys; a repair's names each
    // deletion, which an administrator's log wants.
    if (repairing_ && !text.empty()) log_.Line("  " + text);
  }
  // The console shows no progress bars, so both positions are ignored.
  void SetOverallPosition(int) override {}
  void SetSectionPosition(int) override {}

 private:
  found::CommandLog& log_;
  SectionTree sections_;
  ProblemTree problems_;
  int columnWidth_ = ProblemList::kInitialColumnWidth;
  bool repairing_ = false;
  std::string lastSection_;
};

// Keeps empty parts: "a,,b" gives {"a", "", "b"}, "a," gives {"a", ""} and "" gives {""};
// SectionsNamed trims each part and skips the empty ones.
std::vector<std::string> Split(const std::string& list, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t cut = list.find(separator, start);
    parts.push_back(list.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) return parts;
    start = cut + 1;
  }
}

// Any other kind gives an empty correction in the report.
std::string CorrectionText(int kind) {
  switch (kind) {
    case kKindDeleteKey: return "delete key";
    case kKindDeleteValue: return "delete value";
    case kKindDeleteFile: return "delete file";
    default: return "";
  }
}

// "64-bit" or "32-bit" on a machine with two registry views, "32-bit" on
// one with a single view; a file has none.
std::string ViewText(const TRegData& d) {
  if (d.Kind == kKindDeleteFile) return "";
  if (!found::HasWow32View()) return "32-bit";
  return found::ViewOf(d.RootKey, d.KeyPath) == found::RegView::Wow32 ? "32-bit" : "64-bit";
}

// Counts the children of every root, one root per section, not the roots themselves: sections
// holding 3 and 0 problems give 3.
int ProblemCount(const ProblemTree& problems) {
  int count = 0;
  for (const auto& section : problems.Roots()) count += static_cast<int>(section->children.size());
  return count;
}

// Writes a report into the file of /report:, or on standard output.
bool DeliverReport(const CleanerOptions& options, found::CommandLog& log, const std::vector<std::string>& textLines,
                   const std::vector<found::Record>& rows, const std::vector<std::string>& columns,
                   const std::string& rowsName) {
  // A text report uses the window's report lines; CSV and JSON are built from the rows and columns
  // instead.
  if (options.format == found::ReportFormat::Text) return found::DeliverLines(log, options.reportFile, textLines);
  return found::DeliverDocument(
      log, options.reportFile,
      found::RecordsDocument(options.format, rows, columns, rowsName, !options.reportFile.empty()));
}

// The order is scan, report, then, only with /repair and at least one problem, the repair and
// possibly a second report; each early return leaves the registry untouched.
int Scan(const CleanerOptions& options, found::CommandLog& log) {
  found::QueueDispatcher gui;
  CleanerWorkers workers(gui);
  ConsoleHost host(options.sections, log);

  // What the user chose to ignore in the window stays out here too; a list
  // that cannot be read stops the run rather than report what it holds.
  IgnoreList ignored;
  const std::string ignoreFile = IgnoreListFile();
  if (const IgnoreFileResult read = LoadIgnoreList(ignoreFile, ignored); !read.ok()) {
    log.Error(IgnoreFileErrorText(ignoreFile, read));
    return found::kExitFailed;
  }

  bool ended = false;
  std::string fatal;
  int ignoredCount = 0;
  // ended, fatal and ignoredCount are written by the finish callback and read only after
  // ProcessUntilDone has seen ended set.
  TScan* scan = workers.StartScan(
      host, &host,
      [&](TScan& worker) {
        ended = true;
        fatal = worker.FatalException();
        ignoredCount = worker.IgnoredCount();
      },
      std::move(ignored));
  // A scan that cannot start fails without a report.
  if (!scan) return found::kExitFailed;
  found::ProcessUntilDone(gui, [&] { return ended; });

  const int found = ProblemCount(host.Problems());
  if (!fatal.empty()) log.Error("The scan stopped early: " + fatal);
  // For example, 1 problem gives "Scan finished: 1 problem found." and 3 with 2 ignored gives
  // "Scan finished: 3 problems found, 2 ignored."
  std::string finished = "Scan finished: " + std::to_string(found) + (found == 1 ? " problem found" : " problems found");
  if (ignoredCount > 0) finished += ", " + std::to_string(ignoredCount) + " ignored";
  log.Line(finished + ".");

  found::Locale& locale = *found::CurrentPlatform().locale;
  const auto deliver = [&] {
    return DeliverReport(options, log, ReportLines(host.Problems(), locale.ShortDate(locale.Now())),
                         ProblemRecords(host.Problems()), ProblemColumns(), "problems");
  };
  // A report that cannot be written stops the run before anything changes.
  const bool reportNow = !options.reportFile.empty() || !options.repair || found == 0;
  // The report goes out now when it has a file, when there is no repair, or when nothing was
  // found; a /repair to standard output with 5 problems waits, so the only report shows which rows
  // were repaired.
  if (reportNow && !deliver()) return found::kExitFailed;
  // The report is delivered before this check, so a scan that stopped early still reports what it
  // found, yet fails.
  if (!fatal.empty()) return found::kExitFailed;
  if (found == 0) return found::kExitNothingFound;
  if (!options.repair) return found::kExitProblemsFound;

  host.Repairing();
  bool repaired = false;
  RepairOutcome outcome;
  std::string backupFile;
  // A repair that cannot start fails with the problems unchanged and no second report.
  if (!workers.StartRepair(host.Problems(), &host, [&](TCleaning& worker) {
        repaired = true;
        outcome = worker.Outcome();
        backupFile = worker.BackupFile();
        fatal = worker.FatalException();
      })) {
    return found::kExitFailed;
  }
  found::ProcessUntilDone(gui, [&] { return repaired; });

  // The report again, now telling which rows were repaired; on standard
  // output it comes only now.
  const bool again = options.reportFile.empty() || options.format != found::ReportFormat::Text;
  // again is false only for a text report into a file, which was written before the repair and
  // stays as it was; CSV and JSON files are rewritten with the repaired column. With no backup
  // written the run returns kExitBackupFailed, which the usage text describes as nothing changed.
  if (!outcome.backupWritten) {
    log.Error(RepairFinishedText(outcome));
    if (again) (void)deliver();
    return found::kExitBackupFailed;
  }
  if (!fatal.empty()) log.Error("The repair stopped early: " + fatal);
  // left counts the problems whose Repaired flag is still false in every section, and the finished
  // text is built from that count, not from the worker's outcome.
  int left = 0;
  for (const auto& section : host.Problems().Roots()) {
    for (const auto& problem : section->children) left += problem->data.Repaired ? 0 : 1;
  }
  log.Line("Backup: " + backupFile);
  const std::string result = RepairFinishedText(RepairOutcome{true, left});
  if (left == 0) {
    log.Line(result);
  } else {
    log.Error(result);
  }
  // A report that fails after the repair turns the result into kExitFailed even though the repair
  // was done.
  if (again && !deliver()) return found::kExitFailed;
  return left == 0 ? found::kExitAllRepaired : found::kExitNotAllRepaired;
}

// Success returns kExitNothingFound, the "done" exit code; an empty list still delivers an empty
// report after the message.
int ListBackupsCommand(const CleanerOptions& options, found::CommandLog& log) {
  const std::vector<BackupEntry> backups = ListBackups(BackupFolder());
  std::vector<std::string> lines;
  std::vector<found::Record> rows;
  for (const BackupEntry& b : backups) {
    lines.push_back(b.name + "\t" + b.caption + "\t" + b.sizeText);
    rows.push_back({found::TextField("name", b.name), found::TextField("caption", b.caption),
                    found::TextField("size", b.sizeText), found::TextField("file", BackupFolder() + b.name)});
  }
  if (backups.empty()) log.Line("No backups in " + BackupFolder());
  static const std::vector<std::string> kColumns = {"name", "caption", "size", "file"};
  return DeliverReport(options, log, lines, rows, kColumns, "backups") ? found::kExitNothingFound
                                                                        : found::kExitFailed;
}

// With no backups, begin() equals end(), so "latest" also ends in the no-backup error.
int RestoreCommand(const CleanerOptions& options, found::CommandLog& log) {
  const std::string folder = BackupFolder();
  const std::vector<BackupEntry> backups = ListBackups(folder);
  const auto chosen = found::SameText(options.restoreName, kLatest)
                          ? backups.begin()
                          : std::find_if(backups.begin(), backups.end(), [&](const BackupEntry& b) {
                              return found::SameText(b.name, options.restoreName);
                            });
  if (chosen == backups.end()) {
    log.Error(backups.empty() ? "There is no backup to restore in " + folder
                              : "There is no backup named " + options.restoreName + "; /backups lists them.");
    return found::kExitFailed;
  }
  log.Line("Restoring " + chosen->caption + " (" + chosen->name + ")...");
  // The import tells of a missing file, a line it cannot read (and then
  // writes nothing) and the deletions it skipped.
  if (!RestoreBackup(folder, chosen->name)) return found::kExitFailed;
  // Reached only when RestoreBackup returned true; a refused registry write thrown inside it is
  // logged by RunCleanerCommandLine instead.
  log.Line("Restored " + chosen->caption + ".");
  return found::kExitNothingFound;
}

}  // namespace

// Each comma-separated name may match a section's tree caption, announced text or header caption
// without regard to case, or its id as a number; "Files and Folders" adds ids 21, 22 and 23 on top
// of any section it matches. "22, Files and Folders" collects 22, 21, 22, 23, and the result lists
// each id once, in kSections order.
std::optional<std::vector<int>> SectionsNamed(const std::string& list, std::string& error) {
  std::vector<int> chosen;
  for (const std::string& part : Split(list, ',')) {
    const std::string name = found::Trim(part);
    if (name.empty()) continue;
    std::vector<int> ids;
    if (found::SameText(name, "Files and Folders")) ids = {21, 22, 23};
    for (const SectionInfo& s : kSections) {
      if (found::SameText(name, s.treeCaption) || found::SameText(name, s.announced) ||
          found::SameText(name, s.headerCaption) || name == std::to_string(s.id)) {
        ids.push_back(s.id);
      }
    }
    if (ids.empty()) {
      error = "Unknown section \"" + name + "\".";
      return std::nullopt;
    }
    chosen.insert(chosen.end(), ids.begin(), ids.end());
  }
  // A list of only commas or spaces, such as ",", names nothing and is refused.
  if (chosen.empty()) {
    error = "/sections: names no section.";
    return std::nullopt;
  }
  std::vector<int> ordered;
  for (const SectionInfo& s : kSections) {
    if (std::find(chosen.begin(), chosen.end(), s.id) != chosen.end()) ordered.push_back(s.id);
  }
  return ordered;
}

// /? or /help wins over every other switch once the switches parse; /quiet is read first so the
// usage output honours it. /repair alone implies a scan.
std::optional<CleanerOptions> ParseCleanerArguments(const std::vector<std::string>& args, std::string& error) {
  found::Switches switches;
  if (!switches.Parse(args, kSwitches, error)) return std::nullopt;
  CleanerOptions options;
  options.quiet = switches.Has("quiet");
  if (switches.Has("?") || switches.Has("help")) {
    options.action = CleanerAction::Usage;
    return options;
  }
  const bool scan = switches.Has("scan") || switches.Has("repair");
  const int actions = (scan ? 1 : 0) + (switches.Has("backups") ? 1 : 0) + (switches.Has("restore") ? 1 : 0);
  if (actions == 0) {
    error = "Nothing to do: give /scan, /repair, /backups or /restore:NAME.";
    return std::nullopt;
  }
  if (actions > 1) {
    error = "Give only one of /scan (or /repair), /backups and /restore:NAME.";
    return std::nullopt;
  }
  if (!scan && switches.Has("sections")) {
    error = "/sections: goes with /scan.";
    return std::nullopt;
  }
  if (switches.Has("restore") && (switches.Has("report") || switches.Has("format"))) {
    error = "/restore: writes no report.";
    return std::nullopt;
  }
  // An unreadable /format: is refused here with the error ReadReportFormat gives; without /format
  // the default of CleanerOptions stays.
  if (switches.Has("format") && !found::ReadReportFormat(switches.Value("format"), options.format, error)) {
    return std::nullopt;
  }
  // The report file name is trimmed and its environment names expanded; an empty name means
  // standard output.
  options.reportFile = found::ExpandEnvironmentNames(found::Trim(switches.Value("report")));
  if (scan) {
    options.action = CleanerAction::Scan;
    options.repair = switches.Has("repair");
    if (switches.Has("sections")) {
      auto ids = SectionsNamed(switches.Value("sections"), error);
      if (!ids) return std::nullopt;
      options.sections = *ids;
    } else {
      // Without /sections: every section is scanned, in kSections order.
      for (const SectionInfo& s : kSections) options.sections.push_back(s.id);
    }
  } else if (switches.Has("backups")) {
    options.action = CleanerAction::Backups;
  } else {
    options.action = CleanerAction::Restore;
    options.restoreName = found::Trim(switches.Value("restore"));
  }
  return options;
}

// The "@sections" line of the text is replaced by the section captions of kSectionTree, the My
// Computer entry left out, wrapped below their switch.
std::string CleanerUsage() {
  std::vector<std::string> sections;
  for (const SectionTreeEntry& entry : kSectionTree) {
    if (entry.sectionId != kSectionMyComputer) sections.push_back(entry.caption);
  }
  std::vector<std::string> lines = {
      "Usage:",
      "  cobaltine.exe /scan [/sections:NAMES] [/repair] [/report:FILE] [/format:text|csv|json] [/quiet]",
      "  cobaltine.exe /backups [/report:FILE] [/format:text|csv|json] [/quiet]",
      "  cobaltine.exe /restore:NAME|latest [/quiet]",
      "",
      "  /scan            scans every section, or those of /sections:, for problems",
      "  /sections:NAMES  the sections to scan, separated by commas:",
      "@sections",
      "  /repair          scans, backs up everything found, then repairs it",
      "  /report:FILE     writes the report into FILE instead of on standard output",
      "  /format:FORMAT   text (the window's report), csv or json",
      "  /backups         lists the backups of earlier repairs",
      "  /restore:NAME    restores the backup NAME (as /backups lists it), or the latest",
      "  /quiet           writes nothing but errors",
      "",
      "Exit codes: 0 nothing found (or done), 1 problems found and not repaired, 2 all repaired,",
      "3 some could not be repaired, 4 the backup failed and nothing was changed, 5 bad arguments,",
      "6 a file could not be written or read, or a restore was refused.",
  };
  // The section names, wrapped below their switch.
  std::vector<std::string> wrapped;
  std::string line;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string piece = sections[i] + (i + 1 < sections.size() ? "," : "");
    // A piece that would push the line past 76 characters starts a new one: a 70-character line
    // and a 10-character piece give 81, so the line is flushed. A single longer piece still gets a
    // line of its own, because the check needs a non-empty line.
    if (!line.empty() && line.size() + 1 + piece.size() > 76) {
      wrapped.push_back("                   " + line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + piece;
  }
  wrapped.push_back("                   " + line);
  const auto at = std::find(lines.begin(), lines.end(), "@sections");
  // erase returns the position of the removed placeholder, so the wrapped lines take its place.
  lines.insert(lines.erase(at), wrapped.begin(), wrapped.end());
  return found::LinesText(lines);
}

// The order matches the fields each row of ProblemRecords carries.
const std::vector<std::string>& ProblemColumns() {
  static const std::vector<std::string> columns = {"section", "root",   "key",        "view",    "valueName",
                                                   "data",    "reason", "correction", "repaired"};
  return columns;
}

// One row per problem under each section; a file row has an empty root and view.
std::vector<found::Record> ProblemRecords(const ProblemTree& problems) {
  std::vector<found::Record> rows;
  for (const auto& section : problems.Roots()) {
    for (const auto& problem : section->children) {
      const TRegData& d = problem->data;
      const bool file = d.Kind == kKindDeleteFile;
      rows.push_back({found::TextField("section", section->data.Caption),
                      found::TextField("root", file ? "" : found::RootKeyToName(d.RootKey)),
                      found::TextField("key", d.KeyPath), found::TextField("view", ViewText(d)),
                      found::TextField("valueName", d.ValueName), found::TextField("data", d.ValueData),
                      found::TextField("reason", d.Reason), found::TextField("correction", CorrectionText(d.Kind)),
                      found::BoolField("repaired", d.Repaired)});
    }
  }
  return rows;
}

int RunCleanerCommandLine(const std::vector<std::string>& args, found::ConsoleOutput& console) {
  std::string error;
  const std::optional<CleanerOptions> options = ParseCleanerArguments(args, error);
  // Bad arguments are refused with the error and the usage text before any log or action exists.
  if (!options) return found::RefuseArguments(console, error, CleanerUsage());
  found::CommandLog log(console, options->quiet);
  if (options->action == CleanerAction::Usage) {
    log.Report(CleanerUsage());
    return found::kExitNothingFound;
  }
  // Only a scan or /backups without /report: sends its report to standard output; a restore writes
  // no report.
  if (options->reportFile.empty() && options->action != CleanerAction::Restore) log.ReportOnStandardOutput();
  found::ConsoleMessages messages(log);
  // While scope lives, messages raised by the action go to the console log.
  const found::MessagesScope scope(messages);
  try {
    switch (options->action) {
      case CleanerAction::Scan: return Scan(*options, log);
      case CleanerAction::Backups: return ListBackupsCommand(*options, log);
      case CleanerAction::Restore: return RestoreCommand(*options, log);
      // Usage was handled above, so this break only falls through to kExitFailed.
      case CleanerAction::Usage: break;
    }
  } catch (const std::exception& e) {
    // A refused registry write of a restore, or an error of the platform.
    log.Error(e.what());
  }
  return found::kExitFailed;
}

}  // namespace cleaner
