// Registry entries of every section, broken and healthy, that the Wine tests
// import as a 32-bit or a 64-bit program registers them, and where the scan
// must find the broken ones.
#pragma once

#include <windows.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "cleaner/scan/regdata.h"
#include "foundation/backends/win32/unique_handle.h"
#include "foundation/platform.h"

namespace viewseed {

using found::kHkeyClassesRoot;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;
using found::kHkeyUsers;

// The entries, as a program of either kind writes them; "CobaltView" and the
// class ids C0BA1764-5EED-... mark them.
constexpr const char* kSeed = R"REG(REGEDIT4

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
"CobaltView Folder"="C:\\CobaltViewGone\\folder"

[HKEY_LOCAL_MACHINE\SOFTWARE\CobaltView Vendor]
"Data"="C:\\CobaltViewGone\\data.bin"
"Tool64"="C:\\windows\\system32\\cobaltview64.exe"
"Tool32"="C:\\windows\\system32\\cobaltview32.exe"

[HKEY_CURRENT_USER\Software\CobaltView Vendor]
"Data"="C:\\CobaltViewGone\\user.bin"

[HKEY_USERS\.DEFAULT\Software\CobaltView Vendor]
"Data"="C:\\CobaltViewGone\\default.bin"

[HKEY_LOCAL_MACHINE\SOFTWARE\CobaltView Empty\Settings]

[HKEY_CLASSES_ROOT\CLSID\{C0BA1764-5EED-4000-8000-0000000000B0}\InprocServer32]
@="C:\\CobaltViewGone\\broken.dll"

[HKEY_CLASSES_ROOT\CLSID\{C0BA1764-5EED-4000-8000-0000000000B1}\InprocServer32]
@="C:\\windows\\system32\\cobaltview64.dll"

[HKEY_CLASSES_ROOT\Interface\{C0BA1764-5EED-4000-8000-0000000000A1}\TypeLib]
@="{C0BA1764-5EED-4000-8000-0000000000FF}"

[HKEY_CLASSES_ROOT\Interface\{C0BA1764-5EED-4000-8000-0000000000A2}\ProxyStubClsid32]
@="{C0BA1764-5EED-4000-8000-0000000000C2}"

[HKEY_CLASSES_ROOT\TypeLib\{C0BA1764-5EED-4000-8000-0000000000D1}\1.0\0\win32]
@="C:\\CobaltViewGone\\library.dll"

[HKEY_CLASSES_ROOT\.cobaltviewx]
@="CobaltView.Missing"

[HKEY_CLASSES_ROOT\.cobaltview]
@="CobaltView.Document"

[HKEY_CLASSES_ROOT\CobaltView.Document\CLSID]
@="{C0BA1764-5EED-4000-8000-0000000000C2}"

[HKEY_CLASSES_ROOT\CobaltView.Document\shell\open\command]
@="\"C:\\CobaltViewGone\\viewer.exe\" \"%1\""

[HKEY_CLASSES_ROOT\CobaltView.Document\shellex\ContextMenuHandlers\{C0BA1764-5EED-4000-8000-0000000000C2}]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.cobaltview]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs\CobaltView Folder]
"Order"=hex:08,00,00,00,02,00,00,00

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"CobaltView Gone"="\"C:\\CobaltViewGone\\tray.exe\" /background"
"CobaltView Tool64"="C:\\windows\\system32\\cobaltview64.exe"
"CobaltView Tool32"="C:\\windows\\system32\\cobaltview32.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs]
"C:\\CobaltViewGone\\shared.dll"=dword:00000001
"C:\\windows\\system32\\cobaltview64.dll"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\cobaltview.exe]
@="C:\\CobaltViewGone\\cobaltview.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\CobaltView Gone]
"DisplayName"="CobaltView Gone"
"UninstallString"="\"C:\\CobaltViewGone\\uninst.exe\""

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\CobaltView Kept]
"DisplayName"="CobaltView Kept"
"UninstallString"="C:\\windows\\system32\\cobaltview64.exe /uninstall"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Fonts]
"CobaltView Sans (TrueType)"="cobaltviewsans.ttf"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"cobaltview.hlp"="C:\\CobaltViewGone"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\CobaltView\Done\.Current]
@="C:\\CobaltViewGone\\done.wav"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\OpenSaveMRU\cobaltview]
"MRUList"="a"
"a"="C:\\CobaltViewGone\\recent.txt"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\CobaltViewSvc]
"ImagePath"="C:\\CobaltViewGone\\svc.exe"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\VxD\CobaltViewVxd]
"StaticVxD"="C:\\CobaltViewGone\\view.vxd"
)REG";

// The class the seed's interface proxy, ProgID and handler name, registered
// by a program of the other kind: in the other view only.
constexpr const char* kTwin = R"(REGEDIT4

[HKEY_CLASSES_ROOT\CLSID\{C0BA1764-5EED-4000-8000-0000000000C2}\InprocServer32]
@="C:\\windows\\system32\\cobaltview64.dll"
)";

// What the seed leaves behind in the registry, for the undo.
struct SeedKey {
  found::RootHandle root;
  const char* path;
};
constexpr SeedKey kSeedKeys[] = {
    {kHkeyLocalMachine, "\\SOFTWARE\\CobaltView Vendor"},
    {kHkeyCurrentUser, "\\Software\\CobaltView Vendor"},
    {kHkeyUsers, "\\.DEFAULT\\Software\\CobaltView Vendor"},
    {kHkeyLocalMachine, "\\SOFTWARE\\CobaltView Empty"},
    {kHkeyClassesRoot, "\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000B0}"},
    {kHkeyClassesRoot, "\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000B1}"},
    {kHkeyClassesRoot, "\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000C2}"},
    {kHkeyClassesRoot, "\\Interface\\{C0BA1764-5EED-4000-8000-0000000000A1}"},
    {kHkeyClassesRoot, "\\Interface\\{C0BA1764-5EED-4000-8000-0000000000A2}"},
    {kHkeyClassesRoot, "\\TypeLib\\{C0BA1764-5EED-4000-8000-0000000000D1}"},
    {kHkeyClassesRoot, "\\.cobaltviewx"},
    {kHkeyClassesRoot, "\\.cobaltview"},
    {kHkeyClassesRoot, "\\CobaltView.Document"},
    {kHkeyCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.cobaltview"},
    {kHkeyCurrentUser,
     "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs\\CobaltView Folder"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\cobaltview.exe"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CobaltView Gone"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CobaltView Kept"},
    {kHkeyCurrentUser, "\\AppEvents\\Schemes\\Apps\\CobaltView"},
    {kHkeyCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\cobaltview"},
    {kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\CobaltViewSvc"},
    {kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\VxD\\CobaltViewVxd"},
};
struct SeedValue {
  found::RootHandle root;
  const char* path;
  const char* name;
};
constexpr SeedValue kSeedValues[] = {
    {kHkeyCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "CobaltView Folder"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "CobaltView Gone"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "CobaltView Tool64"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "CobaltView Tool32"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", "C:\\CobaltViewGone\\shared.dll"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
     "C:\\windows\\system32\\cobaltview64.dll"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts", "CobaltView Sans (TrueType)"},
    {kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help", "cobaltview.hlp"},
};

// A finding as compared: section, root, key (lower case), value name.
using Finding = std::tuple<std::string, found::RootHandle, std::string, std::string>;

inline std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Where the seed's broken entries are found when a program of the view `wow32`
// registered them: keys the views keep apart carry the 32-bit view's path.
inline std::set<Finding> ExpectedFindings(bool wow32) {
  const std::string w = wow32 ? "\\Wow6432Node" : "";
  const std::string cv = "\\SOFTWARE" + w + "\\Microsoft\\Windows\\CurrentVersion";
  const std::string explorer = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
  std::set<Finding> findings = {
      {"Registry Integrity", kHkeyCurrentUser, explorer + "\\Shell Folders", "CobaltView Folder"},
      {"HKEY_LOCAL_MACHINE - Files and Folders", kHkeyLocalMachine, "\\Software" + w + "\\CobaltView Vendor", "Data"},
      {"HKEY_CURRENT_USER - Files and Folders", kHkeyCurrentUser, "\\Software\\CobaltView Vendor", "Data"},
      {"HKEY_USERS - Files and Folders", kHkeyUsers, "\\.DEFAULT\\Software\\CobaltView Vendor", "Data"},
      {"HKEY_USERS - Files and Folders", kHkeyUsers, "\\S-1-5-21-0-0-0-1000\\Software\\CobaltView Vendor", "Data"},
      {"Obsolete software", kHkeyLocalMachine, "\\software" + w + "\\CobaltView Empty", ""},
      {"Custom Controls", kHkeyClassesRoot, w + "\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000B0}", ""},
      {"Custom Controls", kHkeyClassesRoot, w + "\\Interface\\{C0BA1764-5EED-4000-8000-0000000000A1}", ""},
      // Type libraries are shared by the views.
      {"Custom Controls", kHkeyClassesRoot, "\\Typelib\\{C0BA1764-5EED-4000-8000-0000000000D1}", ""},
      {"File Extensions", kHkeyCurrentUser, explorer + "\\FileExts\\.cobaltview", ""},
      {"File Associations", kHkeyClassesRoot, "\\.cobaltviewx", ""},
      {"File Associations", kHkeyClassesRoot, "\\CobaltView.Document\\Shell\\open", ""},
      {"Start Menu", kHkeyCurrentUser, explorer + "\\MenuOrder\\Start Menu2\\Programs\\CobaltView Folder", ""},
      {"Startup programs", kHkeyLocalMachine, "\\Software" + w + "\\Microsoft\\Windows\\CurrentVersion\\Run",
       "CobaltView Gone"},
      {"Shared Programs", kHkeyLocalMachine, cv + "\\SharedDLLs", "C:\\CobaltViewGone\\shared.dll"},
      // So are the application paths.
      {"Software Locations", kHkeyLocalMachine,
       "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\cobaltview.exe", ""},
      {"Add/Remove Programs", kHkeyLocalMachine, cv + "\\Uninstall\\CobaltView Gone", ""},
      {"Windows Fonts", kHkeyLocalMachine, cv + "\\fonts", "CobaltView Sans (TrueType)"},
      {"Help and Resources", kHkeyLocalMachine, "\\SOFTWARE" + w + "\\Microsoft\\Windows\\Help", "cobaltview.hlp"},
      {"Sounds and Appevents", kHkeyCurrentUser, "\\AppEvents\\Schemes\\Apps\\CobaltView\\Done\\.Current", ""},
      {"MRU and History Lists", kHkeyCurrentUser, explorer + "\\ComDlg32\\OpenSaveMRU\\cobaltview", "a"},
      {"Windows Services", kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\CobaltViewSvc", "ImagePath"},
      {"Virtual Devices", kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\VxD\\CobaltViewVxd", "StaticVxD"},
  };
  std::set<Finding> lowered;
  for (const auto& [section, root, key, value] : findings) lowered.insert({section, root, Lower(key), value});
  return lowered;
}

inline bool IsSeedRow(const cleaner::TRegData& row) {
  const std::string text = Lower(row.KeyPath + "|" + row.ValueName + "|" + row.ValueData + "|" + row.Reason);
  return text.find("cobaltview") != std::string::npos || text.find("c0ba1764-5eed") != std::string::npos;
}

// Starts a program and waits for it; its exit code, or nullopt.
inline std::optional<DWORD> RunAndWaitFor(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return std::nullopt;
  }
  found::UniqueHandle process(info.hProcess);
  found::UniqueHandle thread(info.hThread);
  if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

}  // namespace viewseed
