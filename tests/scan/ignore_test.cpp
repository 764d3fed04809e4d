// The ignore list in the scan: a problem it covers is never listed, only
// counted, in whatever section it is found.
#include <set>

#include "foundation/globals.h"
#include "foundation/ioregistry.h"
#include "scan_fixture.h"

namespace scantest {
namespace {

using cleaner::IgnoredEntry;
using cleaner::IgnoreKind;
using found::kHkeyClassesRoot;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;
using found::kHkeyUsers;

// Path prefixes for the values Clutter plants: kCv is used only under HKEY_LOCAL_MACHINE, and
// kUserCv, through kExplorer, only under HKEY_CURRENT_USER, each in the letter case of its own
// root.
const std::string kCv = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const std::string kUserCv = "\\Software\\Microsoft\\Windows\\CurrentVersion";
const std::string kExplorer = kUserCv + "\\Explorer";

// Fixture for scans that run with an ignore list. Clutter plants failing items, and Findings
// flattens the problem tree into strings, so two scans can be compared row for row and searched as
// text.
class IgnoredScan : public ScanFixture {
 protected:
  void SetUp() override {
    // The base SetUp must run first: it installs the sandbox and its registry and builds the
    // machine that the next lines then adjust.
    ScanFixture::SetUp();
    // 64-bit Windows: locations of both views.
    found::GlobalVars.OSVersion = "";
    registry_.SetWow32View(true);
  }

  // Something broken for every section that can report a problem, keys,
  // values and a shortcut, in both registry views.
  void Clutter() {
    // Every target below lies under C:\Gone, which is never created, so each value or shortcut
    // points at something missing.
    SetText(kHkeyCurrentUser, kExplorer + "\\Shell Folders", "Cache", "C:\\Gone\\Cache");
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Vendor\\App", "Data", "C:\\Gone\\data.txt");
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Vendor\\App", "Data", "C:\\Gone\\data32.txt");
    SetText(kHkeyCurrentUser, "\\Software\\Vendor\\App", "Data", "C:\\Gone\\user.txt");
    SetText(kHkeyUsers, "\\S-1-5-21-7\\Software\\Vendor", "Path", "C:\\Gone\\tool.exe /x");
    // A key chain with no values, which gives a key row rather than a value row.
    MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\EmptyVendor\\Sub");
    SetText(kHkeyClassesRoot, "\\CLSID\\{1}\\InprocServer32", "", "C:\\Gone\\x.dll");
    SetText(kHkeyClassesRoot, "\\Wow6432Node\\CLSID\\{2}\\InprocServer32", "", "C:\\Gone\\x32.dll");
    MakeKey(kHkeyCurrentUser, kExplorer + "\\FileExts\\.def");
    SetText(kHkeyClassesRoot, "\\.abc", "", "abcfile");
    MakeKey(kHkeyCurrentUser, kExplorer + "\\MenuOrder\\Start Menu2\\Programs\\Old Folder");
    SetText(kHkeyLocalMachine, kCv + "\\Run", "Gone", "C:\\Gone\\run.exe");
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Gone",
            "C:\\Gone\\run32.exe");
    // A DWORD whose value name, not its data, is the path of a missing file.
    SetValue(kHkeyLocalMachine, kCv + "\\SharedDLLs", "C:\\Lib\\gone.dll", {found::kRegDword, {2, 0, 0, 0}});
    SetText(kHkeyLocalMachine, kCv + "\\App Paths\\gone.exe", "", "C:\\Gone\\gone.exe");
    SetText(kHkeyLocalMachine, kCv + "\\Uninstall\\Broken", "UninstallString", "C:\\Gone\\uninst.exe");
    SetText(kHkeyLocalMachine, kCv + "\\fonts", "Gone (TrueType)", "gone.ttf");
    SetText(kHkeyLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help", "lost.hlp", "C:\\WINDOWS\\Help");
    SetText(kHkeyCurrentUser, "\\AppEvents\\Schemes\\Apps\\.Default\\SystemStart\\.Current", "",
            "C:\\WINDOWS\\Media\\gone.wav");
    // The MRU list names entry "a", and entry "a" points at a missing file.
    SetText(kHkeyCurrentUser, kExplorer + "\\ComDlg32\\OpenSaveMRU\\txt", "MRUList", "a");
    SetText(kHkeyCurrentUser, kExplorer + "\\ComDlg32\\OpenSaveMRU\\txt", "a", "C:\\Gone\\a.txt");
    SetText(kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\Broken", "ImagePath", "C:\\Gone\\svc.exe");
    SetText(kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\VxD", "v", "C:\\Gone\\v.vxd");
    const std::string lnk = "C:\\Documents and Settings\\user\\Desktop\\Gone App.lnk";
    // The shortcut file itself exists and only its target is missing, which gives a file row.
    MakeFile(lnk);
    sandbox_.shell.SetShortcut(lnk, "C:\\Gone\\app.exe");
  }

  // Ids of every kSections entry, in table order, so RunScan ticks all sections.
  std::vector<int> AllSections() const {
    std::vector<int> ids;
    for (const auto& section : cleaner::kSections) ids.push_back(section.id);
    return ids;
  }

  // Every problem row, as "caption|root|key|value|kind".
  std::vector<std::string> Findings() const {
    // Only child rows are collected and header rows are skipped. Each string carries its section
    // caption, so equal rows in two sections stay distinct.
    std::vector<std::string> rows;
    for (const auto& header : host_.problems.Roots()) {
      for (const auto& row : header->children) {
        const auto& d = row->data;
        // The root is turned into its name and the kind into a number, so the subtree test can
        // find a place by plain text search, as in "|HKEY_LOCAL_MACHINE|" plus a key path.
        rows.push_back(header->data.Caption + "|" + found::RootKeyToName(d.RootKey) + "|" + d.KeyPath + "|" +
                       d.ValueName + "|" + std::to_string(d.Kind));
      }
    }
    return rows;
  }
};

// A first scan lists everything and counts nothing. Each listed row then goes into ignored_, which
// RunScan hands to every new TScan, so a second scan lists none and counts them all. Clearing the
// list brings back exactly the first rows.
TEST_F(IgnoredScan, EveryProblemOfEverySectionCanBeIgnoredAndIsCounted) {
  Clutter();
  RunScan(AllSections());
  // A worker error would mean the scan ended early, so the counts below would prove nothing.
  ASSERT_EQ(fatal_, "");
  // The fixture's ignored_ starts empty, so this first scan hides nothing.
  EXPECT_EQ(ignoredCount_, 0);
  std::set<std::string> sections;
  std::set<int> kinds;
  for (const auto& header : host_.problems.Roots()) {
    sections.insert(header->data.Caption);
    for (const auto& row : header->children) {
      kinds.insert(row->data.Kind);
      // EntryOf gives an entry of the matching kind for a value, key or file row. The moment is
      // not part of an entry's identity, so any value serves here.
      ignored_.Add(cleaner::EntryOf(row->data, 46000.5));
    }
  }
  // Every section with checks of its own: all but "Adware and Spyware" and
  // "Device Drivers".
  EXPECT_EQ(sections.size(), cleaner::kSections.size() - 2) << ::testing::PrintToString(sections);
  // Clutter must yield all three row kinds, so that key, value and shortcut entries are each
  // exercised.
  EXPECT_EQ(kinds, (std::set<int>{cleaner::kKindDeleteKey, cleaner::kKindDeleteValue, cleaner::kKindDeleteFile}));
  // Kept so that the third scan can be checked to reproduce these rows in this order.
  const std::vector<std::string> listed = Findings();

  RunScan(AllSections());
  EXPECT_EQ(Findings(), std::vector<std::string>{}) << "nothing listed";
  // A section whose rows are all hidden gets no header either, so the tree has no roots at all.
  EXPECT_TRUE(host_.problems.Roots().empty()) << "no section is left without problems";
  // Each listed row is hidden once, so the count equals the number of rows listed before.
  EXPECT_EQ(ignoredCount_, static_cast<int>(listed.size()));

  // Taken off the list again, each comes back where it was.
  ignored_ = {};
  // With the list emptied, the same rows return in the same order and nothing is counted.
  RunScan(AllSections());
  EXPECT_EQ(Findings(), listed);
  EXPECT_EQ(ignoredCount_, 0);
}

// A key ignored with everything below it hides the problems at it and below
// it, in its own registry view, and nothing else: not its parent, not a
// sibling whose name begins with its name, not its twin of the other view.
TEST_F(IgnoredScan, AKeyIgnoredWithItsSubtreeHidesTheRowsBelowItAndNothingElse) {
  // The same tree is planted in the native view and in the Wow6432Node view, so each case can show
  // that an entry reaches only its own view.
  const std::string native = "\\SOFTWARE\\Northwind";
  const std::string wow = "\\SOFTWARE\\Wow6432Node\\Northwind";
  for (const std::string& base : {native, wow}) {
    SetText(kHkeyLocalMachine, base, "Top", "C:\\Gone\\top.txt");
    SetText(kHkeyLocalMachine, base + "\\App", "A", "C:\\Gone\\a.txt");
    SetText(kHkeyLocalMachine, base + "\\App", "B", "C:\\Gone\\b.txt");
    SetText(kHkeyLocalMachine, base + "\\App\\Deep\\Deeper", "C", "C:\\Gone\\c.txt");
    // AppTwo starts with App's letters. A match on the bare prefix, without the backslash after
    // it, would also hide D, and the cases expect D to stay.
    SetText(kHkeyLocalMachine, base + "\\AppTwo", "D", "C:\\Gone\\d.txt");
    MakeKey(kHkeyLocalMachine, base + "\\App\\Empty\\Sub");  // Obsolete Software: nothing below the maker's key
  }
  // Keys outside Northwind, used by the Key, Value and SOFTWARE cases.
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Abandoned\\Settings");
  MakeKey(kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Abandoned\\Settings");
  // The baseline and every case scan the same two sections, so the only difference between runs is
  // the ignore entry.
  RunScan({21, 3});
  ASSERT_EQ(fatal_, "");
  const std::vector<std::string> all = Findings();
  // Each Northwind tree holds five missing-file values and one empty key chain, so two trees give
  // at least twelve rows.
  ASSERT_GE(all.size(), 12u) << ::testing::PrintToString(all);

  struct Case {
    const char* name;
    IgnoredEntry entry;
    // Below HKEY_LOCAL_MACHINE: a key whose rows go with what lies below it,
    // or a key and "|" and a value's name.
    std::vector<std::string> hidden;
  };
  // A Tree entry under HKEY_LOCAL_MACHINE with no value name. The moment does not affect matching.
  const auto tree = [](const std::string& path) {
    return IgnoredEntry{IgnoreKind::Tree, kHkeyLocalMachine, path, "", 46000.5};
  };
  // Matching ignores letter case and a trailing backslash. Although the 32-bit tree lies below
  // \SOFTWARE as text, the SOFTWARE case hides only native rows. A Key entry on App hides nothing,
  // because App has no key row of its own. Value name "a" matches row "A". An empty value name on
  // a key that has only a key row hides nothing.
  const std::vector<Case> cases = {
      {"a native key", tree(native + "\\App"), {native + "\\App"}},
      {"its 32-bit twin", tree(wow + "\\App"), {wow + "\\App"}},
      {"another letter case, a trailing backslash", tree("\\software\\NORTHWIND\\app\\"), {native + "\\App"}},
      {"the maker's key", tree(native), {native}},
      {"the 32-bit maker's key", tree(wow), {wow}},
      {"SOFTWARE itself, whose path holds the 32-bit view", tree("\\SOFTWARE"),
       {native, "\\SOFTWARE\\Abandoned"}},
      {"a key with nothing to show", tree(native + "\\Else"), {}},
      {"a key row", {IgnoreKind::Key, kHkeyLocalMachine, "\\SOFTWARE\\Abandoned", "", 1},
       {"\\SOFTWARE\\Abandoned"}},
      {"a key alone hides no value in it", {IgnoreKind::Key, kHkeyLocalMachine, native + "\\App", "", 1}, {}},
      {"one value", {IgnoreKind::Value, kHkeyLocalMachine, native + "\\App", "a", 1}, {native + "\\App|A"}},
      {"a value alone hides no key", {IgnoreKind::Value, kHkeyLocalMachine, "\\SOFTWARE\\Abandoned", "", 1}, {}},
      {"another root", {IgnoreKind::Tree, kHkeyCurrentUser, native, "", 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty list, so entries never build up from one case to the next.
    ignored_ = {};
    ignored_.Add(c.entry);
    RunScan({21, 3});
    std::vector<std::string> expected;
    // The expected rows come from the baseline by text. For the place native+"\App", the key is
    // "...\NORTHWIND\APP". A row goes when that key is followed by "|", as in
    // "...\NORTHWIND\APP|A|...", or, for key places, by "\", as in "...\APP\DEEP\DEEPER|C|...".
    // The row "...\APPTWO|D|..." stays.
    for (const std::string& row : all) {
      bool gone = false;
      for (const std::string& place : c.hidden) {
        const std::string at = found::UpperCase("|HKEY_LOCAL_MACHINE|" + place);
        const std::string upper = found::UpperCase(row);
        const bool isValue = place.find('|') != std::string::npos;
        gone = gone || upper.find(at + "|") != std::string::npos ||
               (!isValue && upper.find(at + "\\") != std::string::npos);
      }
      if (!gone) expected.push_back(row);
    }
    EXPECT_EQ(Findings(), expected);
    // Hidden rows are counted rather than listed, so the count equals the number of rows dropped
    // from the baseline.
    EXPECT_EQ(ignoredCount_, static_cast<int>(all.size() - expected.size()));
  }
}

}  // namespace
}  // namespace scantest
