// The cleaner under faults of the disk and the registry: a repair whose backup
// cannot be written deletes nothing, keeps the earlier backups whole and says
// so; a report that cannot be written keeps the old one and names the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../scan/scan_fixture.h"
#include "cleaner/app/problemlist.h"
#include "cleaner/app/report.h"
#include "cleaner/app/restorelist.h"
#include "cleaner/app/threadclean.h"
#include "foundation/inifile.h"
#include "regedit_file.h"

namespace apptest {
namespace {

using cleaner::kKindDeleteValue;
using cleaner::ProblemNode;
using found::CheckState;
using found::kHkeyCurrentUser;

constexpr const char* kFolder = "C:\\Documents and Settings\\user\\Application Data\\Quorvell\\Cobaltine\\Backups\\";
const std::string kEarlierIndex = "[1.5]\r\nDate=12/31/1899\r\n";
const std::string kEarlierBackup = "\r\n[HKEY_CURRENT_USER\\\\Software\\Old]\r\n\"V\"=\"kept\"\r\n";

class CleanerFaults : public scantest::ScanFixture {
 protected:
  // One ticked value problem, an earlier backup in the folder, the clock at 2.5.
  void SetUp() override {
    scantest::ScanFixture::SetUp();
    SetText(kHkeyCurrentUser, "\\Software\\Run", "Gone", "C:\\gone.exe");
    MakeFolder(std::string(kFolder).substr(0, std::string(kFolder).size() - 1));
    MakeFile(std::string(kFolder) + "index.ini", kEarlierIndex);
    MakeFile(std::string(kFolder) + "1.5", kEarlierBackup);
    sandbox_.locale.SetNow(2.5);
    cleaner::TRegData d;
    d.Caption = "Startup programs";
    d.RootKey = kHkeyCurrentUser;
    section_ = host_.problems.Add(nullptr, d, CheckState::Checked);
    d.KeyPath = "\\Software\\Run";
    d.ValueName = "Gone";
    d.Kind = kKindDeleteValue;
    host_.problems.Add(section_, d, CheckState::Checked);
    section_->data.ProblemCount = 1;
  }

  cleaner::RepairOutcome Repair() {
    cleaner::RepairOutcome outcome;
    bool ended = false;
    auto* worker = new cleaner::TCleaning(gui_, host_.problems, &host_);
    worker->FreeOnTerminate = true;
    worker->OnTerminate = [&](found::TThread& t) {
      ended = true;
      outcome = static_cast<cleaner::TCleaning&>(t).Outcome();
      fatal_ = t.FatalException();
    };
    EXPECT_TRUE(gui_.ProcessUntil([&] { return ended; }));
    return outcome;
  }

  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(sandbox_.files.ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  std::vector<std::string> FolderNames() {
    std::vector<found::DirEntry> entries;
    std::vector<std::string> names;
    if (!sandbox_.files.FindFiles(std::string(kFolder) + "*", entries)) return names;
    for (const auto& e : entries) {
      if (e.name != "." && e.name != "..") names.push_back(e.name);
    }
    return names;
  }
  bool ValueThere() {
    found::TRegistry reg(registry_);
    reg.SetRootKey(kHkeyCurrentUser);
    return reg.OpenKeyReadOnly("\\Software\\Run") && reg.ValueExists("Gone");
  }

  ProblemNode* section_ = nullptr;
};

struct DiskFault {
  const char* name;
  std::function<void(found::SandboxFileSystem&)> install;
};

class BackupFault : public CleanerFaults, public ::testing::WithParamInterface<DiskFault> {};

TEST_P(BackupFault, DeletesNothingSaysSoAndKeepsEarlierBackupsWhole) {
  GetParam().install(sandbox_.files);
  const cleaner::RepairOutcome outcome = Repair();
  EXPECT_EQ(fatal_, "");
  EXPECT_FALSE(outcome.backupWritten);
  EXPECT_EQ(cleaner::RepairFinishedText(outcome), "The backup could not be written. Nothing was repaired.");
  EXPECT_TRUE(ValueThere());
  EXPECT_FALSE(section_->children[0]->data.Repaired);
  // The earlier backup is whole and the only one listed, and nothing was
  // left half-written beside it.
  EXPECT_EQ(Read(std::string(kFolder) + "index.ini"), kEarlierIndex);
  EXPECT_EQ(Read(std::string(kFolder) + "1.5"), kEarlierBackup);
  const std::vector<cleaner::BackupEntry> listed = cleaner::ListBackups(kFolder);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "1.5");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"1.5", "index.ini"}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BackupFault,
    ::testing::Values(
        DiskFault{"DiskFullInTheBackupFile",
                  [](found::SandboxFileSystem& f) { f.FailWritesAfter(std::string(kFolder) + "2.5", 8); }},
        DiskFault{"DiskFullInIndexIni",
                  [](found::SandboxFileSystem& f) { f.FailWritesAfter(std::string(kFolder) + "index.ini", 10); }},
        DiskFault{"ReadOnlyBackupsFolder", [](found::SandboxFileSystem& f) { f.RefuseWrites(kFolder); }}),
    [](const ::testing::TestParamInfo<DiskFault>& info) { return info.param.name; });

// A backup cut short by a crash of an earlier run: the index never named it,
// so it is not listed, and the next repair makes its own whole backup.
TEST_F(CleanerFaults, ABackupACrashCutShortIsNotListedAndTheNextRepairWorks) {
  {
    found::SandboxFileSystem crashing(sandbox_.root.path());
    crashing.FailWritesAfter(std::string(kFolder) + "2.5", 8, /*crash=*/true);
    ASSERT_FALSE(crashing.WriteFileReplace(std::string(kFolder) + "2.5", kEarlierBackup));
  }
  ASSERT_EQ(FolderNames().size(), 3u);
  const cleaner::RepairOutcome outcome = Repair();
  EXPECT_TRUE(outcome.backupWritten);
  EXPECT_FALSE(ValueThere());
  const std::vector<cleaner::BackupEntry> listed = cleaner::ListBackups(kFolder);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "2.5");
  EXPECT_EQ(Read(std::string(kFolder) + "2.5"),
            regfiletest::Utf16File(std::string(regfiletest::kHeader) +
                                   "\r\n\r\n[HKEY_CURRENT_USER\\Software\\Run]\r\n\"Gone\"=\"C:\\\\gone.exe\"\r\n\r\n"));
}

TEST_F(CleanerFaults, AReportTheDiskCannotHoldKeepsTheOldOneAndNamesTheFile) {
  const std::string path = "C:\\report.txt";
  const std::string old = "an older report\r\n";
  MakeFile(path, old);
  sandbox_.files.FailWritesAfter(path, 20);
  std::string error;
  EXPECT_FALSE(cleaner::WriteReport(path, cleaner::ReportLines(host_.problems, "12/9/2025"), error));
  EXPECT_EQ(error, "Cannot create file \"C:\\report.txt\".");
  EXPECT_EQ(Read(path), old);
  std::vector<found::DirEntry> entries;
  ASSERT_TRUE(sandbox_.files.FindFiles("C:\\report.txt*", entries));
  EXPECT_EQ(entries.size(), 1u) << "no new file is left beside it";
}

}  // namespace
}  // namespace apptest
