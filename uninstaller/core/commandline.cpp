#include "uninstaller/core/commandline.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "foundation/functions.h"
#include "foundation/registry.h"
#include "foundation/regviews.h"
#include "foundation/switches.h"
#include "foundation/text.h"
#include "uninstaller/core/cleanshortcuts.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/core/listservices.h"
#include "uninstaller/core/threadfindicon.h"
#include "uninstaller/core/threadgetsize.h"
#include "uninstaller/core/uninstallflow.h"

namespace uninst {

namespace {

const std::vector<found::SwitchInfo> kSwitches = {
    {"list", false},    {"format", true},    {"out", true},       {"backup", true},
    {"restore", true},  {"autofix", false},  {"nobackup", false}, {"uninstall", true},
    {"quiet", false},   {"deletefolder", false}, {"?", false},    {"help", false},
};

// A value of the entry's key as text; empty when missing or not text.
std::string EntryText(const TResultData& entry, const std::string& name) {
  found::TRegistry reg;
  reg.SetRootKey(entry.Root);
  if (!reg.OpenKeyReadOnly(entry.Key().Path())) return {};
  found::RegValue value;
  if (reg.ReadRaw(name, value) != found::QueryStatus::Ok) return {};
  if (value.type != found::kRegSz && value.type != found::kRegExpandSz) return {};
  return found::DecodeRegText(value.data);
}

// "64-bit" or "32-bit" on a machine with two registry views, "32-bit" on one
// with a single view.
std::string ViewText(const TResultData& entry) {
  if (!found::HasWow32View()) return "32-bit";
  return found::ViewOf(entry.Root, entry.Place) == found::RegView::Wow32 ? "32-bit" : "64-bit";
}

// The window's listing, for the console: entries appended as the worker
// hands them over; sizes stored as the size worker finds them.
class ConsoleListing : public ListingHost, public SizeHost {
 public:
  explicit ConsoleListing(ProgramList& list) : list_(list) {}
  void AddEntry(std::unique_ptr<TResultData> entry, int) override { list_.Append(std::move(entry)); }
  // No console shows an icon: the worker ends once the list is complete.
  void ListingDone() override {
    if (worker) worker->Terminate();
  }
  void SizeFound(std::uint64_t entryId, const std::string& sizeText) override {
    if (TResultData* e = list_.At(list_.PositionOf(entryId))) e->SizeText = sizeText;
  }
  // The listing worker, asked to stop when its list is complete.
  found::TThread* worker = nullptr;

 private:
  ProgramList& list_;
};

// Lists the programs as Refresh does, sorted by name as the window shows
// them first; false, with the error told, when the listing ended early.
bool ListPrograms(found::QueueDispatcher& gui, ProgramList& list, found::CommandLog& log) {
  ConsoleListing host(list);
  bool ended = false;
  std::string fatal;
  auto* worker = new TFindIcon(gui, &host);
  host.worker = worker;
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [&](found::TThread& t) {
    ended = true;
    fatal = t.FatalException();
  };
  found::ProcessUntilDone(gui, [&] { return ended; });
  list.Sort(SortKey::Name);
  if (fatal.empty()) return true;
  log.Error("The list of programs could not be read whole: " + fatal);
  return false;
}

// Measures every program's size as the row's selection does, one after
// the other.
void MeasureSizes(found::QueueDispatcher& gui, ProgramList& list) {
  ConsoleListing host(list);
  for (int i = 0; i < list.Count(); ++i) {
    bool ended = false;
    auto* worker = new TGetSize(gui, &host, *list.At(i));
    worker->FreeOnTerminate = true;
    worker->OnTerminate = [&](found::TThread&) { ended = true; };
    found::ProcessUntilDone(gui, [&] { return ended; });
  }
}

int ListCommand(const UninstallerOptions& options, found::QueueDispatcher& gui, found::CommandLog& log) {
  ProgramList list;
  if (!ListPrograms(gui, list, log)) return found::kExitFailed;
  if (options.format == found::ReportFormat::Text) {
    found::Locale& locale = *found::CurrentPlatform().locale;
    const bool written = found::DeliverLines(log, options.outFile, ExportListLines(list, locale.ShortDate(locale.Now())));
    return written ? found::kExitNothingFound : found::kExitFailed;
  }
  MeasureSizes(gui, list);
  const std::string document = found::RecordsDocument(options.format, ProgramRecords(list), ProgramColumns(),
                                                      "programs", !options.outFile.empty());
  return found::DeliverDocument(log, options.outFile, document) ? found::kExitNothingFound : found::kExitFailed;
}

int BackupCommand(const UninstallerOptions& options, found::CommandLog& log) {
  const std::string file = BackupAllFileName(options.file);
  if (!ExportAll(file)) {
    log.Error(SaveAllFailedText(file));
    return found::kExitBackupFailed;
  }
  log.Line("Uninstall information saved to: " + file);
  return found::kExitNothingFound;
}

int RestoreCommand(const UninstallerOptions& options, found::CommandLog& log) {
  // The import tells of a missing file, a line it cannot read (and then
  // writes nothing) and the deletions it skipped.
  if (!ImportAll(options.file)) return found::kExitFailed;
  log.Line("Uninstall information restored from " + options.file);
  return found::kExitNothingFound;
}

int AutofixCommand(const UninstallerOptions& options, found::QueueDispatcher& gui, found::CommandLog& log) {
  ProgramList list;
  if (!ListPrograms(gui, list, log)) return found::kExitFailed;
  const std::vector<AutofixRow> rows = InvalidEntries(list);
  if (rows.empty()) {
    log.Line("All programs installed on your system are OK,no invalid entries found.");
    return found::kExitNothingFound;
  }
  for (const AutofixRow& row : rows) log.Line("Invalid entry: " + row.name + " (" + row.command + ")");
  std::vector<std::string> failures;
  const std::vector<std::string> deleted = DeleteInvalidEntries(rows, !options.noBackup, &failures);
  for (const std::string& failure : failures) log.Error(failure);
  log.Line(std::to_string(deleted.size()) + " of " + std::to_string(rows.size()) + " invalid entries deleted.");
  if (deleted.size() == rows.size()) return found::kExitAllRepaired;
  // Keys whose copy could not be written stay: when that kept every one,
  // nothing changed.
  const auto isBackupFailure = [&](const std::string& failure) {
    return std::any_of(rows.begin(), rows.end(), [&](const AutofixRow& row) { return failure == BackupFailedText(row.name); });
  };
  const bool nothingChanged = deleted.empty() && std::all_of(failures.begin(), failures.end(), isBackupFailure);
  return nothingChanged ? found::kExitBackupFailed : found::kExitNotAllRepaired;
}

// The uninstall workflow's windows, for the console: no question is asked,
// the answers are those of the switches.
class ConsoleUninstall : public UninstallHost {
 public:
  ConsoleUninstall(found::QueueDispatcher& gui, found::CommandLog& log, bool deleteFolder)
      : gui_(gui), log_(log), deleteFolder_(deleteFolder) {}

  bool notStarted = false;  // the uninstaller could not be started
  bool vanished = false;    // the entry went before its uninstaller ran
  bool keptForLater = false;
  int failures = 0;
  std::string folderLeft;

  bool ConfirmMsiRemove(const std::string&) override { return true; }
  bool AskRemoveEntry(const std::string&, bool& backup) override {
    notStarted = true;
    backup = true;
    return false;
  }
  bool AskDeleteFolder(const std::string&, const std::string& folder) override {
    folderLeft = folder;
    if (deleteFolder_) log_.Line("Deleting the folder " + folder);
    return deleteFolder_;
  }
  bool AskRemoveLater(const std::string& text) override {
    log_.Error(text + " Yes: it is noted for the uninstall manager's next start.");
    keptForLater = true;
    return true;
  }
  void ShowFindProgram(const std::string&, const std::string&) override {}
  bool BackupEntry(const TResultData& entry) override { return uninst::BackupEntry(entry); }
  void ShowFailure(const std::string& text) override {
    log_.Error(text);
    ++failures;
  }
  void DropEntry(int) override {}
  void Refresh() override { vanished = true; }
  void Pause(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
  void ProcessMessages() override {
    (void)gui_.ProcessUntil([] { return false; }, std::chrono::milliseconds(0));
  }
  void HoldInput(bool) override {}  // no window takes input
  void StartShortcutCleanup(const std::string& folder) override {
    log_.Line("Removing the shortcuts into " + folder);
    cleaning_ = true;
    auto* worker = new TCleanShortcuts(gui_, folder);
    worker->OnTerminate = [this](found::TThread&) { cleaned_ = true; };
  }
  // The shortcut cleanup, if one started, has ended.
  void WaitForCleanup() {
    if (cleaning_) found::ProcessUntilDone(gui_, [this] { return cleaned_; });
  }

 private:
  found::QueueDispatcher& gui_;
  found::CommandLog& log_;
  bool deleteFolder_;
  bool cleaning_ = false;
  bool cleaned_ = false;
};

int UninstallCommand(const UninstallerOptions& options, found::QueueDispatcher& gui, found::CommandLog& log) {
  ProgramList list;
  if (!ListPrograms(gui, list, log)) return found::kExitFailed;
  const std::vector<int> named = EntriesNamed(list, options.key);
  if (named.empty()) {
    log.Error("No listed program has the key " + options.key + "; /list shows every program with its key.");
    return found::kExitNoSuchProgram;
  }
  if (named.size() > 1) {
    log.Error("The key name " + options.key + " is in more than one Uninstall key; name one of them whole:");
    for (int position : named) log.Error("  " + FullKeyName(*list.At(position)));
    return found::kExitBadArguments;
  }
  const TResultData entry = *list.At(named.front());
  std::optional<std::string> command;
  if (options.quiet) {
    // The listing found it: the entry's own quiet command, or Windows
    // Installer's removal without a window; "Uninstall selected" uses the same.
    if (!entry.QuietUninstallCommand.empty()) command = entry.QuietUninstallCommand;
    if (!command) {
      log.Error(entry.ProgramName + " has no silent uninstall command (no QuietUninstallString, no Windows "
                "Installer product); run /uninstall without /quiet to use its own uninstaller.");
      return found::kExitUninstallerFailed;
    }
  }
  log.Line("Removing " + entry.ProgramName + ": " + (command ? *command : entry.UninstallCommand));
  ConsoleUninstall host(gui, log, options.deleteFolder);
  UninstallEntry(list, named.front(), host, command);
  host.WaitForCleanup();

  if (host.vanished) {
    log.Error("The entry of " + entry.ProgramName + " went before its uninstaller ran.");
    return found::kExitNoSuchProgram;
  }
  if (host.notStarted) {
    log.Error("The uninstaller of " + entry.ProgramName + " could not be started: " +
              (command ? *command : entry.UninstallCommand));
    return found::kExitUninstallerFailed;
  }
  if (!ProgramGone(entry.Key())) {
    log.Error(entry.ProgramName + " is still installed: its uninstaller ended without removing it.");
    return found::kExitUninstallerFailed;
  }
  log.Line(entry.ProgramName + " was removed.");
  const bool folderStays =
      !host.folderLeft.empty() && found::CurrentPlatform().files->DirectoryExists(host.folderLeft);
  if (folderStays && !options.deleteFolder) log.Line("Its folder stays: " + host.folderLeft);
  // What it left that was to go and could not: its entry (not backed up, or
  // not deleted), its folder in use.
  if (host.failures > 0 || host.keptForLater || EntryKeyExists(entry.Key()) || (folderStays && options.deleteFolder)) {
    return found::kExitNotAllRepaired;
  }
  return found::kExitNothingFound;
}

}  // namespace

std::optional<UninstallerOptions> ParseUninstallerArguments(const std::vector<std::string>& args,
                                                            std::string& error) {
  found::Switches switches;
  if (!switches.Parse(args, kSwitches, error)) return std::nullopt;
  UninstallerOptions options;
  options.quiet = switches.Has("quiet");
  if (switches.Has("?") || switches.Has("help")) {
    options.action = UninstallerAction::Usage;
    return options;
  }
  const std::pair<const char*, UninstallerAction> actions[] = {
      {"list", UninstallerAction::List},       {"backup", UninstallerAction::Backup},
      {"restore", UninstallerAction::Restore}, {"autofix", UninstallerAction::Autofix},
      {"uninstall", UninstallerAction::Uninstall}};
  int given = 0;
  for (const auto& [name, action] : actions) {
    if (!switches.Has(name)) continue;
    options.action = action;
    ++given;
  }
  if (given == 0) {
    error = "Nothing to do: give /list, /backup:FILE, /restore:FILE, /autofix or /uninstall:KEY.";
    return std::nullopt;
  }
  if (given > 1) {
    error = "Give only one of /list, /backup:, /restore:, /autofix and /uninstall:.";
    return std::nullopt;
  }
  const bool list = options.action == UninstallerAction::List;
  if (!list && (switches.Has("format") || switches.Has("out"))) {
    error = "/format: and /out: go with /list.";
    return std::nullopt;
  }
  if (switches.Has("nobackup") && options.action != UninstallerAction::Autofix) {
    error = "/nobackup goes with /autofix.";
    return std::nullopt;
  }
  if (switches.Has("deletefolder") && options.action != UninstallerAction::Uninstall) {
    error = "/deletefolder goes with /uninstall:.";
    return std::nullopt;
  }
  if (switches.Has("format") && !found::ReadReportFormat(switches.Value("format"), options.format, error)) {
    return std::nullopt;
  }
  options.outFile = found::ExpandEnvironmentNames(found::Trim(switches.Value("out")));
  options.file = found::ExpandEnvironmentNames(found::Trim(
      options.action == UninstallerAction::Backup ? switches.Value("backup") : switches.Value("restore")));
  options.key = found::Trim(switches.Value("uninstall"));
  options.noBackup = switches.Has("nobackup");
  options.deleteFolder = switches.Has("deletefolder");
  return options;
}

std::string UninstallerUsage() {
  const std::vector<std::string> lines = {
      "Usage:",
      "  uninstaller.exe /list [/format:text|csv|json] [/out:FILE] [/quiet]",
      "  uninstaller.exe /backup:FILE [/quiet]",
      "  uninstaller.exe /restore:FILE [/quiet]",
      "  uninstaller.exe /autofix [/nobackup] [/quiet]",
      "  uninstaller.exe /uninstall:KEY [/quiet] [/deletefolder]",
      "",
      "  /list            lists every installed program with its key and details",
      "  /format:FORMAT   text (the window's exported list), csv or json",
      "  /out:FILE        writes the list into FILE instead of on standard output",
      "  /backup:FILE     saves every Uninstall key into the registry file FILE (.reg added)",
      "  /restore:FILE    restores the Uninstall keys from the registry file FILE",
      "  /autofix         deletes the entries whose uninstaller is gone, each backed up first",
      "  /nobackup        with /autofix: no backups",
      "  /uninstall:KEY   runs the uninstaller of the program with the key KEY (as /list shows",
      "                   it, or its last part) and removes its leftover entry and shortcuts",
      "  /deletefolder    with /uninstall: also deletes the program's leftover folder",
      "  /quiet           writes nothing but errors; with /uninstall: removes the program",
      "                   silently (its QuietUninstallString, or msiexec /x with /qn)",
      "",
      "Exit codes: 0 done (nothing found), 2 all invalid entries deleted, 3 not everything could",
      "be removed, 4 the backup failed and nothing was changed, 5 bad arguments, 6 a file could",
      "not be written or read, 7 the uninstaller failed, 8 no such program.",
  };
  return found::LinesText(lines);
}

std::string FullKeyName(const TResultData& entry) {
  const EntryKey key = entry.Key();
  return key.RootName() + key.Path();
}

std::vector<int> EntriesNamed(const ProgramList& list, const std::string& key) {
  std::vector<int> byName;
  for (int i = 0; i < list.Count(); ++i) {
    const TResultData* e = list.At(i);
    if (found::SameText(FullKeyName(*e), key)) return {i};
    if (found::SameText(e->KeyName, key)) byName.push_back(i);
  }
  return byName;
}

const std::vector<std::string>& ProgramColumns() {
  static const std::vector<std::string> columns = {
      "key",  "keyName", "view",   "name",   "version",          "publisher",     "installFolder",
      "installDate", "size", "uninstallCommand", "modifyCommand", "uninstallerExists"};
  return columns;
}

std::vector<found::Record> ProgramRecords(const ProgramList& list) {
  std::vector<found::Record> rows;
  for (int i = 0; i < list.Count(); ++i) {
    const TResultData& e = *list.At(i);
    rows.push_back(
        {found::TextField("key", FullKeyName(e)), found::TextField("keyName", e.KeyName),
         found::TextField("view", ViewText(e)), found::TextField("name", e.ProgramName),
         found::TextField("version", EntryText(e, "DisplayVersion")),
         found::TextField("publisher", EntryText(e, "Publisher")), found::TextField("installFolder", e.InstallFolder),
         found::TextField("installDate", e.InstalledOn != 0 ? found::IsoDate(e.InstalledOn) : ""),
         found::TextField("size", e.SizeText), found::TextField("uninstallCommand", e.UninstallCommand),
         found::TextField("modifyCommand", e.ModifyCommand),
         found::BoolField("uninstallerExists",
                          found::CommandLineTargetExists(e.UninstallCommand, found::Tool::UninstallManager))});
  }
  return rows;
}

int RunUninstallerCommandLine(const std::vector<std::string>& args, found::ConsoleOutput& console) {
  std::string error;
  const std::optional<UninstallerOptions> options = ParseUninstallerArguments(args, error);
  if (!options) return found::RefuseArguments(console, error, UninstallerUsage());
  found::CommandLog log(console, options->quiet);
  if (options->action == UninstallerAction::Usage) {
    log.Report(UninstallerUsage());
    return found::kExitNothingFound;
  }
  if (options->action == UninstallerAction::List && options->outFile.empty()) log.ReportOnStandardOutput();
  found::ConsoleMessages messages(log);
  const found::MessagesScope scope(messages);
  found::QueueDispatcher gui;
  try {
    switch (options->action) {
      case UninstallerAction::List: return ListCommand(*options, gui, log);
      case UninstallerAction::Backup: return BackupCommand(*options, log);
      case UninstallerAction::Restore: return RestoreCommand(*options, log);
      case UninstallerAction::Autofix: return AutofixCommand(*options, gui, log);
      case UninstallerAction::Uninstall: return UninstallCommand(*options, gui, log);
      case UninstallerAction::Usage: break;
    }
  } catch (const std::exception& e) {
    // A refused registry write, or an error of the platform.
    log.Error(e.what());
  }
  return found::kExitFailed;
}

}  // namespace uninst
