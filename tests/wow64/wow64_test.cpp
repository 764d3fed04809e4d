// A 64-bit prefix, where these 32-bit programs run under WOW64 as on 64-bit
// Windows: System32 and HKLM\Software are redirected to their 32-bit copies
// for us. Paths must be judged as written (a file only the 64-bit System32
// holds exists), and the uninstall manager must list and restore the entries
// of every Uninstall key where they were. Every test puts back what it made.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cleaner/app/restorelist.h"
#include "cleaner/app/threadclean.h"
#include "foundation/functions.h"
#include "scan/scan_fixture.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/core/threadfindicon.h"
#include "wow64/wow64_fixture.h"

namespace {

using namespace wow64test;

using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;

const std::string kRun = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kAppPaths = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::string kServices = "\\SYSTEM\\CurrentControlSet\\Services";
constexpr const char* kNativeClsid = "\\CLSID\\{C0BA1764-0000-4A11-9000-00000000C0DE}";
constexpr const char* kGoneClsid = "\\CLSID\\{C0BA1764-0001-4A11-9000-00000000C0DE}";
const wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool RawWriteEntry(found::RootHandle root, const std::wstring& path, REGSAM view, const std::wstring& name,
                   const std::wstring& command) {
  return RawWriteText(root, path, view, L"DisplayName", name) &&
         RawWriteText(root, path, view, L"UninstallString", command);
}

TEST_F(Wow64, APathIsMissingOnlyWhenBothViewsLackIt) {
  auto& files = *found::CurrentPlatform().files;
  const std::string system = SystemFolder();
  const std::string native = system + "cobalt64only.exe";
  const std::string nativeFolder = system + "CobaltNativeFolder";
  const std::string redirected = system + "cobalt32only.exe";
  const std::string nowhere = system + "cobaltnowhere.exe";
  undo_.Item(native, true);
  ASSERT_TRUE(WriteNativeFile(native));
  undo_.Item(nativeFolder, true);
  ASSERT_TRUE(MakeNativeFolder(nativeFolder));
  undo_.Item(redirected);
  ASSERT_TRUE(files.WriteFileReplace(redirected, "MZ"));
  // The fixture means something: redirected, the 64-bit file is not seen.
  ASSERT_EQ(GetFileAttributesW(found::Widen(native).c_str()), INVALID_FILE_ATTRIBUTES);

  struct Case {
    std::string path;
    bool file, folder;
    bool longName;
  };
  for (const Case& c : {Case{native, true, false, true}, Case{redirected, true, false, true},
                        Case{nativeFolder, false, true, true}, Case{nowhere, false, false, false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.FileExists(c.path), c.file);
    EXPECT_EQ(files.DirectoryExists(c.path), c.folder);
    EXPECT_EQ(files.LongPathName(c.path).has_value(), c.longName);
  }
}

TEST_F(Wow64, OurRegistryOpensTheNativeViewEverywhere) {
  const std::wstring path = std::wstring(kUninstall) + L"CobaltViewProbe";
  const std::wstring wow = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CobaltViewProbe32";
  undo_.Key(kHkeyLocalMachine, "\\" + found::Narrow(path));
  undo_.Key(kHkeyLocalMachine, "\\" + found::Narrow(wow));
  found::TRegistry reg;
  reg.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(reg.OpenKey("\\" + found::Narrow(path), true));
  reg.WriteString("DisplayName", "Probe");
  reg.CloseKey();
  EXPECT_TRUE(RawKeyExists(kHkeyLocalMachine, path, KEY_WOW64_64KEY));
  EXPECT_FALSE(RawKeyExists(kHkeyLocalMachine, path, KEY_WOW64_32KEY)) << "not in Wow6432Node";
  // The 32-bit copy is seen at its real path.
  ASSERT_TRUE(RawWriteEntry(kHkeyLocalMachine, std::wstring(kUninstall) + L"CobaltViewProbe32", KEY_WOW64_32KEY,
                            L"Probe 32", L"x.exe"));
  EXPECT_TRUE(reg.KeyExists("\\" + found::Narrow(wow)));
  EXPECT_TRUE(reg.DeleteKey("\\" + found::Narrow(wow)));
  EXPECT_FALSE(RawKeyExists(kHkeyLocalMachine, std::wstring(kUninstall) + L"CobaltViewProbe32", KEY_WOW64_32KEY));
  EXPECT_TRUE(reg.DeleteKey("\\" + found::Narrow(path)));
  EXPECT_FALSE(RawKeyExists(kHkeyLocalMachine, path, KEY_WOW64_64KEY));
}

// Runs the scan sections `ids` on the real registry to their end.
class Wow64Scan : public Wow64 {
 protected:
  void Run(const std::vector<int>& ids) { ASSERT_TRUE(scantest::ScanSections(gui_, host_, ids, fatal_)); }

  bool Found(const std::string& header, const std::string& keyPath, const std::string& valueName) const {
    for (const auto& h : host_.problems.Roots()) {
      if (h->data.Caption != header) continue;
      for (const auto& row : h->children) {
        if (found::SameText(row->data.KeyPath, keyPath) && row->data.ValueName == valueName) return true;
      }
    }
    return false;
  }

  found::QueueDispatcher gui_;
  scantest::RecordingHost host_;
  std::string fatal_;
};

TEST_F(Wow64Scan, EntriesNamingTheNativeSystem32AreNotReportedButMissingFilesAre) {
  const std::string system = SystemFolder();
  const std::string native = system + "cobalt64only.exe";
  const std::string nowhere = system + "cobaltnowhere.exe";
  undo_.Item(native, true);
  ASSERT_TRUE(WriteNativeFile(native));
  undo_.Add([] {
    found::TRegistry run;
    run.SetRootKey(kHkeyLocalMachine);
    if (!run.OpenKey(kRun, false)) return;
    for (const char* name : {"Cobalt64Tool", "CobaltGoneTool"}) (void)run.DeleteValue(name);
  });
  for (const char* name : {"Cobalt64Svc", "CobaltGoneSvc"}) undo_.Key(kHkeyLocalMachine, kServices + "\\" + name);
  for (const char* name : {"cobalt64only.exe", "cobaltnowhere.exe"}) {
    undo_.Key(kHkeyLocalMachine, kAppPaths + "\\" + name);
  }
  for (const char* clsid : {kNativeClsid, kGoneClsid}) undo_.Key(found::kHkeyClassesRoot, clsid);

  found::TRegistry reg;
  reg.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(reg.OpenKey(kRun, true));
  reg.WriteString("Cobalt64Tool", "\"" + native + "\" /background");
  reg.WriteString("CobaltGoneTool", "\"" + nowhere + "\" /background");
  for (const auto& [name, file] : {std::pair{"Cobalt64Svc", native}, std::pair{"CobaltGoneSvc", nowhere}}) {
    ASSERT_TRUE(reg.OpenKey(kServices + "\\" + name, true));
    reg.WriteExpandString("ImagePath", "%SystemRoot%\\system32\\" + file.substr(system.size()));
  }
  for (const auto& [name, file] : {std::pair{"cobalt64only.exe", native}, std::pair{"cobaltnowhere.exe", nowhere}}) {
    ASSERT_TRUE(reg.OpenKey(kAppPaths + "\\" + name, true));
    reg.WriteString("", file);
  }
  // A 64-bit server under the native Program Files, named by the token that
  // means the 32-bit folder to us.
  const std::string nativeFolder = found::GlobalVars.ProgramFiles64Dir + "CobaltNative";
  ASSERT_NE(found::GlobalVars.ProgramFiles64Dir, "");
  ASSERT_NE(found::GlobalVars.ProgramFiles64Dir, found::GlobalVars.ProgramFilesDir);
  undo_.Item(nativeFolder);
  ASSERT_TRUE(found::ForceFolders(nativeFolder));
  ASSERT_TRUE(found::CurrentPlatform().files->WriteFileReplace(nativeFolder + "\\server.dll", "MZ"));
  reg.SetRootKey(found::kHkeyClassesRoot);
  for (const auto& [clsid, file] : {std::pair{kNativeClsid, "CobaltNative\\server.dll"},
                                    std::pair{kGoneClsid, "CobaltNative\\gone.dll"}}) {
    ASSERT_TRUE(reg.OpenKey(std::string(clsid) + "\\InprocServer32", true));
    reg.WriteExpandString("", std::string("%ProgramFiles%\\") + file);
  }
  reg.CloseKey();
  reg.SetRootKey(kHkeyLocalMachine);

  Run({4, 8, 10, 17});
  EXPECT_EQ(fatal_, "");
  EXPECT_FALSE(Found("Startup programs", kRun, "Cobalt64Tool"));
  EXPECT_TRUE(Found("Startup programs", kRun, "CobaltGoneTool"));
  EXPECT_FALSE(Found("Windows Services", kServices + "\\Cobalt64Svc", "ImagePath"));
  EXPECT_TRUE(Found("Windows Services", kServices + "\\CobaltGoneSvc", "ImagePath"));
  EXPECT_FALSE(Found("Software Locations", kAppPaths + "\\cobalt64only.exe", ""));
  EXPECT_TRUE(Found("Software Locations", kAppPaths + "\\cobaltnowhere.exe", ""));
  EXPECT_FALSE(Found("Custom Controls", kNativeClsid, ""));
  EXPECT_TRUE(Found("Custom Controls", kGoneClsid, ""));

  ASSERT_TRUE(reg.OpenKey(kRun, false));
  EXPECT_TRUE(reg.DeleteValue("Cobalt64Tool"));
  EXPECT_TRUE(reg.DeleteValue("CobaltGoneTool"));
  reg.CloseKey();
  for (const char* name : {"Cobalt64Svc", "CobaltGoneSvc"}) EXPECT_TRUE(reg.DeleteKey(kServices + "\\" + name));
  for (const char* name : {"cobalt64only.exe", "cobaltnowhere.exe"}) EXPECT_TRUE(reg.DeleteKey(kAppPaths + "\\" + name));
  reg.SetRootKey(found::kHkeyClassesRoot);
  for (const char* clsid : {kNativeClsid, kGoneClsid}) EXPECT_TRUE(reg.DeleteKey(clsid));
}

// Shortcut files made as the shell makes them, for this thread's COM.
class ShortcutMaker {
 public:
  ShortcutMaker() : com_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ShortcutMaker() {
    if (com_) CoUninitialize();
  }
  ShortcutMaker(const ShortcutMaker&) = delete;
  ShortcutMaker& operator=(const ShortcutMaker&) = delete;

  bool Make(const std::string& lnk, const std::string& target) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
      return false;
    }
    IPersistFile* file = nullptr;
    const bool saved = SUCCEEDED(link->SetPath(found::Widen(target).c_str())) &&
                       SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                       SUCCEEDED(file->Save(found::Widen(lnk).c_str(), TRUE));
    if (file) file->Release();
    link->Release();
    return saved;
  }

 private:
  bool com_;
};

// The profile's shortcuts as the 32-bit shell resolves them: one into the
// 64-bit System32 only, one a 64-bit program's, one dead. Windows gives our
// process a 64-bit program's "%ProgramFiles%\App\app.exe" as Program Files
// (x86)\App\app.exe; Wine's SetPath stores no variables, so the shortcut is
// made with the path as Windows resolves it.
TEST_F(Wow64Scan, ShortCutsIntoEitherViewAreAlive) {
  const std::string native = SystemFolder() + "cobalt64only.exe";
  undo_.Item(native, true);
  ASSERT_TRUE(WriteNativeFile(native));
  const std::string nativeFolder = found::GlobalVars.ProgramFiles64Dir + "CobaltNativeApp";
  ASSERT_NE(found::GlobalVars.ProgramFiles64Dir, found::GlobalVars.ProgramFilesDir);
  undo_.Item(nativeFolder, true);
  ASSERT_TRUE(MakeNativeFolder(nativeFolder));
  ASSERT_TRUE(WriteNativeFile(nativeFolder + "\\app.exe"));
  ASSERT_FALSE(found::CurrentPlatform().files->FileExists(found::GlobalVars.ProgramFilesDir + "CobaltNativeApp\\app.exe"));

  const std::string desktop = found::GlobalVars.UserProfileDir + "Desktop\\";
  struct Case {
    const char* lnk;
    std::string target;
    bool dead;
  };
  const Case cases[] = {
      {"Cobalt64Only.lnk", native, false},
      {"CobaltNativeApp.lnk", found::GlobalVars.ProgramFilesDir + "CobaltNativeApp\\app.exe", false},
      {"CobaltGone.lnk", "C:\\CobaltGone\\gone.exe", true},
  };
  ShortcutMaker maker;
  for (const Case& c : cases) {
    undo_.Item(desktop + c.lnk);
    ASSERT_TRUE(maker.Make(desktop + c.lnk, c.target)) << c.lnk;
  }
  Run({19});
  EXPECT_EQ(fatal_, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lnk);
    EXPECT_EQ(Found("ShortCuts", desktop + c.lnk, ""), c.dead);
  }
}

// The same vendor key in both views, and Windows' own 32-bit settings: the
// scan sees each at its real path, and the repair's backup puts every value
// back into exactly the key it came from.
TEST_F(Wow64Scan, FilesAndFoldersRepairRestoresEachValueWhereItWas) {
  const std::wstring vendor = L"SOFTWARE\\CobaltFiles";
  const std::wstring windowsOwn = L"SOFTWARE\\Microsoft\\CobaltFiles";
  undo_.Key(kHkeyLocalMachine, "\\SOFTWARE\\CobaltFiles");
  undo_.Key(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\CobaltFiles");
  undo_.Key(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Microsoft\\CobaltFiles");
  const std::string native = SystemFolder() + "cobalt64only.exe";
  undo_.Item(native, true);
  ASSERT_TRUE(WriteNativeFile(native));
  ASSERT_TRUE(RawWriteText(kHkeyLocalMachine, vendor, KEY_WOW64_64KEY, L"Gone64", L"C:\\CobaltGone\\a.exe"));
  ASSERT_TRUE(RawWriteText(kHkeyLocalMachine, vendor, KEY_WOW64_64KEY, L"Tool64", found::Widen(native)));
  ASSERT_TRUE(RawWriteText(kHkeyLocalMachine, vendor, KEY_WOW64_32KEY, L"Gone32", L"C:\\CobaltGone\\b.exe"));
  ASSERT_TRUE(RawWriteText(kHkeyLocalMachine, windowsOwn, KEY_WOW64_32KEY, L"Gone32", L"C:\\CobaltGone\\c.exe"));

  Run({21});
  EXPECT_EQ(fatal_, "");
  const std::string caption = "HKEY_LOCAL_MACHINE - Files and Folders";
  EXPECT_TRUE(Found(caption, "\\Software\\CobaltFiles", "Gone64"));
  EXPECT_TRUE(Found(caption, "\\Software\\Wow6432Node\\CobaltFiles", "Gone32"));
  EXPECT_FALSE(Found(caption, "\\Software\\CobaltFiles", "Tool64")) << "the 64-bit System32 holds it";
  EXPECT_FALSE(Found(caption, "\\Software\\Wow6432Node\\Microsoft\\CobaltFiles", "Gone32")) << "Windows' own";

  // Only these two rows are repaired.
  int ticked = 0;
  for (const auto& header : host_.problems.Roots()) host_.problems.SetCheck(header.get(), found::CheckState::Unchecked);
  host_.problems.ForEach([&](cleaner::ProblemNode& row) {
    const bool ours = (found::SameText(row.data.KeyPath, "\\Software\\CobaltFiles") && row.data.ValueName == "Gone64") ||
                      (found::SameText(row.data.KeyPath, "\\Software\\Wow6432Node\\CobaltFiles") &&
                       row.data.ValueName == "Gone32");
    if (ours) {
      host_.problems.SetCheck(&row, found::CheckState::Checked);
      ++ticked;
    }
  });
  ASSERT_EQ(ticked, 2);
  const RepairRun repair = RunRepair(gui_, host_.problems, &host_);
  ASSERT_TRUE(repair.ended);
  const cleaner::RepairOutcome& outcome = repair.outcome;
  const std::string& backupFile = repair.backupFile;
  fatal_ = repair.fatal;
  EXPECT_EQ(fatal_, "");
  const std::string folder = cleaner::BackupFolder();
  ASSERT_EQ(backupFile.rfind(folder, 0), 0u) << backupFile;
  const std::string name = backupFile.substr(folder.size());
  undo_.Add([folder, name] { (void)cleaner::DeleteBackup(folder, name); });
  EXPECT_TRUE(outcome.backupWritten);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_FALSE(RawValueExists(kHkeyLocalMachine, vendor, KEY_WOW64_64KEY, L"Gone64"));
  EXPECT_FALSE(RawValueExists(kHkeyLocalMachine, vendor, KEY_WOW64_32KEY, L"Gone32"));
  EXPECT_TRUE(RawValueExists(kHkeyLocalMachine, vendor, KEY_WOW64_64KEY, L"Tool64")) << "not ticked";

  ASSERT_TRUE(cleaner::RestoreBackup(folder, name));
  struct Place {
    const wchar_t* value;
    REGSAM view, other;
  };
  for (const Place& p : {Place{L"Gone64", KEY_WOW64_64KEY, KEY_WOW64_32KEY},
                         Place{L"Gone32", KEY_WOW64_32KEY, KEY_WOW64_64KEY}}) {
    SCOPED_TRACE(found::Narrow(p.value));
    EXPECT_TRUE(RawValueExists(kHkeyLocalMachine, vendor, p.view, p.value)) << "back where it was";
    EXPECT_FALSE(RawValueExists(kHkeyLocalMachine, vendor, p.other, p.value)) << "and nowhere else";
  }
}

class Listing : public uninst::ListingHost {
 public:
  void AddEntry(std::unique_ptr<uninst::TResultData> entry, int /*progress*/) override {
    entries.push_back(std::move(*entry));
  }
  void ListingDone() override { done = true; }
  std::vector<uninst::TResultData> entries;
  bool done = false;
};

TEST_F(Wow64, EveryUninstallKeyIsListedAndEachEntryIsRestoredWhereItWas) {
  struct Place {
    const char* what;
    found::RootHandle root;
    REGSAM view;
    const char* place;  // as the entry records it
  };
  const Place native{"native", kHkeyLocalMachine, KEY_WOW64_64KEY, uninst::kUninstallKey};
  const Place wow{"Wow6432Node", kHkeyLocalMachine, KEY_WOW64_32KEY, uninst::kUninstallKey32};
  const Place user{"user", kHkeyCurrentUser, 0, uninst::kUninstallKey};
  struct Case {
    Place place;
    std::string keyName, displayName;
  };
  // One key name in two places makes two entries.
  const std::vector<Case> cases{{native, "CobaltW64Native", "Cobalt 64-bit Program"},
                                {wow, "CobaltW64Wow", "Cobalt 32-bit Program"},
                                {user, "CobaltW64User", "Cobalt User Program"},
                                {native, "CobaltW64Twin", "Cobalt Twin 64"},
                                {wow, "CobaltW64Twin", "Cobalt Twin 32"}};
  // Only the 64-bit System32 holds the uninstallers: no entry is invalid.
  const std::string uninstaller = SystemFolder() + "cobalt64only.exe";
  undo_.Item(uninstaller, true);
  ASSERT_TRUE(WriteNativeFile(uninstaller));
  for (const Case& c : cases) {
    undo_.Key(c.place.root, std::string(c.place.place) + "\\" + c.keyName);
    ASSERT_TRUE(RawWriteEntry(c.place.root, kUninstall + found::Widen(c.keyName), c.place.view,
                              found::Widen(c.displayName), found::Widen("\"" + uninstaller + "\" /uninstall")));
  }

  found::QueueDispatcher gui;
  Listing listing;
  bool ended = false;
  auto* worker = new uninst::TFindIcon(gui, &listing);
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [&](found::TThread&) { ended = true; };
  ASSERT_TRUE(gui.ProcessUntil([&] { return ended; }, std::chrono::minutes(2)));
  ASSERT_TRUE(listing.done);
  uninst::ProgramList list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.displayName);
    const uninst::TResultData* entry = nullptr;
    for (const auto& e : listing.entries) {
      if (e.ProgramName == c.displayName) entry = &e;
    }
    ASSERT_NE(entry, nullptr) << "listed";
    EXPECT_EQ(entry->KeyName, c.keyName);
    EXPECT_EQ(entry->Root, c.place.root);
    EXPECT_EQ(entry->Place, c.place.place);
    list.Append(std::make_unique<uninst::TResultData>(*entry));
  }
  EXPECT_TRUE(uninst::InvalidEntries(list).empty()) << "the 64-bit System32 holds their uninstaller";

  const std::string folder = uninst::BackupFolder();
  for (int i = 0; i < list.Count(); ++i) {
    const uninst::TResultData& e = *list.At(i);
    const Case& c = cases[static_cast<size_t>(i)];
    SCOPED_TRACE(c.displayName);
    const std::wstring rawPath = kUninstall + found::Widen(c.keyName);
    ASSERT_TRUE(uninst::BackupEntry(e));
    ASSERT_TRUE(uninst::DeleteEntryKey(e.Key()));
    EXPECT_FALSE(RawKeyExists(c.place.root, rawPath, c.place.view)) << "removed";
    const std::vector<uninst::RestoreRow> rows = uninst::ListEntryBackups(folder);
    ASSERT_FALSE(rows.empty());
    undo_.Add([folder, stamp = rows.front().stamp] { (void)uninst::DeleteEntryBackup(folder, stamp); });
    ASSERT_EQ(rows.front().caption, c.displayName);
    ASSERT_TRUE(uninst::RestoreEntryBackup(folder, rows.front().stamp));
    EXPECT_TRUE(RawKeyExists(c.place.root, rawPath, c.place.view)) << "back where it was";
    if (c.place.root == kHkeyLocalMachine && c.keyName != "CobaltW64Twin") {
      const REGSAM other = c.place.view == KEY_WOW64_64KEY ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
      EXPECT_FALSE(RawKeyExists(c.place.root, rawPath, other)) << "and nowhere else";
    }
    ASSERT_TRUE(uninst::DeleteEntryBackup(folder, rows.front().stamp));
  }
}

}  // namespace
