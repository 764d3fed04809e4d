// The shell's known folders of the Wine prefix (32-bit; wow64_tests asks the
// same of the 64-bit one): none of them is ever deleted.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/globals.h"
#include "wine/known_folders.h"

namespace {

TEST(KnownFoldersOnWine, EveryKnownFolderOfThePrefixIsProtected) {
  const found::TGlobalVars saved = found::GlobalVars;
  {
    found::Win32Platform platform;
    platform.Install();
    found::InitGlobalVars();
    winetest::ExpectTheShellsFoldersProtected();
  }
  found::GlobalVars = saved;
}

}  // namespace
#endif
