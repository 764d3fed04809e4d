// The platform under WOW64 where a path names something only the 64-bit view
// holds: starting a program, listing a folder, the shell's deletion, and the
// registry editor that "Open in Regedit" drives.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "cleaner/app/win32/regjump_win32.h"
#include "cleanerwin/regedit_window.h"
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

}  // namespace
