// A protected folder named through a short name and ".." after a folder that
// is gone: Windows has no long form for such a path, yet the shell deletes
// the folder it names. The sandbox answers as Windows (and Wine) do. And the
// folders users keep their data in, on machines of several users.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/functions.h"
#include "foundation/registry.h"
#include "foundation/globals.h"
#include "xp_machine.h"

#ifdef _WIN32
#include <windows.h>

#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_files.h"
#endif

namespace {

class PathSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = found::GlobalVars;
    sandbox_.Install();
    testmachine::SetUpXpMachine(sandbox_);
    testmachine::MakeFolder(sandbox_.files, "C:\\Program Files\\Vendor\\App");
  }
  void TearDown() override { found::GlobalVars = saved_; }

  found::SandboxPlatform sandbox_;
  found::TGlobalVars saved_;
};

TEST_F(PathSafety, TheSandboxHasNoLongFormForDotsAfterAMissingFolder) {
  EXPECT_TRUE(sandbox_.files.DirectoryExists("C:\\PROGRA~1\\Gone\\.."));
  EXPECT_EQ(sandbox_.files.LongPathName("C:\\PROGRA~1\\Gone\\.."), std::nullopt);
  EXPECT_EQ(sandbox_.files.LongPathName("C:\\PROGRA~1\\Vendor\\.."), "C:\\Program Files\\Vendor\\..");
  EXPECT_EQ(sandbox_.files.LongPathName("C:\\PROGRA~1\\.\\Vendor\\"), "C:\\Program Files\\.\\Vendor\\");
}

TEST_F(PathSafety, DotsAfterAMissingFolderStillNameTheProtectedFolder) {
  const char* const refused[] = {
      "C:\\PROGRA~1\\Gone\\..",
      "C:\\PROGRA~1\\Gone\\..\\",
      "C:\\PROGRA~1\\Gone\\.\\..",
      "C:\\PROGRA~1\\Vendor\\Gone\\..\\..",
      "C:\\PROGRA~1\\COMMON~1\\Gone\\..",
      "C:\\DOCUME~1\\Gone\\..\\user",
      "C:\\WINDOWS\\Gone\\..\\SYSTEM32",
  };
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(found::IsProtectedFolder(path));
    EXPECT_FALSE(found::DeletePath(path, false));
    EXPECT_FALSE(found::DeletePath(path, true));
  }
  for (const char* folder : {"C:\\Program Files\\Vendor\\App", "C:\\Program Files\\Common Files",
                             "C:\\Documents and Settings\\user", "C:\\WINDOWS\\system32"}) {
    EXPECT_TRUE(sandbox_.files.DirectoryExists(folder)) << folder;
  }
}

TEST_F(PathSafety, DotsThatNameAnOrdinaryFolderStillLetItGo) {
  EXPECT_FALSE(found::IsProtectedFolder("C:\\PROGRA~1\\Vendor\\Gone\\.."));
  EXPECT_TRUE(found::DeletePath("C:\\PROGRA~1\\Vendor\\App\\Gone\\..", false));
  EXPECT_FALSE(sandbox_.files.DirectoryExists("C:\\Program Files\\Vendor\\App"));
  EXPECT_TRUE(sandbox_.files.DirectoryExists("C:\\Program Files\\Vendor"));
}

// A Windows 10 machine of three users. The running user anna has her
// documents on D:, ben's settings are loaded (he is signed in too) and keep
// his documents in his cloud drive; carl has never been signed in here, and
// an old profile folder lingers that ProfileList no longer names.
class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = found::GlobalVars;
    ASSERT_TRUE(sandbox_.files.AddDrive('d'));
    ASSERT_TRUE(sandbox_.files.AddDrive('e'));
    sandbox_.Install();
    found::CurrentPlatform().registry = &registry_;
    auto& system = sandbox_.system;
    system.SetVersion({10, 0, 2});
    for (const auto& [name, value] : {std::pair{"SystemDrive", "C:"}, {"windir", "C:\\Windows"},
                                      {"ProgramFiles", "C:\\Program Files (x86)"}, {"ProgramW6432", "C:\\Program Files"},
                                      {"APPDATA", "C:\\Users\\anna\\AppData\\Roaming"},
                                      {"TEMP", "C:\\Users\\anna\\AppData\\Local\\Temp"},
                                      {"ALLUSERSPROFILE", "C:\\ProgramData"}, {"USERPROFILE", "C:\\Users\\anna"}}) {
      system.SetEnvironment(name, value);
    }
    system.SetSystemDirectory("C:\\Windows\\system32");
    system.SetKnownFolders({"C:\\Users\\anna\\Desktop", "D:\\Docs", "C:\\Users\\anna\\AppData\\Local",
                            "C:\\Users\\anna\\AppData\\LocalLow", "C:\\Users\\anna\\AppData\\Local\\Programs",
                            "C:\\Users\\anna\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
                            "C:\\ProgramData", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu", "C:\\Users\\Public\\Desktop",
                            "C:\\Windows\\Fonts", "C:\\Users\\Default\\AppData\\Local"});
    for (const char* folder : {"C:\\Users\\anna\\AppData\\Local\\Vendor App", "C:\\Users\\ben\\AppData",
                               "C:\\Users\\carl", "C:\\Users\\old.profile", "C:\\Users\\Public", "C:\\Users\\Default",
                               "C:\\Windows\\system32", "D:\\Docs", "E:\\Music", "C:\\ProgramData\\Vendor"}) {
      testmachine::MakeFolder(sandbox_.files, folder);
    }
    const std::string list = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    SetText(found::kHkeyLocalMachine, list, "ProfilesDirectory", "%SystemDrive%\\Users", true);
    SetText(found::kHkeyLocalMachine, list, "Default", "%SystemDrive%\\Users\\Default", true);
    SetText(found::kHkeyLocalMachine, list, "Public", "%SystemDrive%\\Users\\Public", true);
    SetText(found::kHkeyLocalMachine, list, "ProgramData", "%SystemDrive%\\ProgramData", true);
    SetText(found::kHkeyLocalMachine, list + "\\S-1-5-18", "ProfileImagePath",
            "%systemroot%\\system32\\config\\systemprofile", true);
    SetText(found::kHkeyLocalMachine, list + "\\S-1-5-21-1-1001", "ProfileImagePath", "C:\\Users\\anna", false);
    SetText(found::kHkeyLocalMachine, list + "\\S-1-5-21-1-1002", "ProfileImagePath", "%SystemDrive%\\Users\\ben", true);
    SetText(found::kHkeyLocalMachine, list + "\\S-1-5-21-1-1003", "ProfileImagePath", "%SystemDrive%\\Users\\carl", true);
    const std::string shellFolders = "\\S-1-5-21-1-1002\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    SetText(found::kHkeyUsers, shellFolders, "Personal", "%USERPROFILE%\\OneDrive\\Documents", true);
    SetText(found::kHkeyUsers, shellFolders, "My Music", "E:\\Music", false);
    SetText(found::kHkeyUsers, shellFolders, "My Video", "%BENSVIDEOS%\\Videos", true);
    found::InitGlobalVars();
  }
  void TearDown() override { found::GlobalVars = saved_; }

  void SetText(found::RootHandle root, const std::string& key, const std::string& name, const std::string& text,
               bool expandable) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(key, true)) << key;
    if (expandable) {
      reg.WriteExpandString(name, text);
    } else {
      reg.WriteString(name, text);
    }
  }

  found::SandboxPlatform sandbox_;
  found::SandboxRegistry registry_;
  found::TGlobalVars saved_;
};

TEST_F(UserFolders, EveryUsersFoldersAreProtectedAndWhatProgramsKeepThereIsNot) {
  struct Row {
    const char* path;
    bool isProtected;
  };
  const Row rows[] = {
      // The running user's known folders, also redirected ones.
      {"C:\\Users\\anna\\AppData\\Local", true},
      {"C:\\Users\\anna\\AppData\\Local\\Programs", true},
      {"C:\\Users\\anna\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu", true},
      {"D:\\Docs", true},
      {"D:\\", true},
      // The same folders in every other profile, those ProfileList names and
      // those its profiles folder holds.
      {"C:\\Users\\ben\\AppData\\Local", true},
      {"C:\\Users\\carl\\AppData\\LocalLow", true},
      {"C:\\Users\\old.profile\\AppData\\Local\\Programs", true},
      {"C:\\Users\\Default\\AppData\\Local", true},
      {"C:\\Users\\Public\\Desktop", true},
      // What another signed-in user's settings name.
      {"C:\\Users\\ben\\OneDrive\\Documents", true},
      {"E:\\Music", true},
      // Folders directly inside a profile, known or not.
      {"C:\\Users\\anna\\Downloads", true},
      {"C:\\Users\\ben\\Dropbox", true},
      {"C:\\Users\\Public\\Cobalt", true},
      {"C:\\Users\\carl\\AppData", true},
      {"C:\\Users", true},
      // All users' folders; anything inside the Windows folder.
      {"C:\\ProgramData", true},
      {"C:\\ProgramData\\Microsoft\\Windows", true},
      {"C:\\Windows\\Fonts", true},
      {"C:\\Windows\\Installer\\{C0BA17E5}", true},
      {"C:\\Windows\\system32\\config\\systemprofile\\AppData\\Local", true},
      {"C:\\Program Files", true},
      // Where programs are installed and keep their data.
      {"C:\\Users\\anna\\AppData\\Local\\Vendor App", false},
      {"C:\\Users\\anna\\AppData\\Local\\Programs\\Vendor App", false},
      {"C:\\Users\\ben\\AppData\\Roaming\\Vendor", false},
      {"C:\\Users\\ben\\OneDrive\\Documents\\Vendor", false},
      {"C:\\ProgramData\\Vendor", false},
      {"C:\\Program Files\\Vendor", false},
      {"D:\\Docs\\Vendor", false},
      {"E:\\Videos", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(found::IsProtectedFolder(row.path), row.isProtected);
  }
}

TEST_F(UserFolders, TheOldLayoutNamesItsSharedProfilesInsideTheProfilesFolder) {
  const std::string list = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  found::TRegistry reg(registry_);
  reg.SetRootKey(found::kHkeyLocalMachine);
  ASSERT_TRUE(reg.DeleteKey(list));
  SetText(found::kHkeyLocalMachine, list, "ProfilesDirectory", "%SystemDrive%\\Documents and Settings", true);
  SetText(found::kHkeyLocalMachine, list, "AllUsersProfile", "All Users", false);
  SetText(found::kHkeyLocalMachine, list, "DefaultUserProfile", "Default User", false);
  sandbox_.system.SetKnownFolders({});
  found::InitGlobalVars();
  EXPECT_TRUE(found::IsProtectedFolder("C:\\Documents and Settings\\Default User\\Start Menu"));
  EXPECT_TRUE(found::IsProtectedFolder("C:\\Documents and Settings\\All Users\\Application Data"));
  EXPECT_FALSE(found::IsProtectedFolder("C:\\Documents and Settings\\All Users\\Application Data\\Vendor"));
}

#ifdef _WIN32
// What the sandbox follows: the system's own long form of such a path.
TEST(Win32PathSafety, TheSystemHasNoLongFormForDotsAfterAMissingFolder) {
  wchar_t programFiles[MAX_PATH + 1] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
  wchar_t shortForm[MAX_PATH + 1] = {};
  ASSERT_GT(::GetShortPathNameW(programFiles, shortForm, MAX_PATH), 0u);
  const std::string shortPath = found::Narrow(shortForm);
  found::Win32FileSystem files;
  EXPECT_TRUE(files.DirectoryExists(shortPath + "\\Gone\\.."));
  EXPECT_EQ(files.LongPathName(shortPath + "\\Gone\\.."), std::nullopt);
  EXPECT_EQ(files.LongPathName(shortPath), found::Narrow(programFiles));

  // And the test that guards every deletion still sees the folder in it.
  struct Restore {
    found::Platform platform = found::CurrentPlatform();
    found::TGlobalVars globals = found::GlobalVars;
    ~Restore() {
      found::SetCurrentPlatform(platform);
      found::GlobalVars = globals;
    }
  } restore;
  found::Platform p = restore.platform;
  p.files = &files;
  found::SetCurrentPlatform(p);
  found::GlobalVars = found::TGlobalVars{};
  found::GlobalVars.ProgramFilesDir = found::Narrow(programFiles) + "\\";
  EXPECT_TRUE(found::IsProtectedFolder(shortPath + "\\Gone\\.."));
  EXPECT_TRUE(found::IsProtectedFolder(shortPath + "\\Gone\\..\\"));
  EXPECT_FALSE(found::IsProtectedFolder(found::Narrow(programFiles) + "\\Gone"));
}
#endif

}  // namespace
