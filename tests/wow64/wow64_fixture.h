// What the tests in the 64-bit prefix share: the registry and the files as
// another program sees them, in the view asked for, and an undo list that
// puts back what a test made however it ends.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cleaner/app/threadclean.h"
#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/backends/win32/wow64.h"
#include "foundation/globals.h"
#include "foundation/registry.h"

namespace wow64test {

inline HKEY Root(found::RootHandle root) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

inline bool RawKeyExists(found::RootHandle root, const std::wstring& path, REGSAM view) {
  found::UniqueHkey key;
  return RegOpenKeyExW(Root(root), path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

inline bool RawValueExists(found::RootHandle root, const std::wstring& path, REGSAM view, const std::wstring& name) {
  found::UniqueHkey key;
  if (RegOpenKeyExW(Root(root), path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return false;
  return RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

inline bool RawWriteText(found::RootHandle root, const std::wstring& path, REGSAM view, const std::wstring& name,
                         const std::wstring& text) {
  found::UniqueHkey key;
  if (RegCreateKeyExW(Root(root), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.put(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

inline std::string SystemFolder() {
  wchar_t path[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  return found::Narrow(std::wstring(path, n)) + "\\";
}

// A file written with redirection off: in System32 it lands in the 64-bit
// folder only.
inline bool WriteNativeFile(const std::string& path, size_t bytes = 0) {
  found::FileRedirectionOff native;
  if (!native.Active()) return false;
  found::UniqueFileHandle file(CreateFileW(found::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const std::string data(bytes, 'x');
  DWORD written = 0;
  return bytes == 0 || (WriteFile(file.get(), data.data(), static_cast<DWORD>(bytes), &written, nullptr) &&
                        written == bytes);
}

inline bool MakeNativeFolder(const std::string& path) {
  found::FileRedirectionOff native;
  return native.Active() && CreateDirectoryW(found::Widen(path).c_str(), nullptr) != 0;
}

inline bool NativeItemExists(const std::string& path) {
  found::FileRedirectionOff native;
  return native.Active() && GetFileAttributesW(found::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deletes a file or a folder with everything in it, in the view that is on.
inline void DeleteTreeInView(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    (void)DeleteFileW(path.c_str());
    return;
  }
  std::vector<std::wstring> children;
  WIN32_FIND_DATAW data{};
  {
    found::UniqueFindHandle find(FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") children.push_back(path + L"\\" + name);
      } while (FindNextFileW(find.get(), &data));
    }
  }
  for (const std::wstring& child : children) DeleteTreeInView(child);
  (void)RemoveDirectoryW(path.c_str());
}

// What a test made, undone in reverse order when the test ends, passed or
// failed (a failed ASSERT returns early).
class Undo {
 public:
  Undo() = default;
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;
  ~Undo() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) (*step)();
  }

  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // A key with its subkeys, named in the native view (as our registry opens
  // it): the 32-bit copy is "\SOFTWARE\Wow6432Node\...".
  void Key(found::RootHandle root, const std::string& path) {
    Add([root, path] {
      found::TRegistry reg;
      reg.SetRootKey(root);
      (void)reg.DeleteKey(path);
    });
  }
  // A file or folder tree as seen through redirection, or natively.
  void Item(const std::string& path, bool native = false) {
    Add([path, native] {
      const std::wstring wide = found::Widen(path);
      if (!native) {
        DeleteTreeInView(wide);
        return;
      }
      found::FileRedirectionOff off;
      if (off.Active()) DeleteTreeInView(wide);
    });
  }

 private:
  std::vector<std::function<void()>> steps_;
};

// A repair of the ticked rows of `tree`, run to its end on `gui`.
struct RepairRun {
  bool ended = false;
  cleaner::RepairOutcome outcome;
  std::string backupFile, fatal;
};
inline RepairRun RunRepair(found::QueueDispatcher& gui, cleaner::ProblemTree& tree, cleaner::ScanDialogHost* dialog) {
  RepairRun run;
  auto* repair = new cleaner::TCleaning(gui, tree, dialog);
  repair->FreeOnTerminate = true;
  repair->OnTerminate = [&](found::TThread& t) {
    run.ended = true;
    run.outcome = static_cast<cleaner::TCleaning&>(t).Outcome();
    run.backupFile = static_cast<cleaner::TCleaning&>(t).BackupFile();
    run.fatal = t.FatalException();
  };
  (void)gui.ProcessUntil([&] { return run.ended; }, std::chrono::minutes(5));
  return run;
}

class Wow64 : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.Install();
    found::InitGlobalVars();
    ASSERT_TRUE(found::RunningUnderWow64()) << "this program must run in a 64-bit prefix";
  }

  found::Win32Platform platform_;
  Undo undo_;  // declared last: runs first, while the platform is still installed
};

}  // namespace wow64test
