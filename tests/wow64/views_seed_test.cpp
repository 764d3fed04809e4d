// Entries registered the way 32-bit programs register them on 64-bit Windows
// (the 32-bit registry editor imports them, so the redirector puts them into
// the 32-bit view), and the same entries as 64-bit programs register them:
// each broken one is found once, in the view it lies in, nothing that names a
// class or file of the other view is taken for broken, a repair of everything
// found and its restore give both views back bit for bit, and a fresh prefix
// lists only Wine's own leftovers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cleaner/app/restorelist.h"
#include "cleaner/app/win32/regjump_win32.h"
#include "cleaner/app/threadclean.h"
#include "foundation/functions.h"
#include "foundation/regviews.h"
#include "foundation/text.h"
#include "scan/scan_fixture.h"
#include "cleanerwin/regedit_window.h"
#include "wow64/wow64_fixture.h"

namespace {

using namespace wow64test;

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

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Where the seed's broken entries are found when a program of the view `wow32`
// registered them: keys the views keep apart carry the 32-bit view's path.
std::set<Finding> ExpectedFindings(bool wow32) {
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

bool IsSeedRow(const cleaner::TRegData& row) {
  const std::string text = Lower(row.KeyPath + "|" + row.ValueName + "|" + row.ValueData + "|" + row.Reason);
  return text.find("cobaltview") != std::string::npos || text.find("c0ba1764-5eed") != std::string::npos;
}

// Starts a program and waits for it; its exit code, or nullopt.
std::optional<DWORD> RunAndWaitFor(const std::wstring& commandLine) {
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

// Imports a registry file into a view, as a program of that kind does: the
// 32-bit registry editor (SysWOW64's), or Windows' 64-bit registry tool. (Wine
// runs the Windows folder's regedit.exe as a 32-bit program when a 32-bit
// program starts it; System32's reg.exe, reached through sysnative, runs as
// the 64-bit program it is.)
std::wstring ImportCommand(bool wow32, const std::string& file) {
  if (wow32) return L"\"" + found::Widen(found::GlobalVars.SystemDir + "regedit.exe") + L"\" /s \"" + found::Widen(file) + L"\"";
  return L"\"" + found::Widen(found::GlobalVars.WindowsDir + "sysnative\\reg.exe") + L"\" import \"" + found::Widen(file) +
         L"\"";
}

// Exports a key as a program of that view sees it.
std::wstring ExportCommand(bool wow32, const std::string& key, const std::string& file) {
  const std::string tool = wow32 ? found::GlobalVars.SystemDir + "reg.exe" : found::GlobalVars.WindowsDir + "sysnative\\reg.exe";
  return L"\"" + found::Widen(tool) + L"\" export \"" + found::Widen(key) + L"\" \"" + found::Widen(file) + L"\" /y";
}

class Views : public Wow64 {
 protected:
  void SetUp() override {
    Wow64::SetUp();
    ASSERT_TRUE(found::HasWow32View());
    temp_ = found::GlobalVars.TempDir;
  }

  bool Import(bool wow32, const char* text, const std::string& name) {
    const std::string file = temp_ + name;
    undo_.Item(file);
    if (!found::CurrentPlatform().files->WriteFileReplace(file, text)) return false;
    return RunAndWaitFor(ImportCommand(wow32, file)) == 0u;
  }

  // The editor's export of a key, as bytes.
  std::string Export(bool wow32, const std::string& key) {
    const std::string file = temp_ + "cobaltview-export.reg";
    (void)DeleteFileW(found::Widen(file).c_str());
    if (RunAndWaitFor(ExportCommand(wow32, key, file)) != 0u) return {};
    std::string bytes;
    if (!found::CurrentPlatform().files->ReadWholeFile(file, bytes)) bytes.clear();
    (void)DeleteFileW(found::Widen(file).c_str());
    return bytes;
  }

  // Both views of the machine and the user, as the editors export them.
  std::vector<std::string> ExportAll() {
    return {Export(false, "HKEY_LOCAL_MACHINE"), Export(true, "HKEY_LOCAL_MACHINE\\SOFTWARE"),
            Export(false, "HKEY_CURRENT_USER"), Export(false, "HKEY_USERS\\.DEFAULT")};
  }

  // Removes the seed from both views, whatever the test did.
  void UndoSeed() {
    for (const SeedKey& k : kSeedKeys) {
      for (const auto& path : {std::string(k.path), found::Wow32PathOf(k.root, k.path).value_or("")}) {
        if (!path.empty()) undo_.Key(k.root, path);
      }
    }
    for (const SeedValue& v : kSeedValues) {
      for (const auto& path : {std::string(v.path), found::Wow32PathOf(v.root, v.path).value_or("")}) {
        if (path.empty()) continue;
        undo_.Add([root = v.root, path, name = std::string(v.name)] {
          found::TRegistry reg;
          reg.SetRootKey(root);
          if (reg.OpenKey(path, false)) (void)reg.DeleteValue(name);
        });
      }
    }
  }

  // The files the seed names as present: one in each system folder only.
  void MakeFiles() {
    const std::string system = SystemFolder();
    for (const char* name : {"cobaltview64.exe", "cobaltview64.dll"}) {
      undo_.Item(system + name, true);
      ASSERT_TRUE(WriteNativeFile(system + name));
    }
    undo_.Item(system + "cobaltview32.exe");
    ASSERT_TRUE(found::CurrentPlatform().files->WriteFileReplace(system + "cobaltview32.exe", "MZ"));
  }

  void Scan() {
    std::vector<int> ids;
    for (const auto& section : cleaner::kSections) {
      if (section.id != 19) ids.push_back(section.id);  // the shortcuts are files, no registry entries
    }
    host_.items.clear();
    for (const auto& section : cleaner::kSections) {
      host_.items.push_back({section.id, false, std::find(ids.begin(), ids.end(), section.id) != ids.end()});
    }
    bool ended = false;
    auto* scan = new cleaner::TScan(gui_, host_, &host_);
    scan->FreeOnTerminate = true;
    scan->OnTerminate = [&](found::TThread& t) {
      ended = true;
      fatal_ = t.FatalException();
    };
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }, std::chrono::minutes(10)));
    ASSERT_EQ(fatal_, "");
  }

  std::set<Finding> SeedFindings(size_t& listedRows) const {
    std::set<Finding> findings;
    listedRows = 0;
    for (const auto& header : host_.problems.Roots()) {
      for (const auto& row : header->children) {
        if (!IsSeedRow(row->data)) continue;
        ++listedRows;
        findings.insert({header->data.Caption, row->data.RootKey, Lower(row->data.KeyPath), row->data.ValueName});
      }
    }
    return findings;
  }

  // No row is a view's own key, or a key directly below one that is no
  // program's own (a seeded vendor's).
  void ExpectNoRowOnTheViewsOwnKeys(const std::set<Finding>& expected) const {
    for (const auto& header : host_.problems.Roots()) {
      for (const auto& row : header->children) {
        if (row->data.Kind == cleaner::kKindDeleteFile) continue;
        const std::string key = Lower(row->data.KeyPath);
        SCOPED_TRACE(header->data.Caption + ": " + key);
        const size_t at = key.rfind("\\wow6432node");
        if (at == std::string::npos) continue;
        const std::string below = key.substr(at + 12);
        EXPECT_FALSE(below.empty()) << "the view's own key";
        if (below.find('\\', 1) == std::string::npos && row->data.Kind == cleaner::kKindDeleteKey) {
          EXPECT_TRUE(expected.count({header->data.Caption, row->data.RootKey, key, row->data.ValueName}))
              << "a key directly below the view's own";
        }
      }
    }
  }

  void RepairAllThenRestore(const std::vector<std::string>& before) {
    bool ended = false;
    cleaner::RepairOutcome outcome;
    std::string backupFile;
    auto* repair = new cleaner::TCleaning(gui_, host_.problems, &host_);
    repair->FreeOnTerminate = true;
    repair->OnTerminate = [&](found::TThread& t) {
      ended = true;
      outcome = static_cast<cleaner::TCleaning&>(t).Outcome();
      backupFile = static_cast<cleaner::TCleaning&>(t).BackupFile();
      fatal_ = t.FatalException();
    };
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }, std::chrono::minutes(5)));
    ASSERT_EQ(fatal_, "");
    ASSERT_TRUE(outcome.backupWritten);
    EXPECT_EQ(outcome.failed, 0);
    const std::string folder = cleaner::BackupFolder();
    const std::string name = backupFile.substr(folder.size());
    undo_.Add([folder, name] { (void)cleaner::DeleteBackup(folder, name); });
    const std::vector<std::string> repaired = ExportAll();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(repaired[i], before[i]) << "export " << i << " unchanged";

    ASSERT_TRUE(cleaner::RestoreBackup(folder, name));
    const std::vector<std::string> restored = ExportAll();
    for (size_t i = 0; i < before.size(); ++i) {
      SCOPED_TRACE("export " + std::to_string(i));
      ASSERT_FALSE(restored[i].empty());
      EXPECT_TRUE(restored[i] == before[i]) << "differs after the restore (" << restored[i].size() << " bytes, "
                                            << before[i].size() << " before)";
    }
  }

  std::string temp_;
  found::QueueDispatcher gui_;
  scantest::RecordingHost host_;
  std::string fatal_;
};

struct Writer {
  const char* name;
  bool wow32;  // the seed's editor; the twin's is the other
};

class SeededViews : public Views, public ::testing::WithParamInterface<Writer> {};

TEST_P(SeededViews, EachBrokenEntryIsFoundOnceInItsViewAndRepairedAndRestoredBitForBit) {
  const bool wow32 = GetParam().wow32;
  UndoSeed();
  MakeFiles();
  ASSERT_TRUE(Import(wow32, kSeed, "cobaltview-seed.reg"));
  ASSERT_TRUE(Import(!wow32, kTwin, "cobaltview-twin.reg"));
  // The editors put the classes where the views keep them.
  const std::string broken = "\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000B0}";
  const std::string twin = "\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000C2}";
  found::TRegistry classes;
  classes.SetRootKey(kHkeyClassesRoot);
  ASSERT_EQ(classes.KeyExists(broken), !wow32);
  ASSERT_EQ(classes.KeyExists("\\Wow6432Node" + broken), wow32);
  ASSERT_EQ(classes.KeyExists(twin), wow32);

  Scan();
  const std::set<Finding> expected = ExpectedFindings(wow32);
  size_t listed = 0;
  const std::set<Finding> found = SeedFindings(listed);
  std::vector<Finding> missing, extra;
  std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(missing));
  std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  for (const auto& [section, root, key, value] : missing) ADD_FAILURE() << "not found: " << section << ": " << key << " " << value;
  for (const auto& [section, root, key, value] : extra) ADD_FAILURE() << "found: " << section << ": " << key << " " << value;
  EXPECT_EQ(listed, expected.size()) << "each listed once";
  ExpectNoRowOnTheViewsOwnKeys(expected);

  // Everything found, Wine's own leftovers too, is repaired; the restore
  // gives every view back as it was.
  const std::vector<std::string> before = ExportAll();
  for (const auto& e : before) ASSERT_FALSE(e.empty());
  RepairAllThenRestore(before);
}

// "Open in Regedit" on a row of the 32-bit view leaves the (64-bit) editor on
// that Wow6432Node key.
TEST_F(Views, TheEditorOpensTheKeyOfA32BitRowInItsView) {
  undo_.Key(kHkeyClassesRoot, "\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000E1}");
  undo_.Key(kHkeyLocalMachine, "\\SOFTWARE\\CobaltView Jump");
  for (const auto& key : {"HKEY_CLASSES_ROOT\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000E1}\\InprocServer32",
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\CobaltView Jump\\Deep Key"}) {
    const std::string reg = std::string("REGEDIT4\r\n\r\n[") + key + "]\r\n\"Some Value\"=\"x\"\r\n";
    ASSERT_TRUE(Import(true, reg.c_str(), "cobaltview-jump.reg"));
  }
  struct Case {
    const char* path;
  };
  for (const Case& c : {Case{"HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\{C0BA1764-5EED-4000-8000-0000000000E1}\\InprocServer32"},
                        Case{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\CobaltView Jump\\Deep Key"}}) {
    SCOPED_TRACE(c.path);
    cleaner::JumpToRegistryKey(c.path, "Some Value");
    const HWND editor = FindWindowW(L"RegEdit_RegEdit", nullptr);
    ASSERT_NE(editor, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(editor, &pid);
    found::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    BOOL wow64 = TRUE;
    ASSERT_TRUE(process && IsWow64Process(process.get(), &wow64));
    EXPECT_FALSE(wow64) << "the 64-bit editor, which shows both views";
    const std::string status = regedittest::EditorStatus(editor);
    const std::string expected = c.path;
    ASSERT_GE(status.size(), expected.size()) << status;
    EXPECT_TRUE(found::SameText(status.substr(status.size() - expected.size()), expected)) << status;
  }
  regedittest::CloseEditor();
}

// A fresh prefix, nothing seeded: what is found is Wine's own, each once, and
// nothing of the 32-bit view's own keys (such as the classes' Wow6432Node,
// whose CLSID key names the class "ClassMoniker").
TEST_F(Views, AFreshPrefixListsOnlyWinesOwnLeftovers) {
  Scan();
  std::vector<std::string> rows;
  for (const auto& header : host_.problems.Roots()) {
    for (const auto& row : header->children) {
      rows.push_back(header->data.Caption + ": " + found::RootKeyToName(row->data.RootKey) + row->data.KeyPath + " " +
                     row->data.ValueName);
    }
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      // An empty key Wine makes.
                      "Obsolete software: HKEY_LOCAL_MACHINE\\software\\Registered Applications ",
                      // The class of all files, empty in Wine.
                      "File Associations: HKEY_CLASSES_ROOT\\* ",
                      // A font Wine registers but does not ship.
                      "Windows Fonts: HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\fonts MS Serif",
                      // A service of .NET, which the prefix does not have.
                      "Windows Services: HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\FontCache3.0.0.0 ImagePath",
                  }));
}

INSTANTIATE_TEST_SUITE_P(Writers, SeededViews,
                         ::testing::Values(Writer{"by32BitPrograms", true}, Writer{"by64BitPrograms", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
