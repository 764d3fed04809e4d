// A protected folder named through a short name and ".." after a folder that
// is gone: Windows has no long form for such a path, yet the shell deletes
// the folder it names. The sandbox answers as Windows (and Wine) do.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/functions.h"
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
