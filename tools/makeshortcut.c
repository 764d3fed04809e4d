/* Makes shortcut files for the demo prefix:
     makeshortcut LINK TARGET [LINK TARGET ...]
   Environment variables in both names are expanded (%USERPROFILE%), and the
   folders of LINK are made. TARGET need not exist: a shortcut to a missing
   program is what the demo needs beside healthy ones. */
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <stdio.h>
#include <wchar.h>

static int Expand(const wchar_t* text, wchar_t* out, DWORD size) {
  DWORD n = ExpandEnvironmentStringsW(text, out, size);
  return n > 0 && n <= size;
}

/* Makes every folder above the file named by path. */
static void MakeFolders(const wchar_t* path) {
  wchar_t folder[MAX_PATH];
  wcsncpy(folder, path, MAX_PATH - 1);
  folder[MAX_PATH - 1] = L'\0';
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (!slash) return;
  *slash = L'\0';
  for (wchar_t* p = folder; *p; ++p) {
    /* "C:\" itself is no folder to make. */
    if (*p == L'\\' && p > folder && p[-1] != L':') {
      *p = L'\0';
      CreateDirectoryW(folder, NULL);
      *p = L'\\';
    }
  }
  CreateDirectoryW(folder, NULL);
}

static HRESULT MakeShortcut(const wchar_t* link, const wchar_t* target) {
  IShellLinkW* shell = NULL;
  HRESULT hr = CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void**)&shell);
  if (FAILED(hr)) return hr;
  /* A missing target gives S_FALSE, and the path is kept all the same. */
  hr = shell->lpVtbl->SetPath(shell, target);
  if (SUCCEEDED(hr)) {
    IPersistFile* file = NULL;
    hr = shell->lpVtbl->QueryInterface(shell, &IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(hr)) {
      hr = file->lpVtbl->Save(file, link, TRUE);
      file->lpVtbl->Release(file);
    }
  }
  shell->lpVtbl->Release(shell);
  return hr;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argc % 2 == 0) {
    fwprintf(stderr, L"usage: makeshortcut LINK TARGET [LINK TARGET ...]\n");
    return 2;
  }
  if (FAILED(CoInitialize(NULL))) return 1;
  int failed = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    wchar_t link[MAX_PATH];
    wchar_t target[MAX_PATH];
    if (!Expand(argv[i], link, MAX_PATH) || !Expand(argv[i + 1], target, MAX_PATH)) {
      fwprintf(stderr, L"makeshortcut: name too long: %ls\n", argv[i]);
      failed = 1;
      continue;
    }
    MakeFolders(link);
    const HRESULT hr = MakeShortcut(link, target);
    if (FAILED(hr)) {
      fwprintf(stderr, L"makeshortcut: %ls: error 0x%08lx\n", link, (unsigned long)hr);
      failed = 1;
    }
  }
  CoUninitialize();
  return failed;
}
