// The cleaner's main window as the user meets it: the section tree after
// start-up, ticking sections, and a scan that fills the problem list.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/backends/sandbox/sandbox_system.h"
#include "regmain_fixture.h"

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

}  // namespace
