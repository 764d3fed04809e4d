// Ignoring from the problem list: the rows an entry covers leave the list at
// once; the end of a scan says how many the list kept out; the ignore list's
// dialog shows every entry with its view.
#include <gtest/gtest.h>

#include "cleaner/app/ignorerows.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "list_fixture.h"

namespace apptest {
namespace {

using cleaner::IgnoredEntry;
using cleaner::IgnoreKind;
using cleaner::IgnoreList;
using cleaner::kKindDeleteFile;
using cleaner::kKindDeleteKey;
using cleaner::kKindDeleteValue;
using found::CheckState;

IgnoreList ListOf(const IgnoredEntry& entry) {
  IgnoreList list;
  list.Add(entry);
  return list;
}

TEST_F(ListTest, AnIgnoredEntryTakesEveryRowItCoversOutOfTheList) {
  cleaner::ProblemNode* files = AddSection("Files and Folders");
  cleaner::ProblemNode* x = AddProblem(files, kKindDeleteValue, "\\Software\\Vendor\\App", "x");
  cleaner::ProblemNode* y = AddProblem(files, kKindDeleteValue, "\\Software\\Vendor\\App\\Sub", "y");
  cleaner::ProblemNode* sibling = AddProblem(files, kKindDeleteValue, "\\Software\\Vendor\\AppTwo", "z");
  cleaner::ProblemNode* other = AddSection("Obsolete software");
  cleaner::ProblemNode* vendor = AddProblem(other, kKindDeleteKey, "\\Software\\Vendor");
  cleaner::ProblemNode* shortcut = AddProblem(other, kKindDeleteFile, "C:\\Desktop\\Old.lnk");
  list_.ClickCheck(sibling);  // cleared: its section is mixed
  ASSERT_EQ(files->check, CheckState::Mixed);
  list_.Select(y);
  ASSERT_EQ(list_.ExpandedRow(), y);
  RecordingDialog dialog;
  list_.UpdateSummary(&dialog);
  (void)x;

  // The key of y's section, with everything below it: x and y go; the
  // sibling whose name begins the same and the key above stay.
  const cleaner::Summary& summary = list_.RemoveIgnored(ListOf(cleaner::KeyAndBelowOf(x->data, 46000.5)));
  ASSERT_EQ(files->children.size(), 1u);
  EXPECT_EQ(files->children.front().get(), sibling);
  EXPECT_EQ(files->data.ProblemCount, 1);
  EXPECT_EQ(files->check, CheckState::Unchecked) << "the box of what is left";
  EXPECT_EQ(list_.Selected(), nullptr);
  EXPECT_EQ(list_.ExpandedRow(), nullptr);
  EXPECT_EQ(list_.Controls().comboLeft, cleaner::ProblemList::kParkedLeft);
  EXPECT_EQ(summary.found, 3);
  EXPECT_EQ(summary.selected, 2);
  EXPECT_EQ(summary.label, "Summary of found problems:  (3 problems found,2 problems selected for repairing)");
  EXPECT_EQ(dialog.calls.size(), 1u) << "no dialog is told";

  list_.Select(vendor);
  list_.RemoveIgnored(ListOf(cleaner::EntryOf(shortcut->data, 46000.5)));
  ASSERT_EQ(other->children.size(), 1u);
  EXPECT_EQ(list_.Selected(), vendor) << "a row that stays keeps its selection";
  EXPECT_EQ(other->data.ProblemCount, 1);

  // The last problem of a section takes the section with it.
  list_.RemoveIgnored(ListOf(cleaner::EntryOf(sibling->data, 46000.5)));
  ASSERT_EQ(list_.Tree().Roots().size(), 1u);
  EXPECT_EQ(list_.Tree().Roots().front().get(), other);
  EXPECT_EQ(list_.CurrentSummary().found, 1);
}

TEST_F(ListTest, TheEndOfAScanSaysHowManyProblemsTheIgnoreListKeptOut) {
  cleaner::ProblemNode* section = AddSectionWith("Startup programs", 2);
  (void)section;
  struct Case {
    int ignored;
    std::string text;
  };
  const Case cases[] = {
      {0, "2 problems found,2 problems selected for repairing."},
      {1, "2 problems found,2 problems selected for repairing.\r\n1 problem on your ignore list was not listed."},
      {7, "2 problems found,2 problems selected for repairing.\r\n7 problems on your ignore list were not listed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignored);
    RecordingDialog dialog;
    const cleaner::Summary& summary = list_.ScanFinished(&dialog, c.ignored);
    EXPECT_EQ(summary.ignored, c.ignored);
    EXPECT_EQ(dialog.calls, (std::vector<FinishedCall>{{c.text, 2}}));
    EXPECT_EQ(summary.label, "Summary of found problems:  (2 problems found,2 problems selected for repairing)");
  }
  list_.ClearForScan();
  RecordingDialog dialog;
  list_.UpdateSummary(&dialog);
  EXPECT_EQ(dialog.calls.front().text, "No problems found,No problems selected for repairing.")
      << "a new scan starts without the last one's count";
}

TEST(IgnoreRows, EveryEntryShowsWhereWhatItsViewAndWhenSortedByPlace) {
  found::SandboxLocale locale;
  IgnoreList list;
  list.Add({IgnoreKind::Shortcut, 0, "C:\\Users\\Me\\Desktop\\Old.lnk", "", 46004.5});
  list.Add({IgnoreKind::Tree, found::kHkeyLocalMachine, "\\SOFTWARE\\Wow6432Node\\Vendor", "", 46001.25});
  list.Add({IgnoreKind::Value, found::kHkeyCurrentUser, "\\Software\\Run", "", 46002.0});
  list.Add({IgnoreKind::Value, found::kHkeyCurrentUser, "\\Software\\Run", "Tool", 46002.0});
  list.Add({IgnoreKind::Key, found::kHkeyClassesRoot, "\\CLSID\\{A}", "", 46003.75});

  const auto twoViews = cleaner::IgnoreRows(list, locale, true);
  ASSERT_EQ(twoViews.size(), 5u);
  struct Shown {
    std::string location, value, what, view, added;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  for (const auto& row : twoViews) shown.push_back({row.location, row.value, row.what, row.view, row.added});
  EXPECT_EQ(shown, (std::vector<Shown>{
                       {"C:\\Users\\Me\\Desktop\\Old.lnk", "", "This shortcut", "", "12/13/2025 12:00:00 PM"},
                       {"HKEY_CLASSES_ROOT\\CLSID\\{A}", "", "This key", "64-bit", "12/12/2025 6:00:00 PM"},
                       {"HKEY_CURRENT_USER\\Software\\Run", "(Default)", "This value", "64-bit",
                        "12/11/2025 12:00:00 AM"},
                       {"HKEY_CURRENT_USER\\Software\\Run", "Tool", "This value", "64-bit", "12/11/2025 12:00:00 AM"},
                       {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Vendor", "", "This key and everything below it",
                        "32-bit", "12/10/2025 6:00:00 AM"},
                   }));
  EXPECT_TRUE(twoViews[4].entry.SameLocation(list.Entries()[1])) << "each row keeps its entry";
  EXPECT_EQ(cleaner::IgnoreColumns(true),
            (std::vector<std::string>{"Location", "Value", "Ignored", "View", "Added"}));

  // A machine with one view says nothing of views.
  for (const auto& row : cleaner::IgnoreRows(list, locale, false)) EXPECT_EQ(row.view, "");
  EXPECT_EQ(cleaner::IgnoreColumns(false), (std::vector<std::string>{"Location", "Value", "Ignored", "Added"}));
}

}  // namespace
}  // namespace apptest
