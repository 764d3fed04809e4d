// A machine like 64-bit Windows, whose 32-bit programs registered their
// entries in the 32-bit view (at the Wow6432Node paths): every broken one is
// found once, at its own location, and nothing is taken for broken because
// what it names lives only in the other view.
#include "foundation/globals.h"
#include "scan_fixture.h"

namespace scantest {
namespace {

using cleaner::kKindDeleteKey;
using cleaner::kKindDeleteValue;
using found::kHkeyClassesRoot;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;

const std::string kWowCv = "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion";

class TwoViews : public ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    // Windows 7 and later: the fonts list of Windows\CurrentVersion.
    found::GlobalVars.OSVersion = "";
    registry_.SetWow32View(true);
    MakeFile("C:\\Program Files\\App32\\server32.dll");
    MakeFile("C:\\Program Files\\App32\\app32.exe");
    MakeFile("C:\\WINDOWS\\system32\\shell32.dll");
  }

  // Entries of 32-bit programs, broken and healthy, in every section that
  // reads a key the views keep apart; and the views' own keys.
  void SeedThe32BitView() {
    // Files and Folders and Obsolete Software: a vendor's keys.
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Northwind32", "Dir", "C:\\Gone32\\data");
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Northwind32", "Tool", "C:\\Program Files\\App32\\app32.exe");
    MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Abandoned32\\Settings");
    // Keys both views share are reached a second time below Wow6432Node:
    // never judged there.
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Policies\\Northwind", "Log", "C:\\Gone32\\policy.log");
    MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\RegisteredApplications");
    SetText(kHkeyLocalMachine, kWowCv + "\\App Paths\\gone32.exe", "", "C:\\Gone32\\gone32.exe");
    // The classes root's Wow6432Node: the 32-bit class ids, no class itself.
    SetText(kHkeyClassesRoot, "\\Wow6432Node\\CLSID", "", "ClassMoniker");
    SetText(kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B32}\\InprocServer32", "", "C:\\Gone32\\x32.dll");
    SetText(kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{H32}\\InprocServer32", "",
            "C:\\Program Files\\App32\\server32.dll");
    SetText(kHkeyClassesRoot, "\\CLSID\\{H64}\\InprocServer32", "", "C:\\WINDOWS\\system32\\shell32.dll");
    SetText(kHkeyClassesRoot, "\\Wow6432Node\\Interface\\{I32}\\TypeLib", "", "{L-none}");
    // Each interface's proxy is registered only in the other view.
    SetText(kHkeyClassesRoot, "\\Wow6432Node\\Interface\\{J32}\\ProxyStubClsid32", "", "{H64}");
    SetText(kHkeyClassesRoot, "\\Interface\\{J64}\\ProxyStubClsid32", "", "{H32}");
    // A ProgID (shared) whose class and handler only the 32-bit view has.
    SetText(kHkeyClassesRoot, "\\.nw32", "", "nwfile32");
    SetText(kHkeyClassesRoot, "\\nwfile32\\CLSID", "", "{H32}");
    MakeKey(kHkeyClassesRoot, "\\nwfile32\\shellex\\ContextMenuHandlers\\{H32}");
    SetText(kHkeyClassesRoot, "\\nwfile32\\shellex\\PropertySheetHandlers\\Sheet", "", "{H32}");
    // The lists of Windows\CurrentVersion.
    SetText(kHkeyLocalMachine, kWowCv + "\\Run", "Gone32", "C:\\Gone32\\run32.exe");
    SetText(kHkeyLocalMachine, kWowCv + "\\Run", "App32", "\"C:\\Program Files\\App32\\app32.exe\" /tray");
    SetValue(kHkeyLocalMachine, kWowCv + "\\SharedDLLs", "C:\\Gone32\\shared32.dll", {found::kRegDword, {2, 0, 0, 0}});
    SetValue(kHkeyLocalMachine, kWowCv + "\\SharedDLLs", "C:\\Program Files\\App32\\server32.dll",
             {found::kRegDword, {1, 0, 0, 0}});
    SetText(kHkeyLocalMachine, kWowCv + "\\Uninstall\\Gone32", "UninstallString", "C:\\Gone32\\uninst.exe");
    SetText(kHkeyLocalMachine, kWowCv + "\\Uninstall\\App32", "UninstallString",
            "\"C:\\Program Files\\App32\\app32.exe\" /uninstall");
    SetText(kHkeyLocalMachine, kWowCv + "\\fonts", "Gone32 (TrueType)", "gone32.ttf");
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\Help", "gone32.hlp", "C:\\Gone32");
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\Help", "app32.exe",
            "C:\\Program Files\\App32");
  }
};

TEST_F(TwoViews, EachBrokenEntryOfThe32BitViewIsFoundOnceAtItsOwnLocation) {
  SeedThe32BitView();
  RunScan({21, 3, 4, 6, 8, 9, 10, 11, 12, 13});
  ASSERT_EQ(fatal_, "");
  EXPECT_EQ(Rows("HKEY_LOCAL_MACHINE - Files and Folders"),
            (std::vector<Row>{{kHkeyLocalMachine, "\\Software\\Wow6432Node\\Northwind32", "Dir", "C:\\Gone32\\data",
                               "The entry Dir points to the missing file or folder C:\\Gone32\\data",
                               kKindDeleteValue}}));
  EXPECT_EQ(Rows("Obsolete software"),
            (std::vector<Row>{{kHkeyLocalMachine, "\\software\\Wow6432Node\\Abandoned32", "", "",
                               "This registry key contains no data and is not needed.It can be deleted.",
                               kKindDeleteKey}}));
  EXPECT_EQ(Rows("Custom Controls"),
            (std::vector<Row>{
                {kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B32}", "", "",
                 "This registry key points to the missing InprocServer32 C:\\Gone32\\x32.dll.The associated CLSID can "
                 "be delected.",
                 kKindDeleteKey},
                {kHkeyClassesRoot, "\\Wow6432Node\\Interface\\{I32}", "", "",
                 "This registry key Points to the missing type library {L-none}", kKindDeleteKey}}));
  EXPECT_EQ(Rows("File Associations"), std::vector<Row>{});
  EXPECT_EQ(Rows("Startup programs"),
            (std::vector<Row>{{kHkeyLocalMachine, "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                               "Gone32", "C:\\Gone32\\run32.exe",
                               "The entry Gone32 points to the missing program C:\\Gone32\\run32.exe",
                               kKindDeleteValue}}));
  EXPECT_EQ(Rows("Shared Programs"),
            (std::vector<Row>{{kHkeyLocalMachine, kWowCv + "\\SharedDLLs", "C:\\Gone32\\shared32.dll", "2",
                               "Missing shared file C:\\Gone32\\shared32.dll", kKindDeleteValue}}));
  // App Paths are shared: what lies below the 32-bit path is the same key.
  EXPECT_EQ(Rows("Software Locations"), std::vector<Row>{});
  EXPECT_EQ(Rows("Add/Remove Programs"),
            (std::vector<Row>{{kHkeyLocalMachine, kWowCv + "\\Uninstall\\Gone32", "", "",
                               "The required uninstall program C:\\Gone32\\uninst.exe could not be found",
                               kKindDeleteKey}}));
  EXPECT_EQ(Rows("Windows Fonts"),
            (std::vector<Row>{{kHkeyLocalMachine, kWowCv + "\\fonts", "Gone32 (TrueType)", "gone32.ttf",
                               "The file gone32.ttf that is associated with the entry Gone32 (TrueType) doesn't "
                               "exists.",
                               kKindDeleteValue}}));
  EXPECT_EQ(Rows("Help and Resources"),
            (std::vector<Row>{{kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\Help", "gone32.hlp",
                               "C:\\Gone32",
                               "The entry gone32.hlp points to the missing help file C:\\Gone32\\gone32.hlp",
                               kKindDeleteValue}}));
}

TEST_F(TwoViews, BrokenEntriesOfBothViewsAreEachListedOnceNativeFirst) {
  const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  SetText(kHkeyLocalMachine, run, "Gone64", "C:\\Gone64\\run64.exe");
  SetText(kHkeyLocalMachine, kWowCv + "\\Run", "Gone32", "C:\\Gone32\\run32.exe");
  SetText(kHkeyClassesRoot, "\\CLSID\\{B64}\\LocalServer32", "", "C:\\Gone64\\x64.exe");
  SetText(kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B32}\\LocalServer32", "", "C:\\Gone32\\x32.exe");
  RunScan({4, 8});
  std::vector<std::string> keys;
  for (const auto& caption : {"Custom Controls", "Startup programs"}) {
    for (const Row& row : Rows(caption)) keys.push_back(row.keyPath + "|" + row.valueName);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"\\CLSID\\{B64}|", "\\Wow6432Node\\CLSID\\{B32}|", run + "|Gone64",
                                            "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run|Gone32"}));
}

// The values of 32-bit programs name their folder below "Program Files
// (x86)": its "(" does not end the path there, as it does elsewhere.
TEST_F(TwoViews, PathsIntoThe32BitProgramFilesAreJudgedWhole) {
  SetEnv("ProgramFiles", "C:\\Program Files (x86)");
  SetEnv("CommonProgramFiles", "C:\\Program Files (x86)\\Common Files");
  MakeFolder("C:\\Program Files (x86)\\Common Files");
  found::InitGlobalVars();
  found::GlobalVars.OSVersion = "";
  MakeFile("C:\\Program Files (x86)\\Kept\\kept.exe");
  const std::string vendor = "\\SOFTWARE\\Wow6432Node\\Northwind32";
  SetText(kHkeyLocalMachine, vendor, "Gone", "C:\\Program Files (x86)\\Northwind\\Media");
  SetText(kHkeyLocalMachine, vendor, "Kept", "\"C:\\Program Files (x86)\\Kept\\kept.exe\" (tray)");
  SetText(kHkeyLocalMachine, vendor, "Cut", "C:\\Program Files (x86)\\Kept\\kept.exe(C:\\Gone\\x)");
  SetText(kHkeyLocalMachine, vendor, "Elsewhere", "C:\\Tools (old)\\tool.exe");
  const std::string shared = kWowCv + "\\SharedDLLs";
  SetValue(kHkeyLocalMachine, shared, "C:\\Program Files (x86)\\Common Files\\Northwind\\core.dll",
           {found::kRegDword, {1, 0, 0, 0}});
  RunScan({21, 9});
  std::vector<std::string> rows;
  for (const auto& caption : {"HKEY_LOCAL_MACHINE - Files and Folders", "Shared Programs"}) {
    for (const Row& row : Rows(caption)) rows.push_back(row.valueName);
  }
  // "C:\Tools (old)\tool.exe" is judged as "C:\Tools ", which is not there either.
  EXPECT_EQ(rows, (std::vector<std::string>{"Gone", "Elsewhere",
                                            "C:\\Program Files (x86)\\Common Files\\Northwind\\core.dll"}));
}

// A 32-bit machine has no second view: nothing below Wow6432Node is read as one.
TEST_F(TwoViews, OneViewReadsTheListsOnce) {
  registry_.SetWow32View(false);
  SetText(kHkeyLocalMachine, kWowCv + "\\Run", "Gone32", "C:\\Gone32\\run32.exe");
  SetText(kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{B32}\\LocalServer32", "", "C:\\Gone32\\x32.exe");
  RunScan({4, 8});
  EXPECT_EQ(Rows("Custom Controls"), std::vector<Row>{});
  EXPECT_EQ(Rows("Startup programs"), std::vector<Row>{});
}

}  // namespace
}  // namespace scantest
