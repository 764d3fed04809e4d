// The uninstall manager under faults of the disk and the registry: entries
// whose backup cannot be written keep their keys, earlier backups and the
// snapshot stay whole, a backup gone since the list was filled is reported,
// and a listing copes with an Uninstall key that changes under it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/inifile.h"
#include "uninst_fixture.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/core/threadfindicon.h"

namespace {

using uninsttest::kAppData;

// The backups folder under the sandboxed application-data root; the trailing backslash lets file
// names be appended to it directly, and the folder itself is made from it with that backslash cut
// off.
const std::string kFolder = std::string(kAppData) + "Quorvell\\Tidewell\\Backups\\";
const std::string kEarlierIndex = "[46000.25]\r\nDisplyName=Earlier\r\n";
// An earlier backup whose bytes must survive a failed new backup unchanged; the index text above
// names it by the same stamp "46000.25".
const std::string kEarlierBackup = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"
                                   "\\Uninstall\\Earlier]\r\n\"DisplayName\"=\"Earlier\"\r\n";

// Adds helpers that read the sandboxed disk and registry directly, so outcomes are checked apart
// from the code under test.
class UninstFaults : public uninsttest::UninstFixture {
 protected:
  // A failed read counts as a test failure that names the path, and the bytes read come back,
  // empty on failure.
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  bool KeyExists(const std::string& keyName) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    return reg.KeyExists(uninst::EntryKeyPath(keyName));
  }
  // Lists a folder's names without "." and ".."; a folder that cannot be searched gives an empty
  // list.
  std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<found::DirEntry> entries;
    std::vector<std::string> names;
    if (!sandbox_.files.FindFiles(folder + "*", entries)) return names;
    for (const auto& e : entries) {
      if (e.name != "." && e.name != "..") names.push_back(e.name);
    }
    return names;
  }
};

// Each test instance gets one disk fault: a name that becomes the test's suffix, and a function
// that sets the fault on the sandbox file system.
struct DiskFault {
  const char* name;
  std::function<void(found::SandboxFileSystem&)> install;
};

class AutofixDiskFault : public UninstFaults, public ::testing::WithParamInterface<DiskFault> {};

// The fault is set only after the earlier backup is written, so it hits only the new backup's
// writes.
TEST_P(AutofixDiskFault, KeepsTheKeyAndTheEarlierBackupWhole) {
  MakeProgram("A", "Program A", "C:\\gone\\a.exe");
  MakeFolder(kFolder.substr(0, kFolder.size() - 1));
  MakeFile(kFolder + "index.ini");
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(kFolder + "index.ini", kEarlierIndex));
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(kFolder + "46000.25", kEarlierBackup));
  // With the clock at 46000.5 the new backup's file is named "46000.5", the name the first fault
  // targets.
  sandbox_.locale.SetNow(46000.5);
  GetParam().install(sandbox_.files);

  const std::vector<uninst::AutofixRow> rows = {{"Program A", "C:\\gone\\a.exe", "A", 0}};
  std::vector<std::string> failures;
  // With the backup failing, the entry is not deleted: the result is empty, the key stays and
  // exactly one failure message names the program.
  EXPECT_TRUE(uninst::DeleteInvalidEntries(rows, true, &failures).empty());
  EXPECT_TRUE(KeyExists("A")) << "no copy, no deletion";
  EXPECT_EQ(failures, std::vector<std::string>{"The entry of Program A could not be backed up."});
  EXPECT_EQ(Read(kFolder + "46000.25"), kEarlierBackup);
  // The earlier backup is still listed last with its stamp and caption, so the index was not left
  // cut short.
  const std::vector<uninst::RestoreRow> listed = uninst::ListEntryBackups(kFolder);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back().stamp, "46000.25");
  EXPECT_EQ(listed.back().caption, "Earlier");
  // Nothing half-written is left in the folder.
  for (const std::string& name : FolderNames(kFolder)) {
    EXPECT_TRUE(name == "index.ini" || name == "46000.25") << name;
  }
}

// The three faults: writes to the new backup file fail after 8 bytes, writes to index.ini fail
// after 10 bytes, or the whole folder refuses writes.
INSTANTIATE_TEST_SUITE_P(
    Faults, AutofixDiskFault,
    ::testing::Values(
        DiskFault{"DiskFullInTheBackupFile",
                  [](found::SandboxFileSystem& f) { f.FailWritesAfter(kFolder + "46000.5", 8); }},
        DiskFault{"DiskFullInIndexIni",
                  [](found::SandboxFileSystem& f) { f.FailWritesAfter(kFolder + "index.ini", 10); }},
        DiskFault{"ReadOnlyBackupsFolder", [](found::SandboxFileSystem& f) { f.RefuseWrites(kFolder); }}),
    [](const ::testing::TestParamInfo<DiskFault>& info) { return info.param.name; });

TEST_F(UninstFaults, ASnapshotTheDiskCannotHoldLeavesTheOldOneForTheNextListing) {
  uninst::ProgramList list;
  list.Append(uninsttest::Entry("A prog", 0, "Akey"));
  ASSERT_TRUE(uninst::WriteSnapshot(list));
  const std::string before = Read(uninst::SnapshotPath());
  list.Append(uninsttest::Entry("B prog", 0, "Bkey"));
  // Writes to the snapshot fail once they pass the old file's size, so the longer list cannot fit
  // and WriteSnapshot must fail while keeping the old file.
  sandbox_.files.FailWritesAfter(uninst::SnapshotPath(), before.size());
  EXPECT_FALSE(uninst::WriteSnapshot(list));
  EXPECT_EQ(Read(uninst::SnapshotPath()), before);
  EXPECT_EQ(uninst::ReadSnapshot(), "..Akey..\r\n");
  // Only Last.txt is in the folder, so no temporary or partial file is left behind.
  EXPECT_EQ(FolderNames(std::string(kAppData) + "Quorvell\\Tidewell\\"), std::vector<std::string>{"Last.txt"});
}

TEST_F(UninstFaults, ABackupDeletedSinceTheListWasFilledIsReportedAndNothingIsImported) {
  MakeProgram("A", "Program A");
  sandbox_.locale.SetNow(46000.5);
  ASSERT_TRUE(uninst::BackupEntry("A", "Program A"));
  const std::vector<uninst::RestoreRow> listed = uninst::ListEntryBackups(kFolder);
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_TRUE(uninst::DeleteEntryKey("A"));
  // Another program, or the user in Explorer, removes the file meanwhile.
  ASSERT_TRUE(sandbox_.files.DeleteOneFile(kFolder + listed[0].stamp));

  // The restore fails, shows one "not found" message with the quoted full path, and leaves the
  // deleted key absent.
  EXPECT_FALSE(uninst::RestoreEntryBackup(kFolder, listed[0].stamp));
  EXPECT_EQ(sandbox_.messages.shown(),
            std::vector<std::string>{"File \"" + kFolder + listed[0].stamp + "\" not found."});
  EXPECT_FALSE(KeyExists("A"));
}

// The listing reads the names of the entries once; keys that go, change or
// come while it walks are read as they are when their turn comes.
class ListingHost : public uninst::ListingHost {
 public:
  // Collects the entries in arrival order; done counts ListingDone calls, which must come exactly
  // once.
  uninst::ProgramList list;
  int done = 0;
  std::function<void()> onFirst;
  void AddEntry(std::unique_ptr<uninst::TResultData> entry, int) override {
    list.Append(std::move(entry));
    // Runs the change once, when the first entry arrives, so it lands while the worker still has
    // names left to walk.
    if (list.Count() == 1 && onFirst) onFirst();
  }
  void ListingDone() override { ++done; }
};

TEST_F(UninstFaults, ListingOfAnUninstallKeyThatChangesMeanwhile) {
  struct Case {
    const char* name;
    std::function<void()> change;  // on the GUI thread, after the first entry
    std::vector<std::string> listed;            // "key=name"
  };
  const Case cases[] = {
      {"entries deleted, renamed and added",
       [this] {
         ASSERT_TRUE(uninst::DeleteEntryKey("b"));
         SetText("c", "DisplayName", "Renamed");
         // "bb" appears after the names were read, so it is not listed even though it exists when
         // the walk ends.
         MakeProgram("bb", "Added");
       },
       {"a=A", "c=Renamed", "d=D"}},
      {"the whole Uninstall key deleted",
       [this] {
         found::TRegistry reg(registry_);
         reg.SetRootKey(found::kHkeyLocalMachine);
         // With the whole key gone only "a", already delivered, is listed, and the worker must
         // still end without a fatal exception.
         ASSERT_TRUE(reg.DeleteKey(uninst::kUninstallKey));
       },
       {"a=A"}},
      {"an entry turned unreadable",
       [this] {
         registry_.DenyRead(found::kHkeyLocalMachine, uninst::EntryKeyPath("c").substr(1));
         // Entry c cannot be read at all and d loses its DisplayName, so the walk skips both.
         registry_.MakeUnreadable(found::kHkeyLocalMachine, uninst::EntryKeyPath("d").substr(1), "DisplayName");
       },
       {"a=A", "b=B"}},
  };
  uninsttest::EachEntryInItsTurn inTurn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* key : {"a", "b", "c", "d"}) {
      // Key "a" gets the name "A": subtracting 32 from a lowercase ASCII letter's code gives its
      // uppercase form.
      MakeProgram(key, std::string(1, static_cast<char>(key[0] - 32)));
    }
    ListingHost host;
    host.onFirst = [&] { c.change(); };
    bool ended = false;
    std::string fatal;
    auto* worker = new uninst::TFindIcon(gui_, &host);
    worker->FreeOnTerminate = true;
    // Records that the worker ended and the text of any fatal exception; FreeOnTerminate is set,
    // so the test never deletes the worker.
    worker->OnTerminate = [&](found::TThread& t) {
      ended = true;
      fatal = t.FatalException();
    };
    // Pumps GUI messages until the worker ends; the host's calls, and with them the change, run on
    // this thread.
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }));
    EXPECT_EQ(fatal, "");
    EXPECT_EQ(host.done, 1);
    std::vector<std::string> listed;
    for (int i = 0; i < host.list.Count(); ++i) {
      listed.push_back(host.list.At(i)->KeyName + "=" + host.list.At(i)->ProgramName);
    }
    EXPECT_EQ(listed, c.listed);
    // The next case starts from a fresh Uninstall key.
    registry_.DenyRead(found::kHkeyLocalMachine, uninst::EntryKeyPath("c").substr(1), false);
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    (void)reg.DeleteKey(uninst::kUninstallKey);
  }
}

}  // namespace
