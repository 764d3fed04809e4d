// The restore dialog's list of backups: captions, sizes and order, names
// that are no stamp, deleting and restoring a backup.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cleaner/app/restorelist.h"
#include "foundation/backupstamp.h"
#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/inifile.h"
#include "foundation/registry.h"

namespace {

using cleaner::BackupEntry;

// 46000 is 9 December 2025; the sandbox writes dates as M/d/yyyy and times
// as h:mm:ss tt until told otherwise.
constexpr const char* kFolder = "C:\\Backups\\";

class RestoreListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.files.AddDrive('c'));
    sandbox_.Install();
    found::CurrentPlatform().registry = &registry_;
    ASSERT_TRUE(sandbox_.files.CreateFolder("C:\\Backups"));
  }

  // A backup as a repair leaves it: its file and its section with "Date".
  void AddBackup(const std::string& name, std::optional<size_t> bytes = 1) {
    found::TIniFile index(std::string(kFolder) + "index.ini");
    ASSERT_TRUE(index.WriteString(name, "Date", "12/9/2025")) << name;
    if (bytes) {
      ASSERT_TRUE(sandbox_.files.WriteFileReplace(kFolder + name, std::string(*bytes, 'x'))) << name;
    }
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const BackupEntry& e : cleaner::ListBackups(kFolder)) names.push_back(e.name);
    return names;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const BackupEntry& e : cleaner::ListBackups(kFolder)) captions.push_back(e.caption);
    return captions;
  }

  found::SandboxPlatform sandbox_;
  found::SandboxRegistry registry_;
};

TEST_F(RestoreListTest, SizeIsWholeKilobytesPlusOne) {
  const struct {
    const char* name;
    std::optional<size_t> bytes;
    std::string expected;
  } cases[] = {
      {"empty file", 0, "1KB"},        {"1023 bytes", 1023, "1KB"},       {"1024 bytes", 1024, "2KB"},
      {"missing file", std::nullopt, "1KB"}, {"1 MB", 1048576, "1,025KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)sandbox_.files.DeleteOneFile("C:\\Backups\\index.ini");
    (void)sandbox_.files.DeleteOneFile("C:\\Backups\\46000.5");
    AddBackup("46000.5", c.bytes);
    const std::vector<BackupEntry> entries = cleaner::ListBackups(kFolder);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (BackupEntry{"Backup - 12/9/2025 12:00:00 PM", c.expected, "46000.5"}));
  }
}

TEST(BackupSizeText, GroupsThousandsWithTheGivenSeparator) {
  const struct {
    std::uint64_t bytes;
    const char* separator;
    std::string expected;
  } cases[] = {
      {1022975, ",", "999KB"},           {1023999, ",", "1,000KB"},
      {1048576, ".", "1.025KB"},         {1048576, "\xC2\xA0", "1\xC2\xA0" "025KB"},
      {4294967295u, ",", "4,194,304KB"}, {1024u * 999999, "'", "1'000'000KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(cleaner::BackupSizeText(c.bytes, c.separator), c.expected);
  }
}

TEST_F(RestoreListTest, LaterBackupsComeFirstAndMidnightShowsNoTime) {
  // 06:00, 18:00 and 12:00 of one day, midnight of it, and 00:00:01 of the next.
  for (const char* name : {"46000.25", "46000.75", "46000.5", "46000", "46001.0000115740741"}) AddBackup(name);
  EXPECT_EQ(Captions(), (std::vector<std::string>{
                            "Backup - 12/10/2025 12:00:01 AM",
                            "Backup - 12/9/2025 6:00:00 PM",
                            "Backup - 12/9/2025 12:00:00 PM",
                            "Backup - 12/9/2025 6:00:00 AM",
                            "Backup - 12/9/2025",
                        }));
}

TEST_F(RestoreListTest, NamesSortAsTextIgnoringCase) {
  // Compared as text, as the list has always sorted them: "9" after "10".
  for (const char* name : {"b", "A", "C", "10", "9"}) AddBackup(name);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "b", "A", "9", "10"}));
}

TEST_F(RestoreListTest, UsersSeparatorReadsStampsAndDatesFollowTheFormats) {
  sandbox_.locale.SetDecimalSeparator(",");
  sandbox_.locale.SetShortDateFormat("dd.MM.yyyy");
  sandbox_.locale.SetLongTimeFormat("HH:mm:ss");
  AddBackup("46000,25");
  AddBackup("46000");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Backup - 09.12.2025 06:00:00", "Backup - 09.12.2025"}));
}

TEST(ReadBackupStamp, ReadsOnlyWholePlainNumbers) {
  const std::string arabic = "\xD9\xAB";  // U+066B, two bytes
  const struct {
    const char* name;
    std::string text, separator;
    std::optional<double> expected;
  } cases[] = {
      {"user's point", "46000.5", ".", 46000.5},
      {"user's comma", "46000,5", ",", 46000.5},
      {"point when the user has comma", "46000.5", ",", 46000.5},
      {"comma when the user has point", "46000,75", ".", 46000.75},
      {"multi-byte separator", "46000" + arabic + "25", arabic, 46000.25},
      {"point with a multi-byte separator", "46000.25", arabic, 46000.25},
      {"whole number", "46000", ".", 46000.0},
      {"before 1900", "-1.25", ".", -1.25},
      {"letters", "abc", ".", std::nullopt},
      {"empty", "", ".", std::nullopt},
      {"trailing letter", "46000.5x", ".", std::nullopt},
      {"exponent", "4.6E4", ".", std::nullopt},
      {"leading blank", " 46000", ".", std::nullopt},
      {"separator without fraction", "46000.", ".", std::nullopt},
      {"fraction without digits before", ".5", ".", std::nullopt},
      {"two separators", "1.2.3", ".", std::nullopt},
      {"mixed separators", "1.2,3", ",", std::nullopt},
      {"double minus", "--1", ".", std::nullopt},
      {"plus sign", "+46000", ".", std::nullopt},
      {"half of a multi-byte separator", "46000\xD9" "25", arabic, std::nullopt},
      {"after the year 9999", "2958466", ".", std::nullopt},
      {"before the year 1", "-693594", ".", std::nullopt},
      {"huge", std::string(400, '9'), ".", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(found::ReadBackupStamp(c.text, c.separator), c.expected);
  }
}

TEST_F(RestoreListTest, NameThatIsNoStampIsListedAsItStands) {
  sandbox_.locale.SetDecimalSeparator(",");
  // A point name from before the separator changed, garbage between two
  // good ones, and a name that reads as no date.
  for (const char* name : {"46001,5", "Old backup", "46000.25", "99999999"}) AddBackup(name);
  const std::vector<BackupEntry> entries = cleaner::ListBackups(kFolder);
  const std::vector<BackupEntry> expected = {
      {"Backup - Old backup", "1KB", "Old backup"},
      {"Backup - 99999999", "1KB", "99999999"},
      {"Backup - 12/10/2025 12:00:00 PM", "1KB", "46001,5"},
      {"Backup - 12/9/2025 6:00:00 AM", "1KB", "46000.25"},
  };
  EXPECT_EQ(entries, expected);
}

TEST_F(RestoreListTest, NoIndexMeansNoBackups) {
  ASSERT_TRUE(sandbox_.files.WriteFileReplace("C:\\Backups\\46000.5", "x"));
  EXPECT_TRUE(cleaner::ListBackups(kFolder).empty());
  EXPECT_TRUE(cleaner::ListBackups("C:\\Nowhere\\").empty());
}

TEST_F(RestoreListTest, DeleteRemovesFileAndSectionAndLeavesTheOthers) {
  AddBackup("46000.25", 10);
  AddBackup("46000.5", 20);
  AddBackup("46000.75", 30);
  EXPECT_TRUE(cleaner::DeleteBackup(kFolder, "46000.5"));
  EXPECT_FALSE(sandbox_.files.FileExists("C:\\Backups\\46000.5"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"46000.75", "46000.25"}));
  const found::TIniFile index("C:\\Backups\\index.ini");
  EXPECT_EQ(index.ReadSections(), (std::vector<std::string>{"46000.25", "46000.75"}));
  for (const char* other : {"46000.25", "46000.75"}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(sandbox_.files.FileExists(std::string(kFolder) + other));
    EXPECT_EQ(index.ReadString(other, "Date", ""), "12/9/2025");
  }
  std::string bytes;
  ASSERT_TRUE(sandbox_.files.ReadWholeFile("C:\\Backups\\46000.75", bytes));
  EXPECT_EQ(bytes.size(), 30u);
}

TEST_F(RestoreListTest, DeleteWhenTheFileIsGoneStillErasesTheSection) {
  AddBackup("46000.25");
  AddBackup("46000.5", std::nullopt);
  EXPECT_TRUE(cleaner::DeleteBackup(kFolder, "46000.5"));
  EXPECT_EQ(Names(), std::vector<std::string>{"46000.25"});
  EXPECT_TRUE(sandbox_.files.FileExists("C:\\Backups\\46000.25"));
}

TEST_F(RestoreListTest, DeleteReportsASectionThatCannotBeErased) {
  AddBackup("46000.25");
  AddBackup("46000.5");
  ASSERT_TRUE(sandbox_.files.Lock("C:\\Backups\\index.ini"));
  EXPECT_FALSE(cleaner::DeleteBackup(kFolder, "46000.5"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"46000.5", "46000.25"}));
}

TEST_F(RestoreListTest, RestoreImportsTheBackupFile) {
  AddBackup("46000.5", std::nullopt);
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(
      "C:\\Backups\\46000.5",
      "\r\n[HKEY_CURRENT_USER\\Software\\CobaltineTest]\r\n\"Starter\"=\"C:\\x.exe\"\r\n"
      "\"Count\"=dword:00000007\r\n"));
  EXPECT_TRUE(cleaner::RestoreBackup(kFolder, "46000.5"));
  found::TRegistry reg(registry_);
  ASSERT_TRUE(reg.OpenKey("\\Software\\CobaltineTest", false));
  EXPECT_EQ(reg.ReadString("Starter"), "C:\\x.exe");
  EXPECT_EQ(reg.ReadInteger("Count"), 7);
  EXPECT_TRUE(sandbox_.messages.shown().empty());
}

TEST_F(RestoreListTest, RestoringAMissingFileTellsTheUser) {
  AddBackup("46000.5", std::nullopt);
  EXPECT_FALSE(cleaner::RestoreBackup(kFolder, "46000.5"));
  EXPECT_EQ(sandbox_.messages.shown(), std::vector<std::string>{"File \"C:\\Backups\\46000.5\" not found."});
}

}  // namespace
