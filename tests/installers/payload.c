/* The program the test installers install. Without arguments it ends at
   once; "/modify" leaves a marker file in the TEMP folder so a test can see
   that a modify command ran; "/uninstall KEY" deletes the Uninstall entry
   KEY (the machine's, or else the user's), which is all the uninstall
   manager checks to judge a program gone; "/fail N" ends with exit code N,
   as an uninstaller that fails does. */
#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>
#include <wchar.h>

static const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

static int WriteModifyMarker(void) {
  wchar_t path[MAX_PATH + 32];
  DWORD n = GetTempPathW(MAX_PATH, path);
  if (n == 0 || n > MAX_PATH) return 1;
  wcscat(path, L"CobaltTestModify.txt");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const char text[] = "modify\r\n";
  DWORD written = 0;
  BOOL ok = WriteFile(file, text, sizeof text - 1, &written, NULL);
  CloseHandle(file);
  return ok ? 0 : 1;
}

static int DeleteEntry(const wchar_t* key) {
  wchar_t path[512];
  if (wcslen(key) + wcslen(kUninstallKey) >= 512) return 1;
  wcscpy(path, kUninstallKey);
  wcscat(path, key);
  if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS) return 0;
  return RegDeleteKeyW(HKEY_CURRENT_USER, path) == ERROR_SUCCESS ? 0 : 1;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prev, PWSTR cmdLine, int show) {
  (void)instance; (void)prev; (void)cmdLine; (void)show;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int result = 0;
  if (argv && argc > 1 && _wcsicmp(argv[1], L"/modify") == 0) {
    result = WriteModifyMarker();
  } else if (argv && argc > 2 && _wcsicmp(argv[1], L"/uninstall") == 0) {
    result = DeleteEntry(argv[2]);
  } else if (argv && argc > 2 && _wcsicmp(argv[1], L"/fail") == 0) {
    result = _wtoi(argv[2]);
  }
  LocalFree(argv);
  return result;
}
