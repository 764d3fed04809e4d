#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "scan_fixture.h"

namespace scantest {
namespace {

using cleaner::kKindDeleteKey;
using cleaner::kKindDeleteValue;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;
using found::kHkeyUsers;

using Engine = ScanFixture;

TEST_F(Engine, SelectionAndAnnouncementsFollowTheTable) {
  struct Case {
    const char* name;
    std::vector<int> ticked;
    std::string selection;
    std::vector<std::string> announced;
    std::vector<int> overall;
  };
  const std::vector<Case> cases = {
      {"one root of Files and Folders", {23}, ".23.", {"Scaning Files and Folders - HKEY_USERS..."}, {100}},
      {"two sections", {21, 1}, ".1..21.",
       {"Scaning Registry Integrity...", "Scaning Files and Folders - HKEY_LOCAL_MACHINE..."}, {50, 100}},
      {"table order, not id order", {19, 100, 3}, ".100..3..19.",
       {"Scaning Spyware and Virus...", "Scaning Obsolete Software...", "Scaning ShortCuts..."}, {33, 67, 100}},
      {"nothing ticked", {}, "", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.calls.clear();
    RunScan(c.ticked);
    EXPECT_EQ(selection_, c.selection);
    EXPECT_EQ(Texts(host_.calls, "section"), c.announced);
    EXPECT_EQ(Values(host_.calls, "overall"), c.overall);
  }
}

TEST_F(Engine, SectionsWithoutProblemsLeaveNoHeaderAndCountsAreSet) {
  MakeFile("C:\\Present\\app.exe");
  for (const char* name : {"A", "B", "C"}) {
    SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", name, std::string("D:\\Gone\\") + name);
  }
  SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Fine", "C:\\Present\\app.exe");
  RunScan({1, 22, 100, 16});
  EXPECT_EQ(Headers(), std::vector<std::string>{"HKEY_CURRENT_USER - Files and Folders"});
  const auto& header = host_.problems.Roots().front();
  EXPECT_EQ(header->data.ProblemCount, 3);
  EXPECT_EQ(header->data.RootKey, kHkeyCurrentUser);
  EXPECT_EQ(header->data.ImageIndex, 1);
  EXPECT_EQ(header->data.Kind, 2);
  size_t checked = 0;
  host_.problems.ForEach([&](cleaner::ProblemNode& n) { checked += n.check == found::CheckState::Checked; });
  EXPECT_EQ(checked, 4u) << "every row is added checked";
  EXPECT_GE(host_.firstColumn, 100 + 6 * static_cast<int>(std::string("The entry A points to the missing "
                                                                        "file or folder D:\\Gone\\A").size()));
  // The view is told of every header that went (and of the clearing at the
  // start), so it never paints a row that is gone.
  EXPECT_EQ(host_.removals, (std::vector<size_t>{0, 0, 4, 4}));
}

TEST_F(Engine, ProgressReachesTheDialogOnThe51stReportThenEvery50th) {
  // 101 reports of "Adware and Spyware", then 101 of "Device Drivers".
  RunScan({100, 16});
  EXPECT_EQ(Values(host_.calls, "position"), (std::vector<int>{51, 101, 50, 100}));
  EXPECT_TRUE(host_.problems.Roots().empty());
}

TEST_F(Engine, StopRequestEndsTheLoopAndNoLaterSectionStarts) {
  for (int i = 0; i < 300; ++i) {
    SetText(kHkeyCurrentUser, "\\Software\\Vendor\\K" + std::to_string(1000 + i), "v", "D:\\Gone");
  }
  size_t stoppedAt = 0;
  RunScan({22, 3}, [&](cleaner::TScan& scan) {
    const auto rows = Rows("HKEY_CURRENT_USER - Files and Folders");
    if (!scan.Terminated() && host_.problems.TotalCount() >= 11) {
      scan.Terminate();
      stoppedAt = host_.problems.TotalCount();
    }
  });
  const auto rows = Rows("HKEY_CURRENT_USER - Files and Folders");
  EXPECT_LE(rows.size(), stoppedAt) << "at most the item in hand is still added";
  EXPECT_LT(rows.size(), 300u);
  EXPECT_EQ(host_.problems.Roots().front()->data.ProblemCount, static_cast<int>(rows.size()))
      << "the stopped section is still finished";
  EXPECT_EQ(Texts(host_.calls, "section"), std::vector<std::string>{"Scaning Files and Folders - HKEY_CURRENT_USER..."});
}

TEST_F(Engine, IsKeyEmptyLooksForValuesAnywhereBelow) {
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Empty\\A\\B");
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Empty\\C");
  SetText(kHkeyLocalMachine, "\\SOFTWARE\\Deep\\A\\B", "v", "1");
  SetText(kHkeyLocalMachine, "\\SOFTWARE\\Default", "", "");
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Policies");
  MakeKey(kHkeyCurrentUser, "\\Software\\Gone");
  RunScan({3});
  EXPECT_EQ(Rows("Obsolete software"),
            (std::vector<Row>{
                {kHkeyCurrentUser, "\\software\\Gone", "", "",
                 "This registry key contains no data and is not needed.It can be deleted.", kKindDeleteKey},
                {kHkeyLocalMachine, "\\software\\Empty", "", "",
                 "This registry key contains no data and is not needed.It can be deleted.", kKindDeleteKey},
            }))
      << "a value anywhere below, or a set default value, keeps a vendor key; Policies is never reported";
}

TEST_F(Engine, FilesAndFoldersJudgesTextValuesOutsideClassesAndMicrosoft) {
  MakeFile("C:\\Program Files\\App\\app.exe");
  const std::string missing = "D:\\Old\\Stuff";
  SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Data", missing);
  SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Icon", "C:\\Program Files\\App\\app.exe,0");
  SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Quoted", "\"C:\\Program Files\\App\\app.exe\" -x");
  SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Run", "rundll32 shell32.dll,Control_RunDLL");
  SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Wild", "?:\\Gone\\x");
  SetValue(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Number", {found::kRegDword, {1, 0, 0, 0}});
  SetText(kHkeyCurrentUser, "\\Software\\Microsoft\\Something", "Data", missing);
  SetText(kHkeyCurrentUser, "\\Software\\Classes\\Something", "Data", missing);
  SetText(kHkeyCurrentUser, "\\Software\\Vendor\\Software\\Microsoft\\X", "Data", missing);
  SetText(kHkeyUsers, "\\S-1-5-21-7\\Software\\Vendor", "Path", "C:\\Gone\\tool.exe /x");
  SetText(kHkeyLocalMachine, "\\Software\\Vendor", "Exp", "%WINDIR%\\gone.exe");
  RunScan({21, 22, 23});
  EXPECT_EQ(Rows("HKEY_CURRENT_USER - Files and Folders"),
            (std::vector<Row>{{kHkeyCurrentUser, "\\Software\\Vendor\\App", "Data", missing,
                               "The entry Data points to the missing file or folder " + missing, kKindDeleteValue}}));
  EXPECT_EQ(Rows("HKEY_USERS - Files and Folders"),
            (std::vector<Row>{{kHkeyUsers, "\\S-1-5-21-7\\Software\\Vendor", "Path", "C:\\Gone\\tool.exe /x",
                               "The entry Path points to the missing file or folder C:\\Gone\\tool.exe /x",
                               kKindDeleteValue}}));
  EXPECT_EQ(Rows("HKEY_LOCAL_MACHINE - Files and Folders"),
            (std::vector<Row>{{kHkeyLocalMachine, "\\Software\\Vendor", "Exp", "%WINDIR%\\gone.exe",
                               "The entry Exp points to the missing file or folder %WINDIR%\\gone.exe",
                               kKindDeleteValue}}));
}

// 64-bit Windows seen in its native view: Windows' own 32-bit settings and
// classes lie below Software\Wow6432Node, and are left out like their
// 64-bit counterparts; 32-bit programs' keys there are judged.
TEST_F(Engine, FilesAndFoldersLeavesOutWindowsOwn32BitKeysToo) {
  const std::string missing = "D:\\Old\\Stuff";
  for (const char* key : {"\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Setup",
                          "\\Software\\WOW6432NODE\\Classes\\CLSID\\{1}\\InprocServer32",
                          "\\Software\\Vendor\\Software\\Wow6432Node\\Microsoft",
                          "\\Software\\Wow6432Node\\Vendor\\App"}) {
    SetText(kHkeyLocalMachine, key, "Data", missing);
    SetText(kHkeyCurrentUser, key, "Data", missing);
  }
  RunScan({21, 22});
  for (const auto& [caption, root] : {std::pair{"HKEY_LOCAL_MACHINE - Files and Folders", kHkeyLocalMachine},
                                      std::pair{"HKEY_CURRENT_USER - Files and Folders", kHkeyCurrentUser}}) {
    SCOPED_TRACE(caption);
    EXPECT_EQ(Rows(caption), (std::vector<Row>{{root, "\\Software\\Wow6432Node\\Vendor\\App", "Data", missing,
                                                "The entry Data points to the missing file or folder " + missing,
                                                kKindDeleteValue}}));
  }
}

// Wow6432Node below Software holds the 32-bit programs' keys: it is no
// program maker's key itself (a repair would delete it with all of them),
// while the makers' keys inside it are judged like those beside it.
TEST_F(Engine, ObsoleteSoftwareJudgesThe32BitMakersNotWow6432NodeItself) {
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Empty32\\Sub");
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Policies\\Sub");
  SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Full32\\Sub", "v", "1");
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Zed");
  MakeKey(kHkeyCurrentUser, "\\Software\\Wow6432Node");
  RunScan({3});
  const std::string reason = "This registry key contains no data and is not needed.It can be deleted.";
  EXPECT_EQ(Rows("Obsolete software"),
            (std::vector<Row>{
                {kHkeyLocalMachine, "\\software\\Wow6432Node\\Empty32", "", "", reason, kKindDeleteKey},
                {kHkeyLocalMachine, "\\software\\Zed", "", "", reason, kKindDeleteKey},
            }));
}

TEST_F(Engine, RegistryIntegrityChecksBothShellFolderKeys) {
  const std::string user = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  const std::string shell = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  MakeFolder("C:\\Documents and Settings\\user\\Desktop");
  SetText(kHkeyCurrentUser, user, "Desktop", "%USERPROFILE%\\Desktop");
  SetText(kHkeyCurrentUser, user, "Personal", "C:\\Gone");
  // A number where text is expected is not judged, and the scan goes on.
  SetValue(kHkeyCurrentUser, user, "Odd", {found::kRegDword, {1, 0, 0, 0}});
  SetText(kHkeyCurrentUser, shell, "Desktop", "C:\\Documents and Settings\\user\\Desktop");
  SetText(kHkeyCurrentUser, shell, "Cache", "C:\\Gone\\Cache");
  RunScan({1, 3});
  EXPECT_EQ(Rows("Registry Integrity"),
            (std::vector<Row>{
                {kHkeyCurrentUser, user, "Personal", "C:\\Gone", "The entry Personal points to the missing folder C:\\Gone",
                 kKindDeleteValue},
                {kHkeyCurrentUser, shell, "Cache", "C:\\Gone\\Cache",
                 "The entry Cache points to the missing folder C:\\Gone\\Cache", kKindDeleteValue},
            }));
  EXPECT_EQ(fatal_, "");
  EXPECT_EQ(Texts(host_.calls, "section").size(), 2u) << "the next section still runs";
}

TEST_F(ScanFixture, TheFasterPathsGiveTheSameFindings) {
  // Paths named again and again, as files and as folders, in any case, with
  // short names and command lines: every way a scan asks about one path.
  MakeFile("C:\\Program Files\\App\\app.exe");
  MakeFile("C:\\Program Files\\App\\help.chm");
  MakeFolder("C:\\Program Files\\App\\Data");
  const std::vector<std::pair<std::string, std::string>> values = {
      {"Exe", "C:\\Program Files\\App\\app.exe"},
      {"ExeUpper", "C:\\PROGRAM FILES\\APP\\APP.EXE"},
      {"Folder", "C:\\Program Files\\App\\Data"},
      {"FolderAsFile", "C:\\Program Files\\App\\Data\\"},
      {"Command", "\"C:\\Program Files\\App\\app.exe\" /run"},
      {"Bare", "C:\\Program Files\\App\\app /x"},
      {"Gone", "C:\\Program Files\\App\\gone.exe"},
      {"GoneFolder", "C:\\Program Files\\Gone"},
      {"Short", "C:\\PROGRA~1\\App\\app.exe"},
  };
  for (const auto& [name, data] : values) {
    SetText(found::kHkeyCurrentUser, "\\Software\\Vendor\\App", name, data);
    SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", name, data);
    SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", data, "1");
  }
  SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Classes\\CLSID\\{1}\\InprocServer32", "", "C:\\Gone\\x.dll");
  SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Classes\\CLSID\\{2}\\InprocServer32", "",
          "C:\\Program Files\\App\\app.exe");
  // Class keys named again and again, in any case, registered or not: the
  // interfaces' proxies and type libraries, the file classes' ids and handlers.
  // {2} is a class, not a type library.
  const std::string classes = "\\SOFTWARE\\Classes\\";
  const std::vector<std::pair<std::string, std::string>> interfaces = {
      {"{I1}", "{2}"}, {"{I2}", "{2}"}, {"{I3}", "{GONE}"}, {"{I4}", "{gone}"}, {"{I5}", "{Gone}"}};
  for (const auto& [id, proxy] : interfaces) {
    SetText(found::kHkeyLocalMachine, classes + "Interface\\" + id + "\\ProxyStubClsid32", "", proxy);
    SetText(found::kHkeyLocalMachine, classes + "Interface\\" + id + "\\TypeLib", "", id == "{I1}" ? "{L}" : id == "{I2}" ? "{2}" : "{NoLib}");
  }
  SetText(found::kHkeyLocalMachine, classes + "TypeLib\\{L}\\1.0", "", "Library");
  for (const std::string cls : {"onefile", "twofile"}) {
    SetText(found::kHkeyLocalMachine, classes + "." + cls.substr(0, 3), "", cls);
    SetText(found::kHkeyLocalMachine, classes + cls + "\\CLSID", "", cls == "onefile" ? "{2}" : "{GONE}");
    SetText(found::kHkeyLocalMachine, classes + cls + "\\shellex\\ContextMenuHandlers\\Menu", "", "{gone}");
    MakeKey(found::kHkeyLocalMachine, classes + cls + "\\shellex\\ContextMenuHandlers\\{2}");
  }
  std::vector<int> all;
  for (const auto& section : cleaner::kSections) all.push_back(section.id);

  const auto findings = [&] {
    std::vector<std::string> rows;
    for (const auto& header : host_.problems.Roots()) {
      // A row that reached the list after its section ended would be missing here.
      rows.push_back(header->data.Caption + " counts " + std::to_string(header->data.ProblemCount));
      for (const auto& row : header->children) {
        const auto& d = row->data;
        rows.push_back(header->data.Caption + "|" + d.KeyPath + "|" + d.ValueName + "|" + d.Reason);
      }
    }
    return rows;
  };
  // The plain path: no remembered answers, each row handed over as found.
  cleaner::TScan::CacheExistence = false;
  const size_t together = cleaner::TScan::RowsPerStep;
  cleaner::TScan::RowsPerStep = 1;
  RunScan(all);
  const std::vector<std::string> plain = findings();
  EXPECT_FALSE(plain.empty());
  const auto rowsFor = [&](const std::string& part) {
    return std::count_if(plain.begin(), plain.end(),
                         [&](const std::string& row) { return row.find(part) != std::string::npos; });
  };
  EXPECT_EQ(rowsFor("missing CLSID {"), 7) << "three interfaces' proxies, a class id and a handler of each class";
  EXPECT_EQ(rowsFor("missing type library"), 4);
  cleaner::TScan::CacheExistence = true;
  RunScan(all);
  EXPECT_EQ(findings(), plain) << "remembered answers";
  cleaner::TScan::RowsPerStep = 3;  // fewer than the rows of a section
  RunScan(all);
  EXPECT_EQ(findings(), plain) << "rows handed over together";
  cleaner::TScan::RowsPerStep = together;
  RunScan(all);
  EXPECT_EQ(findings(), plain) << "as the program runs";
}

}  // namespace
}  // namespace scantest

namespace scantest {
namespace {

// Every section over one registry with something for each to look at; the
// ThreadSanitizer build runs this too.
TEST_F(ScanFixture, FullScanRunsEverySectionToItsEnd) {
  MakeFile("C:\\Program Files\\App\\app.exe");
  SetText(found::kHkeyCurrentUser, "\\Software\\Vendor\\App", "Path", "C:\\Gone\\a.exe");
  SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool", "C:\\Gone\\t.exe");
  SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Classes\\.abc", "", "abcfile");
  SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Classes\\CLSID\\{1}\\InprocServer32", "", "C:\\Gone\\x.dll");
  SetText(found::kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app.exe", "",
          "C:\\Program Files\\App\\app.exe");
  MakeKey(found::kHkeyLocalMachine, "\\SOFTWARE\\EmptyVendor\\Sub");
  std::vector<int> all;
  for (const auto& section : cleaner::kSections) all.push_back(section.id);
  RunScan(all);
  EXPECT_EQ(fatal_, "");
  size_t announced = 0;
  for (const auto& call : host_.calls) announced += call.what == "section";
  EXPECT_EQ(announced, cleaner::kSections.size() + 1) << "every section, and Add/Remove Programs twice";
  for (const auto& header : host_.problems.Roots()) {
    EXPECT_EQ(header->data.ProblemCount, static_cast<int>(header->children.size())) << header->data.Caption;
    EXPECT_GT(header->data.ProblemCount, 0) << header->data.Caption;
  }
  EXPECT_GE(host_.problems.Roots().size(), 5u);
}

// A registry whose reads of one value name fail with an error, as a refused
// read does on some systems.
class FailingRegistry : public found::RegistryStore {
 public:
  FailingRegistry(found::RegistryStore& inner, std::string failing) : inner_(inner), failing_(std::move(failing)) {}
  std::unique_ptr<found::RegKey> Open(found::RootHandle root, const std::string& path, found::RegAccess access,
                                      bool create) override {
    auto key = inner_.Open(root, path, access, create);
    return key ? std::make_unique<Key>(std::move(key), failing_) : nullptr;
  }
  bool DeleteTree(found::RootHandle root, const std::string& path) override { return inner_.DeleteTree(root, path); }

 private:
  class Key : public found::RegKey {
   public:
    Key(std::unique_ptr<found::RegKey> inner, const std::string& failing) : inner_(std::move(inner)), failing_(failing) {}
    bool SubKeyNames(std::vector<std::string>& out) override { return inner_->SubKeyNames(out); }
    bool ValueNames(std::vector<std::string>& out) override { return inner_->ValueNames(out); }
    bool HasSubKeys() override { return inner_->HasSubKeys(); }
    found::QueryStatus Query(const std::string& name, found::RegValue& out) override {
      if (name == failing_) throw found::ERegistryException("Failed to get data for '" + name + "'");
      return inner_->Query(name, out);
    }
    bool Values(std::vector<found::NamedValue>& out, size_t limit) override {
      std::vector<found::NamedValue> values;
      if (!inner_->Values(values, limit)) return false;
      for (const auto& v : values) {
        if (v.name == failing_) throw found::ERegistryException("Failed to get data for '" + v.name + "'");
      }
      out = std::move(values);
      return true;
    }
    bool Set(const std::string& name, const found::RegValue& value) override { return inner_->Set(name, value); }
    bool DeleteValue(const std::string& name) override { return inner_->DeleteValue(name); }

   private:
    std::unique_ptr<found::RegKey> inner_;
    const std::string& failing_;
  };
  found::RegistryStore& inner_;
  std::string failing_;
};

// The rows found before an error ended the scan stay listed, however the
// worker hands them to the list.
TEST_F(Engine, AnErrorThatEndsTheScanLeavesTheRowsFoundBeforeIt) {
  const std::string run = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  // The user's Run key is read whole; reading the machine's fails.
  for (const char* name : {"a", "b"}) SetText(kHkeyCurrentUser, run, name, std::string("C:\\Gone\\") + name + ".exe");
  for (const char* name : {"c", "d"}) SetText(kHkeyLocalMachine, run, name, std::string("C:\\Gone\\") + name + ".exe");
  FailingRegistry failing(registry_, "c");
  found::CurrentPlatform().registry = &failing;
  RunScan({8, 19});
  found::CurrentPlatform().registry = &registry_;
  EXPECT_NE(fatal_, "");
  const auto rows = Rows("Startup programs");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].valueName, "a");
  EXPECT_EQ(rows[1].valueName, "b");
  EXPECT_EQ(host_.problems.Roots().size(), 1u) << "the section in hand keeps its rows; later ones never start";
}

}  // namespace
}  // namespace scantest
