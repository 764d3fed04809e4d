// The repair worker on the sandbox: what the backup holds, what is deleted,
// how rows are marked, and that nothing goes without a backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../scan/scan_fixture.h"
#include "cleaner/app/restorelist.h"
#include "cleaner/app/threadclean.h"
#include "foundation/inifile.h"
#include "foundation/ioregistry.h"
#include "regedit_file.h"

namespace apptest {
namespace {

using cleaner::kKindDeleteFile;
using cleaner::kKindDeleteKey;
using cleaner::kKindDeleteValue;
using cleaner::ProblemNode;
using found::CheckState;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;

constexpr const char* kAppData = "C:\\Documents and Settings\\user\\Application Data\\";
constexpr const char* kFolder = "C:\\Documents and Settings\\user\\Application Data\\Quorvell\\Cobaltine\\Backups\\";
constexpr const char* kMenuOrder =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs";

class RepairRun : public scantest::ScanFixture {
 protected:
  ProblemNode* Section(const std::string& caption, std::uint32_t root = kHkeyCurrentUser) {
    auto& list = host_.problems;
    cleaner::TRegData d;
    d.Caption = caption;
    d.RootKey = root;
    return list.Add(nullptr, d, CheckState::Checked);
  }
  ProblemNode* Problem(ProblemNode* section, int kind, const std::string& keyPath, const std::string& valueName = "",
                       bool ticked = true) {
    cleaner::TRegData d;
    d.RootKey = section->data.RootKey;
    d.KeyPath = keyPath;
    d.ValueName = valueName;
    d.Kind = kind;
    ProblemNode* node = host_.problems.Add(section, d, CheckState::Checked);
    // As the user's click does: the section box follows.
    host_.problems.SetCheck(node, ticked ? CheckState::Checked : CheckState::Unchecked);
    section->data.ProblemCount = static_cast<int>(section->children.size());
    return node;
  }

  // Runs a repair to its end; `onStep` runs on the GUI thread after each step.
  void Repair(std::function<void(cleaner::TCleaning&)> onStep = nullptr) {
    bool ended = false;
    auto* worker = new cleaner::TCleaning(gui_, host_.problems, &host_);
    worker->FreeOnTerminate = true;
    worker->OnTerminate = [&](found::TThread& t) {
      ended = true;
      auto& cleaning = static_cast<cleaner::TCleaning&>(t);
      outcome_ = cleaning.Outcome();
      backupFile_ = cleaning.BackupFile();
      fatal_ = t.FatalException();
    };
    ASSERT_TRUE(gui_.ProcessUntil([&] {
      if (onStep && !ended) onStep(*worker);
      return ended;
    }));
    EXPECT_EQ(fatal_, "");
  }

  bool KeyThere(std::uint32_t root, const std::string& key) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(root);
    return reg.KeyExists(key);
  }
  bool ValueThere(std::uint32_t root, const std::string& key, const std::string& name) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(root);
    return reg.OpenKeyReadOnly(key) && reg.ValueExists(name);
  }
  std::string ReadText(std::uint32_t root, const std::string& key, const std::string& name) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(root);
    return reg.OpenKeyReadOnly(key) ? reg.ReadString(name) : "<no key>";
  }
  // The backup's lines after the header and its empty line; the file ends
  // with an empty line, as the editor's files do.
  std::vector<std::string> BackupLines(const std::string& path) {
    std::vector<std::string> lines = regfiletest::EditorLines(BackupBytes(path));
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return lines;
    EXPECT_EQ(lines.front(), regfiletest::kHeader);
    EXPECT_EQ(lines.back(), "");
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
  }
  std::string BackupBytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  static std::vector<bool> Marks(const ProblemNode* section) {
    std::vector<bool> marks;
    for (const auto& p : section->children) marks.push_back(p->data.Repaired);
    return marks;
  }

  cleaner::RepairOutcome outcome_;
  std::string backupFile_;
};

TEST_F(RepairRun, BacksUpTickedValuesAndKeysInListOrderThenDeletesThem) {
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Gone", "C:\\gone.exe");
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Kept", "C:\\kept.exe");
  SetText(kHkeyCurrentUser, "\\Software\\Run", "", "C:\\default.exe");
  SetText(kHkeyLocalMachine, "\\Software\\Dead", "Path", "C:\\dead");
  SetValue(kHkeyLocalMachine, "\\Software\\Dead\\Sub", "Count", {found::kRegDword, {7, 0, 0, 0}});
  sandbox_.locale.SetNow(2.25);  // 6 a.m. on 1 January 1900

  ProblemNode* run = Section("Startup programs");
  ProblemNode* gone = Problem(run, kKindDeleteValue, "\\Software\\Run", "Gone");
  Problem(run, kKindDeleteValue, "\\Software\\Run", "Kept", /*ticked=*/false);
  ProblemNode* def = Problem(run, kKindDeleteValue, "\\Software\\Run", "");
  ProblemNode* software = Section("Software Locations", kHkeyLocalMachine);
  ProblemNode* dead = Problem(software, kKindDeleteKey, "\\Software\\Dead");
  Repair();

  EXPECT_EQ(backupFile_, std::string(kFolder) + "2.25");
  EXPECT_EQ(BackupLines(backupFile_),
            (std::vector<std::string>{"", "[HKEY_CURRENT_USER\\Software\\Run]", "\"Gone\"=\"C:\\\\gone.exe\"", "",
                                      "[HKEY_CURRENT_USER\\Software\\Run]", "@=\"C:\\\\default.exe\"", "",
                                      "[HKEY_LOCAL_MACHINE\\Software\\Dead]", "\"Path\"=\"C:\\\\dead\"", "",
                                      "[HKEY_LOCAL_MACHINE\\Software\\Dead\\Sub]", "\"Count\"=dword:00000007"}));

  found::TIniFile index(std::string(kFolder) + "index.ini");
  EXPECT_EQ(index.ReadSections(), std::vector<std::string>{"2.25"});
  EXPECT_EQ(index.ReadSection("2.25"), std::vector<std::string>{"Date"});
  EXPECT_EQ(index.ReadString("2.25", "Date", ""), "1/1/1900");

  EXPECT_FALSE(ValueThere(kHkeyCurrentUser, "\\Software\\Run", "Gone"));
  EXPECT_FALSE(ValueThere(kHkeyCurrentUser, "\\Software\\Run", ""));
  EXPECT_TRUE(ValueThere(kHkeyCurrentUser, "\\Software\\Run", "Kept"));
  EXPECT_FALSE(KeyThere(kHkeyLocalMachine, "\\Software\\Dead"));
  EXPECT_EQ(Marks(run), (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(dead->data.Repaired);
  EXPECT_TRUE(outcome_.backupWritten);
  EXPECT_EQ(outcome_.failed, 0);

  const auto keys = scantest::Texts(host_.calls, "key");
  for (const char* line : {"Delete value : \\Software\\Run - Gone", "Delete value : \\Software\\Run - ",
                           "Delete key : \\Software\\Dead"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), line), keys.end()) << line;
  }
  EXPECT_EQ(scantest::Texts(host_.calls, "section"),
            (std::vector<std::string>{"Backup ...", "Repairing Software Locations..."}))
      << "a section with an unticked problem is not announced";
  (void)gone;
  (void)def;
}

TEST_F(RepairRun, TheBackupIsRestoredBitForBit) {
  const found::RegValue binary{found::kRegBinary, {0, 1, 2, 0xFF}};
  const found::RegValue multi{found::kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}};
  const found::RegValue qword{found::kRegQword, {1, 2, 3, 4, 5, 6, 7, 8}};
  SetValue(kHkeyCurrentUser, "\\Software\\Odd", "bin", binary);
  SetValue(kHkeyCurrentUser, "\\Software\\Odd\\Deep", "multi", multi);
  SetValue(kHkeyCurrentUser, "\\Software\\Odd\\Deep", "q", qword);
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Tool", "C:\\x \"quoted\".exe");
  ProblemNode* s = Section("S");
  Problem(s, kKindDeleteKey, "\\Software\\Odd");
  Problem(s, kKindDeleteValue, "\\Software\\Run", "Tool");
  Repair();
  ASSERT_FALSE(KeyThere(kHkeyCurrentUser, "\\Software\\Odd"));

  found::TIORegistry io;
  ASSERT_TRUE(io.ImportRegistry(backupFile_));
  found::TRegistry reg(registry_);
  found::RegValue v;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Odd"));
  ASSERT_EQ(reg.ReadRaw("bin", v), found::QueryStatus::Ok);
  EXPECT_EQ(v, binary);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Odd\\Deep"));
  ASSERT_EQ(reg.ReadRaw("multi", v), found::QueryStatus::Ok);
  EXPECT_EQ(v, multi);
  ASSERT_EQ(reg.ReadRaw("q", v), found::QueryStatus::Ok);
  EXPECT_EQ(v, qword);
  EXPECT_EQ(ReadText(kHkeyCurrentUser, "\\Software\\Run", "Tool"), "C:\\x \"quoted\".exe");
}

// Entries named outside every code page, common in Uninstall keys: the
// repair backs them up, deletes them, and the restore brings them back.
TEST_F(RepairRun, EntriesNamedInChineseAreDeletedAndRestoredBitForBit) {
  const std::string chinese = "\xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC";  // 记事本
  const std::string entry = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + chinese;
  const found::RegValue display{found::kRegSz, found::EncodeRegText(chinese + " \xD0\x91\xD0\xBB 1.0")};
  const found::RegValue size{found::kRegDword, {0, 0x10, 0, 0}};
  const found::RegValue run{found::kRegSz, found::EncodeRegText("C:\\" + chinese + "\\" + chinese + ".exe")};
  SetValue(kHkeyLocalMachine, entry, "DisplayName", display);
  SetValue(kHkeyLocalMachine, entry + "\\" + chinese, chinese, size);
  SetValue(kHkeyCurrentUser, "\\Software\\Run", chinese, run);
  ProblemNode* programs = Section("Add/Remove Programs", kHkeyLocalMachine);
  Problem(programs, kKindDeleteKey, entry);
  ProblemNode* startup = Section("Startup programs");
  Problem(startup, kKindDeleteValue, "\\Software\\Run", chinese);
  Repair();
  EXPECT_EQ(outcome_.failed, 0);
  EXPECT_FALSE(KeyThere(kHkeyLocalMachine, entry));
  EXPECT_FALSE(ValueThere(kHkeyCurrentUser, "\\Software\\Run", chinese));

  const std::string name = backupFile_.substr(std::string(kFolder).size());
  ASSERT_TRUE(cleaner::RestoreBackup(kFolder, name));
  EXPECT_TRUE(sandbox_.messages.shown().empty());
  const struct {
    std::uint32_t root;
    std::string key, name;
    found::RegValue value;
  } expected[] = {{kHkeyLocalMachine, entry, "DisplayName", display},
                  {kHkeyLocalMachine, entry + "\\" + chinese, chinese, size},
                  {kHkeyCurrentUser, "\\Software\\Run", chinese, run}};
  for (const auto& e : expected) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(e.root);
    ASSERT_TRUE(reg.OpenKeyReadOnly(e.key)) << e.key;
    found::RegValue back;
    ASSERT_EQ(reg.ReadRaw(e.name, back), found::QueryStatus::Ok) << e.key;
    EXPECT_EQ(back, e.value) << e.key;
  }
}

TEST_F(RepairRun, NothingTickedStillWritesAnEmptyBackupAndItsIndexEntry) {
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Gone", "C:\\gone.exe");
  sandbox_.locale.SetNow(46000.0);  // midnight: a whole number
  ProblemNode* s = Section("S");
  Problem(s, kKindDeleteValue, "\\Software\\Run", "Gone", /*ticked=*/false);
  Repair();
  EXPECT_EQ(backupFile_, std::string(kFolder) + "46000");
  EXPECT_EQ(BackupLines(backupFile_), std::vector<std::string>{}) << "the header alone";
  EXPECT_EQ(found::TIniFile(std::string(kFolder) + "index.ini").ReadSections(), std::vector<std::string>{"46000"});
  EXPECT_TRUE(ValueThere(kHkeyCurrentUser, "\\Software\\Run", "Gone"));
  EXPECT_EQ(Marks(s), std::vector<bool>{false});
  EXPECT_TRUE(outcome_.backupWritten);
}

TEST_F(RepairRun, BackupNamesUseTheUsersDecimalSeparatorAndAddToTheIndex) {
  sandbox_.locale.SetDecimalSeparator(",");
  sandbox_.locale.SetShortDateFormat("dd.MM.yyyy");
  sandbox_.locale.SetNow(46000.75);
  Section("S");
  Repair();
  sandbox_.locale.SetNow(46001.125);
  Repair();
  Repair();  // at the same clock reading: a name of its own
  found::TIniFile index(std::string(kFolder) + "index.ini");
  EXPECT_EQ(index.ReadSections(), (std::vector<std::string>{"46000,75", "46001,125", "46001,1250000001"}));
  EXPECT_EQ(index.ReadString("46001,125", "Date", ""), "10.12.2025");
  EXPECT_TRUE(sandbox_.files.FileExists(std::string(kFolder) + "46000,75"));
}

TEST_F(RepairRun, AlreadyAbsentEntriesCountAsRepairedWithoutADetailLine) {
  ProblemNode* s = Section("S");
  Problem(s, kKindDeleteValue, "\\Software\\NoSuchKey", "X");
  Problem(s, kKindDeleteKey, "\\Software\\NoSuchKey");
  Problem(s, kKindDeleteFile, "C:\\Links\\Never.lnk");
  Repair();
  EXPECT_EQ(Marks(s), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(outcome_.failed, 0);
  EXPECT_EQ(BackupLines(backupFile_), std::vector<std::string>{});
  const auto keys = scantest::Texts(host_.calls, "key");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Delete value : \\Software\\NoSuchKey - X"), 0);
}

// A shortcut row between registry rows: the backup holds the registry rows
// in list order and nothing of the file, which goes to the recycle bin.
TEST_F(RepairRun, ShortcutsGoToTheRecycleBinAndNotIntoTheBackup) {
  MakeFile("C:\\Links\\Dead.lnk", "shortcut");
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Gone", "C:\\gone.exe");
  SetText(kHkeyLocalMachine, "\\Software\\Dead", "Path", "C:\\dead");
  ProblemNode* run = Section("Startup programs");
  Problem(run, kKindDeleteValue, "\\Software\\Run", "Gone");
  ProblemNode* s = Section("ShortCuts");
  Problem(s, kKindDeleteFile, "C:\\Links\\Dead.lnk");
  ProblemNode* software = Section("Software Locations", kHkeyLocalMachine);
  Problem(software, kKindDeleteKey, "\\Software\\Dead");
  Repair();
  EXPECT_FALSE(sandbox_.files.FileExists("C:\\Links\\Dead.lnk"));
  EXPECT_EQ(sandbox_.shell.RecycledNames(), std::vector<std::string>{"Dead.lnk"});
  EXPECT_EQ(BackupLines(backupFile_),
            (std::vector<std::string>{"", "[HKEY_CURRENT_USER\\Software\\Run]", "\"Gone\"=\"C:\\\\gone.exe\"", "",
                                      "[HKEY_LOCAL_MACHINE\\Software\\Dead]", "\"Path\"=\"C:\\\\dead\""}));
  EXPECT_EQ(Marks(s), std::vector<bool>{true});
  const auto keys = scantest::Texts(host_.calls, "key");
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Delete file : C:\\Links\\Dead.lnk"), keys.end());
}

TEST_F(RepairRun, MruListIsRebuiltFromTheRemainingValues) {
  const std::string key = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
  for (const char* name : {"a", "b", "c", "d", "e"}) SetText(kHkeyCurrentUser, key, name, "x");
  SetText(kHkeyCurrentUser, key, "MRUList", "edcba");
  SetText(kHkeyCurrentUser, "\\Software\\Other", "e", "x");
  SetText(kHkeyCurrentUser, "\\Software\\Other", "MRUList", "e");
  ProblemNode* mru = Section("MRU and History Lists");
  Problem(mru, kKindDeleteValue, key, "e");
  ProblemNode* other = Section("Startup programs");
  Problem(other, kKindDeleteValue, "\\Software\\Other", "e");
  Problem(mru, kKindDeleteValue, key, "d");
  Repair();
  EXPECT_EQ(ReadText(kHkeyCurrentUser, key, "MRUList"), "abc");
  EXPECT_EQ(ReadText(kHkeyCurrentUser, "\\Software\\Other", "MRUList"), "e") << "only the MRU section's lists";

  // The backup holds the list as it was, once, so a restore gives it back.
  const std::vector<std::string> lines = BackupLines(backupFile_);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\"MRUList\"=\"edcba\""), 1);
  found::TIORegistry importer;
  importer.ImportSource = found::TExpImpSource::eiFile;
  ASSERT_TRUE(importer.ImportRegistry(backupFile_));
  EXPECT_EQ(ReadText(kHkeyCurrentUser, key, "MRUList"), "edcba");
  EXPECT_EQ(ReadText(kHkeyCurrentUser, key, "d"), "x");
  EXPECT_EQ(ReadText(kHkeyCurrentUser, key, "e"), "x");
}

TEST_F(RepairRun, EmptiedMenuOrderKeysArePrunedUpToProgramsButNotPast) {
  struct Case {
    const char* name;
    std::vector<std::string> extraKeys;  // below Programs
    bool aHasValue;
    bool aGone;
    bool aReadOnly = false;
  };
  const std::vector<Case> cases = {
      {"A left empty goes too", {}, false, true},
      {"A with another subkey stays", {"\\A\\C"}, false, false},
      {"A holding its own order stays", {}, true, false},
      {"A holding its own order, only readable, stays", {}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.problems.Clear();
    const std::string programs = kMenuOrder;
    MakeKey(kHkeyCurrentUser, programs + "\\A\\B");
    for (const auto& extra : c.extraKeys) MakeKey(kHkeyCurrentUser, programs + extra);
    if (c.aHasValue) SetValue(kHkeyCurrentUser, programs + "\\A", "Order", {found::kRegBinary, {1, 2}});
    if (c.aReadOnly) registry_.DenyFullAccess(kHkeyCurrentUser, programs.substr(1) + "\\A");
    ProblemNode* menu = Section("Start Menu");
    Problem(menu, kKindDeleteKey, programs + "\\A\\B");
    Repair();
    EXPECT_FALSE(KeyThere(kHkeyCurrentUser, programs + "\\A\\B"));
    EXPECT_EQ(!KeyThere(kHkeyCurrentUser, programs + "\\A"), c.aGone);
    EXPECT_TRUE(KeyThere(kHkeyCurrentUser, programs)) << "the section's own key is never deleted";
    found::TRegistry reg(registry_);
    (void)reg.DeleteKey(programs + "\\A");
  }
}

TEST_F(RepairRun, DetailBarCountsRepairsAgainstAllRowsOfTheList) {
  ProblemNode* s = Section("S");
  for (int i = 0; i < 10; ++i) Problem(s, kKindDeleteKey, "\\Software\\K" + std::to_string(i), "", i % 3 == 0);
  host_.calls.clear();
  Repair();
  // The backup step moves it once per ticked problem, then the repairs.
  EXPECT_EQ(scantest::Values(host_.calls, "position"), (std::vector<int>{25, 50, 75, 100, 10, 20, 30, 40}));
}

TEST_F(RepairRun, StopRequestEndsBeforeTheNextProblem) {
  ProblemNode* s = Section("S");
  for (int i = 0; i < 4; ++i) {
    SetText(kHkeyCurrentUser, "\\Software\\Stop", "v" + std::to_string(i), "x");
    Problem(s, kKindDeleteValue, "\\Software\\Stop", "v" + std::to_string(i));
  }
  Repair([&](cleaner::TCleaning& worker) {
    // The dialog is closed as soon as the first problem is reported repaired.
    if (s->children[0]->data.Repaired) worker.Terminate();
  });
  EXPECT_TRUE(s->children[0]->data.Repaired);
  EXPECT_FALSE(s->children[3]->data.Repaired);
  EXPECT_TRUE(ValueThere(kHkeyCurrentUser, "\\Software\\Stop", "v3"));
}

// ---- Nothing is deleted without a backup, nothing reported that failed ----

struct Unwritable {
  const char* name;
  std::string blocker;  // made before the repair, in the way of the backup
  bool refuse;          // writing there fails, rather than a file or folder in the way
};

class UnwritableBackup : public RepairRun, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableBackup, DeletesNothing) {
  const Unwritable& c = GetParam();
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Gone", "C:\\gone.exe");
  sandbox_.locale.SetNow(2.5);
  if (c.refuse) {
    MakeFolder(kFolder);
    sandbox_.files.RefuseWrites(c.blocker);
  } else if (c.blocker.back() == '\\') {
    MakeFolder(c.blocker);
  } else {
    MakeFile(c.blocker, "a file in the way");
  }
  ProblemNode* s = Section("S");
  Problem(s, kKindDeleteValue, "\\Software\\Run", "Gone");
  Repair();
  EXPECT_FALSE(outcome_.backupWritten);
  EXPECT_TRUE(ValueThere(kHkeyCurrentUser, "\\Software\\Run", "Gone"));
  EXPECT_EQ(Marks(s), std::vector<bool>{false});
  EXPECT_EQ(cleaner::RepairFinishedText(outcome_), "The backup could not be written. Nothing was repaired.");
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, UnwritableBackup,
    ::testing::Values(Unwritable{"FolderCannotBeMade", std::string(kAppData) + "Quorvell", false},
                      Unwritable{"BackupFileCannotBeWritten", std::string(kFolder) + "2.5", true},
                      Unwritable{"IndexIsAFolder", std::string(kFolder) + "index.ini\\", false}),
    [](const ::testing::TestParamInfo<Unwritable>& info) { return info.param.name; });

TEST_F(RepairRun, EntriesThatStayAreNotMarkedAndAreCounted) {
  SetText(kHkeyCurrentUser, "\\Software\\Locked", "V", "x");
  registry_.DenyFullAccess(kHkeyCurrentUser, "Software\\Locked");
  MakeKey(kHkeyCurrentUser, "\\Software\\Guarded\\Child");
  registry_.DenyFullAccess(kHkeyCurrentUser, "Software\\Guarded\\Child");
  MakeFile("C:\\Links\\Busy.lnk");
  ASSERT_TRUE(sandbox_.files.Lock("C:\\Links\\Busy.lnk"));
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Fine", "x");

  ProblemNode* s = Section("S");
  Problem(s, kKindDeleteValue, "\\Software\\Locked", "V");
  Problem(s, kKindDeleteKey, "\\Software\\Guarded");
  Problem(s, kKindDeleteFile, "C:\\Links\\Busy.lnk");
  Problem(s, kKindDeleteValue, "\\Software\\Run", "Fine");
  Repair();
  EXPECT_EQ(Marks(s), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(outcome_.failed, 3);
  EXPECT_TRUE(ValueThere(kHkeyCurrentUser, "\\Software\\Locked", "V"));
  EXPECT_TRUE(sandbox_.files.FileExists("C:\\Links\\Busy.lnk"));
}

TEST_F(RepairRun, AnEntryTheBackupCannotHoldIsLeftAlone) {
  SetText(kHkeyCurrentUser, "\\Software\\Secret\\Inner", "V", "x");
  registry_.DenyRead(kHkeyCurrentUser, "Software\\Secret\\Inner");
  SetText(kHkeyCurrentUser, "\\Software\\Odd", "V", "x");
  registry_.MakeUnreadable(kHkeyCurrentUser, "Software\\Odd", "V");
  SetText(kHkeyCurrentUser, "\\Software\\Run", "Fine", "x");
  ProblemNode* s = Section("S");
  Problem(s, kKindDeleteKey, "\\Software\\Secret");
  Problem(s, kKindDeleteValue, "\\Software\\Odd", "V");
  Problem(s, kKindDeleteValue, "\\Software\\Run", "Fine");
  Repair();
  EXPECT_TRUE(KeyThere(kHkeyCurrentUser, "\\Software\\Secret")) << "its subkey could not be exported";
  found::TRegistry reg(registry_);
  std::vector<std::string> names;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Odd"));
  reg.GetValueNames(names);
  EXPECT_EQ(names, std::vector<std::string>{"V"}) << "a value it could not read stays";
  EXPECT_FALSE(ValueThere(kHkeyCurrentUser, "\\Software\\Run", "Fine"));
  EXPECT_EQ(Marks(s), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(outcome_.failed, 2);
  EXPECT_EQ(BackupLines(backupFile_),
            (std::vector<std::string>{"", "[HKEY_CURRENT_USER\\Software\\Run]", "\"Fine\"=\"x\""}));
}

}  // namespace
}  // namespace apptest
