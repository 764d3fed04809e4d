// The registry editor's window as a test sees it from outside.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/backends/win32/wide.h"

namespace regedittest {

inline BOOL CALLBACK FindStatusBar(HWND hwnd, LPARAM param) {
  wchar_t name[64];
  if (GetClassNameW(hwnd, name, 64) && lstrcmpiW(name, L"msctls_statusbar32") == 0) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The editor's status bar names the selected key: computer name, "\", path.
inline std::string EditorStatus(HWND editor) {
  HWND status = nullptr;
  EnumChildWindows(editor, &FindStatusBar, reinterpret_cast<LPARAM>(&status));
  if (!status) return {};
  wchar_t text[1024] = {};
  SendMessageW(status, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return found::Narrow(text);
}

inline void CloseEditor() {
  if (HWND editor = FindWindowW(L"RegEdit_RegEdit", nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(editor, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(editor, WM_CLOSE, 0, 0);
    if (process) {
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
  }
}

}  // namespace regedittest
