// The shortcut cleanup after an uninstall on the sandbox: which targets lie
// in the removed program's folder, which folders are walked, which files are
// looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "uninst/uninst_fixture.h"
#include "uninstaller/core/cleanshortcuts.h"

namespace {

constexpr const char* kAllUsers = "C:\\Documents and Settings\\All Users\\";
constexpr const char* kUser = "C:\\Documents and Settings\\user\\";

TEST(TargetInFolder, MatchesTheFolderAndItsSubfoldersOnly) {
  struct Case {
    const char* name;
    const char* target;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"program in the folder, other case", "C:\\Program Files\\Foo\\foo.exe", "C:\\PROGRAM FILES\\FOO\\", true},
      {"program in a subfolder", "C:\\Program Files\\Foo\\bin\\foo.exe", "C:\\PROGRAM FILES\\FOO\\", true},
      {"a sibling folder with the same start", "C:\\Program Files\\FooBar\\x.exe", "C:\\PROGRAM FILES\\FOO\\", false},
      {"the folder itself", "C:\\Program Files\\Foo", "C:\\PROGRAM FILES\\FOO\\", false},
      {"the folder given without backslash", "C:\\Program Files\\Foo\\foo.exe", "C:\\Program Files\\Foo", true},
      {"sibling, folder without backslash", "C:\\Program Files\\FooBar\\x.exe", "C:\\Program Files\\Foo", false},
      {"the folder appears further in", "D:\\Backup\\C:\\Program Files\\Foo\\foo.exe", "C:\\Program Files\\Foo\\",
       false},
      {"another folder", "C:\\WINDOWS\\notepad.exe", "C:\\Program Files\\Foo\\", false},
      {"empty target", "", "C:\\Program Files\\Foo\\", false},
      {"empty folder", "C:\\Program Files\\Foo\\foo.exe", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uninst::TargetInFolder(c.target, c.folder), c.inside) << c.name;
  }
}

class ShortcutCleanup : public uninsttest::UninstFixture {
 protected:
  // A shortcut file whose target the shell reports.
  void Shortcut(const std::string& path, const std::string& target) {
    MakeFile(path);
    sandbox_.shell.SetShortcut(path, target);
  }
  bool Exists(const std::string& path) { return sandbox_.files.FileExists(path); }
};

TEST_F(ShortcutCleanup, DeletesShortcutsIntoTheFolderInEverySixFolders) {
  const std::string foo = "C:\\Program Files\\Foo\\foo.exe";
  struct File {
    std::string path;
    std::string target;  // empty: no shortcut the shell can read
    bool deleted;
  };
  const std::string startMenu = std::string(kUser) + "Start Menu\\Programs\\";
  const File files[] = {
      {std::string(kAllUsers) + "Desktop\\Foo.lnk", foo, true},
      {std::string(kAllUsers) + "Recent\\Foo.LNK", foo, true},
      {std::string(kUser) + "Desktop\\Foo.Lnk", foo, true},
      {std::string(kUser) + "Recent\\readme.lnk", "C:\\Program Files\\Foo\\doc\\readme.txt", true},
      {std::string(kAllUsers) + "Start Menu\\Programs\\Foo\\Foo.lnk", foo, true},
      {startMenu + "Foo\\Tools\\Deep\\Setup.lnk", "C:\\Program Files\\Foo\\setup.exe", true},
      {startMenu + "FooBar.lnk", "C:\\Program Files\\FooBar\\x.exe", false},
      {startMenu + "Folder.lnk", "C:\\Program Files\\Foo", false},
      {startMenu + "Notepad.lnk", "C:\\WINDOWS\\notepad.exe", false},
      {startMenu + "Broken.lnk", "", false},
      {startMenu + "Foo\\Home.url", foo, false},
      {startMenu + "Foo\\Foo.lnk.txt", foo, false},
      {std::string(kUser) + "Favorites\\Foo.lnk", foo, false},
      {std::string(kUser) + "Desktop\\Foo.exe", foo, false},
  };
  for (const File& f : files) {
    if (f.target.empty()) {
      MakeFile(f.path);
    } else {
      Shortcut(f.path, f.target);
    }
  }
  uninst::CleanShortcuts("C:\\PROGRAM FILES\\FOO\\");
  for (const File& f : files) {
    EXPECT_EQ(Exists(f.path), !f.deleted) << f.path;
  }
  // Into the recycle bin, as the cleaner's repair sends shortcuts: a user can
  // get one back. (The bin numbers equal names as its host folder compares
  // them, so only the distinct ones are named here.)
  const std::vector<std::string> recycled = sandbox_.shell.RecycledNames();
  EXPECT_EQ(recycled.size(), 6u);
  for (const char* name : {"Setup.lnk", "readme.lnk"}) {
    EXPECT_NE(std::find(recycled.begin(), recycled.end(), name), recycled.end()) << name;
  }
}

TEST_F(ShortcutCleanup, EmptyOrProtectedFolderDeletesNothingAndWalksNothing) {
  const std::string desktop = std::string(kUser) + "Desktop\\";
  Shortcut(desktop + "Foo.lnk", "C:\\Program Files\\Foo\\foo.exe");
  Shortcut(desktop + "Notepad.lnk", "C:\\WINDOWS\\notepad.exe");
  for (const std::string folder : {"", "  ", "C:\\Program Files\\", "C:\\", "C:\\WINDOWS\\"}) {
    SCOPED_TRACE(folder);
    uninst::CleanShortcuts(folder);
    EXPECT_TRUE(Exists(desktop + "Foo.lnk"));
    EXPECT_TRUE(Exists(desktop + "Notepad.lnk"));
  }
  uninst::CleanShortcuts("");
  for (const std::string& asked : files_.FoldersAsked()) {
    EXPECT_EQ(asked.find("Desktop"), std::string::npos) << asked;
  }
}

// 64-bit Windows: a shortcut that stores "%ProgramFiles%\Foo\foo.exe" means
// the folder of the program that made it, but the shell resolves it for our
// 32-bit process as Program Files (x86) (Wine does not; the sandbox's table
// stands in for Windows). A literal path means what it says.
TEST_F(ShortcutCleanup, StoredProgramFilesVariableMeansEitherFolder) {
  SetEnv("ProgramFiles", "C:\\Program Files (x86)");
  SetEnv("CommonProgramFiles", "C:\\Program Files (x86)\\Common Files");
  SetEnv("ProgramW6432", "C:\\Program Files");
  SetEnv("CommonProgramW6432", "C:\\Program Files\\Common Files");
  found::InitGlobalVars();
  const std::string x86 = "C:\\Program Files (x86)\\";
  const std::string native = "C:\\Program Files\\";
  struct Case {
    const char* name;
    std::string removed;   // the folder of the program removed
    std::string resolved;  // the target as the shell gives it
    std::string stored;    // as the file holds it; empty: the resolved path
    std::string alive;     // a file that exists, empty: none
    bool deleted;
  };
  const Case cases[] = {
      {"64-bit program's shortcut read as x86", native + "Foo", x86 + "Foo\\foo.exe", "%ProgramFiles%\\Foo\\foo.exe", "",
       true},
      {"common files, lower-case variable", native + "Common Files\\Foo", x86 + "Common Files\\Foo\\foo.exe",
       "%commonprogramfiles%\\Foo\\foo.exe", "", true},
      {"literal x86 path is a 32-bit program's", native + "Foo", x86 + "Foo\\foo.exe", "", "", false},
      {"literal native path", native + "Foo", native + "Foo\\foo.exe", "", "", true},
      {"another program", native + "Foo", x86 + "Bar\\bar.exe", "%ProgramFiles%\\Bar\\bar.exe", "", false},
      {"32-bit program removed, its shortcut", x86 + "Foo", x86 + "Foo\\foo.exe", "%ProgramFiles%\\Foo\\foo.exe", "",
       true},
      {"32-bit program removed, the 64-bit one's stays", x86 + "Foo", x86 + "Foo\\foo.exe",
       "%ProgramFiles%\\Foo\\foo.exe", native + "Foo\\foo.exe", false},
  };
  const std::string link = std::string(kUser) + "Desktop\\Foo.lnk";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile(link);
    sandbox_.shell.SetShortcut(link, c.resolved, c.stored);
    if (!c.alive.empty()) MakeFile(c.alive);
    uninst::CleanShortcuts(c.removed);
    EXPECT_EQ(Exists(link), !c.deleted);
    if (!c.alive.empty()) {
      ASSERT_TRUE(sandbox_.files.DeleteOneFile(c.alive));
    }
  }
}

TEST_F(ShortcutCleanup, WorkerCleansOnItsOwnThreadAndFreesItself) {
  const std::string link = std::string(kUser) + "Desktop\\Foo.lnk";
  Shortcut(link, "C:\\Program Files\\Foo\\foo.exe");
  std::atomic<bool> done{false};
  auto* worker = new uninst::TCleanShortcuts(gui_, "C:\\Program Files\\Foo\\");
  // Read on the GUI thread after the body returned, so setting it here is in time.
  worker->OnTerminate = [&](found::TThread&) { done = true; };
  ASSERT_TRUE(gui_.ProcessUntil([&] { return done.load(); }));
  EXPECT_FALSE(Exists(link));
}

TEST(ShortcutFolders, AreTheSixProfileFoldersInOrder) {
  found::GlobalVars.AllUsersDir = "C:\\All\\";
  found::GlobalVars.UserProfileDir = "C:\\Me\\";
  EXPECT_EQ(uninst::ShortcutFolders(),
            (std::vector<std::string>{"C:\\All\\Desktop", "C:\\All\\Recent", "C:\\Me\\Desktop", "C:\\Me\\Recent",
                                      "C:\\All\\Start Menu\\programs", "C:\\Me\\Start Menu\\programs"}));
}

}  // namespace
