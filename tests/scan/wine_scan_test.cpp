// Scans of the real registry and file system of the test prefix.
#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include <iostream>

#include "foundation/backends/win32/win32_platform.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/ioregistry.h"
#include "scan_fixture.h"
#include "wine/shell_helpers.h"
#include "wine/view_seed.h"

namespace scantest {
namespace {

class RealScan : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.Install();
    found::InitGlobalVars();
  }

  // Runs a scan of `ids` (all sections when empty) to its end.
  void Run(std::vector<int> ids) { ASSERT_TRUE(ScanSections(gui_, host_, std::move(ids), fatal_)); }

  std::vector<std::string> Announced() const {
    std::vector<std::string> out;
    for (const auto& c : host_.calls) {
      if (c.what == "section") out.push_back(c.text);
    }
    return out;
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

  found::Win32Platform platform_;
  found::QueueDispatcher gui_;
  RecordingHost host_;
  std::string fatal_;
};

TEST_F(RealScan, FullScanOfTheFreshPrefixFinishesEverySection) {
  Run({});
  EXPECT_EQ(fatal_, "");
  std::vector<std::string> expected;
  for (const auto& section : cleaner::kSections) {
    expected.push_back(std::string("Scaning ") + section.announced + "...");
    // "Add/Remove Programs" announces itself once more after its header.
    if (section.id == 11) expected.push_back(expected.back());
  }
  EXPECT_EQ(Announced(), expected);
  size_t rows = 0;
  for (const auto& h : host_.problems.Roots()) {
    EXPECT_EQ(h->data.ProblemCount, static_cast<int>(h->children.size())) << h->data.Caption;
    for (const auto& row : h->children) {
      ++rows;
      std::cout << "finding: [" << h->data.Caption << "] " << found::RootKeyToName(row->data.RootKey)
                << row->data.KeyPath << (row->data.ValueName.empty() ? "" : " : " + row->data.ValueName) << " -- "
                << row->data.Reason << "\n";
    }
  }
  std::cout << "full scan: " << host_.problems.Roots().size() << " sections with findings, " << rows << " rows\n";
}

TEST_F(RealScan, BrokenEntriesOfThePrefixAreFound) {
  auto& files = *found::CurrentPlatform().files;
  const std::string folder = found::GlobalVars.TempDir + "cobalt-broken";
  ASSERT_TRUE(files.CreateFolder(folder) || files.DirectoryExists(folder));
  const std::string exe = folder + "\\tool.exe";
  const std::string dll = folder + "\\server.dll";
  ASSERT_TRUE(files.WriteFileReplace(exe, "MZ"));
  ASSERT_TRUE(files.WriteFileReplace(dll, "MZ"));
  const std::string lnk = found::GlobalVars.UserProfileDir + "Desktop\\Cobalt Tool.lnk";
  ASSERT_TRUE(winetest::MakeShortcut(lnk, exe));

  const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string clsid = "\\CLSID\\{6C0B1A7E-0C0B-4A1E-9E2A-C0BA17C0FFEE}";
  found::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(run, true));
  reg.WriteString("CobaltTool", "\"" + exe + "\" /min");
  reg.SetRootKey(found::kHkeyClassesRoot);
  ASSERT_TRUE(reg.OpenKey(clsid + "\\InprocServer32", true));
  reg.WriteString("", dll);
  reg.CloseKey();

  Run({8, 4, 19});
  EXPECT_FALSE(Found("Startup programs", run, "CobaltTool")) << "nothing is broken yet";
  EXPECT_FALSE(Found("Custom Controls", clsid, ""));
  EXPECT_FALSE(Found("ShortCuts", lnk, ""));

  ASSERT_TRUE(files.DeleteOneFile(exe));
  ASSERT_TRUE(files.DeleteOneFile(dll));
  Run({8, 4, 19});
  EXPECT_EQ(fatal_, "");
  EXPECT_TRUE(Found("Startup programs", run, "CobaltTool"));
  EXPECT_TRUE(Found("Custom Controls", clsid, ""));
  EXPECT_TRUE(Found("ShortCuts", lnk, ""));

  EXPECT_TRUE(reg.DeleteKey(clsid));
  reg.SetRootKey(found::kHkeyCurrentUser);
  ASSERT_TRUE(reg.OpenKey(run, false));
  EXPECT_TRUE(reg.DeleteValue("CobaltTool"));
  (void)files.DeleteOneFile(lnk);
}

// The platform tells the kinds of drives: a letter no drive has (as an
// unplugged stick's) is not judged, the fixed C: is.
TEST_F(RealScan, ValuesOnADriveThatIsNotThereAreNotJudged) {
  auto& files = *found::CurrentPlatform().files;
  ASSERT_EQ(files.KindOfDrive('C'), found::DriveKind::Fixed);
  ASSERT_EQ(files.KindOfDrive('Q'), found::DriveKind::Missing);
  const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyCurrentUser);
  ASSERT_TRUE(reg.OpenKey(run, false));
  reg.WriteString("CobaltStick", "Q:\\Tools\\sync.exe /tray");
  reg.WriteString("CobaltGoneTool", "C:\\CobaltGone\\sync.exe /tray");
  reg.CloseKey();
  Run({8});
  EXPECT_EQ(fatal_, "");
  EXPECT_FALSE(Found("Startup programs", run, "CobaltStick"));
  EXPECT_TRUE(Found("Startup programs", run, "CobaltGoneTool"));
  ASSERT_TRUE(reg.OpenKey(run, false));
  EXPECT_TRUE(reg.DeleteValue("CobaltStick"));
  EXPECT_TRUE(reg.DeleteValue("CobaltGoneTool"));
}

// Windows keeps many of its own classes for reading only, even for
// administrators. The registry server refuses full access to such a key as
// it does there: a verb whose Command the user may only read is not
// "missing", nor is a handler that may only be read empty.
TEST_F(RealScan, ClassKeysTheUserMayOnlyReadAreThereAllTheSame) {
  const std::string cls = "\\cobaltreadonlyfile";
  const std::string command = cls + "\\shell\\open\\command";
  const std::string handler = cls + "\\shellex\\ContextMenuHandlers\\Guarded";
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyClassesRoot);
  struct Cleanup {
    ~Cleanup() {
      found::TRegistry r;
      r.SetRootKey(found::kHkeyClassesRoot);
      (void)r.DeleteKey("\\.cobaltro");
      (void)r.DeleteKey("\\cobaltreadonlyfile");
    }
  } cleanup;
  ASSERT_TRUE(reg.OpenKey("\\.cobaltro", true));
  reg.WriteString("", cls.substr(1));
  ASSERT_TRUE(reg.OpenKey(command, true));
  reg.WriteString("", found::GlobalVars.WindowsDir + "notepad.exe %1");
  ASSERT_TRUE(reg.OpenKey(handler, true));
  reg.CloseKey();
  // Read, delete (so the test can clean up) and change the access list; not write.
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KRSDWD;;;WD)", SDDL_REVISION_1, &sd,
                                                                    nullptr));
  for (const std::string& path : {command, handler}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, found::Widen(path.substr(1)).c_str(), 0, WRITE_DAC, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(reg.OpenKey(path, false)) << path << ": the server must refuse full access for the test to hold";
    EXPECT_TRUE(reg.KeyExists(path));
  }
  LocalFree(sd);

  Run({6});
  EXPECT_EQ(fatal_, "");
  for (const auto& header : host_.problems.Roots()) {
    for (const auto& row : header->children) {
      EXPECT_EQ(found::UpperCase(row->data.KeyPath).find("COBALTREADONLYFILE"), std::string::npos)
          << row->data.KeyPath << ": " << row->data.Reason;
    }
  }
}

// The entries the 64-bit prefix's tests register once as 32-bit and once as
// 64-bit programs do: on 32-bit Windows there is one view, and each broken
// entry is found once at the path its program wrote.
TEST_F(RealScan, EntriesOfEverySectionAreFoundWhereTheirProgramWroteThem) {
  auto& files = *found::CurrentPlatform().files;
  const std::string system = found::GlobalVars.SystemDir;
  const std::string temp = found::GlobalVars.TempDir;
  struct Cleanup {
    ~Cleanup() {
      for (const viewseed::SeedKey& k : viewseed::kSeedKeys) {
        found::TRegistry reg;
        reg.SetRootKey(k.root);
        (void)reg.DeleteKey(k.path);
      }
      for (const viewseed::SeedValue& v : viewseed::kSeedValues) {
        found::TRegistry reg;
        reg.SetRootKey(v.root);
        if (reg.OpenKey(v.path, false)) (void)reg.DeleteValue(v.name);
      }
      for (const std::string& file : files) (void)found::CurrentPlatform().files->DeleteOneFile(file);
    }
    std::vector<std::string> files;
  } cleanup;
  for (const char* name : {"cobaltview64.exe", "cobaltview64.dll", "cobaltview32.exe"}) {
    cleanup.files.push_back(system + name);
    ASSERT_TRUE(files.WriteFileReplace(system + name, "MZ"));
  }
  for (const auto& [text, name] : {std::pair{viewseed::kSeed, "cobaltview-seed.reg"},
                                   std::pair{viewseed::kTwin, "cobaltview-twin.reg"}}) {
    cleanup.files.push_back(temp + name);
    ASSERT_TRUE(files.WriteFileReplace(temp + name, text));
    ASSERT_EQ(viewseed::RunAndWaitFor(L"\"" + found::Widen(found::GlobalVars.WindowsDir + "regedit.exe") + L"\" /s \"" +
                                      found::Widen(temp + name) + L"\""),
              0u);
  }
  std::vector<int> ids;
  for (const auto& section : cleaner::kSections) {
    if (section.id != 19) ids.push_back(section.id);
  }
  Run(ids);
  ASSERT_EQ(fatal_, "");
  std::set<viewseed::Finding> found;
  size_t listed = 0;
  for (const auto& header : host_.problems.Roots()) {
    for (const auto& row : header->children) {
      if (!viewseed::IsSeedRow(row->data)) continue;
      ++listed;
      found.insert({header->data.Caption, row->data.RootKey, viewseed::Lower(row->data.KeyPath), row->data.ValueName});
    }
  }
  EXPECT_EQ(found, viewseed::ExpectedFindings(false));
  EXPECT_EQ(listed, found.size()) << "each listed once";
}

}  // namespace
}  // namespace scantest
#endif
