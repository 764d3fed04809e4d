/* Waits for a window of another program in the same Wine session:
     waitwindow CAPTION TEXT SECONDS
   until a visible top-level window titled CAPTION holds a visible control
   titled TEXT (a button that reads "Close" once the work is done). Then it
   prints the text of each visible control of that window, one a line, and
   exits with 0; after SECONDS without it, with 1. Scripts that drive the
   programs through X see no controls, only top-level windows. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

struct Search {
  const wchar_t* caption;
  const wchar_t* text;
  HWND found;
};

static BOOL CALLBACK MatchControl(HWND control, LPARAM param) {
  struct Search* search = (struct Search*)param;
  wchar_t text[256];
  if (!IsWindowVisible(control)) return TRUE;
  GetWindowTextW(control, text, 256);
  if (wcscmp(text, search->text) == 0) {
    search->found = control;
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  struct Search* search = (struct Search*)param;
  wchar_t caption[256];
  if (!IsWindowVisible(window)) return TRUE;
  GetWindowTextW(window, caption, 256);
  if (wcscmp(caption, search->caption) != 0) return TRUE;
  EnumChildWindows(window, MatchControl, param);
  if (!search->found) return TRUE;
  search->found = window;  /* the window, not its control, is what is wanted */
  return FALSE;
}

static void PrintLine(const wchar_t* text) {
  char bytes[1024];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
  if (n > 1) printf("%s\n", bytes);
}

static BOOL CALLBACK PrintControl(HWND control, LPARAM param) {
  (void)param;
  wchar_t text[1024];
  if (IsWindowVisible(control) && GetWindowTextW(control, text, 1024) > 0) PrintLine(text);
  return TRUE;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fwprintf(stderr, L"usage: waitwindow CAPTION TEXT SECONDS\n");
    return 2;
  }
  const DWORD limit = (DWORD)wcstoul(argv[3], NULL, 10) * 1000;
  const DWORD start = GetTickCount();
  for (;;) {
    struct Search search = {argv[1], argv[2], NULL};
    EnumWindows(MatchWindow, (LPARAM)&search);
    if (search.found) {
      EnumChildWindows(search.found, PrintControl, 0);
      fflush(stdout);
      return 0;
    }
    if (GetTickCount() - start >= limit) return 1;
    Sleep(200);
  }
}
