// The restore dialog on the real system: backups in a scratch application
// data folder, restored into a scratch key of HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include "foundation/backupstamp.h"

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cleaner/app/threadclean.h"
#include "cleaner/app/win32/restoredeleted.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/inifile.h"
#include "foundation/registry.h"
#include "widgets/application.h"
#include "cleanerwin/gui_driver.h"
#include "foundation/ioregistry.h"
#include "regedit_file.h"
#include "widgets/metrics.h"

namespace {

using cleaner::TfrmRestore;
using widgets::ModalResult;

constexpr const char* kScratchKey = "Software\\CobaltineTest\\RestoreDialog";

// What a confirmation box showed before one of its buttons was pressed.
struct BoxSeen {
  bool shown = false;
  std::wstring text;
};

BOOL CALLBACK FindConfirmBox(HWND hwnd, LPARAM param) {
  wchar_t className[16] = {}, caption[16] = {};
  GetClassNameW(hwnd, className, 16);
  GetWindowTextW(hwnd, caption, 16);
  if (std::wstring(className) == L"#32770" && std::wstring(caption) == L"Confirm") {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

class RestoreDeleted : public ::testing::Test {
 protected:
  void SetUp() override {
    widgets::SetExceptionHandler([](const std::exception& e) { ADD_FAILURE() << "handler raised: " << e.what(); });
    platform_.Install();
    found::InitGlobalVars();
    savedAppData_ = found::GlobalVars.AppDataDir;
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    appData_ = found::Narrow(temp) + "cobaltine-restore-" + std::to_string(GetCurrentProcessId()) + "\\";
    found::GlobalVars.AppDataDir = appData_;
    folder_ = cleaner::BackupFolder();
    ASSERT_TRUE(found::ForceFolders(folder_));
    (void)platform_.registry.DeleteTree(found::kHkeyCurrentUser, kScratchKey);

    const std::string separator = platform_.locale.DecimalSeparator();
    midnight_ = found::StampText(46000, separator);
    morning_ = found::StampText(46000.25, separator);
    evening_ = found::StampText(46000.75, separator);
    // Written in the order the repairs made them; blank lines pad the first.
    AddBackup(midnight_, std::string(1500, '\n'));
    AddBackup(morning_, ValueBlock("Morning", "\"from morning\""));
    AddBackup(evening_, ValueBlock("Starter", "\"C:\\x.exe\"") + "\"Count\"=dword:00000007\r\n");
    ASSERT_TRUE(owner_.Create({"Owner", 686, 500}));
  }

  void TearDown() override {
    (void)platform_.registry.DeleteTree(found::kHkeyCurrentUser, "Software\\CobaltineTest");
    std::error_code ec;
    std::filesystem::remove_all(found::Widen(appData_), ec);
    found::GlobalVars.AppDataDir = savedAppData_;
    widgets::SetExceptionHandler(nullptr);
  }

  static std::string ValueBlock(const std::string& name, const std::string& data) {
    return std::string("\r\n[HKEY_CURRENT_USER\\") + kScratchKey + "]\r\n\"" + name + "\"=" + data + "\r\n";
  }

  void AddBackup(const std::string& name, const std::string& content) {
    found::TIniFile index(folder_ + "index.ini");
    ASSERT_TRUE(index.WriteString(name, "Date", platform_.locale.ShortDate(46000)));
    ASSERT_TRUE(platform_.files.WriteFileReplace(folder_ + name, content));
  }

  std::string Caption(double moment, bool withTime) {
    std::string text = "Backup - " + platform_.locale.ShortDate(moment);
    if (withTime) text += " " + platform_.locale.LongTime(moment);
    return text;
  }

  bool ScratchValueExists(const std::string& name) {
    found::TRegistry reg(platform_.registry);
    reg.SetRootKey(found::kHkeyCurrentUser);
    return reg.OpenKey(kScratchKey, false) && reg.ValueExists(name);
  }

  // Runs `act` from the dialog's own modal loop; a confirmation box that
  // appears meanwhile is answered with `button`.
  ModalResult RunModal(TfrmRestore& dialog, int button, BoxSeen& seen, const std::function<void()>& act) {
    auto& gui = app_.Dispatcher();
    EXPECT_TRUE(gui.Post([&, button] {
      EXPECT_TRUE(gui.Post([&seen, button] {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindConfirmBox, reinterpret_cast<LPARAM>(&box));
        if (!box) return;
        seen.shown = true;
        wchar_t text[512] = {};
        GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 512);
        seen.text = text;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
      }));
      act();
      // Ends the loop if the action did not; a result it set stays.
      if (dialog.GetModalResult() == ModalResult::None) dialog.BitBtn2.Click();
    }));
    return dialog.ShowModal();
  }

  widgets::Application app_;
  found::Win32Platform platform_;
  widgets::Form owner_;
  std::string savedAppData_, appData_, folder_;
  std::string midnight_, morning_, evening_;
};

TEST_F(RestoreDeleted, ListsTheBackupsNewestFirstWithCaptionsAndSizes) {
  TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&owner_, folder_));
  EXPECT_EQ(dialog.Text(), "Restore");
  EXPECT_EQ(dialog.Label1.Text(), "Please select a backup which you want to restore and click 'Restore' button.");
  EXPECT_EQ(dialog.BitBtn1.Text(), "Restore");
  EXPECT_EQ(dialog.BitBtn2.Text(), "Cancel");
  EXPECT_EQ(dialog.BitBtn3.Text(), "Delete");

  ASSERT_EQ(dialog.ListView1.Count(), 3);
  EXPECT_EQ(dialog.ListView1.SelectedIndex(), -1) << "a backup acts only once the user chose it";
  const struct {
    std::string caption, size, name;
  } expected[] = {
      {Caption(46000.75, true), "1KB", evening_},
      {Caption(46000.25, true), "1KB", morning_},
      {Caption(46000, false), "2KB", midnight_},
  };
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(dialog.ListView1.ItemText(row, 0), expected[row].caption);
    EXPECT_EQ(dialog.ListView1.ItemText(row, 1), expected[row].size);
    EXPECT_EQ(dialog.BackupNameOf(row), expected[row].name);
  }

  const HWND list = dialog.ListView1.Handle();
  const HWND header = ListView_GetHeader(list);
  ASSERT_EQ(Header_GetItemCount(header), 2) << "the name is kept, not shown";
  wchar_t title[32] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT;
  item.pszText = title;
  item.cchTextMax = 32;
  ASSERT_TRUE(Header_GetItem(header, 0, &item));
  EXPECT_EQ(std::wstring(title), L"Creation Date");
  ASSERT_TRUE(Header_GetItem(header, 1, &item));
  EXPECT_EQ(std::wstring(title), L"Size");
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_EQ(ListView_GetColumnWidth(list, 0), widgets::Scale(250));
  EXPECT_EQ(ListView_GetColumnWidth(list, 0) + ListView_GetColumnWidth(list, 1), client.right) << "Size fills the rest";
  EXPECT_NE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT, 0u);
}

TEST_F(RestoreDeleted, DeleteAsksFirstThenRemovesRowFileAndSection) {
  TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&owner_, folder_));
  const std::string question =
      "Are you sure you want to delete " + Caption(46000.25, true) + "? The repair it holds can then no longer be undone.";
  // No: nothing goes.
  BoxSeen seen;
  bool openAfterNo = false;
  (void)RunModal(dialog, IDNO, seen, [&] {
    dialog.ListView1.Select(1);
    dialog.BitBtn3.Click();
    openAfterNo = dialog.Visible() && dialog.GetModalResult() == ModalResult::None;
  });
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, found::Widen(question));
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(dialog.ListView1.Count(), 3);
  EXPECT_TRUE(platform_.files.FileExists(folder_ + morning_));

  // Yes: the row, its file and its section go; the dialog stays.
  TfrmRestore again;
  ASSERT_TRUE(again.Create(&owner_, folder_));
  BoxSeen yes;
  bool openAfterYes = false;
  (void)RunModal(again, IDYES, yes, [&] {
    again.ListView1.Select(1);
    again.BitBtn3.Click();
    openAfterYes = again.Visible() && again.GetModalResult() == ModalResult::None;
  });
  EXPECT_EQ(yes.text, found::Widen(question));
  EXPECT_TRUE(openAfterYes);
  ASSERT_EQ(again.ListView1.Count(), 2);
  EXPECT_EQ(again.BackupNameOf(0), evening_);
  EXPECT_EQ(again.BackupNameOf(1), midnight_);
  EXPECT_EQ(again.ListView1.ItemText(1, 0), Caption(46000, false));
  EXPECT_FALSE(platform_.files.FileExists(folder_ + morning_));
  EXPECT_TRUE(platform_.files.FileExists(folder_ + evening_));
  EXPECT_TRUE(platform_.files.FileExists(folder_ + midnight_));
  const found::TIniFile index(folder_ + "index.ini");
  EXPECT_EQ(index.ReadSections(), (std::vector<std::string>{midnight_, evening_}));

  // A file already gone: the row and the section still go.
  ASSERT_TRUE(platform_.files.DeleteOneFile(folder_ + midnight_));
  TfrmRestore third;
  ASSERT_TRUE(third.Create(&owner_, folder_));
  BoxSeen gone;
  (void)RunModal(third, IDYES, gone, [&] {
    third.ListView1.Select(1);
    third.BitBtn3.Click();
  });
  ASSERT_EQ(third.ListView1.Count(), 1);
  EXPECT_EQ(third.BackupNameOf(0), evening_);
  EXPECT_EQ(index.ReadSections(), std::vector<std::string>{evening_});
}

TEST_F(RestoreDeleted, RestoreWithYesImportsTheBackupAndClosesWithOk) {
  TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&owner_, folder_));
  BoxSeen seen;
  const ModalResult result = RunModal(dialog, IDYES, seen, [&] {
    dialog.ListView1.Select(0);
    dialog.BitBtn1.Click();
  });
  EXPECT_EQ(result, ModalResult::Ok);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, found::Widen("Are you sure you want to restore " + Caption(46000.75, true) +
                                    " to the system registry?"));
  found::TRegistry reg(platform_.registry);
  reg.SetRootKey(found::kHkeyCurrentUser);
  ASSERT_TRUE(reg.OpenKey(kScratchKey, false));
  EXPECT_EQ(reg.ReadString("Starter"), "C:\\x.exe");
  EXPECT_EQ(reg.ReadInteger("Count"), 7);
  EXPECT_FALSE(reg.ValueExists("Morning")) << "only the chosen backup";
  EXPECT_TRUE(platform_.files.FileExists(folder_ + evening_)) << "a restored backup is kept";
}

TEST_F(RestoreDeleted, RestoreWithNoChangesNothingAndKeepsTheDialogOpen) {
  TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&owner_, folder_));
  BoxSeen seen;
  bool openAfterNo = false;
  const ModalResult result = RunModal(dialog, IDNO, seen, [&] {
    dialog.ListView1.Select(1);
    dialog.BitBtn1.Click();
    openAfterNo = dialog.Visible() && dialog.GetModalResult() == ModalResult::None;
  });
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.text, found::Widen("Are you sure you want to restore " + Caption(46000.25, true) +
                                    " to the system registry?"));
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(result, ModalResult::Cancel) << "closed by Cancel afterwards";
  EXPECT_FALSE(ScratchValueExists("Morning"));
  EXPECT_EQ(dialog.ListView1.Count(), 3);
}

TEST_F(RestoreDeleted, WithoutASelectionRestoreAndDeleteDoNothing) {
  TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&owner_, folder_));
  BoxSeen seen;
  const ModalResult result = RunModal(dialog, IDYES, seen, [&] {
    dialog.ListView1.Select(-1);
    dialog.BitBtn1.Click();
    dialog.BitBtn3.Click();
  });
  EXPECT_FALSE(seen.shown);
  EXPECT_EQ(result, ModalResult::Cancel);
  EXPECT_EQ(dialog.ListView1.Count(), 3);
  EXPECT_FALSE(ScratchValueExists("Starter"));
  EXPECT_EQ(found::TIniFile(folder_ + "index.ini").ReadSections().size(), 3u);
}

// A backup restores whole or not at all: one that was damaged since it was
// written changes nothing and the user learns the line; lines that delete,
// as a file the registry editor made may hold, are skipped and counted.
TEST_F(RestoreDeleted, RestoreReadsTheWholeBackupFirstAndSkipsDeletions) {
  const std::string key = std::string("[HKEY_CURRENT_USER\\") + kScratchKey + "]";
  struct Case {
    const char* name;
    std::string text;
    std::string told;
    bool restored;
  };
  const std::string newest = found::StampText(46001.5, platform_.locale.DecimalSeparator());
  const std::vector<Case> cases = {
      {"damaged", std::string(regfiletest::kHeader) + "\r\n\r\n" + key + "\r\n\"Morning\"=\"x\"\r\n\"Count\"=dword:zz\r\n",
       found::MalformedFileText(folder_ + newest, 5), false},
      {"deletions", std::string(regfiletest::kHeader) + "\r\n\r\n[-" + key.substr(1) + "\r\n" + key +
                        "\r\n\"Starter\"=-\r\n\"Morning\"=\"x\"\r\n",
       found::SkippedDeletionsText(2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform_.registry.DeleteTree(found::kHkeyCurrentUser, kScratchKey);
    AddBackup(newest, regfiletest::Utf16File(c.text));
    TfrmRestore dialog;
    ASSERT_TRUE(dialog.Create(&owner_, folder_));
    ASSERT_EQ(dialog.BackupNameOf(0), newest);
    dialog.ListView1.Select(0);
    guidriver::Answerer answers({{"TfrmRestore", "", [](HWND d) {
                                    PostMessageW(guidriver::FindChild(d, "Button", "Restore"), BM_CLICK, 0, 0);
                                  }},
                                 {"#32770", "Are you sure you want to restore", guidriver::Press(IDYES)},
                                 {"#32770", c.told, guidriver::Press(IDOK)}});
    EXPECT_EQ(dialog.ShowModal(), ModalResult::Ok);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(answers.Seen().back(), c.told);
    EXPECT_EQ(ScratchValueExists("Morning"), c.restored);
  }
}

TEST_F(RestoreDeleted, EmptyFolderGivesAnEmptyList) {
  std::error_code ec;
  std::filesystem::remove_all(found::Widen(folder_), ec);
  TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&owner_, folder_));
  EXPECT_EQ(dialog.ListView1.Count(), 0);
}

}  // namespace
