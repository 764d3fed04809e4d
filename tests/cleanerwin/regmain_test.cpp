// The cleaner's main window as the user meets it: the section tree after
// start-up, ticking sections, and a scan that fills the problem list.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/backends/sandbox/sandbox_system.h"
#include "regmain_fixture.h"
#include "widgets/msaa_client.h"

namespace {

using regmaintest::RegMain;
using regmaintest::RegMainScan;
using found::CheckState;

TEST_F(RegMain, StartsWithEverySectionTickedTheTreeOpenAndNothingToRepair) {
  EXPECT_EQ(main_.Text(), "Cobaltine");
  EXPECT_EQ(main_.Label1.Text(), "Cobaltine");
  const auto items = main_.ctSections.Items();
  ASSERT_EQ(items.size(), 24u);
  for (HTREEITEM item : items) {
    EXPECT_EQ(main_.ctSections.Check(item), CheckState::Checked) << main_.ctSections.ItemText(item);
  }
  EXPECT_TRUE(Expanded(main_.ctSections.Handle(), main_.SectionItem(0)));
  EXPECT_TRUE(Expanded(main_.ctSections.Handle(), main_.SectionItem(2)));
  ASSERT_NE(main_.ctSections.Selected(), nullptr);
  EXPECT_EQ(main_.ctSections.ItemText(main_.ctSections.Selected()), "My Computer");
  EXPECT_EQ(ItemText(21), "HKEY_LOCAL_MACHINE");

  EXPECT_EQ(main_.vTree1.RowCount(), 0);
  widgets::Action::UpdateAll();
  EXPECT_FALSE(main_.actRepair->Enabled());
  EXPECT_FALSE(main_.actExport->Enabled());
  EXPECT_FALSE(TaskEnabled("Repair your registry"));
  EXPECT_TRUE(TaskEnabled("Scan registry for problems"));
  EXPECT_EQ(main_.Label6.Text(), "Summary of found problems:");
  EXPECT_LT(main_.cbofix.BoundsRect().right, 0) << "parked out of sight";
}

TEST_F(RegMain, ClearingFilesAndFoldersClearsItsHives) {
  ClickSectionBox(2);
  for (int hive : {21, 22, 23}) EXPECT_EQ(Check(hive), CheckState::Unchecked) << ItemText(hive);
  EXPECT_EQ(Check(2), CheckState::Unchecked);
  EXPECT_EQ(Check(0), CheckState::Mixed);
  EXPECT_EQ(Check(1), CheckState::Checked) << "a sibling keeps its tick";

  ClickSectionBox(22);
  EXPECT_EQ(Check(22), CheckState::Checked);
  EXPECT_EQ(Check(2), CheckState::Mixed);
  EXPECT_EQ(Check(0), CheckState::Mixed);

  // The worker reads what the boxes show.
  for (const auto& item : main_.SectionItems()) {
    if (item.id == 21 || item.id == 23) {
      EXPECT_FALSE(item.checked) << item.id;
    }
    if (item.id == 22 || item.id == 8) {
      EXPECT_TRUE(item.checked) << item.id;
    }
  }
}

TEST_F(RegMainScan, ScanListsTheBrokenStartupEntryAndUntickingItUpdatesTheSummary) {
  ScanStartupPrograms();
  cleaner::ProblemNode* problem = Planted();
  ASSERT_NE(problem, nullptr);
  ASSERT_NE(problem->parent, nullptr);
  EXPECT_EQ(problem->parent->data.Caption, "Startup programs");
  for (const auto& section : main_.List().Tree().Roots()) {
    EXPECT_EQ(section->data.Caption, "Startup programs") << "only the ticked section was scanned";
  }
  EXPECT_EQ(problem->check, CheckState::Checked);
  widgets::Action::UpdateAll();
  EXPECT_TRUE(main_.actRepair->Enabled());
  EXPECT_TRUE(main_.actExport->Enabled());
  EXPECT_TRUE(TaskEnabled("Repair your registry"));

  const int found = static_cast<int>(problem->parent->children.size());
  const std::string foundText = found == 1 ? "1 problem found" : std::to_string(found) + " problems found";
  EXPECT_EQ(main_.StatusBar1.PanelText(0), foundText);

  // A click on the section row opens it and keeps the correction box away.
  const int sectionRow = RowOf(problem->parent);
  ASSERT_GE(sectionRow, 0);
  const RECT sectionRect = main_.vTree1.RowRect(sectionRow);
  ClickList({main_.vTree1.ContentRect(sectionRow).left + 40, (sectionRect.top + sectionRect.bottom) / 2});
  EXPECT_EQ(main_.List().Selected(), problem->parent);
  EXPECT_LT(main_.cbofix.BoundsRect().right, 0);

  // The problem row is shown: a click on it selects it and brings the box.
  const int row = RowOf(problem);
  ASSERT_GE(row, 0) << "the problem row is shown";
  const RECT rowRect = main_.vTree1.RowRect(row);
  const RECT content = main_.vTree1.ContentRect(row);
  ClickList({content.left + 40, (rowRect.top + rowRect.bottom) / 2 - 4});
  EXPECT_EQ(main_.List().Selected(), problem);
  const RECT combo = main_.cbofix.BoundsRect();
  EXPECT_GE(combo.left, content.left) << "the box moved onto the selected row";
  EXPECT_LE(combo.top, main_.vTree1.RowRect(RowOf(problem)).bottom) << "on the selected row";
  EXPECT_GE(combo.top, main_.vTree1.RowRect(RowOf(problem)).top) << "on the selected row";
  EXPECT_EQ(main_.cbofix.Text(), "Delete this entry");
  EXPECT_EQ(main_.btnRegedit.Text(), "Open in Regedit");

  // Untick it with the mouse.
  const RECT box = main_.vTree1.CheckBoxRect(RowOf(problem));
  ClickList({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  EXPECT_EQ(problem->check, CheckState::Unchecked);
  const int selected = found - 1;
  const std::string selectedText = selected == 0   ? "No problems selected for repairing"
                                   : selected == 1 ? "1 problem selected for repairing"
                                                   : std::to_string(selected) + " problems selected for repairing";
  EXPECT_EQ(main_.StatusBar1.PanelText(1), selectedText);
  EXPECT_EQ(main_.Label6.Text(), "Summary of found problems:  (" + foundText + "," + selectedText + ")");
  EXPECT_EQ(main_.cbofix.Text(), "Leave this entry without change");
}

// The correction box takes the focus from the list; the selected row keeps
// the list's selection colour, on which its white text stays readable.
TEST_F(RegMainScan, TheSelectedRowKeepsItsColourWhileTheCorrectionBoxHasTheFocus) {
  ScanStartupPrograms();
  cleaner::ProblemNode* problem = Planted();
  ASSERT_NE(problem, nullptr);
  const int sectionRow = RowOf(problem->parent);
  ASSERT_GE(sectionRow, 0);
  const RECT sectionRect = main_.vTree1.RowRect(sectionRow);
  ClickList({main_.vTree1.ContentRect(sectionRow).left + 40, (sectionRect.top + sectionRect.bottom) / 2});
  const int row = RowOf(problem);
  ASSERT_GE(row, 0) << "a click on the section row opens it";
  const RECT rowRect = main_.vTree1.RowRect(row);
  ClickList({main_.vTree1.ContentRect(row).left + 40, (rowRect.top + rowRect.bottom) / 2 - 4});
  ASSERT_EQ(main_.List().Selected(), problem);
  SetFocus(main_.cbofix.Handle());

  const SIZE size = main_.vTree1.ClientSize();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SendMessageW(main_.vTree1.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  const COLORREF back = GetPixel(memory, size.cx - 3, main_.vTree1.RowRect(RowOf(problem)).top + 2);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(back, widgets::kListSelectionColor);
}

TEST_F(RegMain, TheBannersHelpLinkAndPictureOpenTheHelp) {
  found::SandboxPlatform recorder;  // only its shell: it notes what is opened
  found::CurrentPlatform().shell = &recorder.shell;
  const std::string help = cleaner::ProgramFolder() + "help.chm";
  for (const HWND control : {main_.Label3.Handle(), main_.Image2.Handle()}) {
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }
  found::CurrentPlatform().shell = &platform_.shell;
  EXPECT_EQ(recorder.shell.opened(), (std::vector<std::string>{help, help}));
}

TEST_F(RegMainScan, ANewScanReplacesTheRowsOfTheLastOne) {
  ScanStartupPrograms();
  ASSERT_NE(Planted(), nullptr);
  main_.actscanExecute();
  ASSERT_EQ(main_.List().Tree().Roots().size(), 1u) << "the old section row is not kept beside the new one";
  EXPECT_EQ(main_.List().ExpandedRow(), nullptr);
  EXPECT_EQ(main_.vTree1.RowCount(), static_cast<int>(main_.List().VisibleRows().size()));
}

// A screen reader reads the scanned list through the platform's
// accessibility interface: the rows with their texts and boxes; the default
// action on a problem clears it and the summary follows; every move of the
// selection is heard.
TEST_F(RegMainScan, AccessibilityClientsReadTheRowsAndClearAProblemByItsDefaultAction) {
  ScanStartupPrograms();
  cleaner::ProblemNode* problem = Planted();
  ASSERT_NE(problem, nullptr);
  const int found = static_cast<int>(problem->parent->children.size());
  msaatest::AccessibleClient client(main_.vTree1.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  EXPECT_EQ(client.Name(CHILDID_SELF), "Problems");
  EXPECT_EQ(client.Role(CHILDID_SELF), ROLE_SYSTEM_OUTLINE);
  ASSERT_EQ(client.ChildCount(), 1) << "one section, closed";
  EXPECT_EQ(client.Name(1), "Startup programs  (" + std::to_string(found) + " problems found)");
  EXPECT_EQ(client.State(1) & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_COLLAPSED),
            STATE_SYSTEM_CHECKED | STATE_SYSTEM_COLLAPSED);

  msaatest::EventRecorder events(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS);
  ASSERT_TRUE(events.Hooked());
  // Selecting the section opens it, as a click does.
  ASSERT_EQ(client.Select(1, SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION), S_OK);
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, main_.vTree1.Handle(), 1));
  ASSERT_EQ(client.ChildCount(), 1 + found);
  EXPECT_NE(client.State(1) & STATE_SYSTEM_EXPANDED, 0);
  const int child = RowOf(problem) + 1;
  ASSERT_GT(child, 1);
  EXPECT_EQ(client.Name(child),
            "Section: HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run, " + problem->data.Reason);
  EXPECT_NE(problem->data.Reason, "");
  EXPECT_EQ(client.Role(child), ROLE_SYSTEM_OUTLINEITEM);
  EXPECT_EQ(client.Value(child), "1");
  EXPECT_NE(client.State(child) & STATE_SYSTEM_CHECKED, 0);
  EXPECT_EQ(client.DefaultAction(child), "Uncheck");

  // The arrow keys move the selection; the screen reader hears each row.
  for (int row = 2; row <= child; ++row) {
    SendMessageW(main_.vTree1.Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, main_.vTree1.Handle(), row)) << row;
  }
  EXPECT_EQ(main_.List().Selected(), problem);

  ASSERT_EQ(client.DoDefaultAction(child), S_OK);
  EXPECT_EQ(problem->check, CheckState::Unchecked);
  EXPECT_EQ(client.State(child) & STATE_SYSTEM_CHECKED, 0);
  EXPECT_EQ(client.DefaultAction(child), "Check");
  EXPECT_EQ(client.State(1) & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED),
            found == 1 ? 0 : STATE_SYSTEM_MIXED);
  const std::string selectedText = found - 1 == 0   ? "No problems selected for repairing"
                                   : found - 1 == 1 ? "1 problem selected for repairing"
                                                    : std::to_string(found - 1) + " problems selected for repairing";
  EXPECT_EQ(main_.StatusBar1.PanelText(1), selectedText);
  EXPECT_NE(main_.Label6.Text().find(selectedText), std::string::npos);
  EXPECT_EQ(main_.cbofix.Text(), "Leave this entry without change");
}

// The keyboard reaches everything on the list: Tab goes on to the selected
// problem's correction box and button and back, Enter opens the problem.
TEST_F(RegMainScan, TabReachesTheCorrectionBoxAndButtonAndEnterOpensTheProblem) {
  ScanStartupPrograms();
  cleaner::ProblemNode* problem = Planted();
  ASSERT_NE(problem, nullptr);
  main_.vTree1.Focus();
  main_.SelectRow(problem->parent);
  main_.SelectRow(problem);
  ASSERT_EQ(main_.List().Selected(), problem);
  const auto press = [](UINT key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
    widgets::ProcessMessages();
  };
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), main_.cbofix.Handle());
  press(VK_TAB);
  EXPECT_EQ(GetFocus(), main_.btnRegedit.Handle());
  press(VK_TAB);
  EXPECT_FALSE(GetFocus() == main_.vTree1.Handle() || IsChild(main_.vTree1.Handle(), GetFocus()))
      << "on past the list";

  // On a section row there is nothing to Tab to: the box and button are parked.
  main_.vTree1.Focus();
  main_.SelectRow(problem->parent);
  press(VK_TAB);
  EXPECT_NE(GetFocus(), main_.cbofix.Handle());

  // Enter on a section row closes and opens it.
  main_.vTree1.Focus();
  ASSERT_TRUE(problem->parent->expanded);
  press(VK_RETURN);
  EXPECT_FALSE(problem->parent->expanded);
  press(VK_RETURN);
  EXPECT_TRUE(problem->parent->expanded);

  // Enter on a problem opens it as its button does; a shortcut's properties
  // show without starting another program here.
  problem->data.Kind = cleaner::kKindDeleteFile;
  problem->data.KeyPath = "C:\\Links\\Gone.lnk";
  main_.SelectRow(problem);
  found::SandboxPlatform recorder;
  found::CurrentPlatform().shell = &recorder.shell;
  press(VK_RETURN);
  found::CurrentPlatform().shell = &platform_.shell;
  EXPECT_EQ(recorder.shell.propertiesShown(), (std::vector<std::string>{"C:\\Links\\Gone.lnk"}));
}

// The task pane's items are push buttons to a screen reader: named by their
// captions, unavailable while their action is, and pressed by their default
// action.
TEST_F(RegMain, TaskPaneItemsArePushButtonsThatSayWhenTheyAreUnavailable) {
  widgets::Action::UpdateAll();
  const HWND repair = FindWindowExW(main_.RzGroupBar1.Handle(), nullptr, L"Button", L"Repair your registry");
  const HWND tool = FindWindowExW(main_.RzGroupBar1.Handle(), nullptr, L"Button", L"Uninstall Manager");
  ASSERT_NE(repair, nullptr);
  ASSERT_NE(tool, nullptr);
  msaatest::AccessibleClient repairItem(repair);
  ASSERT_EQ(repairItem.Result(), S_OK);
  EXPECT_EQ(repairItem.Name(CHILDID_SELF), "Repair your registry");
  EXPECT_EQ(repairItem.Role(CHILDID_SELF), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_NE(repairItem.State(CHILDID_SELF) & STATE_SYSTEM_UNAVAILABLE, 0) << "nothing to repair yet";
  EXPECT_EQ(repairItem.DoDefaultAction(CHILDID_SELF), E_FAIL);

  msaatest::AccessibleClient toolItem(tool);
  ASSERT_EQ(toolItem.Result(), S_OK);
  EXPECT_EQ(toolItem.State(CHILDID_SELF) & STATE_SYSTEM_UNAVAILABLE, 0);
  EXPECT_EQ(toolItem.DefaultAction(CHILDID_SELF), "Press");
  found::SandboxPlatform recorder;
  found::CurrentPlatform().shell = &recorder.shell;
  EXPECT_EQ(toolItem.DoDefaultAction(CHILDID_SELF), S_OK);
  widgets::ProcessMessages();
  found::CurrentPlatform().shell = &platform_.shell;
  EXPECT_EQ(recorder.shell.opened(), (std::vector<std::string>{cleaner::ProgramFolder() + "uninstaller.exe"}));
}

// The tooltip text of a control, from whichever tooltip of this thread
// carries it.
struct TipSearch {
  HWND control;
  std::wstring text;
};
BOOL CALLBACK FindTip(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TipSearch*>(param);
  wchar_t name[64];
  if (!GetClassNameW(window, name, 64) || lstrcmpiW(name, TOOLTIPS_CLASSW) != 0) return TRUE;
  wchar_t text[256] = {};
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = GetParent(search->control);
  info.uId = reinterpret_cast<UINT_PTR>(search->control);
  info.lpszText = text;
  SendMessageW(window, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
  if (text[0]) search->text = text;
  return TRUE;
}
std::wstring TipOf(HWND control) {
  TipSearch search{control, {}};
  EnumThreadWindows(GetCurrentThreadId(), &FindTip, reinterpret_cast<LPARAM>(&search));
  return search.text;
}

// "Open in Regedit" alone shows a hand, and its tooltip says what it opens;
// the other buttons of the program keep the arrow.
TEST_F(RegMainScan, OnlyTheOpenInRegeditButtonShowsAHandAndItsHintIsShown) {
  ScanStartupPrograms();
  cleaner::ProblemNode* problem = Planted();
  ASSERT_NE(problem, nullptr);
  main_.SelectRow(problem->parent);
  main_.SelectRow(problem);
  ASSERT_EQ(main_.List().Selected(), problem);
  const HWND button = main_.btnRegedit.Handle();
  EXPECT_EQ(TipOf(button), L"Open this entry in Regedit");

  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  SendMessageW(button, WM_SETCURSOR, reinterpret_cast<WPARAM>(button), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), hand);
  // Every other button: the class's own cursor, not the hand.
  EXPECT_NE(reinterpret_cast<HCURSOR>(GetClassLongPtrW(button, GCLP_HCURSOR)), hand);
  widgets::Form other;
  widgets::FormOptions options;
  options.caption = "Other";
  ASSERT_TRUE(other.Create(options));
  widgets::Button plain;
  ASSERT_TRUE(plain.Create(other, {8, 8, 75, 25}, "OK"));
  SetCursor(arrow);
  SendMessageW(plain.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(plain.Handle()),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), hand);
}

}  // namespace
