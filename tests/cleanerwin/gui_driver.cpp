/*
 * Implements the user-like driver with plain Win32 calls. Menu items are found by caption, with
 * the accelerator marks and the shortcut text stripped, and chosen by sending WM_COMMAND after the
 * same init messages the system sends when a menu opens. Children are found by class and caption
 * through EnumChildWindows. Answerer registers a thread timer whose id maps to the object in a
 * shared table; each tick, which any modal loop keeps dispatching, looks among the thread's
 * visible windows for the next expected one and hands it to its action. The actions press buttons,
 * type a file name, or walk a pop-up menu with posted keys.
 */
#include "gui_driver.h"

#include <algorithm>
#include <map>

#include "foundation/backends/win32/wide.h"

namespace guidriver {

namespace {

// Menu captions without the accelerator mark and the shortcut text.
std::string PlainCaption(const std::wstring& text) {
  // Stops at the tab before the shortcut text, drops a single '&' and keeps one of "&&": "&Export
  // ...\tCtrl+E" becomes "Export ..." and "A&&B" becomes "A&B".
  std::wstring plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\t') break;
    if (text[i] == L'&') {
      if (i + 1 < text.size() && text[i + 1] == L'&') plain += text[++i];
      continue;
    }
    plain += text[i];
  }
  return found::Narrow(plain);
}

int FindItem(HMENU menu, const std::string& caption) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t buffer[256] = {};
    // Reads at most 256 characters by position; the first item whose plain caption matches wins,
    // and -1 means none matched.
    GetMenuStringW(menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
    if (PlainCaption(buffer) == caption) return i;
  }
  return -1;
}

// The item's position in the opened submenu, or nothing.
bool OpenMenu(HWND frame, const std::string& top, const std::string& item, HMENU& submenu, int& position) {
  HMENU bar = GetMenu(frame);
  if (!bar) return false;
  const int t = FindItem(bar, top);
  if (t < 0) return false;
  submenu = GetSubMenu(bar, t);
  if (!submenu) return false;
  // What the system sends before it shows the menu; the program refreshes it.
  SendMessageW(frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  // The position t of the submenu and FALSE, because it is not the window menu.
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(submenu), MAKELPARAM(t, FALSE));
  position = FindItem(submenu, item);
  return position >= 0;
}

// A timer callback receives only the timer id, so this table maps each id back to its Answerer.
std::map<UINT_PTR, Answerer*>& Timers() {
  static std::map<UINT_PTR, Answerer*> timers;
  return timers;
}

struct FindData {
  std::wstring className;
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindChildProc(HWND window, LPARAM param) {
  auto* data = reinterpret_cast<FindData*>(param);
  wchar_t cls[128] = {};
  GetClassNameW(window, cls, 128);
  // Class names are compared without case; an empty class or caption matches any window.
  if (!data->className.empty() && _wcsicmp(cls, data->className.c_str()) != 0) return TRUE;
  if (!data->caption.empty()) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    // Compares the plain caption, so a button shown as "&Close" matches "Close".
    if (PlainCaption(text) != found::Narrow(data->caption)) return TRUE;
  }
  data->found = window;
  // Returning FALSE stops the enumeration, so the first match in enumeration order is returned.
  return FALSE;
}

struct TopData {
  std::vector<HWND> windows;
};

BOOL CALLBACK TopProc(HWND window, LPARAM param) {
  if (IsWindowVisible(window)) reinterpret_cast<TopData*>(param)->windows.push_back(window);
  return TRUE;
}

}  // namespace

bool ChooseMenu(HWND frame, const std::string& top, const std::string& item) {
  HMENU submenu = nullptr;
  int position = -1;
  if (!OpenMenu(frame, top, item, submenu, position)) return false;
  // A greyed or disabled item sends no command.
  if (GetMenuState(submenu, static_cast<UINT>(position), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) return false;
  const UINT id = GetMenuItemID(submenu, position);
  // Sent, not posted: a command that runs a modal loop returns only once that loop has ended.
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return true;
}

bool MenuItemEnabled(HWND frame, const std::string& top, const std::string& item) {
  HMENU submenu = nullptr;
  int position = -1;
  if (!OpenMenu(frame, top, item, submenu, position)) return false;
  return (GetMenuState(submenu, static_cast<UINT>(position), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0;
}

std::string TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return found::Narrow(text);
}

std::string ClassOf(HWND window) {
  wchar_t cls[128] = {};
  GetClassNameW(window, cls, 128);
  return found::Narrow(cls);
}

HWND FindChild(HWND parent, const std::string& className, const std::string& caption) {
  FindData data{found::Widen(className), found::Widen(caption)};
  EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

bool ClickButton(HWND parent, const std::string& caption) {
  HWND button = FindChild(parent, "Button", caption);
  // A missing, disabled or hidden button is not clicked, and the call reports false.
  if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button)) return false;
  SendMessageW(button, BM_CLICK, 0, 0);
  return true;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned subtraction stays correct when the tick count wraps around.
    if (GetTickCount() - start > timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Sleeps up to 20 ms unless new input arrives, so the loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

std::string BoxText(HWND box) {
  std::string text;
  // Walks only direct children in z-order, skips empty statics and joins the rest: "A", "" and "B"
  // become "A\nB".
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) != "Static") continue;
    const std::string part = TextOf(child);
    if (part.empty()) continue;
    if (!text.empty()) text += "\n";
    text += part;
  }
  return text;
}

Answerer::Answerer(std::vector<Expected> expected) : expected_(std::move(expected)) {
  // A thread timer with no window and a fresh id, ticking every 100 ms.
  timer_ = SetTimer(nullptr, 0, 100, &Answerer::Tick);
  Timers()[timer_] = this;
}

Answerer::~Answerer() {
  // Removing the entry keeps a tick that is still queued from reaching a destroyed object.
  KillTimer(nullptr, timer_);
  Timers().erase(timer_);
}

void CALLBACK Answerer::Tick(HWND, UINT, UINT_PTR id, DWORD) {
  const auto it = Timers().find(id);
  if (it != Timers().end()) it->second->Poll();
}

void Answerer::Poll() {
  // Nothing happens while an action is running or once every expected window has been answered; at
  // most one window is answered per tick.
  if (busy_ || next_ >= expected_.size()) return;
  const Expected& e = expected_[next_];
  TopData top;
  EnumThreadWindows(GetCurrentThreadId(), TopProc, reinterpret_cast<LPARAM>(&top));
  for (HWND window : top.windows) {
    if (ClassOf(window) != e.className) continue;
    // Text to search is the caption plus the box's static texts, so textPart may come from either.
    const std::string text = TextOf(window) + "\n" + BoxText(window);
    if (!e.textPart.empty() && text.find(e.textPart) == std::string::npos) continue;
    seen_.push_back(BoxText(window));
    // Advanced before the action, so a tick nested in the action's own modal loop looks for the
    // next expected window.
    ++next_;
    // The action may run a modal loop of its own; no second answer meanwhile.
    busy_ = true;
    e.act(window);
    busy_ = false;
    return;
  }
}

std::function<void(HWND)> Press(int id) {
  return [id](HWND box) {
    HWND button = GetDlgItem(box, id);
    // A box with no child of that id gets the command posted to it instead.
    if (button) {
      SendMessageW(button, BM_CLICK, 0, 0);
    } else {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
  };
}

std::function<void(HWND)> TypeFileName(const std::string& path) {
  return [path](HWND chooser) {
    // The name box of the explorer-style chooser: a combo box (cmb13) on
    // newer systems, an edit (edt1) on older ones.
    HWND name = GetDlgItem(chooser, 0x47c);
    if (!name) name = GetDlgItem(chooser, 0x480);
    if (name) SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(found::Widen(path).c_str()));
    // Posts OK with the OK button's handle, as a click on it would send.
    PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
  };
}

std::function<void(HWND)> ChoosePopupItem(const std::string& caption, std::vector<std::string>* shown) {
  return [caption, shown](HWND window) {
    // Asks the pop-up menu window for its menu; without one the loop does not run, and target
    // stays -1.
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    std::vector<std::string> items;
    int downs = 0;
    int target = -1;
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      if (state & MF_SEPARATOR) {
        items.push_back("-");
        continue;
      }
      wchar_t text[256] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      const std::string plain = PlainCaption(text);
      items.push_back(plain + ((state & MF_GRAYED) ? " (grey)" : ""));
      // The first Down reaches the first item; each further one the next.
      ++downs;
      // Separators are not counted and only the first matching item is taken: for "Open in
      // Regedit", "-", "Ignore this entry", the target is 2, which means two Downs and then Enter.
      if (plain == caption && target < 0) target = downs;
    }
    if (shown) *shown = items;
    // The menu's own loop reads the keys from the thread's queue.
    for (int i = 0; i < target; ++i) PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
    // Enter picks the item that was reached; Esc closes the menu when the caption was not found.
    PostMessageW(window, WM_KEYDOWN, target > 0 ? VK_RETURN : VK_ESCAPE, 0);
  };
}

}  // namespace guidriver
