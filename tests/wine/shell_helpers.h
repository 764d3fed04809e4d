// The shell as the Wine tests meet it: real shortcut files, made through the
// shell's own link object as Explorer and installers make them, and the
// folder where the recycle bin keeps what it receives.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "foundation/backends/win32/wide.h"

namespace winetest {

// Writes `lnk`, a shortcut to `target` (which need not exist).
inline bool MakeShortcut(const std::string& lnk, const std::string& target) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    ok = SUCCEEDED(link->SetPath(found::Widen(target).c_str())) &&
         SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
         SUCCEEDED(file->Save(found::Widen(lnk).c_str(), TRUE));
    if (file) file->Release();
    link->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();  // S_FALSE too: every successful call is balanced
  return ok;
}

// Under Wine the recycle bin is the host's trash below the private HOME the
// test session sets; its files folder as a Windows path ending with "\",
// empty when the session has none.
inline std::string RecycleBinFolder() {
  wchar_t home[MAX_PATH] = {};
  std::string trash;
  if (GetEnvironmentVariableW(L"XDG_DATA_HOME", home, MAX_PATH) != 0) {
    trash = "Z:" + found::Narrow(home) + "/Trash/files/";
  } else if (GetEnvironmentVariableW(L"HOME", home, MAX_PATH) != 0) {
    trash = "Z:" + found::Narrow(home) + "/.local/share/Trash/files/";
  }
  for (char& c : trash) {
    if (c == '/') c = '\\';
  }
  return trash;
}

}  // namespace winetest
