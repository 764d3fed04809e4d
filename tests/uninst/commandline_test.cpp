// uninstaller.exe with arguments, on the sandbox: which arguments it takes,
// the list it writes, the whole-key backup and restore, AutoFix and an
// uninstall through the window's workers and workflow, and the exit code of
// each outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/textfile.h"
#include "recording_console.h"
#include "uninst/uninst_fixture.h"
#include "uninstaller/core/commandline.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/core/uninstallflow.h"

namespace {

using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;
using uninst::EntryKey;

constexpr const char* kFooFolder = "C:\\Program Files\\Foo\\";
constexpr const char* kFooUninstaller = "\"C:\\Program Files\\Foo\\uninst.exe\"";

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class UninstallerCommandLine : public uninsttest::UninstFixture {
 protected:
  void SetUp() override {
    UninstFixture::SetUp();
    SetEnv("COMPUTERNAME", "PC-7");
  }

  int Run(const std::vector<std::string>& args) {
    console_.Clear();
    return uninst::RunUninstallerCommandLine(args, console_);
  }

  // "Foo Program": installed in its folder, its uninstaller there.
  void MakeFoo(const EntryKey& key = EntryKey("Foo")) {
    MakeProgram(key, "Foo Program", kFooUninstaller);
    SetText(key, "InstallLocation", kFooFolder);
    MakeFile(std::string(kFooFolder) + "uninst.exe");
    MakeFile(std::string(kFooFolder) + "foo.exe");
  }
  // A program whose uninstaller was deleted by hand.
  void MakeGone(const std::string& keyName, const std::string& name) {
    MakeProgram(keyName, name, "\"C:\\Program Files\\" + keyName + "\\uninst.exe\" /S");
  }
  void OnRun(const std::string& command, std::function<void()> effect) {
    sandbox_.processes.Register(command, [effect]() -> std::optional<std::uint32_t> {
      if (effect) effect();
      return 0;
    });
  }
  void DeleteEntry(const EntryKey& key) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(key.root);
    ASSERT_TRUE(reg.DeleteKey(key.Path()));
  }
  std::vector<std::string> Runs() {
    std::vector<std::string> out;
    for (const auto& r : sandbox_.processes.runs()) out.push_back(r.commandLine);
    return out;
  }
  std::string FileText(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }

  testconsole::RecordingConsole console_;
};

TEST_F(UninstallerCommandLine, ParseTable) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;  // empty: parsed
  };
  const Case cases[] = {
      {"list", {"/list"}, ""},
      {"list as json into a file", {"/list", "/format:JSON", "/out:C:\\l.json", "/quiet"}, ""},
      {"backup", {"/backup:C:\\u.reg"}, ""},
      {"restore", {"/restore:C:\\u.reg"}, ""},
      {"autofix without backups", {"/autofix", "/nobackup"}, ""},
      {"uninstall", {"/uninstall:Foo", "/quiet", "/deletefolder"}, ""},
      {"help", {"/help"}, ""},
      {"nothing asked", {"/quiet"}, "Nothing to do"},
      {"two things", {"/list", "/autofix"}, "only one of"},
      {"format without list", {"/autofix", "/format:csv"}, "go with /list"},
      {"out without list", {"/backup:C:\\u.reg", "/out:C:\\x"}, "go with /list"},
      {"nobackup without autofix", {"/uninstall:Foo", "/nobackup"}, "goes with /autofix"},
      {"deletefolder without uninstall", {"/autofix", "/deletefolder"}, "goes with /uninstall:"},
      {"unknown format", {"/list", "/format:xls"}, "Unknown format"},
      {"uninstall without a key", {"/uninstall"}, "needs a value"},
      {"backup without a file", {"/backup:"}, "needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto options = uninst::ParseUninstallerArguments(c.args, error);
    EXPECT_EQ(options.has_value(), c.error.empty()) << error;
    if (!c.error.empty()) {
      EXPECT_TRUE(Contains(error, c.error)) << error;
    }
  }
  std::string error;
  const auto options = uninst::ParseUninstallerArguments({"/Uninstall: Foo ", "/DeleteFolder", "/QUIET"}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->action, uninst::UninstallerAction::Uninstall);
  EXPECT_EQ(options->key, "Foo");
  EXPECT_TRUE(options->deleteFolder);
  EXPECT_TRUE(options->quiet);
  const auto list = uninst::ParseUninstallerArguments({"/list", "/out:\\\\srv\\%ComputerName%.json"}, error);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->outFile, "\\\\srv\\PC-7.json");
  const auto backup = uninst::ParseUninstallerArguments({"/backup:C:\\%COMPUTERNAME%"}, error);
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->file, "C:\\PC-7");
}

TEST_F(UninstallerCommandLine, EntriesNamed_ByWholeKeyOrByKeyName) {
  uninst::ProgramList list;
  for (const auto& place : uninsttest::EntryPlaces("Foo")) list.Append(uninsttest::ListedEntry(place.key, place.name));
  list.Append(uninsttest::ListedEntry(EntryKey("Bar"), "Bar"));
  EXPECT_EQ(uninst::EntriesNamed(list, "bar"), std::vector<int>{3});
  EXPECT_EQ(uninst::EntriesNamed(list, "Foo"), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(uninst::EntriesNamed(list, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\"
                                       "CurrentVersion\\Uninstall\\foo"),
            std::vector<int>{1});
  EXPECT_EQ(uninst::EntriesNamed(list, "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Foo"),
            std::vector<int>{2});
  EXPECT_EQ(uninst::EntriesNamed(list, "Baz"), std::vector<int>{});
}

TEST_F(UninstallerCommandLine, ListAsCsv_EveryFieldOfEveryProgram_SortedByName) {
  MakeFoo();
  SetText("Foo", "DisplayVersion", "2.4.1");
  SetText("Foo", "Publisher", "Foo Software");
  SetText("Foo", "InstallDate", "20240115");
  SetDword("Foo", "EstimatedSize", 2048);
  SetText("Foo", "ModifyPath", "\"C:\\Program Files\\Foo\\foo.exe\" /modify");
  const EntryKey user(kHkeyCurrentUser, uninst::kUninstallKey, "Bar");
  MakeGone("Bar", "Bar Tool");
  DeleteEntry(EntryKey("Bar"));
  MakeProgram(user, "Bar Tool", "\"C:\\Program Files\\Bar\\uninst.exe\" /S");
  EXPECT_EQ(Run({"/list", "/format:csv", "/out:C:\\list.csv"}), found::kExitNothingFound);
  EXPECT_EQ(FileText("C:\\list.csv"),
            "\xEF\xBB\xBF\"key\",\"keyName\",\"view\",\"name\",\"version\",\"publisher\",\"installFolder\","
            "\"installDate\",\"size\",\"uninstallCommand\",\"modifyCommand\",\"uninstallerExists\"\r\n"
            "\"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bar\",\"Bar\",\"32-bit\","
            "\"Bar Tool\",\"\",\"\",\"C:\\Program Files\\Bar\\\",\"\",\"\",\"\"\"C:\\Program Files\\Bar\\uninst.exe\"\" /S\","
            "\"\",\"false\"\r\n"
            "\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Foo\",\"Foo\",\"32-bit\","
            "\"Foo Program\",\"2.4.1\",\"Foo Software\",\"C:\\Program Files\\Foo\\\",\"2024-01-15\",\"2.0MB\","
            "\"\"\"C:\\Program Files\\Foo\\uninst.exe\"\"\",\"\"\"C:\\Program Files\\Foo\\foo.exe\"\" /modify\","
            "\"true\"\r\n");
  EXPECT_EQ(console_.Out(), "The file has been saved to: C:\\list.csv\r\n");
}

TEST_F(UninstallerCommandLine, ListAsJson_ViewsOfTheThreePlaces) {
  registry_.SetWow32View(true);
  for (const auto& place : uninsttest::EntryPlaces("Foo")) MakeProgram(place.key, std::string("Foo ") + place.name);
  EXPECT_EQ(Run({"/list", "/format:json"}), found::kExitNothingFound);
  const std::string json = console_.Out();
  EXPECT_EQ(json.find("{\r\n  \"computer\": \"PC-7\",\r\n  \"created\": \"2025-12-09T12:00:00\",\r\n"), 0u) << json;
  for (const auto& [name, view] : std::vector<std::pair<std::string, std::string>>{
           {"Foo machine\"", "64-bit"}, {"Foo machine, 32-bit\"", "32-bit"}, {"Foo user\"", "64-bit"}}) {
    EXPECT_TRUE(Contains(json, "\"view\": \"" + view + "\", \"name\": \"" + name)) << name << json;
  }
  EXPECT_TRUE(Contains(json, "\r\n  ],\r\n  \"total\": 3\r\n}\r\n")) << json;
}

TEST_F(UninstallerCommandLine, ListAsText_IsTheWindowsExportedList) {
  MakeFoo();
  MakeGone("Bar", "Bar Tool");
  EXPECT_EQ(Run({"/list"}), found::kExitNothingFound);
  EXPECT_EQ(found::SplitLines(console_.Out()),
            (std::vector<std::string>{"Report created on 12/9/2025 by Quorvell Utilities.", "",
                                      "Programs installed on your computer (Total 2 Programs):", std::string(70, '-'),
                                      "Bar Tool", "Foo Program", std::string(70, '-'),
                                      "Programs installed on your computer (Total 2 Programs):"}));
  EXPECT_EQ(Run({"/list", "/out:C:\\No Such Folder\\list.txt"}), found::kExitFailed);
  EXPECT_TRUE(Contains(console_.Err(), "Cannot create file \"C:\\No Such Folder\\list.txt\".")) << console_.Err();
}

TEST_F(UninstallerCommandLine, BackupThenRestore_OfTheUninstallKeys) {
  MakeFoo();
  MakeGone("Bar", "Bar Tool");
  EXPECT_EQ(Run({"/backup:C:\\keys"}), found::kExitNothingFound);
  EXPECT_EQ(console_.Out(), "Uninstall information saved to: C:\\keys.reg\r\n");
  DeleteEntry(EntryKey("Foo"));
  DeleteEntry(EntryKey("Bar"));
  EXPECT_EQ(Run({"/restore:C:\\keys.reg"}), found::kExitNothingFound);
  EXPECT_EQ(console_.Out(), "Uninstall information restored from C:\\keys.reg\r\n");
  EXPECT_EQ(ReadText("Foo", "InstallLocation"), kFooFolder);
  EXPECT_EQ(ReadText("Bar", "DisplayName"), "Bar Tool");

  EXPECT_EQ(Run({"/backup:C:\\No Such Folder\\keys.reg"}), found::kExitBackupFailed);
  EXPECT_EQ(console_.Err(), "Uninstall information could not be saved to: C:\\No Such Folder\\keys.reg\r\n");
  EXPECT_EQ(Run({"/restore:C:\\missing.reg"}), found::kExitFailed);
  EXPECT_EQ(console_.Err(), "File \"C:\\missing.reg\" not found.\r\n") << "the import's own message";
}

TEST_F(UninstallerCommandLine, Autofix_Outcomes) {
  MakeFoo();
  EXPECT_EQ(Run({"/autofix"}), found::kExitNothingFound);
  EXPECT_TRUE(Contains(console_.Out(), "All programs installed on your system are OK,no invalid entries found."));

  MakeGone("Gone1", "Gone One");
  MakeGone("Gone2", "Gone Two");
  EXPECT_EQ(Run({"/autofix"}), found::kExitAllRepaired);
  EXPECT_FALSE(EntryExists("Gone1"));
  EXPECT_FALSE(EntryExists("Gone2"));
  EXPECT_TRUE(EntryExists("Foo"));
  EXPECT_EQ(uninst::ListEntryBackups(uninst::BackupFolder()).size(), 2u) << "each backed up first";
  EXPECT_TRUE(Contains(console_.Out(), "2 of 2 invalid entries deleted.")) << console_.Out();

  MakeGone("Gone3", "Gone Three");
  EXPECT_EQ(Run({"/autofix", "/nobackup"}), found::kExitAllRepaired);
  EXPECT_FALSE(EntryExists("Gone3"));
  EXPECT_EQ(uninst::ListEntryBackups(uninst::BackupFolder()).size(), 2u) << "no backup with /nobackup";
}

TEST_F(UninstallerCommandLine, Autofix_AnEntryThatStays) {
  MakeGone("Gone1", "Gone One");
  MakeGone("Locked", "Locked One");
  SetText(EntryKey(found::kHkeyLocalMachine, uninst::EntryKeyPath("Locked"), "Child"), "V", "x");
  registry_.DenyFullAccess(kHkeyLocalMachine, uninst::EntryKeyPath("Locked").substr(1) + "\\Child");
  // Its subkey cannot be read whole for a copy, so it stays.
  EXPECT_EQ(Run({"/autofix"}), found::kExitNotAllRepaired);
  EXPECT_FALSE(EntryExists("Gone1"));
  EXPECT_TRUE(EntryExists("Locked"));
  EXPECT_EQ(console_.Err(), "The entry of Locked One could not be backed up.\r\n");
  // Without a copy it is tried, and stays all the same.
  EXPECT_EQ(Run({"/autofix", "/nobackup"}), found::kExitNotAllRepaired);
  EXPECT_TRUE(EntryExists("Locked"));
  EXPECT_EQ(console_.Err(), "The entry of Locked One could not be removed.\r\n");
}

TEST_F(UninstallerCommandLine, Autofix_BackupsThatCannotBeWritten_ChangeNothing) {
  MakeGone("Gone1", "Gone One");
  // A file where the Backups folder should be.
  MakeFile(uninst::BackupFolder().substr(0, uninst::BackupFolder().size() - 1));
  EXPECT_EQ(Run({"/autofix"}), found::kExitBackupFailed);
  EXPECT_TRUE(EntryExists("Gone1"));
  EXPECT_EQ(console_.Err(), "The entry of Gone One could not be backed up.\r\n");
}

TEST_F(UninstallerCommandLine, Uninstall_RemovesTheProgramItsEntryAndShortcuts_KeepsItsFolder) {
  MakeFoo();
  MakeFile(std::string(kFooFolder) + "data\\user.dat");
  OnRun(kFooUninstaller, [this] { DeleteEntry(EntryKey("Foo")); });
  EXPECT_EQ(Run({"/uninstall:Foo"}), found::kExitNothingFound);
  EXPECT_EQ(Runs(), std::vector<std::string>{kFooUninstaller});
  EXPECT_FALSE(EntryExists("Foo"));
  EXPECT_TRUE(sandbox_.files.DirectoryExists(kFooFolder)) << "the folder goes only with /deletefolder";
  EXPECT_EQ(console_.Out(), "Removing Foo Program: \"C:\\Program Files\\Foo\\uninst.exe\"\r\n"
                            "Removing the shortcuts into C:\\Program Files\\Foo\\\r\n"
                            "Foo Program was removed.\r\n"
                            "Its folder stays: C:\\Program Files\\Foo\\\r\n");
}

TEST_F(UninstallerCommandLine, Uninstall_WithDeleteFolder) {
  MakeFoo();
  OnRun(kFooUninstaller, [this] { DeleteEntry(EntryKey("Foo")); });
  EXPECT_EQ(Run({"/uninstall:Foo", "/deletefolder"}), found::kExitNothingFound);
  EXPECT_FALSE(sandbox_.files.DirectoryExists(kFooFolder));
  EXPECT_TRUE(Contains(console_.Out(), "Deleting the folder C:\\Program Files\\Foo\\\r\n")) << console_.Out();
}

TEST_F(UninstallerCommandLine, Uninstall_AFolderInUse_IsKeptForTheNextStart) {
  MakeFoo();
  ASSERT_TRUE(sandbox_.files.Lock(std::string(kFooFolder) + "foo.exe"));
  OnRun(kFooUninstaller, [this] { DeleteEntry(EntryKey("Foo")); });
  EXPECT_EQ(Run({"/uninstall:Foo", "/deletefolder"}), found::kExitNotAllRepaired);
  EXPECT_FALSE(EntryExists("Foo"));
  EXPECT_EQ(uninst::PendingFolder(), "C:\\Program Files\\Foo\\");
  EXPECT_TRUE(Contains(console_.Err(), "Cannot remove folder C:\\Program Files\\Foo\\ ,It is being used by"))
      << console_.Err();
}

TEST_F(UninstallerCommandLine, Uninstall_AnEntryLeftThatCannotBeBackedUp_Stays) {
  MakeFoo();
  // The uninstaller takes only the name; the rest of the key would go, after a copy.
  OnRun(kFooUninstaller, [this] {
    found::TRegistry reg(registry_);
    reg.SetRootKey(kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath("Foo"), false));
    ASSERT_TRUE(reg.DeleteValue("DisplayName"));
  });
  MakeFile(uninst::BackupFolder().substr(0, uninst::BackupFolder().size() - 1));
  EXPECT_EQ(Run({"/uninstall:Foo"}), found::kExitNotAllRepaired);
  EXPECT_TRUE(EntryExists("Foo"));
  EXPECT_EQ(console_.Err(), "The entry of Foo Program could not be backed up.\r\n");
  EXPECT_TRUE(Contains(console_.Out(), "Foo Program was removed.\r\n")) << console_.Out();
}

TEST_F(UninstallerCommandLine, Uninstall_Quiet_RunsTheSilentCommand) {
  constexpr const char* kProduct = "{C0BA17E5-7E57-4A11-9000-0000000A51C0}";
  struct Case {
    const char* name;
    std::string key, uninstallString, quietString, expectedRun;
  };
  const Case cases[] = {
      {"QuietUninstallString", "Foo", kFooUninstaller, "\"C:\\Program Files\\Foo\\uninst.exe\" /S",
       "\"C:\\Program Files\\Foo\\uninst.exe\" /S"},
      // Started as the command-line routines find its program.
      {"Windows Installer product", kProduct, std::string("MsiExec.exe /I") + kProduct, "",
       std::string("\"C:\\WINDOWS\\system32\\msiexec.exe\" /x ") + kProduct + " /qn"},
  };
  MakeFile(std::string(kFooFolder) + "uninst.exe");
  MakeFile("C:\\WINDOWS\\system32\\msiexec.exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeProgram(c.key, "Foo Program", c.uninstallString);
    // ModifyPath makes the window ask before its own Windows Installer removal.
    SetText(c.key, "ModifyPath", c.uninstallString);
    if (!c.quietString.empty()) SetText(c.key, "QuietUninstallString", c.quietString);
    if (c.key == kProduct) SetDword(c.key, "WindowsInstaller", 1);
    OnRun(c.expectedRun, [this, &c] { DeleteEntry(EntryKey(c.key)); });
    const size_t runsBefore = Runs().size();
    EXPECT_EQ(Run({"/uninstall:" + c.key, "/quiet"}), found::kExitNothingFound) << console_.Err();
    ASSERT_EQ(Runs().size(), runsBefore + 1);
    EXPECT_EQ(Runs().back(), c.expectedRun);
    EXPECT_FALSE(EntryExists(c.key));
    EXPECT_EQ(console_.Out(), "") << "quiet";
  }
}

TEST_F(UninstallerCommandLine, Uninstall_Failures) {
  MakeFoo();
  MakeProgram(EntryKey(kHkeyCurrentUser, uninst::kUninstallKey, "Foo"), "Foo Program (user)", kFooUninstaller);

  EXPECT_EQ(Run({"/uninstall:Nothing"}), found::kExitNoSuchProgram);
  EXPECT_TRUE(Contains(console_.Err(), "No listed program has the key Nothing")) << console_.Err();

  EXPECT_EQ(Run({"/uninstall:Foo"}), found::kExitBadArguments) << "the key name is in two places";
  EXPECT_TRUE(Contains(console_.Err(), "  HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Foo"))
      << console_.Err();
  EXPECT_TRUE(Runs().empty());

  const std::string machineFoo = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Foo";
  EXPECT_EQ(Run({"/uninstall:" + machineFoo}), found::kExitUninstallerFailed) << "it cannot be started";
  EXPECT_TRUE(Contains(console_.Err(), "The uninstaller of Foo Program could not be started")) << console_.Err();
  EXPECT_TRUE(EntryExists("Foo")) << "the window would ask; the command line keeps the entry";

  OnRun(kFooUninstaller, nullptr);
  EXPECT_EQ(Run({"/uninstall:" + machineFoo}), found::kExitUninstallerFailed) << "cancelled";
  EXPECT_TRUE(Contains(console_.Err(), "Foo Program is still installed")) << console_.Err();
  EXPECT_TRUE(sandbox_.files.DirectoryExists(kFooFolder));

  const size_t runs = Runs().size();
  EXPECT_EQ(Run({"/uninstall:" + machineFoo, "/quiet"}), found::kExitUninstallerFailed);
  EXPECT_TRUE(Contains(console_.Err(), "Foo Program has no silent uninstall command")) << console_.Err();
  EXPECT_EQ(Runs().size(), runs) << "nothing that would ask runs unattended";
}

TEST_F(UninstallerCommandLine, BadArguments_GiveTheUsage) {
  EXPECT_EQ(Run({"/list", "/autofix"}), found::kExitBadArguments);
  EXPECT_EQ(console_.Out(), "");
  EXPECT_EQ(console_.Err().find("Give only one of"), 0u) << console_.Err();
  EXPECT_TRUE(Contains(console_.Err(), "uninstaller.exe /uninstall:KEY [/quiet] [/deletefolder]\r\n"));
  EXPECT_EQ(Run({"/?"}), found::kExitNothingFound);
  EXPECT_EQ(console_.Out(), uninst::UninstallerUsage());
}

}  // namespace
