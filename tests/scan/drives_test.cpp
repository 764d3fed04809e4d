// A path on a drive that is away (an unplugged USB stick, a disc taken out,
// a disconnected network drive, a letter no drive has) or on a network share
// cannot be found missing: no section judges it, and each drive is asked
// once per scan.
#include <map>

#include "foundation/fixeddrives.h"
#include "scan_fixture.h"

namespace scantest {
namespace {

using cleaner::kKindDeleteValue;
using found::DriveKind;
using found::kHkeyCurrentUser;

// Counts the drive questions that reach the file system.
class CountingDrives : public found::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::map<char, int> asked;
  DriveKind KindOfDrive(char letter) override {
    ++asked[letter];
    return inner_.KindOfDrive(letter);
  }
};

TEST(FixedDrivesOnly, OnlyPathsOnAPresentFixedDriveAreJudged) {
  found::SandboxFileSystem files(testing::TempDir() + "/fixeddrives");
  ASSERT_TRUE(files.AddDrive('c'));
  ASSERT_TRUE(files.AddDrive('e'));
  files.SetDriveKind('e', DriveKind::Removable);
  for (const char drive : {'m', 'n', 'r'}) ASSERT_TRUE(files.AddDrive(drive));
  files.SetDriveKind('m', DriveKind::Remote);
  files.SetDriveKind('n', DriveKind::Optical);
  files.SetDriveKind('r', DriveKind::RamDisk);
  CountingDrives counting(files);
  found::FixedDrivesOnly judge(counting);
  struct Case {
    const char* path;
    bool judged;
  };
  for (const Case& c : {Case{"C:\\Gone\\a.exe", true}, Case{"c:\\gone", true}, Case{"E:\\Music\\song.mp3", false},
                        Case{"e:\\x", false}, Case{"M:\\Share\\doc.txt", false}, Case{"N:\\setup.exe", false},
                        Case{"R:\\temp.dat", false}, Case{"Q:\\Nowhere\\x.exe", false},
                        Case{"\\\\server\\share\\x.exe", false}, Case{"\\\\?\\UNC\\server\\share\\x", false},
                        Case{"\\\\?\\C:\\Gone\\x", true}, Case{"\\\\?\\E:\\x", false}, Case{"relative\\x.exe", true},
                        Case{"", true}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(judge.CanJudge(c.path), c.judged);
    // A path that cannot be judged counts as there; a judged one is asked.
    EXPECT_EQ(judge.FileExists(c.path), !c.judged);
    EXPECT_EQ(judge.KindOf(c.path), c.judged ? found::PathKind::Missing : found::PathKind::File);
  }
  for (const auto& [letter, times] : counting.asked) {
    SCOPED_TRACE(std::string(1, letter));
    EXPECT_EQ(times, 1) << "each drive is asked once";
  }
}

TEST_F(ScanFixture, ValuesAndShortcutsOnDrivesThatAreAwayAreNotReported) {
  ASSERT_TRUE(sandbox_.files.AddDrive('e'));
  sandbox_.files.SetDriveKind('e', DriveKind::Removable);
  const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  SetText(kHkeyCurrentUser, "\\Software\\Player", "LastSong", "E:\\Music\\song.mp3");
  SetText(kHkeyCurrentUser, "\\Software\\Player", "Library", "Q:\\Library");
  SetText(kHkeyCurrentUser, "\\Software\\Player", "Share", "\\\\server\\music\\list.m3u");
  SetText(kHkeyCurrentUser, "\\Software\\Player", "Skin", "D:\\Player\\skin.dat");
  SetText(kHkeyCurrentUser, run, "Stick", "E:\\Tools\\sync.exe /tray");
  SetText(kHkeyCurrentUser, run, "Gone", "D:\\Tools\\sync.exe /tray");
  const std::string desktop = found::GlobalVars.UserProfileDir + "Desktop\\";
  MakeFolder(desktop);
  sandbox_.shell.SetShortcut(desktop + "Song.lnk", "E:\\Music\\song.mp3");
  sandbox_.shell.SetShortcut(desktop + "Skin.lnk", "D:\\Player\\skin.dat");
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(desktop + "Song.lnk", "L"));
  ASSERT_TRUE(sandbox_.files.WriteFileReplace(desktop + "Skin.lnk", "L"));
  RunScan({22, 8, 19});
  ASSERT_EQ(fatal_, "");
  std::vector<std::string> found;
  for (const auto& caption : {"HKEY_CURRENT_USER - Files and Folders", "Startup programs", "ShortCuts"}) {
    for (const Row& row : Rows(caption)) found.push_back(row.valueName.empty() ? row.keyPath : row.valueName);
  }
  // Only what names a missing file on the fixed drives C: and D:.
  EXPECT_EQ(found, (std::vector<std::string>{"Skin", "Gone", desktop + "Skin.lnk"}));
}

}  // namespace
}  // namespace scantest
