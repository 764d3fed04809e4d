// The ignore list and "Scan again" through the cleaner's window on Wine's
// real registry and shell: problems ignored from the list's pop-up menu stay
// out of the scans of a window started again, Action > "Ignore list..." takes
// them off the list, and a second look after a repair finds what the repair
// broke.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cleaner/app/win32/regmain.h"
#include "cleaner/scan/ignorelist.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/registry.h"
#include "gui_driver.h"
#include "regmain_fixture.h"
#include "widgets/application.h"
#include "widgets/msaa_client.h"
#include "wine/shell_helpers.h"

namespace {

using cleaner::ProblemNode;
using cleaner::TfrmRegMain;
using found::CheckState;
using guidriver::Answerer;
using guidriver::ChooseMenu;

constexpr const char* kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kFirst = "CobaltineIgnoredStarter";
constexpr const char* kSecond = "CobaltineListedStarter";
constexpr int kStartup = 8, kControls = 4, kShortcuts = 19;

class Ignoring : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_.Install();
    found::InitGlobalVars();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The ignore list and the backups of these tests, apart from the user's.
    appData_ = found::Narrow(temp) + "cobaltine-ignoring\\";
    (void)found::CurrentPlatform().shell->DeleteItem(appData_, false);
    found::GlobalVars.AppDataDir = appData_;
    found::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kRun, true));
    reg.WriteString(kFirst, "C:\\nowhere\\cobaltine-ignored-starter.exe");
    reg.WriteString(kSecond, "C:\\nowhere\\cobaltine-listed-starter.exe");
    reg.CloseKey();
  }
  void TearDown() override {
    main_.reset();
    found::TRegistry reg;
    if (reg.OpenKey(kRun, false)) {
      (void)reg.DeleteValue(kFirst);
      (void)reg.DeleteValue(kSecond);
    }
    (void)found::CurrentPlatform().shell->DeleteItem(appData_, false);
  }

  // The program started (again): a new main window, nothing of the last one
  // kept but what is stored.
  void Start() {
    main_.reset();
    main_ = std::make_unique<TfrmRegMain>(app_.Dispatcher());
    ASSERT_TRUE(main_->Create());
    main_->Show();
  }

  // Ticks only these sections, then scans from the menu; the user closes the
  // finished dialog. The dialog's final text.
  std::string ScanOnly(std::initializer_list<int> ids) {
    main_->ClickSectionCheck(0);
    for (int id : ids) main_->ClickSectionCheck(id);
    return ScanFromMenu();
  }
  std::string ScanFromMenu() {
    std::string text;
    main_->OnScanFinished = [&] {
      text = main_->ProgressDialog->lblscankey.Text();
      EXPECT_TRUE(guidriver::ClickButton(main_->ProgressDialog->Handle(), "Close"));
    };
    EXPECT_TRUE(ChooseMenu(main_->Handle(), "Action", "Scan registry for problems"));
    main_->OnScanFinished = nullptr;
    return text;
  }

  ProblemNode* Row(const std::string& keyPath, const std::string& valueName = "") {
    return regmaintest::FindRow(*main_, keyPath, valueName);
  }
  ProblemNode* Section(const std::string& caption) { return regmaintest::FindSection(*main_, caption); }
  int ShownRow(const ProblemNode* node) { return regmaintest::ShownRow(*main_, node); }
  // Opens the row's section when its problems are not shown.
  int Reveal(const ProblemNode* node) {
    if (ShownRow(node) < 0 && node->parent) main_->SelectRow(node->parent);
    return ShownRow(node);
  }

  // A right click on the row and the choice of `item` in the pop-up menu;
  // `shown` gets what the menu showed.
  void IgnoreFromPopup(const ProblemNode* node, const std::string& item, std::vector<std::string>& shown) {
    const int row = Reveal(node);
    ASSERT_GE(row, 0);
    const RECT r = main_->vTree1.RowRect(row);
    POINT at{main_->vTree1.ContentRect(row).left + 40, (r.top + r.bottom) / 2};
    ClientToScreen(main_->vTree1.Handle(), &at);
    Answerer menu({{"#32768", "", guidriver::ChoosePopupItem(item, &shown)}});
    SendMessageW(main_->vTree1.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(main_->vTree1.Handle()),
                 MAKELPARAM(at.x, at.y));
    EXPECT_TRUE(menu.AllAnswered());
  }

  // Clears the box of every problem but these, so a repair touches only them.
  void KeepTickedOnly(const std::vector<const ProblemNode*>& keep) {
    for (const auto& section : main_->List().Tree().Roots()) {
      for (const auto& row : section->children) {
        if (std::find(keep.begin(), keep.end(), row.get()) == keep.end() && row->check == CheckState::Checked) {
          main_->List().ClickCheck(row.get());
        }
      }
    }
    main_->ReloadList();
  }

  widgets::Application app_;
  found::Win32Platform platform_;
  std::unique_ptr<TfrmRegMain> main_;
  std::string appData_;
};

// The texts of a list view's row, column by column.
std::vector<std::string> RowTexts(HWND list, int row) {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  std::vector<std::string> texts;
  for (int column = 0; column < columns; ++column) {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    texts.push_back(found::Narrow(text));
  }
  return texts;
}

TEST_F(Ignoring, WhatIsIgnoredFromThePopupMenuStaysOutAfterARestartUntilTakenOffTheList) {
  const std::string desktop = found::GlobalVars.UserProfileDir + "Desktop\\";
  const std::string lnk = desktop + "Cobaltine Ignored Shortcut.lnk";
  ASSERT_TRUE(winetest::MakeShortcut(lnk, "C:\\nowhere\\cobaltine-ignored-shortcut.exe"));
  struct Cleanup {
    std::string file;
    ~Cleanup() { DeleteFileW(found::Widen(file).c_str()); }
  } cleanup{lnk};

  Start();
  ScanOnly({kStartup, kShortcuts});
  ProblemNode* first = Row(kRun, kFirst);
  ProblemNode* shortcut = Row(lnk);
  ASSERT_TRUE(first && Row(kRun, kSecond) && shortcut);
  const int startupRows = static_cast<int>(first->parent->children.size());
  const int found = static_cast<int>(main_->List().Tree().TotalCount() - main_->List().Tree().Roots().size());

  std::vector<std::string> shown;
  IgnoreFromPopup(first, "Ignore this entry", shown);
  EXPECT_EQ(shown, (std::vector<std::string>{"Open in Regedit", "-", "Ignore this entry",
                                             "Ignore this key and everything below it"}));
  EXPECT_EQ(Row(kRun, kFirst), nullptr) << "the row left the list";
  ASSERT_NE(Row(kRun, kSecond), nullptr);
  EXPECT_EQ(Section("Startup programs")->data.ProblemCount, startupRows - 1);
  const std::string foundText = std::to_string(found - 1) + " problems found";
  EXPECT_EQ(main_->StatusBar1.PanelText(0), foundText);
  EXPECT_EQ(main_->Label6.Text().find("Summary of found problems:  (" + foundText + ","), 0u);
  // Screen readers see the rows as they are now.
  {
    msaatest::AccessibleClient client(main_->vTree1.Handle());
    ASSERT_EQ(client.Result(), S_OK);
    ASSERT_EQ(client.ChildCount(), main_->vTree1.RowCount());
    for (long child = 1; child <= client.ChildCount(); ++child) {
      EXPECT_EQ(client.Name(child).find(kFirst), std::string::npos) << child;
    }
    EXPECT_NE(client.Name(ShownRow(Row(kRun, kSecond)) + 1).find(kSecond), std::string::npos);
  }

  shortcut = Row(lnk);
  IgnoreFromPopup(shortcut, "Ignore this shortcut", shown);
  EXPECT_EQ(shown, (std::vector<std::string>{"Open in Regedit", "-", "Ignore this shortcut"}));
  EXPECT_EQ(Row(lnk), nullptr);

  // Started again: neither is listed, and the scan says so.
  Start();
  const std::string text = ScanOnly({kStartup, kShortcuts});
  EXPECT_EQ(Row(kRun, kFirst), nullptr);
  EXPECT_EQ(Row(lnk), nullptr);
  EXPECT_NE(Row(kRun, kSecond), nullptr);
  const std::string ignoredLine = "\r\n2 problems on your ignore list were not listed.";
  EXPECT_NE(text.find("." + ignoredLine + "\r\n\r\nClick Repair"), std::string::npos) << text;

  // Action > Ignore list... shows both; the Run entry comes off the list.
  std::vector<std::vector<std::string>> listed;
  std::vector<std::vector<std::string>> left;
  Answerer dialog({{"TfrmIgnoreList", "", [&](HWND window) {
                      const HWND list = guidriver::FindChild(window, "SysListView32");
                      const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                      for (int i = 0; i < count; ++i) listed.push_back(RowTexts(list, i));
                      EXPECT_FALSE(IsWindowEnabled(guidriver::FindChild(window, "Button", "Remove")))
                          << "nothing chosen yet";
                      // The Run entry is the second row, after the shortcut's "C:\".
                      LVITEMW item{};
                      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                      item.state = LVIS_SELECTED | LVIS_FOCUSED;
                      SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
                      // A mouse click gives the button the focus first.
                      const HWND remove = guidriver::FindChild(window, "Button", "Remove");
                      SetFocus(remove);
                      EXPECT_TRUE(guidriver::ClickButton(window, "Remove"));
                      EXPECT_FALSE(IsWindowEnabled(remove)) << "nothing chosen any more";
                      EXPECT_EQ(GetFocus(), list) << "the keyboard is not left on a disabled button";
                      const int after = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                      for (int i = 0; i < after; ++i) left.push_back(RowTexts(list, i));
                      PostMessageW(guidriver::FindChild(window, "Button", "Close"), BM_CLICK, 0, 0);
                    }}});
  ASSERT_TRUE(ChooseMenu(main_->Handle(), "Action", "Ignore list..."));
  EXPECT_TRUE(dialog.AllAnswered());
  // A 32-bit machine has one registry view: no view column.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(listed[0].begin(), listed[0].begin() + 3),
            (std::vector<std::string>{lnk, "", "This shortcut"}));
  EXPECT_EQ(std::vector<std::string>(listed[1].begin(), listed[1].begin() + 3),
            (std::vector<std::string>{"HKEY_CURRENT_USER" + std::string(kRun), kFirst, "This value"}));
  EXPECT_EQ(listed[1].size(), 4u) << "location, value, what, when";
  EXPECT_NE(listed[1][3], "") << "when it was added";
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0][0], lnk);

  // Scanned again, the entry is back; the shortcut stays out.
  const std::string again = ScanFromMenu();
  EXPECT_NE(Row(kRun, kFirst), nullptr);
  EXPECT_EQ(Row(lnk), nullptr);
  EXPECT_NE(again.find("\r\n1 problem on your ignore list was not listed."), std::string::npos) << again;
  cleaner::IgnoreList stored;
  ASSERT_TRUE(cleaner::LoadIgnoreList(cleaner::IgnoreListFile(), stored).ok());
  ASSERT_EQ(stored.Entries().size(), 1u);
  EXPECT_EQ(stored.Entries()[0].kind, cleaner::IgnoreKind::Shortcut);
}

TEST_F(Ignoring, AnIgnoreListThatCannotBeReadIsToldAndLeftAsItIs) {
  const std::string file = cleaner::IgnoreListFile();
  ASSERT_TRUE(found::ForceFolders(appData_ + "Quorvell\\Cobaltine\\"));
  const std::string damaged = "Cobaltine ignore list 1\r\nvalue\tyesterday\tHKEY_CURRENT_USER\\x\ty\r\n";
  ASSERT_TRUE(found::CurrentPlatform().files->WriteFileReplace(file, damaged));
  Start();
  main_->ClickSectionCheck(0);
  main_->ClickSectionCheck(kStartup);

  // The scan asks whether to go on without it; No scans nothing.
  int scans = 0;
  main_->OnScanFinished = [&] {
    ++scans;
    EXPECT_TRUE(guidriver::ClickButton(main_->ProgressDialog->Handle(), "Close"));
  };
  Answerer no({{"#32770", "Scan without it?", guidriver::Press(IDNO)}});
  ASSERT_TRUE(ChooseMenu(main_->Handle(), "Action", "Scan registry for problems"));
  main_->OnScanFinished = nullptr;
  EXPECT_EQ(scans, 0);
  ASSERT_TRUE(no.AllAnswered());
  EXPECT_EQ(no.Seen().front(), "File \"" + file + "\" is not a valid ignore list: line 2 cannot be read.\r\n\r\nScan "
                                "without it? The entries you chose to ignore will then be listed.");
  EXPECT_FALSE(main_->List().HasRows());

  // Yes scans with nothing ignored.
  Answerer yes({{"#32770", "Scan without it?", guidriver::Press(IDYES)}});
  const std::string text = ScanFromMenu();
  EXPECT_TRUE(yes.AllAnswered());
  EXPECT_NE(Row(kRun, kFirst), nullptr);
  EXPECT_EQ(text.find("ignore list"), std::string::npos) << text;

  // Ignoring adds nothing to it, and the row stays.
  std::vector<std::string> shown;
  Answerer refused({{"#32770", "Nothing was added to it.", guidriver::Press(IDOK)}});
  IgnoreFromPopup(Row(kRun, kFirst), "Ignore this entry", shown);
  EXPECT_TRUE(refused.AllAnswered());
  EXPECT_NE(Row(kRun, kFirst), nullptr);

  // Its dialog does not open.
  Answerer notOpened({{"#32770", "It is left as it is.", guidriver::Press(IDOK)}});
  ASSERT_TRUE(ChooseMenu(main_->Handle(), "Action", "Ignore list..."));
  EXPECT_TRUE(notOpened.AllAnswered());

  std::string bytes;
  ASSERT_TRUE(found::CurrentPlatform().files->ReadWholeFile(file, bytes));
  EXPECT_EQ(bytes, damaged) << "never written over";
}

// A class, its type library and an interface that names both: repairing the
// class and the library breaks the interface, which "Scan again" finds. The
// second scan covers the sections of the first, not what the boxes show.
TEST_F(Ignoring, ScanAgainAfterARepairFindsTheInterfaceItBroke) {
  const std::string cls = "\\CLSID\\{C0BA1722-0000-4000-8000-0000000000C1}";
  const std::string lib = "\\TypeLib\\{C0BA1722-0000-4000-8000-0000000000B1}";
  const std::string itf = "\\Interface\\{C0BA1722-0000-4000-8000-0000000000A1}";
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyClassesRoot);
  ASSERT_TRUE(reg.OpenKey(cls + "\\InprocServer32", true));
  reg.WriteString("", "C:\\nowhere\\cobaltine-again.dll");
  ASSERT_TRUE(reg.OpenKey(lib + "\\1.0\\0\\win32", true));
  reg.WriteString("", "C:\\nowhere\\cobaltine-again.tlb.dll");
  ASSERT_TRUE(reg.OpenKey(itf + "\\TypeLib", true));
  reg.WriteString("", lib.substr(9));
  ASSERT_TRUE(reg.OpenKey(itf + "\\ProxyStubClsid32", true));
  reg.WriteString("", cls.substr(7));
  reg.CloseKey();
  struct Cleanup {
    std::vector<std::string> keys;
    ~Cleanup() {
      found::TRegistry r;
      r.SetRootKey(found::kHkeyClassesRoot);
      for (const auto& key : keys) (void)r.DeleteKey(key);
    }
  } cleanup{{cls, lib, itf}};

  Start();
  ScanOnly({kControls});
  ProblemNode* classRow = Row(cls);
  ProblemNode* libraryRow = Row(lib);
  ASSERT_TRUE(classRow && libraryRow);
  EXPECT_EQ(Row(itf), nullptr) << "its library and proxy are there";
  KeepTickedOnly({classRow, libraryRow});
  // Every box ticked again: "Scan again" still scans only Custom Controls.
  main_->ClickSectionCheck(0);
  ASSERT_EQ(main_->ctSections.Check(main_->SectionItem(kStartup)), CheckState::Checked);

  std::string repaired, scanned;
  main_->OnRepairFinished = [&] {
    repaired = main_->ProgressDialog->lblscankey.Text();
    const HWND again = guidriver::FindChild(main_->ProgressDialog->Handle(), "Button", "Scan again");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsWindowVisible(again));
    main_->OnScanFinished = [&] {
      scanned = main_->ProgressDialog->lblscankey.Text();
      EXPECT_TRUE(guidriver::ClickButton(main_->ProgressDialog->Handle(), "Close"));
    };
    // Clicked once this handler has returned, as the user does.
    PostMessageW(again, BM_CLICK, 0, 0);
  };
  ASSERT_TRUE(ChooseMenu(main_->Handle(), "Action", "Repair your registry"));
  main_->OnRepairFinished = nullptr;
  main_->OnScanFinished = nullptr;
  EXPECT_EQ(repaired,
            "Your selected problems have been successfully repaired.\r\n\r\nClick Scan again to scan the same "
            "sections once more.");
  EXPECT_EQ(main_->ProgressDialog, nullptr) << "both dialogs are gone";
  ASSERT_FALSE(scanned.empty()) << "the second scan ran";

  ProblemNode* broken = Row(itf);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->data.Reason, "This registry key Points to the missing type library " + lib.substr(9));
  ProblemNode* proxy = Row(itf + "\\ProxyStubClsid32");
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->data.Reason, "This registry key points to the missing CLSID " + cls.substr(7));
  EXPECT_EQ(Row(cls), nullptr);
  EXPECT_EQ(Row(lib), nullptr);
  for (const auto& section : main_->List().Tree().Roots()) EXPECT_EQ(section->data.Caption, "Custom Controls");
  EXPECT_EQ(Row(kRun, kFirst), nullptr) << "Startup Programs was not scanned";
}

}  // namespace
