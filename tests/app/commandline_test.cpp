// cobaltine.exe with arguments, on the sandbox: which arguments it takes, the
// reports it writes, the repair and restore it runs through the window's
// workers, and the exit code of each outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scan/scan_fixture.h"
#include "cleaner/app/commandline.h"
#include "cleaner/app/restorelist.h"
#include "cleaner/app/threadclean.h"
#include "cleaner/scan/ignorelist.h"
#include "foundation/textfile.h"
#include "recording_console.h"

namespace apptest {
namespace {

using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;

// The Shell Folders key under HKEY_CURRENT_USER where a planted value names a missing folder.
constexpr const char* kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The trailing backslash lets shortcut names be appended directly.
constexpr const char* kDesktop = "C:\\Documents and Settings\\user\\Desktop\\";

// Runs the command line against the scan fixture's sandboxed registry and files, capturing what it
// writes to the console.
class CleanerCommandLine : public scantest::ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    // Reports and the %COMPUTERNAME% expansion in /report: read this name, so expected texts can
    // spell "PC-7".
    SetEnv("COMPUTERNAME", "PC-7");
  }

  // The console is cleared first so each run's Out and Err hold only that run's text.
  int Run(const std::vector<std::string>& args) {
    console_.Clear();
    return cleaner::RunCleanerCommandLine(args, console_);
  }

  // A shell folder that names a missing folder: one "Registry Integrity" problem.
  void PlantShellFolder() { SetText(kHkeyCurrentUser, kShellFolders, "Cache", "C:\\Gone\\Cache"); }
  // A dead shortcut on the desktop: one "ShortCuts" problem.
  void PlantShortcut(const std::string& name = "Gone App.lnk") {
    // The file must exist for the scan to find it; the sandbox shell then resolves it to a target
    // that is missing.
    MakeFile(std::string(kDesktop) + name);
    sandbox_.shell.SetShortcut(std::string(kDesktop) + name, "C:\\Gone\\app.exe");
  }
  // True only while the planted Cache value is there: a repair removes it and a restore puts it
  // back.
  bool ShellFolderThere() {
    found::TRegistry reg(registry_);
    reg.SetRootKey(kHkeyCurrentUser);
    return reg.OpenKeyReadOnly(kShellFolders) && reg.ValueExists("Cache");
  }
  // An unreadable file records a failure naming the path and gives an empty text, so the test goes
  // on to its other checks.
  std::string FileText(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  std::vector<std::string> FileLines(const std::string& path) { return found::SplitLines(FileText(path)); }

  testconsole::RecordingConsole console_;
};

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Each case either parses or fails; a failing case must give an error that holds the expected
// piece, not one equal to it.
TEST_F(CleanerCommandLine, ParseTable) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;  // empty: parsed
  };
  // A scan, the backups listing, a restore and help exclude one another, /repair counts as a scan,
  // and /sections: and /report: are refused with actions that do not take them.
  const Case cases[] = {
      {"scan", {"/scan"}, ""},
      {"repair alone scans too", {"/repair"}, ""},
      {"everything of a scan", {"/scan", "/repair", "/sections:ShortCuts", "/report:C:\\r.csv", "/format:CSV", "/quiet"}, ""},
      {"backups with a format", {"/backups", "/format:json"}, ""},
      {"restore", {"/restore:latest"}, ""},
      {"help", {"/?"}, ""},
      {"nothing asked", {"/quiet"}, "Nothing to do"},
      {"two things", {"/scan", "/backups"}, "only one of"},
      {"restore and repair", {"/repair", "/restore:latest"}, "only one of"},
      {"sections without a scan", {"/backups", "/sections:ShortCuts"}, "goes with /scan"},
      {"a restore writes no report", {"/restore:latest", "/report:C:\\r.txt"}, "writes no report"},
      {"unknown format", {"/scan", "/format:xml"}, "Unknown format \"xml\""},
      {"unknown section", {"/scan", "/sections:ShortCuts,Nowhere"}, "Unknown section \"Nowhere\""},
      {"unknown switch", {"/scan", "/fast"}, "Unknown switch"},
      {"restore without a name", {"/restore"}, "needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto options = cleaner::ParseCleanerArguments(c.args, error);
    EXPECT_EQ(options.has_value(), c.error.empty()) << error;
    if (!c.error.empty()) {
      EXPECT_TRUE(Contains(error, c.error)) << error;
    }
  }

  std::string error;
  // Switches match in any letter case, the /report: value is trimmed and %COMPUTERNAME% expanded,
  // giving C:\PC-7.csv, and "csv" picks the CSV format.
  const auto scan = cleaner::ParseCleanerArguments({"/REPAIR", "/report: C:\\%COMPUTERNAME%.csv ", "/format:csv"}, error);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->action, cleaner::CleanerAction::Scan);
  EXPECT_TRUE(scan->repair);
  EXPECT_EQ(scan->reportFile, "C:\\PC-7.csv");
  EXPECT_EQ(scan->format, found::ReportFormat::Csv);
  // Without /sections: every section of the table is scanned.
  EXPECT_EQ(scan->sections.size(), cleaner::kSections.size()) << "every section without /sections:";
  // The restore name is kept as the text given; it is matched against the backups only when the
  // restore runs.
  const auto restore = cleaner::ParseCleanerArguments({"/restore:46000.5"}, error);
  ASSERT_TRUE(restore);
  EXPECT_EQ(restore->action, cleaner::CleanerAction::Restore);
  EXPECT_EQ(restore->restoreName, "46000.5");
}

// Section names resolve by caption, by the text a scan or header shows, or by id, in any letter
// case with blanks trimmed.
TEST(CleanerArguments, SectionsByTheirNames) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<int> ids;  // empty: refused
  };
  // Ids come out in table order whatever order the list uses, a section named twice counts once
  // ("ShortCuts,19" gives 19 alone), "Files and Folders" stands for its three roots, and an
  // unknown or empty list is refused with an error.
  const Case cases[] = {
      {"tree caption", "Custom Controls", {4}},
      {"any letter case, blanks around", "  shortcuts ,custom controls", {4, 19}},
      {"in the table's order", "ShortCuts,Registry Integrity", {1, 19}},
      {"the three roots", "Files and Folders", {21, 22, 23}},
      {"one root", "HKEY_USERS", {23}},
      {"as a scan announces it", "Files and Folders - HKEY_CURRENT_USER,Spyware and Virus", {22, 100}},
      {"as its header reads", "Obsolete software,Startup programs", {3, 8}},
      {"by id", "17,18", {17, 18}},
      {"named twice", "ShortCuts,19", {19}},
      {"unknown", "Registry", {}},
      {"empty", " , ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto ids = cleaner::SectionsNamed(c.list, error);
    if (c.ids.empty()) {
      EXPECT_FALSE(ids) << "ids given";
      EXPECT_FALSE(error.empty());
    } else {
      ASSERT_TRUE(ids) << error;
      EXPECT_EQ(*ids, c.ids);
    }
  }
}

// With the JSON on standard output, progress and the closing count go to standard error so the
// output stays a single JSON document.
TEST_F(CleanerCommandLine, ScanAsJson_OnStandardOutput_ProgressAside) {
  PlantShellFolder();
  // One problem found gives the problems-found exit code rather than plain success.
  EXPECT_EQ(Run({"/scan", "/sections:Registry Integrity", "/format:json"}), found::kExitProblemsFound);
  // Backslashes in keys and paths are doubled as JSON escapes; the view is 32-bit because the
  // sandbox registry starts with a single view.
  EXPECT_EQ(console_.Out(),
            "{\r\n"
            "  \"computer\": \"PC-7\",\r\n"
            "  \"created\": \"2025-12-09T12:00:00\",\r\n"
            "  \"problems\": [\r\n"
            "    {\"section\": \"Registry Integrity\", \"root\": \"HKEY_CURRENT_USER\", \"key\": "
            "\"\\\\Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders\", \"view\": "
            "\"32-bit\", \"valueName\": \"Cache\", \"data\": \"C:\\\\Gone\\\\Cache\", \"reason\": \"The entry Cache "
            "points to the missing folder C:\\\\Gone\\\\Cache\", \"correction\": \"delete value\", \"repaired\": "
            "false}\r\n"
            "  ],\r\n"
            "  \"total\": 1\r\n"
            "}\r\n");
  EXPECT_EQ(console_.Err(), "Scaning Registry Integrity...\r\nScan finished: 1 problem found.\r\n");
  // A scan without /repair leaves the value in place.
  EXPECT_TRUE(ShellFolderThere()) << "a scan changes nothing";
}

// Without /format: the report is the plain text report; written to a file, it leaves standard
// output to progress and standard error empty.
TEST_F(CleanerCommandLine, ScanAsText_IntoAFile_IsTheWindowsReport) {
  PlantShellFolder();
  PlantShortcut();
  const std::string report = "C:\\report.txt";
  EXPECT_EQ(Run({"/scan", "/sections:Registry Integrity,ShortCuts", "/report:" + report}),
            found::kExitProblemsFound);
  // Sections follow in the order scanned, each with a "Section:" line holding the root and key or
  // the file path, then a "Reason :" line.
  EXPECT_EQ(FileLines(report),
            (std::vector<std::string>{
                "Report created on 12/9/2025 by Quorvell Utilities.", "", "Problems found on your computer: ",
                std::string(70, '-'), "Registry Integrity(1 Problems found)", "",
                "Section: HKEY_CURRENT_USER" + std::string(kShellFolders),
                "Reason : The entry Cache points to the missing folder C:\\Gone\\Cache", "", "ShortCuts(1 Problems found)",
                "", "Section: C:\\Documents and Settings\\user\\Desktop\\Gone App.lnk",
                "Reason : This shortcut points to the missing target C:\\Gone\\app.exe", "", std::string(70, '-'),
                "Problems found on your computer (Total 2 Problems):"}));
  EXPECT_TRUE(Contains(console_.Out(), "Scaning ShortCuts...\r\n")) << "progress on standard output";
  EXPECT_TRUE(Contains(console_.Out(), "Scan finished: 2 problems found.\r\n"));
  EXPECT_EQ(console_.Err(), "");
}

// The file starts with a UTF-8 byte-order mark and every field is quoted, so the comma in the
// shortcut's name stays in one field; a file row has empty root, view, value name and data.
TEST_F(CleanerCommandLine, CsvCarriesEveryField_AFileHasNoRootNorView) {
  PlantShortcut("a, b.lnk");
  EXPECT_EQ(Run({"/scan", "/sections:ShortCuts", "/format:csv", "/report:C:\\r.csv"}), found::kExitProblemsFound);
  EXPECT_EQ(FileText("C:\\r.csv"),
            "\xEF\xBB\xBF\"section\",\"root\",\"key\",\"view\",\"valueName\",\"data\",\"reason\",\"correction\","
            "\"repaired\"\r\n"
            "\"ShortCuts\",\"\",\"C:\\Documents and Settings\\user\\Desktop\\a, b.lnk\",\"\",\"\",\"\","
            "\"This shortcut points to the missing target C:\\Gone\\app.exe\",\"delete file\",\"false\"\r\n");
}

TEST_F(CleanerCommandLine, ViewsOfRows) {
  cleaner::ProblemTree tree;
  cleaner::TRegData section;
  section.Caption = "Custom Controls";
  cleaner::ProblemNode* header = tree.Add(nullptr, section, found::CheckState::Checked);
  const auto add = [&](std::uint32_t root, const std::string& key, int kind) {
    cleaner::TRegData d;
    d.RootKey = root;
    d.KeyPath = key;
    d.Kind = kind;
    tree.Add(header, d, found::CheckState::Checked);
  };
  add(found::kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{1}", cleaner::kKindDeleteKey);
  add(found::kHkeyClassesRoot, "\\CLSID\\{1}", cleaner::kKindDeleteKey);
  add(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Vendor", cleaner::kKindDeleteValue);
  add(0, "C:\\x.lnk", cleaner::kKindDeleteFile);
  const auto views = [&] {
    std::vector<std::string> out;
    // r[3] is the fourth field, the view, in the order of the CSV header.
    for (const found::Record& r : cleaner::ProblemRecords(tree)) out.push_back(r[3].value);
    return out;
  };
  // While the registry has one view, every key is reported 32-bit, under Wow6432Node or not.
  EXPECT_EQ(views(), (std::vector<std::string>{"32-bit", "32-bit", "32-bit", ""})) << "one view: all of it is 32-bit";
  registry_.SetWow32View(true);
  // With the 32-bit view switched on, only keys under Wow6432Node stay 32-bit, so the plain CLSID
  // key becomes 64-bit.
  EXPECT_EQ(views(), (std::vector<std::string>{"32-bit", "64-bit", "32-bit", ""}));
}

// A run that finds nothing exits with the nothing-found code even with /repair, and still prints
// the report of zero problems.
TEST_F(CleanerCommandLine, NothingFound_ExitsZero) {
  EXPECT_EQ(Run({"/scan", "/sections:Registry Integrity,Add/Remove Programs", "/repair"}), found::kExitNothingFound);
  // Each section's line once, though Add/Remove Programs shows its own twice.
  EXPECT_EQ(console_.Err(),
            "Scaning Registry Integrity...\r\nScaning Add/Remove Programs...\r\nScan finished: 0 problems found.\r\n");
  EXPECT_TRUE(Contains(console_.Out(), "Problems found on your computer (Total 0 Problems):")) << "the report of nothing";
  // With nothing to repair no backup is made, so the backup folder is never created.
  EXPECT_FALSE(sandbox_.files.DirectoryExists(cleaner::BackupFolder())) << "nothing to repair, no backup";
}

// The ignore list the window saves also holds here: an ignored shortcut is left out of the report
// and of the repair.
TEST_F(CleanerCommandLine, TheWindowsIgnoreListHoldsHere_ADamagedOneStopsTheRun) {
  PlantShellFolder();
  PlantShortcut();
  cleaner::IgnoreList saved;
  // The entry is saved to the same ignore-list file the command line reads.
  ASSERT_TRUE(cleaner::AddToIgnoreList(cleaner::IgnoreListFile(),
                                       {cleaner::IgnoreKind::Shortcut, 0, std::string(kDesktop) + "Gone App.lnk", "", 0},
                                       saved)
                  .ok());
  // Only the shell-folder problem is left to repair, and it is repaired, so the run reports all
  // repaired.
  EXPECT_EQ(Run({"/scan", "/sections:Registry Integrity,ShortCuts", "/format:csv", "/repair"}),
            found::kExitAllRepaired);
  EXPECT_FALSE(Contains(console_.Out(), "Gone App.lnk")) << "the ignored shortcut is neither listed nor repaired";
  EXPECT_TRUE(Contains(console_.Err(), "Scan finished: 1 problem found, 1 ignored.\r\n")) << console_.Err();
  // The ignored shortcut is not deleted.
  EXPECT_TRUE(sandbox_.files.FileExists(std::string(kDesktop) + "Gone App.lnk"));

  // An ignore list that cannot be read fails the run before any report is written.
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(cleaner::IgnoreListFile(), "not an ignore list\r\n"));
  EXPECT_EQ(Run({"/scan", "/sections:ShortCuts"}), found::kExitFailed);
  EXPECT_TRUE(Contains(console_.Err(), "is not a valid ignore list")) << console_.Err();
  EXPECT_EQ(console_.Out(), "") << "no report of a scan that would list what the user chose to keep out";
}

// The repair backs up what it deletes, and restoring the latest backup puts the raw value back
// unchanged.
TEST_F(CleanerCommandLine, Repair_ThenRestoreLatest_GivesTheEntryBack) {
  PlantShellFolder();
  PlantShortcut();
  found::RegValue before;
  {
    found::TRegistry reg(registry_);
    reg.SetRootKey(kHkeyCurrentUser);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kShellFolders));
    // The raw value is kept to compare with what the restore writes back.
    ASSERT_EQ(reg.ReadRaw("Cache", before), found::QueryStatus::Ok);
  }
  EXPECT_EQ(Run({"/repair", "/sections:Registry Integrity,ShortCuts", "/format:json", "/report:C:\\r.json"}),
            found::kExitAllRepaired);
  EXPECT_FALSE(ShellFolderThere());
  EXPECT_FALSE(sandbox_.files.FileExists(std::string(kDesktop) + "Gone App.lnk"));
  const std::string json = FileText("C:\\r.json");
  EXPECT_TRUE(Contains(json, "\"correction\": \"delete value\", \"repaired\": true}")) << json;
  EXPECT_TRUE(Contains(json, "\"correction\": \"delete file\", \"repaired\": true}")) << json;
  const std::string out = console_.Out();
  EXPECT_TRUE(Contains(out, "Backup ...\r\n")) << out;
  EXPECT_TRUE(Contains(out, "Repairing Registry Integrity...\r\n  Delete value : " + std::string(kShellFolders) +
                                " - Cache\r\n"))
      << out;
  EXPECT_TRUE(Contains(out, "Your selected problems have been successfully repaired.\r\n")) << out;

  // One repair leaves exactly one backup, and its full path is announced on standard output.
  const std::vector<cleaner::BackupEntry> backups = cleaner::ListBackups(cleaner::BackupFolder());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(Contains(out, "Backup: " + cleaner::BackupFolder() + backups[0].name + "\r\n")) << out;
  // The /backups listing prints one tab-separated line per backup, name, caption and size, and
  // exits with the nothing-found code.
  EXPECT_EQ(Run({"/backups"}), found::kExitNothingFound);
  EXPECT_EQ(console_.Out(), backups[0].name + "\t" + backups[0].caption + "\t" + backups[0].sizeText + "\r\n");

  // A restore that succeeds also exits with the nothing-found code.
  EXPECT_EQ(Run({"/restore:latest"}), found::kExitNothingFound);
  found::RegValue after;
  found::TRegistry reg(registry_);
  reg.SetRootKey(kHkeyCurrentUser);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kShellFolders));
  ASSERT_EQ(reg.ReadRaw("Cache", after), found::QueryStatus::Ok);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(Contains(console_.Out(), "Restored " + backups[0].caption + ".\r\n")) << console_.Out();
}

// A locked shortcut cannot be deleted: the shell folder value is still repaired, the run exits
// with the not-all-repaired code and the count of failures goes to standard error.
TEST_F(CleanerCommandLine, RepairOfAShortcutInUse_SomeStay) {
  PlantShellFolder();
  PlantShortcut();
  ASSERT_TRUE(sandbox_.files.Lock(std::string(kDesktop) + "Gone App.lnk"));
  EXPECT_EQ(Run({"/repair", "/sections:Registry Integrity,ShortCuts", "/format:csv"}), found::kExitNotAllRepaired);
  EXPECT_FALSE(ShellFolderThere());
  EXPECT_TRUE(sandbox_.files.FileExists(std::string(kDesktop) + "Gone App.lnk"));
  EXPECT_TRUE(Contains(console_.Err(), "1 of the selected problems could not be repaired.\r\n")) << console_.Err();
  // The report comes once, after the repair, on standard output.
  const std::string csv = console_.Out();
  // On standard output the CSV begins at its header, without the byte-order mark a CSV file gets.
  EXPECT_EQ(csv.find("\"section\""), 0u) << "no byte-order mark on standard output";
  // Each row of the report says whether it was repaired.
  EXPECT_TRUE(Contains(csv, "\"delete value\",\"true\"\r\n")) << csv;
  EXPECT_TRUE(Contains(csv, "\"delete file\",\"false\"\r\n")) << csv;
}

// A repair whose backup cannot be written repairs nothing, exits with the backup-failed code and
// still reports its findings.
TEST_F(CleanerCommandLine, BackupThatCannotBeWritten_ChangesNothing) {
  PlantShellFolder();
  // A file where the Backups folder should be.
  MakeFile(cleaner::BackupFolder().substr(0, cleaner::BackupFolder().size() - 1));
  EXPECT_EQ(Run({"/repair", "/sections:Registry Integrity"}), found::kExitBackupFailed);
  EXPECT_TRUE(ShellFolderThere());
  EXPECT_TRUE(Contains(console_.Err(), "The backup could not be written. Nothing was repaired.")) << console_.Err();
  // Either a repaired field or the text report's section line shows the findings were printed.
  EXPECT_TRUE(Contains(console_.Out(), "\"repaired\"") || Contains(console_.Out(), "Registry Integrity(1 Problems found)"))
      << "the findings are still reported: " << console_.Out();
}

// The report file is created before the repair, so a folder that does not exist stops the run with
// the value still in place.
TEST_F(CleanerCommandLine, ReportThatCannotBeWritten_StopsBeforeTheRepair) {
  PlantShellFolder();
  EXPECT_EQ(Run({"/repair", "/sections:Registry Integrity", "/format:json", "/report:C:\\No Such Folder\\r.json"}),
            found::kExitFailed);
  EXPECT_TRUE(ShellFolderThere());
  EXPECT_TRUE(Contains(console_.Err(), "Cannot create file \"C:\\No Such Folder\\r.json\".")) << console_.Err();
}

// Each failing restore exits with the failed code and says why on standard error.
TEST_F(CleanerCommandLine, RestoresThatFail) {
  EXPECT_EQ(Run({"/restore:latest"}), found::kExitFailed);
  EXPECT_TRUE(Contains(console_.Err(), "There is no backup to restore")) << console_.Err();

  PlantShellFolder();
  ASSERT_EQ(Run({"/repair", "/sections:Registry Integrity"}), found::kExitAllRepaired);
  // A name that matches no backup is refused with a pointer to /backups.
  EXPECT_EQ(Run({"/restore:12345.6"}), found::kExitFailed);
  EXPECT_TRUE(Contains(console_.Err(), "There is no backup named 12345.6; /backups lists them.")) << console_.Err();

  // A damaged backup restores nothing and says which line.
  const cleaner::BackupEntry backup = cleaner::ListBackups(cleaner::BackupFolder()).front();
  // The backup is replaced by a file whose fourth line holds a dword that does not parse.
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(cleaner::BackupFolder() + backup.name,
                                              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"a\"=dword:zz\r\n"));
  EXPECT_EQ(Run({"/restore:" + backup.name}), found::kExitFailed);
  EXPECT_TRUE(Contains(console_.Err(), "line 4 cannot be read")) << console_.Err();
  // The value the repair deleted is still gone after the refused restore.
  EXPECT_FALSE(ShellFolderThere());
}

// A bad argument prints its error, a blank line and the usage on standard error, and nothing on
// standard output.
TEST_F(CleanerCommandLine, BadArguments_GiveTheUsage) {
  EXPECT_EQ(Run({"/scan", "/format:xml"}), found::kExitBadArguments);
  EXPECT_EQ(console_.Out(), "");
  EXPECT_EQ(console_.Err().find("Unknown format \"xml\": text, csv or json.\r\n\r\nUsage:\r\n"), 0u) << console_.Err();
  EXPECT_TRUE(Contains(console_.Err(), "cobaltine.exe /restore:NAME|latest [/quiet]\r\n"));
  // Help prints the usage on standard output and exits with the nothing-found code.
  EXPECT_EQ(Run({"/?"}), found::kExitNothingFound);
  EXPECT_EQ(console_.Out(), cleaner::CleanerUsage());
  EXPECT_EQ(console_.Err(), "");
}

// /quiet keeps progress and the report off the console, but a /report: file is still written in
// full.
TEST_F(CleanerCommandLine, Quiet_WritesNothingButErrors) {
  PlantShellFolder();
  EXPECT_EQ(Run({"/scan", "/sections:Registry Integrity", "/quiet"}), found::kExitProblemsFound);
  EXPECT_EQ(console_.Out(), "");
  EXPECT_EQ(console_.Err(), "");
  EXPECT_EQ(Run({"/scan", "/sections:Registry Integrity", "/quiet", "/report:C:\\r.txt"}), found::kExitProblemsFound);
  EXPECT_EQ(console_.Out(), "");
  EXPECT_EQ(FileLines("C:\\r.txt").back(), "Problems found on your computer (Total 1 Problems):");
}

}  // namespace
}  // namespace apptest
