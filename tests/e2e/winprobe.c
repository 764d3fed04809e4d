/* Looks at the windows of the other programs in the same Wine session, for
   the end-to-end scripts, which drive the programs through X and see only
   top-level windows, never their controls. A window is named by its caption.
     winprobe wait CAPTION SECONDS [TEXT]
         waits for a visible window CAPTION (that holds a visible control
         titled TEXT) and describes it: one line for the window, then one
         for each visible control, in window order, with the tab-separated
         fields CLASS LEFT TOP WIDTH HEIGHT STATE TEXT (screen coordinates;
         STATE "enabled" or "disabled", " checked" after it for a ticked
         box; line breaks in TEXT written as \n)
     winprobe gone CAPTION SECONDS
         waits until no visible window is titled CAPTION
     winprobe active CAPTION SECONDS
         waits until the window CAPTION is the foreground window, the one
         the keyboard goes to
     winprobe ended PROGRAM SECONDS
         waits until no process of the session runs PROGRAM (regedit.exe)
     winprobe clickwhen CAPTION TEXT BUTTON SECONDS
         waits for the control TEXT in the window CAPTION, then at once
         presses its button BUTTON (BM_CLICK, as a mouse click does)
     winprobe selection CAPTION
         the window's first tree and first list: "tree" and the path of the
         selected item (not for a 64-bit program's tree); then each row of
         the list, "list" and its text when it is selected, else "row" and
         its text
     winprobe rows CAPTION
         every visible list of the window, in window order: one line per
         row with the tab-separated fields LIST BOX TEXT... (the list's
         number from 1, "checked" or "-" for the row's box, the text of
         each column)
     winprobe closebox CAPTION
         a description line of the window's close box
   Exits with 0, or with 1 when the time ran out or nothing was found. */
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

enum { kTextMax = 4096 };

struct Search {
  const wchar_t* caption;
  const wchar_t* text; /* NULL: any window with the caption */
  HWND window;
  HWND control;
};

/* A control's text; WM_GETTEXT reaches controls of other processes too. */
static void TextOf(HWND window, wchar_t* text) {
  DWORD_PTR length = 0;
  text[0] = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, kTextMax, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &length)) text[0] = 0;
  text[kTextMax - 1] = 0;
}

static BOOL CALLBACK MatchControl(HWND control, LPARAM param) {
  struct Search* search = (struct Search*)param;
  wchar_t text[kTextMax];
  if (!IsWindowVisible(control)) return TRUE;
  TextOf(control, text);
  if (wcscmp(text, search->text) != 0) return TRUE;
  search->control = control;
  return FALSE;
}

static BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  struct Search* search = (struct Search*)param;
  wchar_t caption[kTextMax];
  if (!IsWindowVisible(window)) return TRUE;
  TextOf(window, caption);
  if (wcscmp(caption, search->caption) != 0) return TRUE;
  if (search->text) {
    EnumChildWindows(window, MatchControl, param);
    if (!search->control) return TRUE;
  }
  search->window = window;
  return FALSE;
}

static struct Search Find(const wchar_t* caption, const wchar_t* text) {
  struct Search search = {caption, text, NULL, NULL};
  EnumWindows(MatchWindow, (LPARAM)&search);
  return search;
}

static void PrintLine(HWND window) {
  wchar_t name[256], text[kTextMax], line[2 * kTextMax + 512];
  char bytes[4 * sizeof line];
  RECT rect;
  int n, i;
  GetClassNameW(window, name, 256);
  TextOf(window, text);
  GetWindowRect(window, &rect);
  const BOOL checked = lstrcmpiW(name, L"Button") == 0 && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  n = swprintf(line, 512, L"%ls\t%ld\t%ld\t%ld\t%ld\t%ls%ls\t", name, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, IsWindowEnabled(window) ? L"enabled" : L"disabled", checked ? L" checked" : L"");
  if (n < 0) return;
  for (i = 0; text[i]; ++i) {
    if (text[i] == L'\r') continue;
    if (text[i] == L'\n') {
      line[n++] = L'\\';
      line[n++] = L'n';
    } else if (text[i] == L'\t') {
      line[n++] = L' ';
    } else {
      line[n++] = text[i];
    }
  }
  line[n] = 0;
  if (WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof bytes, NULL, NULL) > 0) printf("%s\n", bytes);
}

static BOOL CALLBACK PrintControl(HWND control, LPARAM param) {
  (void)param;
  if (IsWindowVisible(control)) PrintLine(control);
  return TRUE;
}

static void Describe(HWND window) {
  PrintLine(window);
  EnumChildWindows(window, PrintControl, 0);
  fflush(stdout);
}

static DWORD Seconds(const wchar_t* text) { return (DWORD)wcstoul(text, NULL, 10) * 1000; }

/* Polls until the window is there (or gone); `poll` in milliseconds. */
static int Wait(const wchar_t* caption, const wchar_t* text, DWORD limit, BOOL gone, DWORD poll,
                struct Search* found) {
  const DWORD start = GetTickCount();
  for (;;) {
    *found = Find(caption, text);
    if ((found->window != NULL) != gone) return 1;
    if (GetTickCount() - start >= limit) return 0;
    Sleep(poll);
  }
}

static BOOL Running(const wchar_t* program) {
  PROCESSENTRY32W entry;
  BOOL found = FALSE;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return TRUE;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    found = lstrcmpiW(entry.szExeFile, program) == 0;
  }
  CloseHandle(snapshot);
  return found;
}

static HWND FindButton(HWND window, const wchar_t* caption) {
  struct Search search = {NULL, caption, NULL, NULL};
  EnumChildWindows(window, MatchControl, (LPARAM)&search);
  return search.control;
}

/* The list item record as a 64-bit process lays it out (the part that
   LVM_GETITEMTEXT reads), for the lists of a 64-bit program such as the
   registry editor of a 64-bit Windows. */
typedef struct {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  UINT padding;
  ULONGLONG pszText;
  int cchTextMax;
  int iImage;
  ULONGLONG lParam;
  BYTE rest[40];
} ListItem64;

/* Whether the process is a 64-bit one while we run under WOW64. */
static BOOL IsOtherBitness(HANDLE process) {
  BOOL self = FALSE, other = FALSE;
  return IsWow64Process(GetCurrentProcess(), &self) && self && IsWow64Process(process, &other) && !other;
}

/* The text of an item of a tree or list of another process: the item record
   and its text buffer must lie in that process's memory. The trees of a
   64-bit process are not read: their item handles do not fit ours. */
static BOOL RemoteItemText(HWND control, BOOL isTree, HTREEITEM item, int index, int column, wchar_t* text,
                           int size) {
  DWORD pid = 0;
  HANDLE process;
  BYTE* remote;
  union {
    TVITEMW tree;
    LVITEMW list;
    ListItem64 list64;
  } record;
  SIZE_T moved = 0;
  BOOL ok = FALSE, wide;
  GetWindowThreadProcessId(control, &pid);
  process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_LIMITED_INFORMATION,
                        FALSE, pid);
  if (!process) return FALSE;
  wide = IsOtherBitness(process);
  if (wide && isTree) {
    CloseHandle(process);
    return FALSE;
  }
  remote = VirtualAllocEx(process, NULL, sizeof record + size * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
  if (remote) {
    LPWSTR buffer = (LPWSTR)(remote + sizeof record);
    LRESULT got;
    ZeroMemory(&record, sizeof record);
    if (isTree) {
      record.tree.mask = TVIF_TEXT;
      record.tree.hItem = item;
      record.tree.pszText = buffer;
      record.tree.cchTextMax = size;
    } else if (wide) {
      record.list64.iItem = index;
      record.list64.iSubItem = column;
      record.list64.pszText = (ULONGLONG)(ULONG_PTR)buffer;
      record.list64.cchTextMax = size;
    } else {
      record.list.iItem = index;
      record.list.iSubItem = column;
      record.list.pszText = buffer;
      record.list.cchTextMax = size;
    }
    if (WriteProcessMemory(process, remote, &record, sizeof record, &moved)) {
      got = isTree ? SendMessageW(control, TVM_GETITEMW, 0, (LPARAM)remote)
                   : SendMessageW(control, LVM_GETITEMTEXTW, (WPARAM)index, (LPARAM)remote);
      if (got && ReadProcessMemory(process, buffer, text, size * sizeof(wchar_t), &moved)) {
        text[size - 1] = 0;
        ok = TRUE;
      }
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return ok;
}

static HWND FindDescendant(HWND window, const wchar_t* className) {
  HWND child = NULL, found = FindWindowExW(window, NULL, className, NULL);
  while (!found && (child = FindWindowExW(window, child, NULL, NULL)) != NULL) found = FindDescendant(child, className);
  return found;
}

static void PrintText(const char* label, const wchar_t* text) {
  char bytes[4 * 8192];
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL) > 0) printf("%s\t%s\n", label, bytes);
}

static BOOL IsOtherBitnessWindow(HWND window) {
  DWORD pid = 0;
  HANDLE process;
  BOOL other;
  GetWindowThreadProcessId(window, &pid);
  process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return FALSE;
  other = IsOtherBitness(process);
  CloseHandle(process);
  return other;
}

/* The tree's selected item as its path from the top, items joined by "\\";
   the list's rows with their selection. */
static int PrintSelections(HWND window) {
  HWND tree = FindDescendant(window, WC_TREEVIEWW), list = FindDescendant(window, WC_LISTVIEWW);
  wchar_t text[1024], path[8192] = L"";
  if (tree && !IsOtherBitnessWindow(tree)) {
    HTREEITEM item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), chain[64];
    int depth = 0, i;
    while (item && depth < 64) {
      chain[depth++] = item;
      item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item);
    }
    for (i = depth - 1; i >= 0; --i) {
      if (!RemoteItemText(tree, TRUE, chain[i], 0, 0, text, 1024)) return 0;
      if (i < depth - 1) wcscat(path, L"\\");
      wcsncat(path, text, 8192 - wcslen(path) - 2);
    }
    if (depth > 0) PrintText("tree", path);
  }
  if (list) {
    const int count = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    int index;
    for (index = 0; index < count; ++index) {
      if (!RemoteItemText(list, FALSE, NULL, index, 0, text, 1024)) return 0;
      PrintText(SendMessageW(list, LVM_GETITEMSTATE, (WPARAM)index, LVIS_SELECTED) ? "list" : "row", text);
    }
  }
  fflush(stdout);
  return 1;
}

struct Lists {
  HWND lists[16];
  int count;
};

static BOOL CALLBACK CollectList(HWND control, LPARAM param) {
  struct Lists* found = (struct Lists*)param;
  wchar_t name[64];
  GetClassNameW(control, name, 64);
  if (lstrcmpiW(name, WC_LISTVIEWW) == 0 && IsWindowVisible(control) && found->count < 16) {
    found->lists[found->count++] = control;
  }
  return TRUE;
}

/* Every row of every visible list: its list, its box, its columns. */
static int PrintRows(HWND window) {
  struct Lists found = {{0}, 0};
  int l;
  EnumChildWindows(window, CollectList, (LPARAM)&found);
  for (l = 0; l < found.count; ++l) {
    const HWND list = found.lists[l];
    const HWND header = (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0);
    const int columns = header ? (int)SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) : 1;
    const int count = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    int index, column;
    for (index = 0; index < count; ++index) {
      const UINT state = (UINT)SendMessageW(list, LVM_GETITEMSTATE, (WPARAM)index, LVIS_STATEIMAGEMASK);
      wchar_t line[8192], text[1024];
      swprintf(line, 64, L"%d\t%ls", l + 1, (state >> 12) == 2 ? L"checked" : L"-");
      for (column = 0; column < (columns > 0 ? columns : 1); ++column) {
        if (!RemoteItemText(list, FALSE, NULL, index, column, text, 1024)) return 0;
        wcscat(line, L"\t");
        wcsncat(line, text, 8192 - wcslen(line) - 1);
      }
      PrintText("row", line);
    }
  }
  fflush(stdout);
  return 1;
}

int wmain(int argc, wchar_t** argv) {
  struct Search found;
  if (argc >= 4 && argc <= 5 && wcscmp(argv[1], L"wait") == 0) {
    if (!Wait(argv[2], argc == 5 ? argv[4] : NULL, Seconds(argv[3]), FALSE, 100, &found)) return 1;
    Describe(found.window);
    return 0;
  }
  if (argc == 4 && wcscmp(argv[1], L"gone") == 0) {
    return Wait(argv[2], NULL, Seconds(argv[3]), TRUE, 100, &found) ? 0 : 1;
  }
  if (argc == 4 && wcscmp(argv[1], L"active") == 0) {
    const DWORD start = GetTickCount(), limit = Seconds(argv[3]);
    for (;;) {
      const HWND foreground = GetForegroundWindow();
      wchar_t caption[kTextMax];
      if (foreground && IsWindowVisible(foreground)) {
        TextOf(foreground, caption);
        if (wcscmp(caption, argv[2]) == 0) return 0;
      }
      if (GetTickCount() - start >= limit) return 1;
      Sleep(50);
    }
  }
  if (argc == 4 && wcscmp(argv[1], L"ended") == 0) {
    const DWORD start = GetTickCount(), limit = Seconds(argv[3]);
    while (Running(argv[2])) {
      if (GetTickCount() - start >= limit) return 1;
      Sleep(100);
    }
    return 0;
  }
  if (argc == 3 && wcscmp(argv[1], L"closebox") == 0) {
    /* The close box ends the caption bar, a caption button wide. */
    TITLEBARINFO bar;
    int width = GetSystemMetrics(SM_CXSIZE);
    ZeroMemory(&bar, sizeof bar);
    bar.cbSize = sizeof bar;
    if (!Wait(argv[2], NULL, 0, FALSE, 100, &found) || !GetTitleBarInfo(found.window, &bar)) return 1;
    if (bar.rgstate[5] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE)) return 1;
    printf("closebox\t%ld\t%ld\t%d\t%ld\tenabled\t\n", bar.rcTitleBar.right - width, bar.rcTitleBar.top, width,
           bar.rcTitleBar.bottom - bar.rcTitleBar.top);
    return 0;
  }
  if (argc == 3 && wcscmp(argv[1], L"rows") == 0) {
    if (!Wait(argv[2], NULL, 0, FALSE, 100, &found)) return 1;
    return PrintRows(found.window) ? 0 : 1;
  }
  if (argc == 3 && wcscmp(argv[1], L"selection") == 0) {
    if (!Wait(argv[2], NULL, 0, FALSE, 100, &found)) return 1;
    return PrintSelections(found.window) ? 0 : 1;
  }
  if (argc == 6 && wcscmp(argv[1], L"clickwhen") == 0) {
    HWND button;
    /* Polled often: the moment it shows may pass quickly. */
    if (!Wait(argv[2], argv[3], Seconds(argv[5]), FALSE, 5, &found)) return 1;
    button = FindButton(found.window, argv[4]);
    if (!button || !IsWindowEnabled(button)) {
      fwprintf(stderr, L"winprobe: no enabled button %ls\n", argv[4]);
      return 1;
    }
    /* Posted: the click may open a modal window, and this program must not
       wait for it. */
    return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
  }
  fwprintf(stderr,
           L"usage: winprobe wait CAPTION SECONDS [TEXT] | gone CAPTION SECONDS | active CAPTION SECONDS |"
           L" ended PROGRAM SECONDS | clickwhen CAPTION TEXT BUTTON SECONDS | selection CAPTION |"
           L" rows CAPTION | closebox CAPTION\n");
  return 2;
}
