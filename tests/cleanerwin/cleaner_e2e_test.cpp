// The cleaner end to end on Wine's real registry, driven as a user drives it:
// menus by caption, the list by mouse, the buttons of the dialogs; a scan of
// planted problems, a repair of the ticked ones, their restore, the report.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "cleaner/app/threadclean.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/inifile.h"
#include "foundation/registry.h"
#include "foundation/globals.h"
#include "foundation/textfile.h"
#include "gui_driver.h"
#include "regedit_file.h"
#include "regmain_fixture.h"
#include "wine/shell_helpers.h"

namespace {

using found::CheckState;
using guidriver::Answerer;
using guidriver::ChooseMenu;
using guidriver::Expected;

// The Run key of the current user and a class id that exists only for this test; both are planted
// in SetUp and removed in TearDown.
constexpr const char* kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kClass = "\\CLSID\\{C0BA1700-0000-4000-8000-00000000E2E0}";
constexpr const char* kFirst = "CobaltineMissingStarter";
constexpr const char* kSecond = "CobaltineSecondStarter";
// What the repair's end adds after a scan: the offer of a second look.
constexpr const char* kScanAgainHint = "\r\n\r\nClick Scan again to scan the same sections once more.";
// Names outside every code page, as Chinese and Russian programs have them.
const std::string kChinese = "Cobaltine \xE8\xAE\xB0\xE4\xBA\x8B\xE6\x9C\xAC";  // 记事本
const std::string kCyrillic = "\xD0\x91\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBD\xD0\xBE\xD1\x82";  // Блокнот

using Snapshot = std::map<std::string, found::RegValue>;

// Every value below a key, by path and name, bit for bit; keys without
// values are recorded too.
void Collect(found::TRegistry& reg, const std::string& path, Snapshot& out) {
  // A key that cannot be opened adds nothing, not even its marker entry.
  if (!reg.OpenKeyReadOnly(path)) return;
  std::vector<std::string> names, subkeys;
  reg.GetValueNames(names);
  reg.GetKeyNames(subkeys);
  // The "path|" entry with an empty value records the key itself, so a key that a repair deleted
  // is missed even when it held no values.
  out[path + "|"] = {};
  for (const auto& name : names) {
    found::RegValue v;
    // A value whose raw read fails is left out of the snapshot.
    if (reg.ReadRaw(name, v) == found::QueryStatus::Ok) out[path + "|" + name] = v;
  }
  // Subkey names are read and the key is closed before descending, because the recursion reuses
  // this same TRegistry and its open key.
  reg.CloseKey();
  for (const auto& sub : subkeys) Collect(reg, path + "\\" + sub, out);
}

// The user's software and every class id: all that the planted problems
// touch, and a wide margin around them for what a repair must leave alone.
Snapshot Take() {
  Snapshot s;
  found::TRegistry reg;
  // Current user's Software holds the Run entries.
  reg.SetRootKey(found::kHkeyCurrentUser);
  Collect(reg, "\\Software", s);
  // Classes root's CLSID holds the planted class and its subkeys.
  reg.SetRootKey(found::kHkeyClassesRoot);
  Collect(reg, "\\CLSID", s);
  return s;
}

class CleanerEndToEnd : public regmaintest::RegMain {
 protected:
  // Planting comes before the base set-up, so the problems are already in the registry when it
  // runs.
  void SetUp() override {
    Plant();
    RegMain::SetUp();
  }
  void Plant() {
    found::Win32Platform platform;
    platform.Install();
    found::TRegistry reg;
    // Passing true creates the key when it is missing.
    ASSERT_TRUE(reg.OpenKey(kRun, true));
    reg.WriteString(kFirst, "C:\\nowhere\\cobaltine-missing-starter.exe");
    reg.WriteString(kSecond, "C:\\nowhere\\cobaltine-second-starter.exe");
    reg.WriteString(kChinese, "C:\\nowhere\\" + kChinese + "\\" + kCyrillic + ".exe");
    // The next keys are opened below the classes root, not the current user.
    reg.SetRootKey(found::kHkeyClassesRoot);
    ASSERT_TRUE(reg.OpenKey(kClass, true));
    reg.WriteString("", "Cobaltine test class");
    ASSERT_TRUE(reg.OpenKey(std::string(kClass) + "\\InprocServer32", true));
    reg.WriteString("", "C:\\nowhere\\cobaltine-gone.dll");
    reg.WriteString("ThreadingModel", "Apartment");
    ASSERT_TRUE(reg.OpenKey(std::string(kClass) + "\\Extra", true));
    // A binary, a multi-string and a DWORD value, so the snapshot comparisons cover raw types and
    // not only strings.
    reg.WriteRaw("Blob", {found::kRegBinary, {0, 1, 2, 0xFF}});
    reg.WriteRaw("List", {found::kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}});
    reg.WriteRaw("Count", {found::kRegDword, {9, 0, 0, 0}});
    // A Cyrillic subkey holding a value with a Chinese name, so the backup and the restore have to
    // carry names outside every code page.
    ASSERT_TRUE(reg.OpenKey(std::string(kClass) + "\\Extra\\" + kCyrillic, true));
    reg.WriteString(kChinese, "C:\\" + kCyrillic + "\\");
    reg.CloseKey();
  }
  // The deletions are not checked, since a repair in the test may already have removed the values
  // or the class key.
  void TearDown() override {
    found::TRegistry reg;
    if (reg.OpenKey(kRun, false)) {
      (void)reg.DeleteValue(kFirst);
      (void)reg.DeleteValue(kSecond);
      (void)reg.DeleteValue(kChinese);
    }
    reg.SetRootKey(found::kHkeyClassesRoot);
    (void)reg.DeleteKey(kClass);
  }

  HWND Frame() { return main_.Handle(); }

  // Ticks only these sections by clicking their boxes.
  void OnlySections(std::initializer_list<int> ids) {
    // Box 0 is the box over all sections; clicking it first clears them, so the clicks that follow
    // leave exactly the given ids ticked.
    ClickSectionBox(0);
    for (int id : ids) ClickSectionBox(id);
  }

  // Runs the scan from the menu; the user closes the finished dialog.
  void ScanFromMenu() {
    // Runs while the finished dialog is still up; it keeps the dialog's final text in
    // finishedText_ before pressing Close.
    main_.OnScanFinished = [this] {
      ASSERT_NE(main_.ProgressDialog, nullptr);
      finishedText_ = main_.ProgressDialog->lblscankey.Text();
      EXPECT_TRUE(guidriver::ClickButton(main_.ProgressDialog->Handle(), "Close"));
    };
    ASSERT_TRUE(ChooseMenu(Frame(), "Action", "Scan registry for problems"));
    // ChooseMenu sends WM_COMMAND synchronously, so the modal scan has already ended here.
    EXPECT_EQ(main_.ProgressDialog, nullptr) << "the dialog is gone when the command returns";
  }

  // Runs the repair from the menu; the user closes the finished dialog. The
  // dialog's final text.
  std::string RepairFromMenu() {
    std::string text;
    // The handler captures the local text by reference, so it is cleared before the function
    // returns; left set, it would point at a dead variable.
    main_.OnRepairFinished = [&] {
      ASSERT_NE(main_.ProgressDialog, nullptr);
      text = main_.ProgressDialog->lblscankey.Text();
      EXPECT_TRUE(guidriver::ClickButton(main_.ProgressDialog->Handle(), "Close"));
    };
    EXPECT_TRUE(ChooseMenu(Frame(), "Action", "Repair your registry"));
    main_.OnRepairFinished = nullptr;
    return text;
  }

  cleaner::ProblemNode* Row(const std::string& keyPath, const std::string& valueName = "") {
    return regmaintest::FindRow(main_, keyPath, valueName);
  }
  cleaner::ProblemNode* Section(const std::string& caption) { return regmaintest::FindSection(main_, caption); }
  int ShownRow(const cleaner::ProblemNode* node) { return regmaintest::ShownRow(main_, node); }
  // Down and up are sent synchronously at client coordinates of the list, so the click has been
  // handled when this returns.
  void ClickList(POINT at) {
    const HWND list = main_.vTree1.Handle();
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // The row's list row; a section row is clicked open first when its
  // problems are not shown.
  int Reveal(const cleaner::ProblemNode* node) {
    int row = ShownRow(node);
    // A row that is not shown and has a parent section lies under a closed section; a click 40
    // pixels into the section's content opens it.
    if (row < 0 && node->parent) {
      const int section = ShownRow(node->parent);
      // Returns -1 when even the section is not shown.
      if (section < 0) return -1;
      const RECT r = main_.vTree1.RowRect(section);
      ClickList({main_.vTree1.ContentRect(section).left + 40, (r.top + r.bottom) / 2});
      row = ShownRow(node);
    }
    return row;
  }
  void ClickBox(const cleaner::ProblemNode* node) {
    const int row = Reveal(node);
    ASSERT_GE(row, 0);
    // Clicking the middle of the check box toggles the tick, just as the mouse does.
    const RECT box = main_.vTree1.CheckBoxRect(row);
    ClickList({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  }
  void ClickRow(const cleaner::ProblemNode* node) {
    const int row = Reveal(node);
    ASSERT_GE(row, 0);
    const RECT r = main_.vTree1.RowRect(row);
    // Clicks the row's text rather than its box, which selects it without changing the tick.
    ClickList({main_.vTree1.ContentRect(row).left + 40, (r.top + r.bottom) / 2 - 4});
  }

  std::string finishedText_;
};

TEST_F(CleanerEndToEnd, ScanFindsThePlantedProblemsAndTheListFollowsTheTicks) {
  // Before any scan there is nothing to export or repair, while restoring older backups is
  // offered.
  EXPECT_FALSE(guidriver::MenuItemEnabled(Frame(), "File", "Export ..."));
  EXPECT_FALSE(guidriver::MenuItemEnabled(Frame(), "Action", "Repair your registry"));
  EXPECT_TRUE(guidriver::MenuItemEnabled(Frame(), "Action", "Restore previous repairs"));
  // Sections 4 and 8 give the "Custom Controls" and "Startup programs" sections that are checked
  // below.
  OnlySections({4, 8});
  ScanFromMenu();

  cleaner::ProblemNode* startup = Section("Startup programs");
  ASSERT_NE(startup, nullptr);
  cleaner::ProblemNode* first = Row(kRun, kFirst);
  cleaner::ProblemNode* second = Row(kRun, kSecond);
  cleaner::ProblemNode* cls = Row(kClass);
  ASSERT_TRUE(first && second && cls);
  EXPECT_EQ(first->data.Reason,
            "The entry CobaltineMissingStarter points to the missing program "
            "C:\\nowhere\\cobaltine-missing-starter.exe");
  EXPECT_EQ(cls->data.Reason,
            "This registry key points to the missing InprocServer32 C:\\nowhere\\cobaltine-gone.dll.The associated "
            "CLSID can be delected.");
  EXPECT_EQ(cls->parent->data.Caption, "Custom Controls");
  // A section's count equals its number of problem rows.
  EXPECT_EQ(startup->data.ProblemCount, static_cast<int>(startup->children.size()));
  for (const auto& section : main_.List().Tree().Roots()) {
    EXPECT_TRUE(section->data.Caption == "Startup programs" || section->data.Caption == "Custom Controls")
        << section->data.Caption;
  }
  // Every node that is not a section is a problem: 2 sections with 5 problems make 7 nodes, so
  // found is 7 - 2 = 5.
  const int found = static_cast<int>(main_.List().Tree().TotalCount() - main_.List().Tree().Roots().size());
  EXPECT_EQ(finishedText_, std::to_string(found) + " problems found," + std::to_string(found) +
                               " problems selected for repairing.\r\n\r\nClick Repair to solve them "
                               "automatically or click Close to view details.");
  EXPECT_TRUE(guidriver::MenuItemEnabled(Frame(), "File", "Export ..."));
  EXPECT_TRUE(guidriver::MenuItemEnabled(Frame(), "Action", "Repair your registry"));

  // Unticking the section unticks its problems; the summary follows.
  ClickBox(startup);
  for (const auto& row : startup->children) EXPECT_EQ(row->check, CheckState::Unchecked);
  // After the unticking, only the other sections' problems stay selected: with found 5 and 3
  // startup rows, 2 remain, which reads "2 problems selected"; exactly 1 uses the singular.
  const int selected = found - static_cast<int>(startup->children.size());
  const std::string selectedText = selected == 1 ? "1 problem selected for repairing"
                                                 : std::to_string(selected) + " problems selected for repairing";
  EXPECT_EQ(main_.StatusBar1.PanelText(1), selectedText);
  EXPECT_EQ(main_.Label6.Text(),
            "Summary of found problems:  (" + std::to_string(found) + " problems found," + selectedText + ")");

  // "Open in Regedit" on the second entry leaves the editor on its key.
  ClickRow(second);
  ASSERT_EQ(main_.List().Selected(), second);
  ASSERT_TRUE(guidriver::ClickButton(Frame(), "Open in Regedit"));
  // Finds the editor's main window by its class.
  HWND editor = FindWindowW(L"RegEdit_RegEdit", nullptr);
  ASSERT_NE(editor, nullptr);
  HWND status = guidriver::FindChild(editor, "msctls_statusbar32");
  ASSERT_NE(status, nullptr);
  // Another process's control: its text comes from the control itself.
  wchar_t text[1024] = {};
  SendMessageW(status, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  const std::string where = found::Narrow(text);
  const std::string key = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  ASSERT_GE(where.size(), key.size()) << where;
  // Only the end of the status text is compared, since more may come before the key path.
  EXPECT_EQ(where.substr(where.size() - key.size()), key);
  // Posted rather than sent, so the test does not wait for the editor to close.
  PostMessageW(editor, WM_CLOSE, 0, 0);
}

TEST_F(CleanerEndToEnd, CancelStopsTheScan) {
  // All sections: the whole-hive sections come long before "Startup programs".
  std::string announced;
  // The scan dialog is answered while the scan runs; posting the Cancel click lets the answer
  // return before the cancel is handled.
  Answerer answers({{"TfrmScan", "", [&](HWND dialog) {
                       announced = guidriver::TextOf(main_.ProgressDialog->lblsection.Handle());
                       PostMessageW(guidriver::FindChild(dialog, "Button", "Cancel"), BM_CLICK, 0, 0);
                     }}});
  const DWORD start = GetTickCount();
  ASSERT_TRUE(ChooseMenu(Frame(), "Action", "Scan registry for problems"));
  EXPECT_TRUE(answers.AllAnswered());
  // The worker ends at its next check and then reports to the window.
  EXPECT_TRUE(guidriver::PumpUntil([&] { return main_.ScanThread() == nullptr; }));
  EXPECT_EQ(Section("Startup programs"), nullptr) << "stopped in " << announced << " after "
                                                  << GetTickCount() - start << " ms";
  EXPECT_EQ(Row(kRun, kFirst), nullptr);
}

TEST_F(CleanerEndToEnd, RepairBacksUpDeletesTheTickedRestoreBringsThemBackAndTheReportListsTheRest) {
  OnlySections({4, 8});
  ScanFromMenu();
  cleaner::ProblemNode* first = Row(kRun, kFirst);
  cleaner::ProblemNode* second = Row(kRun, kSecond);
  cleaner::ProblemNode* cls = Row(kClass);
  cleaner::ProblemNode* chinese = Row(kRun, kChinese);
  ASSERT_TRUE(first && second && cls && chinese);
  // Only the planted entries are repaired: the prefix's own findings stay.
  for (const auto& section : main_.List().Tree().Roots()) {
    for (const auto& row : section->children) {
      if (row.get() != first && row.get() != cls && row.get() != chinese && row->check == CheckState::Checked) {
        ClickBox(row.get());
      }
    }
  }
  ASSERT_EQ(second->check, CheckState::Unchecked);
  ASSERT_EQ(first->check, CheckState::Checked);
  ASSERT_EQ(cls->check, CheckState::Checked);

  // Snapshot, backup index and row count before the repair, for comparison afterwards.
  const Snapshot before = Take();
  const std::string folder = cleaner::BackupFolder();
  const std::vector<std::string> sectionsBefore = found::TIniFile(folder + "index.ini").ReadSections();
  const size_t rowsBefore = main_.List().Tree().TotalCount();

  EXPECT_EQ(RepairFromMenu(), std::string(cleaner::kRepairedText) + kScanAgainHint);
  EXPECT_EQ(main_.RepairThread(), nullptr);

  // One new backup, listed in index.ini with its date.
  const std::vector<std::string> sectionsAfter = found::TIniFile(folder + "index.ini").ReadSections();
  ASSERT_EQ(sectionsAfter.size(), sectionsBefore.size() + 1);
  // The new backup is taken to be the last section of index.ini.
  const std::string name = sectionsAfter.back();
  EXPECT_NE(found::TIniFile(folder + "index.ini").ReadString(name, "Date", ""), "");
  std::string bytes;
  ASSERT_TRUE(found::CurrentPlatform().files->ReadWholeFile(folder + name, bytes));
  const std::vector<std::string> backup = regfiletest::EditorLines(bytes);
  EXPECT_EQ(backup.front(), regfiletest::kHeader);
  // The backup file holds the class key and its Cyrillic subkey as key lines of the editor's
  // format.
  EXPECT_NE(std::find(backup.begin(), backup.end(), "[HKEY_CLASSES_ROOT" + std::string(kClass) + "]"), backup.end());
  EXPECT_NE(std::find(backup.begin(), backup.end(),
                      "[HKEY_CLASSES_ROOT" + std::string(kClass) + "\\Extra\\" + kCyrillic + "]"),
            backup.end());

  // The repaired rows left the list; the unticked one stayed.
  EXPECT_EQ(main_.List().Tree().TotalCount(), rowsBefore - 3 - (Section("Custom Controls") ? 0 : 1));
  EXPECT_EQ(Row(kRun, kFirst), nullptr);
  EXPECT_EQ(Row(kRun, kChinese), nullptr);
  EXPECT_EQ(Row(kClass), nullptr);
  ASSERT_EQ(Row(kRun, kSecond), second);
  EXPECT_EQ(second->parent->data.ProblemCount, static_cast<int>(second->parent->children.size()));

  // The registry changed exactly so.
  Snapshot expected = before;
  // Removes from the expected snapshot the two repaired values and, compared case-insensitively,
  // every entry whose path starts with the class key, its marker entries included.
  for (auto it = expected.begin(); it != expected.end();) {
    const bool gone = found::SameText(it->first, std::string(kRun) + "|" + kFirst) ||
                      found::SameText(it->first, std::string(kRun) + "|" + kChinese) ||
                      found::UpperCase(it->first).rfind(found::UpperCase(kClass), 0) == 0;
    it = gone ? expected.erase(it) : std::next(it);
  }
  // Any other difference means the repair touched something it should have left alone.
  EXPECT_EQ(Take(), expected);

  // Restore the newest backup from its dialog, confirming the question.
  Answerer restore({{"TfrmRestore", "", [](HWND dialog) {
                       // Selects and focuses the first backup in the restore dialog's list before
                       // posting Restore; the second entry answers the confirmation with Yes.
                       HWND list = guidriver::FindChild(dialog, "SysListView32");
                       LVITEMW item{};
                       item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                       item.state = LVIS_SELECTED | LVIS_FOCUSED;
                       SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
                       PostMessageW(guidriver::FindChild(dialog, "Button", "Restore"), BM_CLICK, 0, 0);
                     }},
                    {"#32770", "Are you sure you want to restore Backup - ", guidriver::Press(IDYES)}});
  ASSERT_TRUE(ChooseMenu(Frame(), "Action", "Restore previous repairs"));
  EXPECT_TRUE(restore.AllAnswered());
  EXPECT_EQ(Take(), before) << "every deleted key and value back, bit for bit";

  // The report lists what the list still holds.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::string report = found::Narrow(temp) + "cobaltine-e2e-report";
  // An old report is deleted first, so that a file left from an earlier run cannot pass the check
  // below.
  DeleteFileW(found::Widen(report + ".txt").c_str());
  // The name is typed without an extension; the confirmation shows the ".txt" that was added to
  // it.
  Answerer save({{"#32770", "Save", guidriver::TypeFileName(report)},
                 {"#32770", "The file has been saved to: " + report + ".txt", guidriver::Press(IDOK)}});
  ASSERT_TRUE(ChooseMenu(Frame(), "File", "Export ..."));
  EXPECT_TRUE(save.AllAnswered());
  std::vector<std::string> lines;
  ASSERT_TRUE(found::LoadTextLines(report + ".txt", lines));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0].rfind("Report created on ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2], "Problems found on your computer: ");
  EXPECT_EQ(lines[3], std::string(70, '-'));
  const std::vector<std::string> secondBlock = {
      "Section: HKEY_CURRENT_USER" + std::string(kRun),
      "Reason : The entry CobaltineSecondStarter points to the missing program "
      "C:\\nowhere\\cobaltine-second-starter.exe",
      ""};
  // The unticked entry's block, section line, reason line and blank line, has to appear in the
  // report in that order.
  EXPECT_NE(std::search(lines.begin(), lines.end(), secondBlock.begin(), secondBlock.end()), lines.end());
  const size_t problems = main_.List().Tree().TotalCount() - main_.List().Tree().Roots().size();
  EXPECT_EQ(lines.back(), "Problems found on your computer (Total " + std::to_string(problems) + " Problems):");
  // Four header lines, two per section, three per problem and two at the end: 1 section with 1
  // problem gives 4 + 2 + 3 + 2 = 11 lines.
  EXPECT_EQ(lines.size(), 4 + 2 * main_.List().Tree().Roots().size() + 3 * problems + 2);
  DeleteFileW(found::Widen(report + ".txt").c_str());
}

// Two dead shortcuts on the desktop, one held open by another program: the
// repair sends the free one to the recycle bin, keeps the held one listed,
// and the dialog says that one problem could not be repaired.
TEST_F(CleanerEndToEnd, AShortcutTheRepairCannotDeleteStaysListedAndIsCounted) {
  const std::string desktop = found::GlobalVars.UserProfileDir + "Desktop\\";
  const std::string free = desktop + "Cobaltine Gone One.lnk";
  const std::string held = desktop + "Cobaltine Gone Two.lnk";
  ASSERT_TRUE(winetest::MakeShortcut(free, "C:\\nowhere\\cobaltine-gone-one.exe"));
  ASSERT_TRUE(winetest::MakeShortcut(held, "C:\\nowhere\\cobaltine-gone-two.exe"));
  // The destructor deletes both shortcuts even when an ASSERT ends the test early.
  struct Cleanup {
    std::string a, b;
    ~Cleanup() {
      DeleteFileW(found::Widen(a).c_str());
      DeleteFileW(found::Widen(b).c_str());
    }
  } cleanup{free, held};
  const std::string bin = winetest::RecycleBinFolder();
  ASSERT_FALSE(bin.empty());

  // Section 19 is the shortcuts section.
  OnlySections({19});
  ScanFromMenu();
  cleaner::ProblemNode* freeRow = Row(free);
  cleaner::ProblemNode* heldRow = Row(held);
  ASSERT_TRUE(freeRow && heldRow);
  for (const auto& section : main_.List().Tree().Roots()) {
    for (const auto& row : section->children) {
      if (row.get() != freeRow && row.get() != heldRow && row->check == CheckState::Checked) ClickBox(row.get());
    }
  }

  // Opened with read sharing only, so deleting or moving the file fails while this handle is open.
  const HANDLE open = CreateFileW(found::Widen(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  const std::string repairText = RepairFromMenu();
  // Closed only after the repair, so the repair runs into the open handle.
  CloseHandle(open);

  EXPECT_EQ(repairText, "1 of the selected problems could not be repaired." + std::string(kScanAgainHint));
  EXPECT_EQ(Row(free), nullptr);
  // The free shortcut is gone from the desktop and now sits in the recycle bin.
  EXPECT_EQ(GetFileAttributesW(found::Widen(free).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(found::Widen(bin + "Cobaltine Gone One.lnk").c_str()), INVALID_FILE_ATTRIBUTES)
      << "in the recycle bin, " << bin;
  ASSERT_EQ(Row(held), heldRow) << "the held shortcut stays listed";
  EXPECT_FALSE(heldRow->data.Repaired);
  EXPECT_NE(GetFileAttributesW(found::Widen(held).c_str()), INVALID_FILE_ATTRIBUTES);
  // Removes the recycled copy that the repair left.
  DeleteFileW(found::Widen(bin + "Cobaltine Gone One.lnk").c_str());
}

}  // namespace
