// A 64-bit prefix, where these 32-bit programs run under WOW64 as on 64-bit
// Windows: System32 and HKLM\Software are redirected to their 32-bit copies
// for us. Paths must be judged as written (a file only the 64-bit System32
// holds exists), and the uninstall manager must list and restore the entries
// of every Uninstall key where they were. Every test puts back what it made.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/backends/win32/wow64.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/registry.h"
#include "scan/scan_fixture.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/core/threadfindicon.h"

namespace {

using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;

const std::string kRun = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kAppPaths = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::string kServices = "\\SYSTEM\\CurrentControlSet\\Services";
constexpr const char* kNativeClsid = "\\CLSID\\{C0BA1764-0000-4A11-9000-00000000C0DE}";
constexpr const char* kGoneClsid = "\\CLSID\\{C0BA1764-0001-4A11-9000-00000000C0DE}";
const wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

HKEY Root(found::RootHandle root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root))); }

// The registry as another program sees it, in the view asked for, without
// our own registry layer in between.
bool RawKeyExists(found::RootHandle root, const std::wstring& path, REGSAM view) {
  found::UniqueOwner<HKEY, &::RegCloseKey> key;
  return RegOpenKeyExW(Root(root), path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

bool RawWriteEntry(found::RootHandle root, const std::wstring& path, REGSAM view, const std::wstring& name,
                   const std::wstring& command) {
  found::UniqueOwner<HKEY, &::RegCloseKey> key;
  if (RegCreateKeyExW(Root(root), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.put(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  auto set = [&](const wchar_t* value, const std::wstring& text) {
    return RegSetValueExW(key.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  };
  return set(L"DisplayName", name) && set(L"UninstallString", command);
}

void RawDeleteKey(found::RootHandle root, const std::wstring& path, REGSAM view) {
  (void)RegDeleteKeyExW(Root(root), path.c_str(), view, 0);
}

std::string SystemFolder() {
  wchar_t path[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  return found::Narrow(std::wstring(path, n)) + "\\";
}

// A file written with redirection off lands in the 64-bit System32 only.
bool WriteNativeFile(const std::string& path) {
  found::FileRedirectionOff native;
  if (!native.Active()) return false;
  found::UniqueFileHandle file(CreateFileW(found::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

void DeleteNativeFile(const std::string& path) {
  found::FileRedirectionOff native;
  (void)DeleteFileW(found::Widen(path).c_str());
}

class Wow64 : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.Install();
    found::InitGlobalVars();
    ASSERT_TRUE(found::RunningUnderWow64()) << "this program must run in a 64-bit prefix";
  }

  found::Win32Platform platform_;
};

TEST_F(Wow64, APathIsMissingOnlyWhenBothViewsLackIt) {
  auto& files = *found::CurrentPlatform().files;
  const std::string system = SystemFolder();
  const std::string native = system + "cobalt64only.exe";
  const std::string nativeFolder = system + "CobaltNativeFolder";
  const std::string redirected = system + "cobalt32only.exe";
  const std::string nowhere = system + "cobaltnowhere.exe";
  ASSERT_TRUE(WriteNativeFile(native));
  {
    found::FileRedirectionOff off;
    ASSERT_TRUE(CreateDirectoryW(found::Widen(nativeFolder).c_str(), nullptr));
  }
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

  DeleteNativeFile(native);
  (void)files.DeleteOneFile(redirected);
  found::FileRedirectionOff off;
  (void)RemoveDirectoryW(found::Widen(nativeFolder).c_str());
}

TEST_F(Wow64, OurRegistryOpensTheNativeViewEverywhere) {
  const std::wstring path = std::wstring(kUninstall) + L"CobaltViewProbe";
  found::TRegistry reg;
  reg.SetRootKey(kHkeyLocalMachine);
  ASSERT_TRUE(reg.OpenKey("\\" + found::Narrow(path), true));
  reg.WriteString("DisplayName", "Probe");
  reg.CloseKey();
  EXPECT_TRUE(RawKeyExists(kHkeyLocalMachine, path, KEY_WOW64_64KEY));
  EXPECT_FALSE(RawKeyExists(kHkeyLocalMachine, path, KEY_WOW64_32KEY)) << "not in Wow6432Node";
  // The 32-bit copy is seen at its real path.
  const std::wstring wow = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CobaltViewProbe32";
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
  void Run(const std::vector<int>& ids) {
    host_.items.clear();
    for (const auto& section : cleaner::kSections) {
      const bool ticked = std::find(ids.begin(), ids.end(), section.id) != ids.end();
      host_.items.push_back({section.id, false, ticked});
    }
    bool ended = false;
    auto* scan = new cleaner::TScan(gui_, host_, &host_);
    scan->FreeOnTerminate = true;
    scan->OnTerminate = [&](found::TThread& t) {
      ended = true;
      fatal_ = t.FatalException();
    };
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }, std::chrono::minutes(10)));
  }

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
  ASSERT_TRUE(WriteNativeFile(native));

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
  (void)found::CurrentPlatform().files->DeleteOneFile(nativeFolder + "\\server.dll");
  DeleteNativeFile(native);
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
  ASSERT_TRUE(WriteNativeFile(uninstaller));
  for (const Case& c : cases) {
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
    ASSERT_EQ(rows.front().caption, c.displayName);
    ASSERT_TRUE(uninst::RestoreEntryBackup(folder, rows.front().stamp));
    EXPECT_TRUE(RawKeyExists(c.place.root, rawPath, c.place.view)) << "back where it was";
    if (c.place.root == kHkeyLocalMachine && c.keyName != "CobaltW64Twin") {
      const REGSAM other = c.place.view == KEY_WOW64_64KEY ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
      EXPECT_FALSE(RawKeyExists(c.place.root, rawPath, other)) << "and nowhere else";
    }
    ASSERT_TRUE(uninst::DeleteEntryBackup(folder, rows.front().stamp));
  }

  for (const Case& c : cases) RawDeleteKey(c.place.root, kUninstall + found::Widen(c.keyName), c.place.view);
  DeleteNativeFile(uninstaller);
}

}  // namespace
