// What the Wine tests of the uninstall manager's windows share about their
// session: the test programs built beside the test, the machine's Uninstall
// key and the files the programs leave.
#pragma once

#include <windows.h>

#include <string>

#include "cleanerwin/gui_driver.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/functions.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "uninstaller/core/resultdata.h"
#include "uninstaller/win32/main.h"

namespace uninsttest {

// The folder of the running test program, ending with "\"; the test
// installers and the payload lie in its "installers" folder.
inline std::string TestFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::string file = found::Narrow(std::wstring(path, n));
  return file.substr(0, file.find_last_of('\\') + 1);
}

// Runs the NSIS installer cobalt-<program>-setup.exe silently, with more
// options after /S; true when it ended with 0.
inline bool InstallTestProgram(const std::string& program, const std::string& options = "") {
  return found::RunAndWait("\"" + TestFolder() + "installers\\cobalt-" + program + "-setup.exe\" /S" + options, 1) == 0;
}

// Whether the machine's Uninstall key holds the entry.
inline bool KeyExists(const std::string& keyName) {
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  return reg.KeyExists(uninst::EntryKeyPath(keyName));
}

// Lists the programs again and waits for the listing to end; `listings`
// counts the listings the window has ended (its OnListingDone).
[[nodiscard]] inline bool Relist(uninst::TfrmUninstaller& window, const int& listings) {
  const int before = listings;
  window.actRefresh->Execute();
  return guidriver::PumpUntil([&] { return listings > before && !window.Listing(); });
}

inline bool FileExists(const std::string& path) { return found::CurrentPlatform().files->FileExists(path); }
inline bool FolderExists(const std::string& path) { return found::CurrentPlatform().files->DirectoryExists(path); }

}  // namespace uninsttest
