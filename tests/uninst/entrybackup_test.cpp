// Entry backups (files, index.ini, stamps), the restore list, the whole-key
// file, key deletion, the properties write-back and the invalid-entry
// autofix, on the sandbox.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/functions.h"
#include "foundation/inifile.h"
#include "foundation/ioregistry.h"
#include "regedit_file.h"
#include "uninst_fixture.h"
#include "foundation/backupstamp.h"
#include "uninstaller/core/entrybackup.h"

namespace {

using uninsttest::Date;
using uninsttest::Entry;
using uninsttest::kAppData;

const std::string kFolder = std::string(kAppData) + "Quorvell\\Tidewell\\Backups\\";
const std::string kLocalMachineUninstall =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

class EntryBackup : public uninsttest::UninstFixture {
 protected:
  // A backup or "Backup Uninstall Info" file: the editor's format.
  std::string EditorFileText(const std::string& path) { return regfiletest::EditorText(FileText(path)); }
  std::string FileText(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  bool Exists(const std::string& path) { return sandbox_.files.FileExists(path); }
  bool KeyExists(const std::string& keyName) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    return reg.KeyExists(uninst::EntryKeyPath(keyName));
  }
  // Every value of a key and its subkeys, as stored: path\name -> type and bytes.
  std::map<std::string, found::RegValue> Snapshot(const std::string& keyName) {
    std::map<std::string, found::RegValue> values;
    Collect(uninst::EntryKeyPath(keyName), values);
    return values;
  }
  void Collect(const std::string& path, std::map<std::string, found::RegValue>& values) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    if (!reg.OpenKeyReadOnly(path)) return;
    std::vector<std::string> names;
    reg.GetValueNames(names);
    for (const auto& name : names) {
      found::RegValue v;
      if (reg.ReadRaw(name, v) == found::QueryStatus::Ok) values[path + "|" + name] = v;
    }
    std::vector<std::string> keys;
    reg.GetKeyNames(keys);
    for (const auto& key : keys) Collect(path + "\\" + key, values);
  }
  std::vector<std::string> Sections() { return found::TIniFile(kFolder + "index.ini").ReadSections(); }
  void WriteIndex(const std::string& text) {
    MakeFolder(kFolder.substr(0, kFolder.size() - 1));
    ASSERT_TRUE(sandbox_.files.WriteFileReplace(kFolder + "index.ini", text));
  }
};

TEST_F(EntryBackup, FolderIsBelowApplicationData) { EXPECT_EQ(uninst::BackupFolder(), kFolder); }

TEST_F(EntryBackup, WritesTheKeyWithSubkeysAndTheIndexSection) {
  MakeProgram("App", "App Name");
  SetText("App\\Parts", "Piece", "one");
  sandbox_.locale.SetNow(Date(2025, 12, 9, 12, 0));
  ASSERT_TRUE(uninst::BackupEntry(*Entry("App Name", 0, "App")));

  const std::string stamp = "46000.5";
  EXPECT_EQ(Sections(), std::vector<std::string>{stamp});
  EXPECT_EQ(found::TIniFile(kFolder + "index.ini").ReadString(stamp, "DisplyName", "?"), "App Name");
  EXPECT_NE(FileText(kFolder + "index.ini").find("DisplyName=App Name"), std::string::npos);
  const std::string text = EditorFileText(kFolder + stamp);
  EXPECT_EQ(text.rfind(std::string(regfiletest::kHeader) + "\r\n", 0), 0u) << text;
  EXPECT_NE(text.find(kLocalMachineUninstall + "\\App]"), std::string::npos) << text;
  EXPECT_NE(text.find(kLocalMachineUninstall + "\\App\\Parts]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Piece\"=\"one\""), std::string::npos) << text;
}

TEST_F(EntryBackup, StampUsesTheUsersDecimalSeparator) {
  struct Case {
    const char* name;
    double moment;
    std::string separator, stamp;
  };
  for (const Case& c : {Case{"point", 46000.5, ".", "46000.5"}, Case{"comma", 46000.25, ",", "46000,25"},
                        Case{"whole day", 46001, ",", "46001"},
                        Case{"fifteen digits, trailing zero dropped", 46000.123456789012345, ".", "46000.123456789"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found::StampText(c.moment, c.separator), c.stamp);
  }
}

TEST_F(EntryBackup, NextStampMomentChangesThePrintedStampByTheSmallestStep) {
  struct Case {
    const char* name;
    double moment;
    std::string next;
  };
  for (const Case& c : {Case{"round", 46000.5, "46000.5000000001"}, Case{"whole", 46001, "46001.0000000001"},
                        Case{"carry", 46000.9999999999, "46001"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found::StampText(found::NextStampMoment(c.moment, "."), "."), c.next);
  }
}

TEST_F(EntryBackup, TwoBackupsAtOneClockReadingGetDistinctStampsNewestListedFirst) {
  MakeProgram("First", "First Program");
  MakeProgram("Second", "Second Program");
  MakeProgram("Third", "Third Program");
  sandbox_.locale.SetNow(Date(2025, 12, 9, 12, 0));  // the clock stands still
  ASSERT_TRUE(uninst::BackupEntry(*Entry("First Program", 0, "First")));
  ASSERT_TRUE(uninst::BackupEntry(*Entry("Second Program", 0, "Second")));
  ASSERT_TRUE(uninst::BackupEntry(*Entry("Third Program", 0, "Third")));

  const std::vector<std::string> sections = Sections();
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(std::set<std::string>(sections.begin(), sections.end()).size(), 3u) << "distinct stamps";
  for (const auto& s : sections) EXPECT_TRUE(Exists(kFolder + s)) << s;
  EXPECT_NE(EditorFileText(kFolder + sections[0]).find("\\First]"), std::string::npos);
  EXPECT_NE(EditorFileText(kFolder + sections[1]).find("\\Second]"), std::string::npos);

  const std::vector<uninst::RestoreRow> rows = uninst::ListEntryBackups(kFolder);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].caption, "Third Program");
  EXPECT_EQ(rows[1].caption, "Second Program");
  EXPECT_EQ(rows[2].caption, "First Program");
}

TEST_F(EntryBackup, AStampWhoseFileExistsWithoutSectionIsNotReused) {
  MakeProgram("App", "App Name");
  sandbox_.locale.SetNow(46000.5);
  MakeFolder(kFolder.substr(0, kFolder.size() - 1));
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(kFolder + "46000.5", "older"));
  ASSERT_TRUE(uninst::BackupEntry(*Entry("App Name", 0, "App")));
  EXPECT_EQ(FileText(kFolder + "46000.5"), "older");
  EXPECT_EQ(Sections(), std::vector<std::string>{"46000.5000000001"});
}

TEST_F(EntryBackup, AKeyThatCannotBeExportedReportsFailureAndLeavesNothingToRestore) {
  sandbox_.locale.SetNow(46000.5);
  EXPECT_FALSE(uninst::BackupEntry(*Entry("Missing", 0, "NoSuchKey")));
  EXPECT_FALSE(Exists(kFolder + "46000.5"));
  EXPECT_TRUE(uninst::ListEntryBackups(kFolder).empty()) << "no section without its file";
}

TEST_F(EntryBackup, RestoreRowsShowDatesAndKeepStampsThatAreNoNumbers) {
  sandbox_.locale.SetDecimalSeparator(".");
  WriteIndex(
      "[46000.5]\r\nDisplyName=Noon\r\n"
      "[46001,25]\r\nDisplyName=Comma\r\n"
      "[46002]\r\nDisplyName=Midnight\r\n"
      "[not a stamp]\r\nDisplyName=Odd\r\n"
      "[45999.75]\r\nDisplayName=Misspelt the other way\r\n");
  found::Locale& locale = sandbox_.locale;
  const std::vector<uninst::RestoreRow> rows = uninst::ListEntryBackups(kFolder);
  const std::vector<uninst::RestoreRow> expected = {
      {"Odd", "not a stamp", "not a stamp"},
      {"Midnight", locale.ShortDate(46002), "46002"},
      {"Comma", locale.ShortDate(46001.25) + " " + locale.LongTime(46001.25), "46001,25"},
      {"Noon", locale.ShortDate(46000.5) + " " + locale.LongTime(46000.5), "46000.5"},
      {"", locale.ShortDate(45999.75) + " " + locale.LongTime(45999.75), "45999.75"},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].caption, expected[i].caption) << i;
    EXPECT_EQ(rows[i].dateText, expected[i].dateText) << i;
    EXPECT_EQ(rows[i].stamp, expected[i].stamp) << i;
  }
}

TEST_F(EntryBackup, NoIndexFileListsNothing) { EXPECT_TRUE(uninst::ListEntryBackups(kFolder).empty()); }

TEST_F(EntryBackup, RestoreBringsTheEntryBackBitForBitAndKeepsTheBackup) {
  MakeProgram("App", "App Name");
  SetDword("App", "NoModify", 1);
  SetBinary("App", "Blob");
  SetText("App\\Parts", "Piece", "one");
  const auto before = Snapshot("App");
  sandbox_.locale.SetNow(46000.5);
  ASSERT_TRUE(uninst::BackupEntry(*Entry("App Name", 0, "App")));
  ASSERT_TRUE(uninst::DeleteEntryKey("App"));
  ASSERT_FALSE(KeyExists("App"));

  ASSERT_TRUE(uninst::RestoreEntryBackup(kFolder, "46000.5"));
  EXPECT_EQ(Snapshot("App"), before);
  EXPECT_TRUE(Exists(kFolder + "46000.5"));
  EXPECT_EQ(Sections(), std::vector<std::string>{"46000.5"});
}

TEST_F(EntryBackup, DeleteRemovesFileAndSectionEvenWhenTheFileIsGone) {
  MakeProgram("A", "Program A");
  MakeProgram("B", "Program B");
  sandbox_.locale.SetNow(46000.5);
  ASSERT_TRUE(uninst::BackupEntry(*Entry("Program A", 0, "A")));
  ASSERT_TRUE(uninst::BackupEntry(*Entry("Program B", 0, "B")));
  const std::vector<std::string> sections = Sections();
  ASSERT_EQ(sections.size(), 2u);
  ASSERT_TRUE(sandbox_.files.DeleteOneFile(kFolder + sections[1]));

  for (const std::string& stamp : sections) {
    SCOPED_TRACE(stamp);
    EXPECT_TRUE(uninst::DeleteEntryBackup(kFolder, stamp));
    EXPECT_FALSE(Exists(kFolder + stamp));
  }
  EXPECT_TRUE(Sections().empty());
}

TEST_F(EntryBackup, BackupAllFileNameGetsRegUnlessItHasIt) {
  struct Case {
    const char* name;
    std::string chosen, expected;
  };
  for (const Case& c : {Case{"txt", "C:\\x\\uninst.txt", "C:\\x\\uninst.txt.reg"},
                        Case{"none", "C:\\x\\uninst", "C:\\x\\uninst.reg"},
                        Case{"lower", "C:\\x\\uninst.reg", "C:\\x\\uninst.reg"},
                        Case{"upper", "C:\\x\\UNINST.REG", "C:\\x\\UNINST.REG"},
                        Case{"mixed", "C:\\x\\uninst.Reg", "C:\\x\\uninst.Reg"},
                        Case{"dot in folder", "C:\\x.reg\\uninst", "C:\\x.reg\\uninst.reg"},
                        Case{"longer extension", "C:\\x\\uninst.regx", "C:\\x\\uninst.regx.reg"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uninst::BackupAllFileName(c.chosen), c.expected);
  }
}

TEST_F(EntryBackup, ExportAllThenImportBringsBackEveryEntry) {
  MakeProgram("A", "Program A");
  SetDword("A", "NoModify", 1);
  MakeProgram("B", "Program B");
  SetText("B\\Sub", "X", "y");
  const auto a = Snapshot("A");
  const auto b = Snapshot("B");
  const std::string file = "C:\\saved.reg";
  ASSERT_TRUE(uninst::ExportAll(file));
  EXPECT_EQ(EditorFileText(file).rfind(std::string(regfiletest::kHeader) + "\r\n", 0), 0u);
  ASSERT_TRUE(uninst::DeleteEntryKey("A"));
  ASSERT_TRUE(uninst::DeleteEntryKey("B"));

  ASSERT_TRUE(uninst::ImportAll(file));
  EXPECT_EQ(Snapshot("A"), a);
  EXPECT_EQ(Snapshot("B"), b);
}

// Names outside every code page are common in Uninstall keys; each backup
// holds them and restores them bit for bit.
TEST_F(EntryBackup, AnEntryNamedInChineseIsBackedUpAndRestoredBitForBit) {
  const std::string name = "\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC";  // 记事本
  const std::string display = name + " \xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA 2.0";
  MakeProgram(name, display, "\"C:\\Program Files\\" + name + "\\uninst.exe\" /S");
  SetText(name + "\\" + name, name, "C:\\" + name + "\\");
  MakeProgram("Other", "Other");
  const auto entry = Snapshot(name);
  const auto other = Snapshot("Other");

  sandbox_.locale.SetNow(46000.5);
  ASSERT_TRUE(uninst::BackupEntry(*Entry(display, 0, name)));
  EXPECT_EQ(found::TIniFile(kFolder + "index.ini").ReadString("46000.5", "DisplyName", ""), "??? ???? 2.0")
      << "the index keeps what the code page can hold of the name";
  const std::string all = "C:\\all.reg";
  ASSERT_TRUE(uninst::ExportAll(all));
  EXPECT_NE(EditorFileText(all).find(kLocalMachineUninstall + "\\" + name + "]"), std::string::npos);

  ASSERT_TRUE(uninst::DeleteEntryKey(name));
  ASSERT_TRUE(uninst::RestoreEntryBackup(kFolder, "46000.5"));
  EXPECT_EQ(Snapshot(name), entry);
  ASSERT_TRUE(uninst::DeleteEntryKey(name));
  ASSERT_TRUE(uninst::DeleteEntryKey("Other"));
  ASSERT_TRUE(uninst::ImportAll(all));
  EXPECT_EQ(Snapshot(name), entry);
  EXPECT_EQ(Snapshot("Other"), other);
  EXPECT_TRUE(sandbox_.messages.shown().empty());
}

// A backup edited or damaged since: nothing of it is written, and the user
// is told which line could not be read.
TEST_F(EntryBackup, AMalformedBackupRestoresNothingAndNamesTheLine) {
  MakeProgram("App", "App Name");
  const auto before = Snapshot("App");
  const std::string text = std::string(regfiletest::kHeader) + "\r\n\r\n" + kLocalMachineUninstall +
                           "\\App]\r\n\"DisplayName\"=\"Changed\"\r\n\"Size\"=dword:xyz\r\n";
  MakeFolder(kFolder.substr(0, kFolder.size() - 1));
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(kFolder + "46000.5", regfiletest::Utf16File(text)));
  ASSERT_TRUE(sandbox_.files.WriteFileReplace("C:\\all.reg", regfiletest::Utf16File(text)));

  EXPECT_FALSE(uninst::RestoreEntryBackup(kFolder, "46000.5"));
  EXPECT_FALSE(uninst::ImportAll("C:\\all.reg"));
  EXPECT_EQ(Snapshot("App"), before);
  EXPECT_EQ(sandbox_.messages.shown(), (std::vector<std::string>{found::MalformedFileText(kFolder + "46000.5", 5),
                                                                 found::MalformedFileText("C:\\all.reg", 5)}));
}

// The machine's key, its 32-bit copy and the user's: each entry keeps its
// own key, so a key name in two places is two entries.
TEST_F(EntryBackup, EachPlacesEntryIsRemovedAndRestoredWhereItWas) {
  const std::vector<uninst::EntryKey> keys{{found::kHkeyLocalMachine, uninst::kUninstallKey, "Same"},
                                           {found::kHkeyLocalMachine, uninst::kUninstallKey32, "Same"},
                                           {found::kHkeyCurrentUser, uninst::kUninstallKey, "Mine"}};
  auto exists = [&](const uninst::EntryKey& k) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(k.root);
    return reg.KeyExists(k.Path());
  };
  for (const auto& k : keys) MakeProgram(k, "Program at " + k.Path());
  for (const auto& k : keys) {
    SCOPED_TRACE(k.RootName() + k.Path());
    uninst::TResultData e;
    e.KeyName = k.name;
    e.Root = k.root;
    e.Place = k.place;
    e.ProgramName = "Program at " + k.Path();
    ASSERT_TRUE(uninst::BackupEntry(e));
    ASSERT_TRUE(uninst::DeleteEntryKey(e.Key()));
    for (const auto& other : keys) EXPECT_EQ(exists(other), !(other == k)) << other.Path();
    const std::vector<uninst::RestoreRow> rows = uninst::ListEntryBackups(kFolder);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(EditorFileText(kFolder + rows.front().stamp).find("[" + k.RootName() + k.Path() + "]"),
              std::string::npos);
    ASSERT_TRUE(uninst::RestoreEntryBackup(kFolder, rows.front().stamp));
    for (const auto& other : keys) EXPECT_TRUE(exists(other)) << other.Path();
  }

  const std::string file = "C:\\all.reg";
  ASSERT_TRUE(uninst::ExportAll(file));
  for (const auto& k : keys) ASSERT_TRUE(uninst::DeleteEntryKey(k));
  ASSERT_TRUE(uninst::ImportAll(file));
  for (const auto& k : keys) EXPECT_TRUE(exists(k)) << "the whole list's file holds " << k.Path();
}

TEST_F(EntryBackup, DeleteEntryKeyRemovesOnlyThatEntry) {
  MakeProgram("A", "Program A");
  SetText("A\\Sub", "X", "y");
  MakeProgram("B", "Program B");
  struct Case {
    const char* name;
    std::string keyName;
    bool result;
  };
  for (const Case& c : {Case{"with subkeys", "A", true}, Case{"missing", "Nothing", true}, Case{"empty", "", false},
                        Case{"blank", "  ", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(uninst::DeleteEntryKey(c.keyName), c.result);
  }
  EXPECT_FALSE(KeyExists("A"));
  EXPECT_TRUE(KeyExists("B"));
}

TEST_F(EntryBackup, DeleteEntryKeyReportsAKeyThatStays) {
  MakeProgram("Locked", "Locked Program");
  registry_.DenyFullAccess(found::kHkeyLocalMachine, uninst::EntryKeyPath("Locked").substr(1));
  EXPECT_FALSE(uninst::DeleteEntryKey("Locked"));
  EXPECT_TRUE(KeyExists("Locked"));
}

// "Remove this entry": nothing is deleted that is not backed up first, and
// the backup brings the entry back.
TEST_F(EntryBackup, RemovingAnEntryBacksItUpFirst) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    uninst::RemoveOutcome outcome;
    bool keyStays;
    size_t backups;
  };
  // The refused writes last: they cannot be taken back.
  const Case cases[] = {
      {"backed up, then removed", [] {}, uninst::RemoveOutcome::Removed, false, 1},
      {"no backup: kept", [this] { sandbox_.files.RefuseWrites(kFolder); }, uninst::RemoveOutcome::NotBackedUp, true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeProgram("App", "App Name");
    SetText("App\\Parts", "Piece", "one");
    const auto before = Snapshot("App");
    c.fault();
    EXPECT_EQ(uninst::BackUpAndRemoveEntry("App", "App Name"), c.outcome);
    EXPECT_EQ(KeyExists("App"), c.keyStays);
    const std::vector<uninst::RestoreRow> rows = uninst::ListEntryBackups(kFolder);
    ASSERT_EQ(rows.size(), c.backups);
    if (rows.empty()) continue;
    EXPECT_EQ(rows[0].caption, "App Name");
    if (!c.keyStays) {
      ASSERT_TRUE(uninst::RestoreEntryBackup(kFolder, rows[0].stamp));
      EXPECT_EQ(Snapshot("App"), before);
    }
    EXPECT_TRUE(uninst::DeleteEntryBackup(kFolder, rows[0].stamp));
  }
  EXPECT_EQ(uninst::BackUpAndRemoveEntry("Nothing", "Gone Already"), uninst::RemoveOutcome::Removed);
  EXPECT_TRUE(uninst::ListEntryBackups(kFolder).empty());
}

TEST_F(EntryBackup, PropertiesAreReadAndWrittenTrimmed) {
  MakeProgram("App", "Old Name", "C:\\old.exe");
  auto key = uninst::OpenEntryForEdit("App");
  ASSERT_TRUE(key->HasOpenKey());
  const uninst::EntryProperties now = uninst::ReadEntryProperties(*key);
  EXPECT_EQ(now.displayName, "Old Name");
  EXPECT_EQ(now.uninstallString, "C:\\old.exe");

  uninst::WriteEntryProperties(*key, "  New Name \t", " \"C:\\new.exe\" /S  ");
  const auto reg = OpenEntry("App");
  EXPECT_EQ(reg->ReadString("DisplayName"), "New Name");
  EXPECT_EQ(reg->ReadString("UninstallString"), "\"C:\\new.exe\" /S");
  EXPECT_EQ(reg->GetDataType("DisplayName"), found::TRegDataType::rdString);
  EXPECT_EQ(reg->GetDataType("UninstallString"), found::TRegDataType::rdString);
}

// An expandable uninstall command ("%ProgramFiles%\...") must go on
// expanding after the properties are saved; each value keeps its type.
TEST_F(EntryBackup, PropertiesKeepEachValuesType) {
  struct Case {
    const char* name;
    std::uint32_t nameType;     // kRegNone: the value is missing
    std::uint32_t commandType;
  };
  const Case cases[] = {
      {"expandable command", found::kRegSz, found::kRegExpandSz},
      {"expandable name", found::kRegExpandSz, found::kRegSz},
      {"command missing", found::kRegSz, found::kRegNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto reg = OpenEntry("App");
      for (const auto& [name, type, text] : {std::tuple{"DisplayName", c.nameType, "Old Name"},
                                             std::tuple{"UninstallString", c.commandType, "%ProgramFiles%\\App\\u.exe"}}) {
        (void)reg->DeleteValue(name);
        if (type != found::kRegNone) reg->WriteRaw(name, {type, found::EncodeRegText(text)});
      }
    }
    auto key = uninst::OpenEntryForEdit("App");
    uninst::WriteEntryProperties(*key, "New Name", "%ProgramFiles%\\App\\uninst.exe /S");
    const auto reg = OpenEntry("App");
    found::RegValue name, command;
    ASSERT_EQ(reg->ReadRaw("DisplayName", name), found::QueryStatus::Ok);
    ASSERT_EQ(reg->ReadRaw("UninstallString", command), found::QueryStatus::Ok);
    EXPECT_EQ(name, (found::RegValue{c.nameType, found::EncodeRegText("New Name")}));
    const std::uint32_t commandType = c.commandType == found::kRegNone ? found::kRegSz : c.commandType;
    EXPECT_EQ(command, (found::RegValue{commandType, found::EncodeRegText("%ProgramFiles%\\App\\uninst.exe /S")}));
  }
}

TEST_F(EntryBackup, PropertiesAreWrittenBackToTheEntrysOwnKey) {
  const auto places = uninsttest::EntryPlaces("Same");
  for (const auto& p : places) MakeProgram(p.key, p.name, "C:\\old.exe");
  for (size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(places[i].name);
    auto key = uninst::OpenEntryForEdit(places[i].key);
    ASSERT_TRUE(key->HasOpenKey());
    EXPECT_EQ(uninst::ReadEntryProperties(*key).displayName, places[i].name);
    uninst::WriteEntryProperties(*key, std::string("New ") + places[i].name, "C:\\new.exe");
    for (size_t j = 0; j < places.size(); ++j) {
      const bool written = j <= i;
      EXPECT_EQ(ReadText(places[j].key, "DisplayName"), (written ? "New " : "") + std::string(places[j].name));
      EXPECT_EQ(ReadText(places[j].key, "UninstallString"), written ? "C:\\new.exe" : "C:\\old.exe");
    }
  }
}

TEST_F(EntryBackup, PropertiesOfAMissingKeyCannotBeWritten) {
  auto key = uninst::OpenEntryForEdit("Gone");
  EXPECT_FALSE(key->HasOpenKey());
  EXPECT_EQ(uninst::ReadEntryProperties(*key).displayName, "");
  EXPECT_THROW(uninst::WriteEntryProperties(*key, "a", "b"), found::ERegistryException);
  EXPECT_FALSE(KeyExists("Gone")) << "not created";
}

class Autofix : public EntryBackup {};

TEST_F(Autofix, ListsExactlyTheEntriesWhoseProgramIsMissing) {
  MakeFile("C:\\WINDOWS\\system32\\msiexec.exe");
  MakeFile("C:\\WINDOWS\\system32\\rundll32.exe");
  MakeFile("C:\\Program Files\\App\\uninst.exe");
  struct Case {
    const char* name;
    std::string command;
    bool invalid;
  };
  const std::vector<Case> cases = {
      {"quoted existing with args", "\"C:\\Program Files\\App\\uninst.exe\" /S", false},
      {"quoted missing with args", "\"C:\\Program Files\\Gone\\uninst.exe\" /S", true},
      {"unquoted missing", "C:\\Program Files\\Gone\\uninst.exe", true},
      {"msi install", "MsiExec.exe /I{C0BA17E5-7E57-4A11-9000-00000000C0DE}", false},
      {"msi remove", "MsiExec.exe /X{C0BA17E5-7E57-4A11-9000-00000000C0DE}", false},
      {"rundll32 with a missing dll", "rundll32.exe C:\\nowhere\\gone.dll,Uninstall", false},
      {"empty", "", true},
  };
  uninst::ProgramList list;
  for (const Case& c : cases) {
    auto e = Entry(c.name);
    e->UninstallCommand = c.command;
    list.Append(std::move(e));
  }
  std::vector<uninst::AutofixRow> expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].invalid) expected.push_back({cases[i].name, cases[i].command, cases[i].name, static_cast<int>(i)});
  }
  EXPECT_EQ(uninst::InvalidEntries(list), expected);
}

TEST_F(Autofix, MsiExecOutsideTheSearchPathIsInvalid) {
  uninst::ProgramList list;
  auto e = Entry("Msi");
  e->UninstallCommand = "MsiExec.exe /I{C0BA17E5-7E57-4A11-9000-00000000C0DE}";
  list.Append(std::move(e));
  EXPECT_EQ(uninst::InvalidEntries(list).size(), 1u);
}

TEST_F(Autofix, BacksUpThenDeletesEveryRow) {
  MakeProgram("A", "Program A", "C:\\gone\\a.exe");
  MakeProgram("B", "Program B", "C:\\gone\\b.exe");
  sandbox_.locale.SetNow(46000.5);
  const std::vector<uninst::AutofixRow> rows = {{"Program A", "C:\\gone\\a.exe", "A", 0},
                                                {"Program B", "C:\\gone\\b.exe", "B", 1}};
  EXPECT_EQ(uninst::DeleteInvalidEntries(rows, true), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(KeyExists("A"));
  EXPECT_FALSE(KeyExists("B"));
  const std::vector<uninst::RestoreRow> backups = uninst::ListEntryBackups(kFolder);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].caption, "Program B");
  EXPECT_EQ(backups[1].caption, "Program A");
}

TEST_F(Autofix, WithoutBackupDeletesAndWritesNothing) {
  MakeProgram("A", "Program A", "C:\\gone\\a.exe");
  const std::vector<uninst::AutofixRow> rows = {{"Program A", "C:\\gone\\a.exe", "A", 0}};
  EXPECT_EQ(uninst::DeleteInvalidEntries(rows, false), std::vector<std::string>{"A"});
  EXPECT_FALSE(KeyExists("A"));
  EXPECT_FALSE(Exists(kFolder + "index.ini"));
}

TEST_F(Autofix, ARowWhoseBackupFailsKeepsItsKey) {
  MakeProgram("A", "Program A", "C:\\gone\\a.exe");
  MakeProgram("B", "Program B", "C:\\gone\\b.exe");
  registry_.MakeUnreadable(found::kHkeyLocalMachine, uninst::EntryKeyPath("A").substr(1), "UninstallString");
  sandbox_.locale.SetNow(46000.5);
  const std::vector<uninst::AutofixRow> rows = {{"Program A", "C:\\gone\\a.exe", "A", 0},
                                                {"Program B", "C:\\gone\\b.exe", "B", 1}};
  std::vector<std::string> failures;
  EXPECT_EQ(uninst::DeleteInvalidEntries(rows, true, &failures), std::vector<std::string>{"B"});
  EXPECT_TRUE(KeyExists("A")) << "no copy, no deletion";
  EXPECT_FALSE(KeyExists("B"));
  EXPECT_EQ(failures, std::vector<std::string>{"The entry of Program A could not be backed up."});
}

TEST_F(Autofix, ARowWhoseKeyStaysIsNamed) {
  MakeProgram("Locked", "Locked Program", "C:\\gone\\l.exe");
  registry_.DenyFullAccess(found::kHkeyLocalMachine, uninst::EntryKeyPath("Locked").substr(1));
  std::vector<std::string> failures;
  EXPECT_TRUE(uninst::DeleteInvalidEntries({{"Locked Program", "C:\\gone\\l.exe", "Locked", 0}}, false, &failures)
                  .empty());
  EXPECT_TRUE(KeyExists("Locked"));
  EXPECT_EQ(failures, std::vector<std::string>{"The entry of Locked Program could not be removed."});
}

TEST_F(Autofix, BacksUpAndDeletesTheEntrysOwnKey) {
  const auto places = uninsttest::EntryPlaces("Same");
  for (const auto& p : places) MakeProgram(p.key, p.name, "C:\\gone\\uninst.exe");
  for (const auto& p : places) {
    SCOPED_TRACE(p.name);
    uninst::ProgramList list;
    list.Append(uninsttest::ListedEntry(p.key, p.name, "C:\\gone\\uninst.exe"));
    const std::vector<uninst::AutofixRow> rows = uninst::InvalidEntries(list);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, p.key);
    EXPECT_EQ(uninst::DeleteInvalidEntries(rows, true), std::vector<std::string>{"Same"});
    for (const auto& other : places) {
      EXPECT_EQ(EntryExists(other.key), &other != &p) << other.name;
    }
    // The backup names the place, so it goes back there.
    const std::vector<uninst::RestoreRow> backups = uninst::ListEntryBackups(kFolder);
    ASSERT_FALSE(backups.empty());
    EXPECT_EQ(backups.front().caption, p.name);
    ASSERT_TRUE(uninst::RestoreEntryBackup(kFolder, backups.front().stamp));
    EXPECT_EQ(ReadText(p.key, "DisplayName"), p.name);
  }
}

TEST_F(Autofix, NoFolderForBackupsDeletesNothing) {
  MakeProgram("A", "Program A", "C:\\gone\\a.exe");
  MakeFile(kFolder.substr(0, kFolder.size() - 1));  // a file where the folder belongs
  const std::vector<uninst::AutofixRow> rows = {{"Program A", "C:\\gone\\a.exe", "A", 0}};
  EXPECT_TRUE(uninst::DeleteInvalidEntries(rows, true).empty());
  EXPECT_TRUE(KeyExists("A"));
}

}  // namespace
