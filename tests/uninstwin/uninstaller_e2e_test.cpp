// The uninstall manager end to end on Wine, over programs that real NSIS
// installers put into the prefix and handmade entries: the list, sorting,
// a selected row with its buttons and size, the support window, Find Next,
// typing in the list, and the exported list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cleanerwin/gui_driver.h"
#include "uninstwin/program_rows.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/globals.h"
#include "foundation/textfile.h"
#include "installers/test_programs.h"
#include "uninstaller/win32/find.h"
#include "uninstaller/core/programrow.h"
#include "uninstaller/win32/main.h"
#include "widgets/application.h"
#include "widgets/msaa_client.h"

namespace {

namespace tp = test_programs;
using guidriver::Answerer;
using uninst::TResultData;

// Fixture shared by the tests below: one uninstall manager window over the Wine prefix, whose
// Programs() order is the order the list shows, with counters for the listings and icon rounds it
// has finished.
class UninstallerWindow : public ::testing::Test {
 protected:
  // The callbacks are attached before Show, which starts the listing, so the first listing's end
  // is counted. The wait asks for exactly one listing and one icon round, so a second listing
  // started during setup makes the setup fail.
  void SetUp() override {
    platform_.Install();
    found::InitGlobalVars();
    ASSERT_TRUE(main_.Create());
    main_.OnListingDone = [this] { ++listings_; };
    main_.OnIconsDone = [this] { ++icons_; };
    main_.Show();  // shows the command line and starts the listing
    // The icons follow the complete list.
    ASSERT_TRUE(guidriver::PumpUntil([this] { return listings_ == 1 && !main_.Listing() && icons_ == 1; }));
  }

  // Returns -1 when no listed entry has this key name.
  int PositionOf(const std::string& keyName) { return uninsttest::PositionOfKey(main_.Programs(), keyName); }
  // Hands PositionOf's result straight to At, so tests first check the position or compare the
  // result with nullptr before using it.
  const TResultData* Entry(const std::string& keyName) { return main_.Programs().At(PositionOf(keyName)); }

  // Sends a press and a release to the list at 60 pixels in from the row's left edge and half a
  // row height down. For a row starting at top 40 with a row height of 20, that is y 50. Using
  // RowHeight() rather than the rect's middle keeps the click on the first line of an expanded
  // row, which is four row heights tall. The messages are sent, not posted, so the click has been
  // handled when this returns.
  void ClickRow(int row) {
    const RECT r = main_.vTree1.RowRect(row);
    const POINT at{r.left + 60, r.top + main_.RowHeight() / 2};
    SendMessageW(main_.vTree1.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(main_.vTree1.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // Selects the row of an entry with the mouse, scrolling it into view first.
  void Select(const std::string& keyName) {
    const int row = PositionOf(keyName);
    ASSERT_GE(row, 0) << keyName;
    // RowRect gives the click's coordinates, so the row is scrolled into view first.
    main_.vTree1.EnsureVisible(row);
    ClickRow(row);
    ASSERT_EQ(main_.SelectedRow(), row) << keyName;
  }
  // CB_SETCURSEL changes the combo box without notifying its parent, so the CBN_SELCHANGE
  // notification the window reacts to is sent by hand, carrying the box's control id and handle.
  void ChooseSort(int index) {
    SendMessageW(main_.cboSort.Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(main_.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(main_.cboSort.Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(main_.cboSort.Handle()));
  }
  // A control counts as parked when its left edge is at -999 or further left, for example at
  // -1000. Shown needs both that it is not parked and that Windows reports it visible.
  static bool Parked(const widgets::Window& control) { return control.BoundsRect().left <= -1000 + 1; }
  static bool Shown(const widgets::Window& control) {
    return !Parked(control) && IsWindowVisible(control.Handle());
  }

  widgets::Application app_;
  found::Win32Platform platform_;
  uninst::TfrmUninstaller main_{app_.Dispatcher()};
  int listings_ = 0;
  int icons_ = 0;
};

// Key names that start with the test programs' prefix are counted; the comparison's bool adds 0 or
// 1 to the count.
TEST_F(UninstallerWindow, ListsEveryQualifyingEntrySortedByName) {
  int ours = 0;
  for (int i = 0; i < main_.Programs().Count(); ++i) {
    ours += main_.Programs().At(i)->KeyName.rfind(tp::kKeyPrefix, 0) == 0;
  }
  EXPECT_EQ(ours, tp::kListedCount);
  EXPECT_EQ(PositionOf(tp::nouninstall::kKeyName), -1) << "no uninstall command, no entry";
  ASSERT_GE(PositionOf(tp::noname::kKeyName), 0);
  EXPECT_EQ(Entry(tp::noname::kKeyName)->ProgramName, "");
  EXPECT_GE(PositionOf(tp::twins::kKeyNameA), 0);
  EXPECT_GE(PositionOf(tp::twins::kKeyNameB), 0);
  EXPECT_EQ(main_.StatusBar1.PanelText(0), "Total " + std::to_string(main_.Programs().Count()) + " programs");
  EXPECT_EQ(main_.vTree1.RowCount(), main_.Programs().Count());
  EXPECT_EQ(main_.cboSort.ItemIndex(), 0);
  // Neighbours are compared upper-cased, so the order is checked case-insensitively, and the two
  // twins with one name pass as equal.
  for (int i = 1; i < main_.Programs().Count(); ++i) {
    EXPECT_LE(found::UpperCase(main_.Programs().At(i - 1)->ProgramName),
              found::UpperCase(main_.Programs().At(i)->ProgramName));
  }
  EXPECT_TRUE(main_.CommandLineShown());
  EXPECT_TRUE(IsWindowVisible(main_.Edit1.Handle()));

  // What the rules made of the real installers' entries.
  const TResultData* editor = Entry(tp::editor::kKeyName);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->ModifyMode, 3);
  // Both sides are upper-cased, so a difference only in the case of the path does not fail.
  EXPECT_EQ(found::UpperCase(editor->InstallFolder), found::UpperCase(tp::editor::kFolder));
  EXPECT_GE(editor->IconIndex, 0) << "the program's own icon";
  EXPECT_TRUE(editor->HasSupportInfo);
  EXPECT_NE(editor->InstalledOnText, "");
  const TResultData* viewer = Entry(tp::viewer::kKeyName);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->ModifyMode, 2);
  EXPECT_EQ(found::UpperCase(viewer->InstallFolder), found::UpperCase(tp::viewer::kFolder))
      << "derived from the uninstall command";
  const TResultData* shield = Entry(tp::installshield::kKeyName);
  ASSERT_NE(shield, nullptr);
  EXPECT_EQ(found::UpperCase(shield->InstallFolder), found::UpperCase(tp::installshield::kFolder));
  const TResultData* msi = Entry(tp::msi::kKeyName);
  ASSERT_NE(msi, nullptr);
  EXPECT_EQ(msi->InstallFolder, "");
}

// A command that changed the registry (a restore, an autofix) asks for a new
// listing while one still runs: the list ends with each program once.
TEST_F(UninstallerWindow, ARefreshAskedForDuringAListingListsEachProgramOnce) {
  // Execute starts a second listing and RequestRefresh asks for another while it runs; the wait
  // ends when the count reaches two and no listing runs.
  const int count = main_.Programs().Count();
  main_.actRefresh->Execute();
  ASSERT_TRUE(main_.Listing());
  main_.RequestRefresh();
  ASSERT_TRUE(guidriver::PumpUntil([this] { return listings_ == 2 && !main_.Listing(); }));
  // The abandoned listing's worker has nothing more to hand over.
  Sleep(300);
  // The predicate is never true, so this pumps messages for the full 300 ms and delivers anything
  // the abandoned worker still posts. A late handover would raise the listing count or duplicate
  // rows.
  guidriver::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(listings_, 2);
  EXPECT_EQ(main_.Programs().Count(), count);
  std::vector<std::string> keys;
  for (int i = 0; i < main_.Programs().Count(); ++i) {
    const TResultData* e = main_.Programs().At(i);
    // Root, Place and key name together identify a registry entry. After sorting, adjacent_find
    // finds any two equal keys, that is, a program listed twice.
    keys.push_back(std::to_string(e->Root) + e->Place + "\\" + e->KeyName);
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a program listed twice";
  EXPECT_TRUE(main_.actRefresh->Enabled());
}

TEST_F(UninstallerWindow, SortingByInstallDatePutsNewestFirstAndCollapses) {
  // Opening a row first makes the check meaningful: the new sort must clear the selection, close
  // the row and park its buttons.
  Select(tp::viewer::kKeyName);
  ASSERT_TRUE(Shown(main_.btnUninstall));
  ChooseSort(1);
  EXPECT_EQ(main_.SelectedRow(), -1);
  EXPECT_EQ(main_.ExpandedRow(), -1);
  for (int i = 0; i < main_.Programs().Count(); ++i) EXPECT_FALSE(main_.Programs().At(i)->Expanded);
  EXPECT_TRUE(Parked(main_.btnUninstall));
  EXPECT_TRUE(Parked(main_.btnChange));
  EXPECT_TRUE(Parked(main_.RzURLLabel1));
  for (int i = 1; i < main_.Programs().Count(); ++i) {
    // InstalledOn counts in days, so 1/86400000 is one millisecond. A pair such as 45000.0
    // followed by an entry one millisecond later still passes as equal.
    const double before = main_.Programs().At(i - 1)->InstalledOn, after = main_.Programs().At(i)->InstalledOn;
    // Dates less than a millisecond apart count as equal.
    EXPECT_TRUE(after == 0 || before >= after - 1.0 / 86400000) << i;
    // Once an undated entry (0) appears, every later one must be undated too.
    if (before == 0) {
      EXPECT_EQ(after, 0) << "undated entries come last";
    }
  }
}

TEST_F(UninstallerWindow, SelectingARowExpandsItWithItsButtonsAndSize) {
  struct Case {
    const char* keyName;
    bool change;
    std::string removeCaption;
    std::string size;  // empty: only that some size arrives
  };
  // Size "-" means no size is expected at all; an empty size accepts any size ending in "MB".
  for (const Case& c : {Case{tp::editor::kKeyName, false, "Remove", "2.0MB"},
                        Case{tp::viewer::kKeyName, true, "Remove", ""},
                        Case{tp::gone::kKeyName, false, "Change/Remove", "-"}}) {
    SCOPED_TRACE(c.keyName);
    Select(c.keyName);
    const int row = main_.SelectedRow();
    const TResultData& entry = *main_.Programs().At(row);
    EXPECT_TRUE(entry.Expanded);
    // An open row is four row heights tall.
    EXPECT_EQ(main_.vTree1.RowRect(row).bottom - main_.vTree1.RowRect(row).top, 4 * main_.RowHeight());
    EXPECT_EQ(main_.Edit1.Text(), entry.UninstallCommand);
    EXPECT_TRUE(Shown(main_.btnUninstall));
    EXPECT_EQ(main_.btnUninstall.Text(), c.removeCaption);
    EXPECT_EQ(Shown(main_.btnChange), c.change);
    const RECT rowRect = main_.vTree1.RowRect(row);
    const RECT button = main_.btnUninstall.BoundsRect();
    // The Remove button must lie inside the open row's rectangle, top and bottom.
    EXPECT_GE(button.top, rowRect.top);
    EXPECT_LE(button.bottom, rowRect.bottom) << "on the expanded row";
    EXPECT_EQ(Shown(main_.RzURLLabel1), entry.HasSupportInfo);
    if (c.size == "-") {
      // No EstimatedSize and no folder: nothing to show.
      guidriver::PumpUntil([] { return false; }, 500);
      EXPECT_EQ(entry.SizeText, "");
    } else {
      // The size arrives later, so the entry is read again through At(row) each time instead of
      // through the reference taken earlier, and the wait allows up to ten seconds.
      ASSERT_TRUE(guidriver::PumpUntil([&] { return !main_.Programs().At(row)->SizeText.empty(); }, 10000));
      if (!c.size.empty()) {
        EXPECT_EQ(main_.Programs().At(row)->SizeText, c.size);
      }
      EXPECT_EQ(main_.Programs().At(row)->SizeText.substr(main_.Programs().At(row)->SizeText.size() - 2), "MB");
    }
  }
  // Only one row is open at a time.
  int expanded = 0;
  // Each loop step selected another row, so exactly one Expanded flag may remain set.
  for (int i = 0; i < main_.Programs().Count(); ++i) expanded += main_.Programs().At(i)->Expanded;
  EXPECT_EQ(expanded, 1);
}

// The support window's controls in order: text, and whether it is a link (an
// owner-drawn static that answers clicks; plain labels are neither).
struct SupportControl {
  // Window text of the child control as returned by guidriver::TextOf.
  std::string text;
  // True only for an owner-drawn static with SS_NOTIFY.
  bool link;
};

// The answerer is registered before the link is followed. When the window of class Tfrmsupportinfo
// appears, its callback walks the children in z-order, records each one's text and whether it is a
// link, and then clicks Close. The click is posted rather than sent, so it is handled after the
// callback has returned. AllAnswered is checked once SendMessageW has returned.
std::vector<SupportControl> OpenSupportInfo(uninst::TfrmUninstaller& main) {
  std::vector<SupportControl> controls;
  Answerer answers({{"Tfrmsupportinfo", "", [&](HWND window) {
                       for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                         const LONG style = GetWindowLongW(child, GWL_STYLE);
                         const bool link = guidriver::ClassOf(child) == "Static" &&
                                           (style & SS_TYPEMASK) == SS_OWNERDRAW && (style & SS_NOTIFY) != 0;
                         controls.push_back({guidriver::TextOf(child), link});
                       }
                       PostMessageW(guidriver::FindChild(window, "Button", "Close"), BM_CLICK, 0, 0);
                     }}});
  SendMessageW(main.RzURLLabel1.Handle(), WM_KEYDOWN, VK_RETURN, 0);  // follows the link
  EXPECT_TRUE(answers.AllAnswered());
  return controls;
}

// The value shown after a caption, and whether it is a link; empty text when
// the caption is not there.
SupportControl ValueAfter(const std::vector<SupportControl>& controls, const std::string& caption) {
  // Stops one short of the end so that controls[i + 1] always exists, and returns the control
  // after the first match. For {"Version:", "1.2"} and "Version:" it returns "1.2". With no match
  // it returns a default value: empty text, not a link.
  for (size_t i = 0; i + 1 < controls.size(); ++i) {
    if (controls[i].text == caption) return controls[i + 1];
  }
  return {};
}

TEST_F(UninstallerWindow, SupportWindowShowsTheEntrysRowsAndLinks) {
  Select(tp::editor::kKeyName);
  ASSERT_TRUE(Shown(main_.RzURLLabel1));
  const std::vector<SupportControl> editor = OpenSupportInfo(main_);
  // The display name appears in two controls of the support window.
  EXPECT_EQ(std::count_if(editor.begin(), editor.end(),
                          [](const SupportControl& c) { return c.text == tp::editor::kDisplayName; }),
            2)
      << "name shown twice";
  struct Row {
    const char* caption;
    std::string value;
    bool link;
  };
  const Row editorRows[] = {
      {"Publisher:", tp::kPublisher, true},  // its address is URLInfoAbout, a web address
      {"Version:", tp::editor::kDisplayVersion, false},
      {"Support Information:", tp::editor::kHelpLink, true},
      {"InstallLocation:", tp::editor::kInstallLocation, true},  // without its trailing backslash
  };
  for (const Row& row : editorRows) {
    SCOPED_TRACE(row.caption);
    const SupportControl value = ValueAfter(editor, row.caption);
    EXPECT_EQ(value.text, row.value);
    EXPECT_EQ(value.link, row.link);
  }
  EXPECT_EQ(ValueAfter(editor, "Comments:").text, "") << "no row for a value the entry lacks";

  // The viewer's entry supplies the Readme and Comments rows that the editor's entry lacks.
  Select(tp::viewer::kKeyName);
  const std::vector<SupportControl> viewer = OpenSupportInfo(main_);
  const SupportControl readme = ValueAfter(viewer, "Readme:");
  EXPECT_EQ(readme.text, tp::viewer::kReadme);
  EXPECT_TRUE(readme.link) << "a drive path";
  const SupportControl comments = ValueAfter(viewer, "Comments:");
  EXPECT_EQ(comments.text, tp::viewer::kComments);
  EXPECT_FALSE(comments.link);
}

TEST_F(UninstallerWindow, FindNextStepsThroughMatchesThenWarnsAndStartsOver) {
  main_.actSearch->Execute();
  HWND find = FindWindowW(L"TfrmFind", nullptr);
  ASSERT_NE(find, nullptr);
  HWND edit = guidriver::FindChild(find, "Edit");
  // The mixed-case text still matches the twins' display name, so the search ignores case.
  SetWindowTextW(edit, L"cOBALT tWIN");
  std::vector<int> found;
  // Two clicks must select the two twins, which are different rows with one name.
  for (int i = 0; i < 2; ++i) {
    SendMessageW(guidriver::FindChild(find, "Button", "Find Next"), BM_CLICK, 0, 0);
    found.push_back(main_.SelectedRow());
  }
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0], found[1]);
  for (int row : found) EXPECT_EQ(main_.Programs().At(row)->ProgramName, tp::twins::kDisplayName);
  // A third click finds no further match and shows the warning; the answerer confirms it with OK.
  Answerer warning({{"#32770", "The search string could not found.", guidriver::Press(IDOK)}});
  SendMessageW(guidriver::FindChild(find, "Button", "Find Next"), BM_CLICK, 0, 0);
  EXPECT_TRUE(warning.AllAnswered());
  // After the warning the search starts over from the top and finds the first twin again.
  SendMessageW(guidriver::FindChild(find, "Button", "Find Next"), BM_CLICK, 0, 0);
  EXPECT_EQ(main_.SelectedRow(), found[0]) << "starts over at the top";
}

// While a listing runs the list shows its first rows only: Find Next must not
// select a program beyond them, which the user could not see and "Remove"
// would act on.
TEST_F(UninstallerWindow, FindNextDuringAListingFindsOnlyTheRowsShown) {
  // A second window that is created but never shown fills its own list by hand, so the number of
  // rows shown while listing can be controlled.
  uninst::TfrmUninstaller listing(app_.Dispatcher());
  ASSERT_TRUE(listing.Create());  // not shown: no listing of its own starts
  // The row five places beyond the rows shown while listing is the one searched for; it cannot be
  // among the first kRowsWhileListing rows.
  const int hiddenRow = uninst::kRowsWhileListing + 5;
  for (int i = 0; i < uninst::kRowsWhileListing + 10; ++i) {
    auto entry = std::make_unique<TResultData>();
    // The row found at the end has a real entry's key, so its size worker
    // ends in a size the test can wait for.
    entry->KeyName = i == hiddenRow ? tp::editor::kKeyName : "CobaltFind" + std::to_string(i);
    entry->ProgramName = "Cobalt Find " + std::to_string(100 + i);
    listing.AddEntry(std::move(entry), i);
  }
  // Until ListingDone is called, the window shows only the first kRowsWhileListing rows of the
  // entries added.
  ASSERT_EQ(listing.ShownRowCount(), uninst::kRowsWhileListing);
  listing.actSearch->Execute();
  HWND find = FindWindowW(L"TfrmFind", nullptr);
  ASSERT_NE(find, nullptr);
  const std::string hidden = "Cobalt Find " + std::to_string(100 + hiddenRow);
  SetWindowTextW(guidriver::FindChild(find, "Edit"), found::Widen(hidden).c_str());
  {
    Answerer warning({{"#32770", "The search string could not found.", guidriver::Press(IDOK)}});
    SendMessageW(guidriver::FindChild(find, "Button", "Find Next"), BM_CLICK, 0, 0);
    EXPECT_TRUE(warning.AllAnswered());
  }
  EXPECT_EQ(listing.SelectedRow(), -1);
  // Ending the listing shows every row, so the same search now finds the row.
  listing.ListingDone();
  SendMessageW(guidriver::FindChild(find, "Button", "Find Next"), BM_CLICK, 0, 0);
  ASSERT_GE(listing.SelectedRow(), 0);
  const TResultData& selected = *listing.Programs().At(listing.SelectedRow());
  EXPECT_EQ(selected.ProgramName, hidden) << "shown once the listing is done";
  // The selected row's key is the editor's real key, so its size worker produces a size; waiting
  // for it also checks that selecting the found row opens it.
  EXPECT_TRUE(guidriver::PumpUntil([&] { return !selected.SizeText.empty(); }));
}

TEST_F(UninstallerWindow, TypingALetterInTheListOpensFindWithIt) {
  // The lParam of 1 is a repeat count of one. A letter typed into the list opens Find with that
  // letter as its text.
  SendMessageW(main_.vTree1.Handle(), WM_CHAR, L'k', 1);
  HWND find = FindWindowW(L"TfrmFind", nullptr);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(guidriver::TextOf(guidriver::FindChild(find, "Edit")), "k");
  // The first Find window is destroyed so that the check below cannot see it.
  DestroyWindow(find);
  SendMessageW(main_.vTree1.Handle(), WM_CHAR, L'%', 1);
  EXPECT_EQ(FindWindowW(L"TfrmFind", nullptr), nullptr) << "punctuation opens nothing";
}

TEST_F(UninstallerWindow, ExportedListHoldsEveryNameInListOrder) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::string path = found::Narrow(temp) + "cobalt-programs.log";
  // The name is given without ".txt" and the save appends it, as the confirmation text shows; a
  // stale file from an earlier run is deleted first.
  DeleteFileW(found::Widen(path + ".txt").c_str());
  Answerer save({{"#32770", "Save", guidriver::TypeFileName(path)},
                 {"#32770", "The file has been saved to: " + path + ".txt", guidriver::Press(IDOK)}});
  ASSERT_TRUE(guidriver::ChooseMenu(main_.Handle(), "File", "Export Application List"));
  EXPECT_TRUE(save.AllAnswered());
  std::vector<std::string> lines;
  ASSERT_TRUE(found::LoadTextLines(path + ".txt", lines));
  const int n = main_.Programs().Count();
  // The report has a header line, a blank line, the total, a rule, one line per program, a rule
  // and the total again: n + 6 lines in all.
  ASSERT_EQ(static_cast<int>(lines.size()), n + 6);
  const std::string total = "Programs installed on your computer (Total " + std::to_string(n) + " Programs):";
  // Today in the user's short date format (a test run across midnight may see yesterday).
  found::Locale& locale = *found::CurrentPlatform().locale;
  const double now = locale.Now();
  EXPECT_THAT(lines[0], ::testing::AnyOf("Report created on " + locale.ShortDate(now) + " by Quorvell Utilities.",
                                         "Report created on " + locale.ShortDate(now - 1) + " by Quorvell Utilities."));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], total);
  EXPECT_EQ(lines[3], std::string(70, '-'));
  for (int i = 0; i < n; ++i) EXPECT_EQ(lines[4 + i], main_.Programs().At(i)->ProgramName);
  EXPECT_EQ(lines[4 + n], std::string(70, '-'));
  EXPECT_EQ(lines.back(), total);
  DeleteFileW(found::Widen(path + ".txt").c_str());
}

// A screen reader reads the program list through the platform's
// accessibility interface: one list item per program, named by what its row
// shows, with its box for "Uninstall selected"; the default action ticks the
// box, selecting opens the row; every move of the selection is heard, and a
// size that arrives for the open row is read again.
TEST_F(UninstallerWindow, AccessibilityClientsReadEveryProgramTickItAndOpenItBySelecting) {
  // Child ids are row + 1, because CHILDID_SELF (0) names the list itself.
  msaatest::AccessibleClient client(main_.vTree1.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  EXPECT_EQ(client.Name(CHILDID_SELF), "Programs");
  EXPECT_EQ(client.Role(CHILDID_SELF), ROLE_SYSTEM_LIST);
  const int count = main_.Programs().Count();
  ASSERT_EQ(client.ChildCount(), count);
  for (int i = 0; i < count; ++i) {
    const TResultData& entry = *main_.Programs().At(i);
    SCOPED_TRACE(entry.KeyName);
    EXPECT_EQ(client.Name(i + 1), uninst::RowAccessibleName(entry));
    EXPECT_EQ(client.Name(i + 1).rfind(entry.ProgramName, 0), 0u) << "the name comes first";
    EXPECT_EQ(client.Role(i + 1), ROLE_SYSTEM_LISTITEM);
    // At the start no row is selected, open or ticked.
    EXPECT_EQ(client.State(i + 1) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_EXPANDED | STATE_SYSTEM_CHECKED), 0);
    EXPECT_EQ(client.DefaultAction(i + 1), "Check");
  }
  const int editor = PositionOf(tp::editor::kKeyName);
  ASSERT_GE(editor, 0);
  const TResultData& entry = *Entry(tp::editor::kKeyName);
  ASSERT_NE(entry.InstalledOnText, "");
  EXPECT_NE(client.Name(editor + 1).find(entry.ProgramName), std::string::npos);
  EXPECT_NE(client.Name(editor + 1).find(", Installed On: " + entry.InstalledOnText), std::string::npos);

  // The recorder's range runs from EVENT_OBJECT_FOCUS to EVENT_OBJECT_NAMECHANGE, so it also
  // catches the selection and state-change events checked below.
  msaatest::EventRecorder events(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE);
  ASSERT_TRUE(events.Hooked());
  main_.vTree1.Focus();
  // The default action toggles the row's box without selecting the row. The list is focused first.
  ASSERT_EQ(client.DoDefaultAction(editor + 1), S_OK);
  EXPECT_TRUE(main_.Programs().At(editor)->Chosen) << "ticked";
  EXPECT_EQ(client.State(editor + 1) & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
  EXPECT_EQ(client.DefaultAction(editor + 1), "Uncheck");
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_STATECHANGE, main_.vTree1.Handle(), editor + 1));
  EXPECT_EQ(main_.SelectedRow(), -1) << "ticking selects nothing";
  // The action's enabled state is only recalculated by Update, so Enabled is read after it.
  main_.actUninstallSelected->Update();
  EXPECT_TRUE(main_.actUninstallSelected->Enabled()) << "one program is chosen";
  ASSERT_EQ(client.DoDefaultAction(editor + 1), S_OK);
  EXPECT_FALSE(main_.Programs().At(editor)->Chosen) << "and cleared again";
  main_.actUninstallSelected->Update();
  EXPECT_FALSE(main_.actUninstallSelected->Enabled());

  // Selecting through the accessibility interface both focuses and selects the row, which opens it
  // just as a click does.
  ASSERT_EQ(client.Select(editor + 1, SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION), S_OK);
  EXPECT_EQ(main_.SelectedRow(), editor);
  EXPECT_TRUE(main_.Programs().At(editor)->Expanded);
  EXPECT_EQ(client.State(editor + 1) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_EXPANDED),
            STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_EXPANDED);
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, main_.vTree1.Handle(), editor + 1));
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_SELECTION, main_.vTree1.Handle(), editor + 1));
  // A name change on the open row is the event heard when its size arrives; it is allowed up to
  // ten seconds.
  ASSERT_TRUE(events.Heard(EVENT_OBJECT_NAMECHANGE, main_.vTree1.Handle(), editor + 1, 10000)) << "its size came";
  EXPECT_NE(client.Name(editor + 1).find(", Size: 2.0MB"), std::string::npos) << client.Name(editor + 1);

  // The next row is the one below, unless the editor's row is the last, in which case it is the
  // one above.
  const int next = editor + 1 < count ? editor + 1 : editor - 1;
  SendMessageW(main_.vTree1.Handle(), WM_KEYDOWN, next > editor ? VK_DOWN : VK_UP, 0);
  EXPECT_EQ(main_.SelectedRow(), next);
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, main_.vTree1.Handle(), next + 1));
  EXPECT_EQ(client.State(editor + 1) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_EXPANDED), 0) << "closed again";
}

// Tab goes from the list to the open row's support link and buttons in the
// order they read, and Shift+Tab back.
TEST_F(UninstallerWindow, TabReachesTheOpenRowsLinkAndButtonsInReadingOrder) {
  // Posts the key to whichever control has focus and then processes the queue, so focus has moved
  // before the check.
  const auto press = [](UINT key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
    widgets::ProcessMessages();
  };
  // Changes only the Shift entry in this thread's keyboard state, so the window's key handling
  // sees Shift as held while Tab is pressed.
  const auto shift = [](bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  };
  // One program of each kind of row: Remove only, Change and Remove, Change/Remove.
  for (const char* keyName : {tp::editor::kKeyName, tp::viewer::kKeyName, tp::gone::kKeyName}) {
    SCOPED_TRACE(keyName);
    Select(keyName);
    const TResultData& entry = *Entry(keyName);
    std::vector<HWND> stops;
    // The expected tab stops follow the row's reading order: the support link when the entry has
    // support information, Change only in mode 2, and Remove always.
    if (entry.HasSupportInfo) stops.push_back(main_.RzURLLabel1.Handle());
    if (entry.ModifyMode == 2) stops.push_back(main_.btnChange.Handle());  // left of Remove
    stops.push_back(main_.btnUninstall.Handle());
    main_.vTree1.Focus();
    for (HWND stop : stops) {
      press(VK_TAB);
      EXPECT_EQ(GetFocus(), stop) << guidriver::TextOf(GetFocus());
    }
    // One Tab past the last button must leave the list and every control inside it.
    press(VK_TAB);
    EXPECT_FALSE(GetFocus() == main_.vTree1.Handle() || IsChild(main_.vTree1.Handle(), GetFocus()))
        << "on past the list";
    SetFocus(stops.back());
    shift(true);
    // With Shift held, the loop goes from the last stop back to the first, checking each one.
    for (size_t i = stops.size() - 1; i > 0; --i) {
      press(VK_TAB);
      EXPECT_EQ(GetFocus(), stops[i - 1]);
    }
    // One more Shift+Tab from the first stop goes back to the list; Shift is released before the
    // check so later keys are unaffected.
    press(VK_TAB);
    shift(false);
    EXPECT_EQ(GetFocus(), main_.vTree1.Handle()) << "back to the list";
  }
}

// The task pane's items are push buttons to a screen reader; pressing
// "Search for programs" by its default action opens Find.
TEST_F(UninstallerWindow, TaskPaneItemsArePushButtonsPressedByTheirDefaultAction) {
  // The item is found as a child button of the group bar by its caption.
  const HWND search = FindWindowExW(main_.RzGroupBar1.Handle(), nullptr, L"Button", L"Search for programs");
  ASSERT_NE(search, nullptr);
  msaatest::AccessibleClient item(search);
  ASSERT_EQ(item.Result(), S_OK);
  EXPECT_EQ(item.Name(CHILDID_SELF), "Search for programs");
  EXPECT_EQ(item.Role(CHILDID_SELF), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(item.DefaultAction(CHILDID_SELF), "Press");
  ASSERT_EQ(item.DoDefaultAction(CHILDID_SELF), S_OK);
  // Find opens through the message queue, so the test pumps messages for up to five seconds until
  // it appears, then destroys it.
  ASSERT_TRUE(guidriver::PumpUntil([] { return FindWindowW(L"TfrmFind", nullptr) != nullptr; }, 5000));
  DestroyWindow(FindWindowW(L"TfrmFind", nullptr));
}

}  // namespace
