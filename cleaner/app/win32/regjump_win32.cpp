#include "cleaner/app/win32/regjump_win32.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "cleaner/app/regjump.h"
#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/globals.h"

namespace cleaner {
namespace {

struct ClassSearch {
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK MatchClass(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ClassSearch*>(param);
  wchar_t name[64];
  if (GetClassNameW(hwnd, name, 64) && lstrcmpiW(name, search->className) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The first window of that class below `parent`. Windows' editor has its tree
// and list as direct children; Wine's nests them one level deeper, so every
// descendant is searched.
HWND FindDescendant(HWND parent, const wchar_t* className) {
  ClassSearch search{className, nullptr};
  EnumChildWindows(parent, &MatchClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void BringForward(HWND hwnd) {
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
}

bool IsPaced() {
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  return EnumDisplaySettingsW(nullptr, 0, &mode) && mode.dmBitsPerPel > 8;
}

// How long a started editor may take to show its main window and to become
// ready for input.
constexpr DWORD kEditorStartMs = 10000;
constexpr DWORD kEditorPollMs = 50;

// The editor of the Windows folder: on 64-bit Windows the 64-bit one, which
// shows the native view our paths name. The regedit.exe a 32-bit process finds
// in System32 (SysWOW64) hands over to that one and exits at once, and Wine's
// 32-bit editor hands over and waits: so the window is looked for, whichever
// process shows it, and that process is waited for.
HWND FindOrStartEditor() {
  HWND editor = FindWindowW(L"RegEdit_RegEdit", nullptr);
  if (editor) return editor;
  const std::wstring program = found::Widen(found::GlobalVars.WindowsDir + "regedit.exe");
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return nullptr;
  for (DWORD waited = 0; !editor; waited += kEditorPollMs) {
    if (waited >= kEditorStartMs) return nullptr;
    Sleep(kEditorPollMs);
    editor = FindWindowW(L"RegEdit_RegEdit", nullptr);
  }
  DWORD processId = 0;
  GetWindowThreadProcessId(editor, &processId);
  found::UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (process) WaitForInputIdle(process.get(), kEditorStartMs);
  return editor;
}

}  // namespace

void JumpToRegistryKey(const std::string& path, const std::string& valueName) {
  if (ResolveRootKey(path) == 0) return;
  const bool paced = IsPaced();
  const HWND editor = FindOrStartEditor();
  if (!editor) return;
  ShowWindow(editor, SW_SHOW);
  SetForegroundWindow(editor);
  const HWND tree = FindDescendant(editor, L"SysTreeView32");
  if (!tree) return;
  BringForward(tree);
  HWND list = nullptr;
  // A repeat count of 1, as the keyboard sends: Wine's tree and list ignore
  // characters that come without one.
  constexpr LPARAM kOnce = 1;
  for (const JumpStep& step : JumpSequence(path, valueName, paced)) {
    switch (step.kind) {
      case JumpStep::TreeKeyDown: SendMessageW(tree, WM_KEYDOWN, step.code, kOnce); break;
      case JumpStep::TreeChar: SendMessageW(tree, WM_CHAR, step.code, kOnce); break;
      case JumpStep::TreeClick: SendMessageW(tree, WM_LBUTTONDOWN, step.code, 0); break;
      case JumpStep::Pause: Sleep(step.code); break;
      case JumpStep::FocusList:
        list = FindDescendant(editor, L"SysListView32");
        if (!list) return;
        BringForward(list);
        break;
      case JumpStep::ListKeyDown: SendMessageW(list, WM_KEYDOWN, step.code, kOnce); break;
      case JumpStep::ListChar: SendMessageW(list, WM_CHAR, step.code, kOnce); break;
    }
  }
  BringForward(editor);
}

}  // namespace cleaner
