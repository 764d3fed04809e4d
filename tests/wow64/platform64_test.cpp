// The platform under WOW64 where a path names something only the 64-bit view
// holds: starting a program, listing a folder, the shell's deletion, and the
// registry editor that "Open in Regedit" drives; and the shell's known
// folders of the 64-bit prefix, which are never deleted.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "cleaner/app/win32/regjump_win32.h"
#include "cleanerwin/regedit_window.h"
#include "foundation/functions.h"
#include "uninstaller/core/threadfindicon.h"
#include "wine/known_folders.h"
#include "wow64/wow64_fixture.h"

namespace {

using namespace wow64test;

// Our key paths name the native view; the editor must show that view too.
TEST_F(Wow64, OpenInRegeditShowsAKeyOnlyTheNativeViewHas) {
  const std::string key = "\\Software\\CobaltJump64\\Native Only";
  undo_.Key(found::kHkeyLocalMachine, "\\Software\\CobaltJump64");
  undo_.Add(regedittest::CloseEditor);
  {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("Some Value", "x");
  }
  ASSERT_FALSE(RawKeyExists(found::kHkeyLocalMachine, L"Software\\CobaltJump64", KEY_WOW64_32KEY));
  regedittest::CloseEditor();

  const std::string path = "HKEY_LOCAL_MACHINE" + key;
  cleaner::JumpToRegistryKey(path, "Some Value");
  const HWND editor = FindWindowW(L"RegEdit_RegEdit", nullptr);
  ASSERT_NE(editor, nullptr) << "the first jump finds the editor it started";
  const std::string status = regedittest::EditorStatus(editor);
  ASSERT_GE(status.size(), path.size()) << status;
  EXPECT_EQ(status.substr(status.size() - path.size()), path) << status;
  DWORD pid = 0;
  GetWindowThreadProcessId(editor, &pid);
  found::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  ASSERT_TRUE(process);
  BOOL wow64 = TRUE;
  ASSERT_TRUE(IsWow64Process(process.get(), &wow64));
  EXPECT_FALSE(wow64) << "the 64-bit editor";
}

std::string ThisProgram() {
  wchar_t self[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return found::Narrow(std::wstring(self, n));
}

// An uninstaller only the 64-bit System32 holds passes the existence test
// (both views); it must also start, or the user is offered to remove the
// entry of a program that is installed.
TEST_F(Wow64, ProgramOnlyTheNativeSystem32HoldsIsStarted) {
  const std::string program = SystemFolder() + "cobaltnativehelper.exe";
  undo_.Item(program, true);
  {
    found::FileRedirectionOff native;
    ASSERT_TRUE(native.Active());
    ASSERT_TRUE(CopyFileW(found::Widen(ThisProgram()).c_str(), found::Widen(program).c_str(), FALSE));
  }
  ASSERT_EQ(GetFileAttributesW(found::Widen(program).c_str()), INVALID_FILE_ATTRIBUTES) << "not seen redirected";
  ASSERT_TRUE(found::CurrentPlatform().files->FileExists(program));

  const std::string command =
      "\"" + program + "\" --gtest_also_run_disabled_tests --gtest_filter=Wow64Helper.DISABLED_ExitsWithSeven";
  EXPECT_EQ(found::RunAndWait(command, SW_SHOWNORMAL), 7);
  EXPECT_EQ(found::RunAndWait("\"" + SystemFolder() + "cobaltnowhere.exe\" /S", SW_SHOWNORMAL), -1);
}

// Runs only when started by the test above: its exit code shows it ran.
TEST(Wow64Helper, DISABLED_ExitsWithSeven) { ExitProcess(7); }

// The shell deletes through redirection: an item of the 64-bit view that
// redirection does not reach stays, and the deletion reports failure, rather
// than missing it or deleting SysWOW64's item of the same name.
TEST_F(Wow64, ShellDeletionRefusesAnItemRedirectionDoesNotReach) {
  const std::string system = SystemFolder();
  const std::string nativeFolder = system + "CobaltNativeOnly";
  const std::string nativeFile = system + "cobaltnativeonly.dat";
  const std::string twin = system + "CobaltTwin";  // one folder in each view
  const std::string redirectedFolder = system + "CobaltRedirected";
  for (const std::string& path : {nativeFolder, nativeFile, twin}) undo_.Item(path, true);
  for (const std::string& path : {twin, redirectedFolder}) undo_.Item(path);
  ASSERT_TRUE(MakeNativeFolder(nativeFolder));
  ASSERT_TRUE(WriteNativeFile(nativeFolder + "\\data.dat", 10));
  ASSERT_TRUE(WriteNativeFile(nativeFile, 10));
  ASSERT_TRUE(MakeNativeFolder(twin));
  auto& files = *found::CurrentPlatform().files;
  for (const std::string& folder : {twin, redirectedFolder}) {  // through redirection: in SysWOW64
    ASSERT_TRUE(CreateDirectoryW(found::Widen(folder).c_str(), nullptr));
    ASSERT_TRUE(files.WriteFileReplace(folder + "\\data.dat", "x"));
  }
  const auto redirectedExists = [](const std::string& path) {
    return GetFileAttributesW(found::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  };

  struct Case {
    std::string path;
    bool deleted;
  };
  for (const Case& c : {Case{nativeFolder, false}, Case{nativeFile, false}, Case{twin, false},
                        Case{redirectedFolder, true}}) {
    SCOPED_TRACE(c.path);
    for (const bool toRecycleBin : {true, false}) {
      EXPECT_EQ(found::CurrentPlatform().shell->DeleteItem(c.path, toRecycleBin), c.deleted);
      if (c.deleted) break;
    }
    EXPECT_EQ(NativeItemExists(c.path), !c.deleted);
  }
  EXPECT_TRUE(redirectedExists(twin)) << "SysWOW64's folder of that name stays too";
  EXPECT_FALSE(redirectedExists(redirectedFolder));
}

// A folder only the 64-bit view holds exists for DirectoryExists; its size,
// date, files and icon come from there too.
TEST_F(Wow64, FolderOnlyTheNativeViewHasIsListedThere) {
  const std::string folder = SystemFolder() + "CobaltNativeFolder";
  undo_.Item(folder, true);
  ASSERT_TRUE(MakeNativeFolder(folder));
  ASSERT_TRUE(MakeNativeFolder(folder + "\\sub"));
  ASSERT_TRUE(WriteNativeFile(folder + "\\app.exe", 1234));
  ASSERT_TRUE(WriteNativeFile(folder + "\\notes.txt", 10));
  ASSERT_TRUE(WriteNativeFile(folder + "\\sub\\more.dat", 100));
  ASSERT_EQ(GetFileAttributesW(found::Widen(folder).c_str()), INVALID_FILE_ATTRIBUTES) << "not seen redirected";
  ASSERT_TRUE(found::CurrentPlatform().files->DirectoryExists(folder));

  EXPECT_EQ(found::FolderSize(folder), 1344);
  EXPECT_NE(found::FolderCreationTime(folder), 0);
  EXPECT_EQ(found::FileSizeOf(folder + "\\app.exe"), 1234u);
  EXPECT_EQ(uninst::IconFileOfFolder(folder), folder + "\\app.exe");
}

// The table of the 64-bit prefix: Program Files and its (x86) twin, SysWOW64,
// both Common Files, besides the profile folders.
TEST_F(Wow64, EveryKnownFolderOfThePrefixIsProtected) { winetest::ExpectTheShellsFoldersProtected(); }

}  // namespace
