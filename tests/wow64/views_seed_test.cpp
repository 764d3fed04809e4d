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
#include "wine/view_seed.h"
#include "wow64/wow64_fixture.h"

namespace {

using namespace wow64test;
using namespace viewseed;

using found::kHkeyClassesRoot;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;
using found::kHkeyUsers;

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
    ASSERT_TRUE(scantest::ScanSections(gui_, host_, ids, fatal_));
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
    const RepairRun repair = RunRepair(gui_, host_.problems, &host_);
    ASSERT_TRUE(repair.ended);
    const cleaner::RepairOutcome& outcome = repair.outcome;
    const std::string& backupFile = repair.backupFile;
    ASSERT_EQ(repair.fatal, "");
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
