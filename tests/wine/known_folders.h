// The shell's own table of known folders in the Wine session's prefix, asked
// through the known-folder manager as any program asks it, and the check that
// the uninstall manager never deletes one of them, nor a folder directly
// inside a profile, while a program's own folder below them stays deletable.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "foundation/backends/win32/wide.h"
#include "foundation/functions.h"
#include "foundation/globals.h"

namespace winetest {

struct ShellFolder {
  std::string name;
  std::string path;
};

// Every known folder that has a path for the running user, named as the
// manager names it.
inline std::vector<ShellFolder> ShellKnownFolders() {
  std::vector<ShellFolder> folders;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IKnownFolderManager* manager = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                 reinterpret_cast<void**>(&manager)))) {
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&ids, &count))) {
      for (UINT i = 0; i < count; ++i) {
        PWSTR path = nullptr;
        if (SHGetKnownFolderPath(ids[i], KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK && path && *path) {
          ShellFolder folder{"#" + std::to_string(i), found::Narrow(path)};
          IKnownFolder* known = nullptr;
          KNOWNFOLDER_DEFINITION definition{};
          if (SUCCEEDED(manager->GetFolder(ids[i], &known)) && SUCCEEDED(known->GetFolderDefinition(&definition))) {
            if (definition.pszName) folder.name = found::Narrow(definition.pszName);
            FreeKnownFolderDefinitionFields(&definition);
          }
          if (known) known->Release();
          folders.push_back(folder);
        }
        CoTaskMemFree(path);
      }
      CoTaskMemFree(ids);
    }
    manager->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return folders;
}

// The folders directly inside `folder` as the file system lists them.
inline std::vector<std::string> SubfoldersOf(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileW(found::Widen(found::AddBackslash(folder) + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") {
      names.push_back(found::AddBackslash(folder) + found::Narrow(name));
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// Call with the Win32 platform installed and GlobalVars filled from it.
inline void ExpectTheShellsFoldersProtected() {
  const std::vector<ShellFolder> table = ShellKnownFolders();
  ASSERT_GE(table.size(), 30u) << "the prefix's shell names its folders";
  int unprotected = 0;
  for (const ShellFolder& folder : table) {
    const bool isProtected = found::IsProtectedFolder(folder.path);
    if (!isProtected) ++unprotected;
    EXPECT_TRUE(isProtected) << folder.name << ": " << folder.path;
  }
  EXPECT_EQ(unprotected, 0) << "of " << table.size() << " known folders";

  // Every profile in the profiles folder, with everything directly in it.
  const std::string& profile = found::GlobalVars.UserProfileDir;
  ASSERT_FALSE(profile.empty());
  const std::string profiles = profile.substr(0, profile.find_last_of('\\', profile.size() - 2) + 1);
  for (const std::string& user : SubfoldersOf(profiles)) {
    EXPECT_TRUE(found::IsProtectedFolder(user)) << user;
    for (const std::string& inside : SubfoldersOf(user)) EXPECT_TRUE(found::IsProtectedFolder(inside)) << inside;
  }

  // A program's own folder there is its to delete.
  wchar_t local[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  const std::string program = found::Narrow(local) + "\\Cobalt Known Folder Test";
  ASSERT_TRUE(CreateDirectoryW(found::Widen(program).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(found::IsProtectedFolder(program));
  EXPECT_FALSE(found::IsProtectedFolder(found::Narrow(local) + "\\Programs\\Cobalt Known Folder Test"));
  EXPECT_FALSE(found::IsProtectedFolder(found::GlobalVars.ProgramFilesDir + "Cobalt Known Folder Test"));
  RemoveDirectoryW(found::Widen(program).c_str());
}

}  // namespace winetest
