// "Remove" and "Change" on Wine over the real NSIS programs and handmade
// entries of the test session: the programs' own uninstallers run (and
// relaunch themselves from TEMP), the entry leaves the list, a leftover
// folder is offered and deleted with the shortcuts into it, a missing
// uninstaller leads to the error form, a protected folder is never offered,
// and a program an uninstaller leaves running holds the window only a while.
// Every test puts back what it removed.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cleanerwin/gui_driver.h"
#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_files.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "installers/test_programs.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/core/uninstallflow.h"
#include "uninstaller/win32/main.h"
#include "uninstaller/win32/restoredeleted.h"
#include "uninstaller/win32/uninstallcommands.h"
#include "uninstwin/program_rows.h"
#include "uninstwin/test_session.h"
#include "widgets/application.h"
#include "wine/shell_helpers.h"

namespace {

namespace tp = test_programs;
using guidriver::Answerer;
using uninsttest::FileExists;
using uninsttest::FolderExists;
using uninsttest::KeyExists;
using uninsttest::TestFolder;

// Answers an NSIS uninstaller of another process as a user would: clicks
// its first button ("Uninstall", later "Close") whenever it is enabled.
class NsisClicker {
 public:
  // Starts the polling thread in the initializer list. thread_ is declared after title_, stop_ and
  // clicked_, so all three are built before Run first reads them.
  explicit NsisClicker(std::string title) : title_(std::move(title)), thread_([this] { Run(); }) {}
  // Sets stop_ and joins. The thread sees stop_ only at the top of its next pass, so destruction
  // can block for up to one 100 ms sleep plus one window enumeration.
  ~NsisClicker() {
    stop_ = true;
    thread_.join();
  }
  // Reports only that at least one click was posted, not that the uninstaller acted on it.
  bool Clicked() const { return clicked_.load(); }

 private:
  // Carries the wanted title into EnumWindows through its LPARAM and brings the first matching
  // top-level window back out.
  struct Search {
    std::wstring title;
    HWND found = nullptr;
  };
  // A window matches when its caption contains the title anywhere and it has a child with control
  // id 1. Returning FALSE ends the enumeration at that first match.
  static BOOL CALLBACK Visit(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    // Our own windows' thread is waiting for the uninstaller: asking them
    // for their text would wait for it too.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return TRUE;
    wchar_t text[256] = {};
    // The caption is cut to 255 characters, so a title that only appears past that point is never
    // found.
    GetWindowTextW(window, text, 256);
    if (std::wstring(text).find(search->title) != std::wstring::npos && GetDlgItem(window, 1)) {
      search->found = window;
      return FALSE;
    }
    return TRUE;
  }
  // Polls every 100 ms and clicks again on every pass while the button is enabled. This covers the
  // first page's button and the closing page's button without tracking which page is showing.
  // PostMessageW is used rather than SendMessageW, so this thread never blocks on the
  // uninstaller's message loop.
  void Run() {
    while (!stop_) {
      Search search{found::Widen(title_)};
      EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
      if (search.found) {
        HWND button = GetDlgItem(search.found, 1);
        if (button && IsWindowEnabled(button)) {
          PostMessageW(button, BM_CLICK, 0, 0);
          clicked_ = true;
        }
      }
      Sleep(100);
    }
  }

  std::string title_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> clicked_{false};
  // Declared last so it is constructed last and can safely run Run.
  std::thread thread_;
};

// Each test gets a freshly created main window that is shown and has finished one listing. The
// fixture fails at once if a folder is still pending for the next start, because that would spoil
// the pending-folder checks.
class UninstallWorkflow : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    platform_.Install();
    found::InitGlobalVars();
    ASSERT_TRUE(main_.Create());
    // Counts finished listings; WaitForListing compares against this count.
    main_.OnListingDone = [this] { ++listings_; };
    main_.Show();
    ASSERT_TRUE(WaitForListing());
    ASSERT_EQ(uninst::PendingFolder(), "");
  }
  void TearDown() override { CoUninitialize(); }

  // Before any listing has finished (before is 0), it waits for OnListingDone to fire and for
  // Listing() to turn false. After that, it waits only until no listing is running. It returns
  // whatever PumpUntil returns.
  bool WaitForListing() {
    const int before = listings_;
    return guidriver::PumpUntil([&] { return (listings_ > before || before > 0) && !main_.Listing(); });
  }
  // Needed after a test writes its own registry entry; otherwise Select cannot find the new row.
  void Relist() { ASSERT_TRUE(uninsttest::Relist(main_, listings_)); }
  int PositionOf(const std::string& keyName) { return uninsttest::PositionOfKey(main_.Programs(), keyName); }
  // Fails the test when the key is not listed, then checks that the window really moved its
  // selection to that row.
  void Select(const std::string& keyName) {
    const int row = PositionOf(keyName);
    ASSERT_GE(row, 0) << keyName;
    main_.SelectRow(row);
    ASSERT_EQ(main_.SelectedRow(), row);
  }
  // "Remove" on the selected row, as the main window runs it.
  void Remove() {
    // The backup callback records each entry the flow asks about and notes whether its key was
    // already gone. It always returns true. backedUp_ therefore stays empty only when the flow
    // never calls it.
    uninst::UninstallWindow window = uninst::UninstallWindowOf(main_, app_.Dispatcher(), [this](const uninst::TResultData& e) {
      backedUp_.push_back(e.KeyName + (KeyExists(e.KeyName) ? "" : " (key already gone)"));
      return true;
    });
    // The shortcut cleanup can finish after UninstallSelected returns. Tests therefore pump until
    // cleanups_ rises before they check any shortcuts.
    window.shortcutsCleaned = [this] { ++cleanups_; };
    uninst::UninstallSelected(window);
  }
  std::string Desktop() { return found::GlobalVars.UserProfileDir + "Desktop\\"; }

  // Must be declared before main_, which is initialized with app_.Dispatcher().
  widgets::Application app_;
  found::Win32Platform platform_;
  uninst::TfrmUninstaller main_{app_.Dispatcher()};
  int listings_ = 0;
  int cleanups_ = 0;
  std::vector<std::string> backedUp_;
};

TEST_F(UninstallWorkflow, RemoveRunsTheRealUninstallerAndWaitsForItsRelaunchedCopy) {
  struct Case {
    const char* program;
    const char* keyName;
    const char* displayName;
    const char* folder;
  };
  // Both programs go through the same steps and each is reinstalled at the end of its pass, so the
  // second pass and later tests find them in place.
  for (const Case& c : {Case{"editor", tp::editor::kKeyName, tp::editor::kDisplayName, tp::editor::kFolder},
                        Case{"viewer", tp::viewer::kKeyName, tp::viewer::kDisplayName, tp::viewer::kFolder}}) {
    SCOPED_TRACE(c.program);
    ASSERT_TRUE(KeyExists(c.keyName));
    // The count taken before the removal, so the list can be shown to shrink by exactly one.
    const int count = main_.Programs().Count();
    Select(c.keyName);
    // No leftover: the folder form must not appear (Cancel if it does).
    Answerer answers({{"TfrmRemoveEntry", "", guidriver::Press(IDCANCEL)}});
    {
      // The clicker lives until Remove returns, so it keeps answering every uninstaller window
      // that shows up during the whole wait.
      NsisClicker clicker(c.displayName);
      Remove();
      EXPECT_TRUE(clicker.Clicked()) << "the uninstaller asked and was answered";
    }
    // The relaunched copy removed the key before Remove looked.
    EXPECT_FALSE(KeyExists(c.keyName));
    EXPECT_EQ(PositionOf(c.keyName), -1) << "left the list";
    EXPECT_EQ(main_.Programs().Count(), count - 1);
    EXPECT_FALSE(answers.AllAnswered()) << "no folder was left to offer";
    EXPECT_FALSE(FolderExists(c.folder));
    EXPECT_TRUE(backedUp_.empty()) << "nothing of the entry was left to back up";
    // Waits for the asynchronous shortcut cleanup, then resets the counter so the next case waits
    // for its own cleanup.
    ASSERT_TRUE(guidriver::PumpUntil([&] { return cleanups_ > 0; }));
    cleanups_ = 0;
    ASSERT_TRUE(uninsttest::InstallTestProgram(c.program));
    EXPECT_TRUE(KeyExists(c.keyName));
  }
}

TEST_F(UninstallWorkflow, LeftoverFolderIsOfferedAndDeletedWithTheShortcutsIntoIt) {
  namespace lo = tp::leftover;
  ASSERT_TRUE(FileExists(lo::kLeftoverFile));
  // More shortcuts in the walked folders: into the folder (deep in the Start
  // menu), into a folder whose name only begins like it, and an internet shortcut.
  const std::string startMenu = found::GlobalVars.UserProfileDir + "Start Menu\\programs\\";
  const std::string deep = startMenu + "Cobalt Flow\\Sub\\";
  ASSERT_TRUE(found::ForceFolders(deep));
  // The upper-case extension must not stop this shortcut from being cleaned; it is expected to be
  // gone below.
  const std::string intoFolder = deep + "Leftover Data.LNK";
  // The target lies in a folder whose name merely starts with the leftover folder's name. It must
  // survive, which shows the match is by whole folder, not by string prefix.
  const std::string sibling = startMenu + "Cobalt Flow\\Sibling.lnk";
  // An internet shortcut into the folder. The checks below expect it to stay.
  const std::string url = deep + "Leftover Home.url";
  ASSERT_TRUE(winetest::MakeShortcut(intoFolder, std::string(lo::kFolder) + "data\\user.dat"));
  ASSERT_TRUE(winetest::MakeShortcut(sibling, "C:\\Program Files\\Cobalt Test Leftover Two\\x.exe"));
  ASSERT_TRUE(found::CurrentPlatform().files->WriteFileReplace(
      url, "[InternetShortcut]\r\nURL=file:///C:/Program%20Files/Cobalt%20Test%20Leftover/leftover.exe\r\n"));
  const std::string desktopLink = Desktop() + lo::kShortcut;
  const std::string otherLink = Desktop() + tp::editor::kShortcut;
  ASSERT_TRUE(FileExists(desktopLink));
  ASSERT_TRUE(FileExists(otherLink));

  Select(lo::kKeyName);
  // OK on the entry form deletes the offered folder.
  Answerer answers({{"TfrmRemoveEntry", "", guidriver::Press(IDOK)}});
  {
    NsisClicker clicker(lo::kDisplayName);
    Remove();
  }
  ASSERT_TRUE(answers.AllAnswered()) << "the leftover folder was offered";
  EXPECT_NE(answers.Seen().at(0).find(uninst::RemoveEntryFolderText(lo::kFolder)), std::string::npos)
      << answers.Seen().at(0);
  EXPECT_FALSE(KeyExists(lo::kKeyName));
  EXPECT_EQ(PositionOf(lo::kKeyName), -1);
  EXPECT_FALSE(FolderExists(lo::kFolder)) << "Delete All";
  EXPECT_EQ(uninst::PendingFolder(), "");
  ASSERT_TRUE(guidriver::PumpUntil([&] { return cleanups_ > 0; }));
  EXPECT_FALSE(FileExists(desktopLink));
  EXPECT_FALSE(FileExists(intoFolder));
  // The cleaned shortcut is looked for in the recycle bin under its own file name.
  const std::string bin = winetest::RecycleBinFolder();
  ASSERT_FALSE(bin.empty());
  EXPECT_TRUE(FileExists(bin + "Leftover Data.LNK")) << "the shortcuts went to the recycle bin";
  EXPECT_TRUE(FileExists(sibling));
  EXPECT_TRUE(FileExists(url));
  EXPECT_TRUE(FileExists(otherLink)) << "another program's shortcut";

  (void)found::DeletePath(found::GlobalVars.UserProfileDir + "Start Menu", false);
  ASSERT_TRUE(uninsttest::InstallTestProgram("leftover"));
  EXPECT_TRUE(FileExists(lo::kLeftoverFile));
}

// The leftover folder holds a file another program keeps open: it cannot be
// deleted now, the user keeps it for the next start, and the start-up retry
// removes it once it is free.
TEST_F(UninstallWorkflow, ALeftoverFolderInUseIsRemovedAtTheNextStart) {
  namespace lo = tp::leftover;
  ASSERT_TRUE(FileExists(lo::kLeftoverFile));
  // Sharing is read-only, so while this handle is open no one can delete or write the file. That
  // makes the folder's deletion fail.
  const HANDLE held = CreateFileW(found::Widen(lo::kLeftoverFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Select(lo::kKeyName);
  // OK on the entry form, then Yes to the question that keeps the folder for the next start.
  Answerer answers({{"TfrmRemoveEntry", "", guidriver::Press(IDOK)},
                    {"#32770", uninst::RemoveFolderQuestion(lo::kFolder), guidriver::Press(IDYES)}});
  {
    NsisClicker clicker(lo::kDisplayName);
    Remove();
  }
  // Closed only after Remove returns, so the pending-folder retry is the only step that can delete
  // the file.
  CloseHandle(held);
  ASSERT_TRUE(answers.AllAnswered()) << "the folder was offered, then kept for the next start";
  EXPECT_EQ(PositionOf(lo::kKeyName), -1);
  EXPECT_TRUE(FileExists(lo::kLeftoverFile)) << "nothing of it went while it was in use";
  EXPECT_EQ(uninst::PendingFolder(), lo::kFolder);

  uninst::RemovePendingFolder();  // as the next start does, without a question now
  EXPECT_FALSE(FolderExists(lo::kFolder));
  EXPECT_EQ(uninst::PendingFolder(), "");
  // Waits for a shortcut cleanup to be counted before the program is reinstalled.
  ASSERT_TRUE(guidriver::PumpUntil([&] { return cleanups_ > 0; }));
  ASSERT_TRUE(uninsttest::InstallTestProgram("leftover"));
  EXPECT_TRUE(FileExists(lo::kLeftoverFile));
}

TEST_F(UninstallWorkflow, MissingUninstallerLeadsToTheErrorForm) {
  namespace gone = tp::gone;
  Select(gone::kKeyName);
  {
    // Cancel on the error form must leave the key, the row and the backups untouched.
    Answerer answers({{"TfrmRemoveEntry", "", guidriver::Press(IDCANCEL)}});
    Remove();
    ASSERT_TRUE(answers.AllAnswered());
    EXPECT_EQ(answers.Seen().at(0).find(uninst::RemoveEntryErrorText(gone::kDisplayName)) != std::string::npos, true)
        << answers.Seen().at(0);
  }
  EXPECT_TRUE(KeyExists(gone::kKeyName)) << "Cancel changes nothing";
  EXPECT_GE(PositionOf(gone::kKeyName), 0);
  EXPECT_TRUE(backedUp_.empty());

  // "Remove Entry" with the box ticked, through the window's own Remove: a
  // real backup, which the restore dialog brings back bit for bit.
  const auto valuesOfGone = [] {
    std::map<std::string, found::RegValue> values;
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    if (!reg.OpenKeyReadOnly(uninst::EntryKeyPath(gone::kKeyName))) return values;
    std::vector<std::string> names;
    reg.GetValueNames(names);
    for (const std::string& name : names) (void)reg.ReadRaw(name, values[name]);
    return values;
  };
  const auto before = valuesOfGone();
  ASSERT_FALSE(before.empty());
  // Backups already present before this run, so the test can check that exactly one more appears.
  const std::vector<uninst::RestoreRow> earlier = uninst::ListEntryBackups(uninst::BackupFolder());
  Select(gone::kKeyName);
  {
    // The backup box must be ticked by default and the browse button hidden before OK is pressed.
    Answerer answers({{"TfrmRemoveEntry", "", [](HWND form) {
                         EXPECT_EQ(SendMessageW(guidriver::FindChild(form, "Button", "Backup this entry before deleting."),
                                                BM_GETCHECK, 0, 0),
                                   BST_CHECKED);
                         EXPECT_FALSE(IsWindowVisible(guidriver::FindChild(form, "Button", "Browse the directory")));
                         guidriver::Press(IDOK)(form);
                       }}});
    // Clicks the main window's own button rather than calling the fixture's Remove, so the
    // window's real backup path writes the file.
    SendMessageW(main_.btnUninstall.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(answers.AllAnswered());
  }
  EXPECT_FALSE(KeyExists(gone::kKeyName));
  EXPECT_EQ(PositionOf(gone::kKeyName), -1);
  const std::vector<uninst::RestoreRow> after = uninst::ListEntryBackups(uninst::BackupFolder());
  ASSERT_EQ(after.size(), earlier.size() + 1) << "one backup written";
  const uninst::RestoreRow& made = after.front();  // newest first
  EXPECT_EQ(made.caption, gone::kDisplayName);

  uninst::TfrmRestore dialog;
  ASSERT_TRUE(dialog.Create(&main_));
  int row = -1;
  // The dialog lists every backup, so the new one is found by its stamp.
  for (int i = 0; i < dialog.ListView1.Count(); ++i) {
    if (dialog.StampOf(i) == made.stamp) row = i;
  }
  ASSERT_GE(row, 0);
  dialog.ListView1.Select(row);
  // The click is posted, so the answerer returns before Restore runs. The confirmation box it
  // raises is then answered Yes.
  Answerer restore({{"TfrmRestore", "", [](HWND window) {
                       PostMessageW(guidriver::FindChild(window, "Button", "Restore"), BM_CLICK, 0, 0);
                     }},
                    {"#32770", "to the system registry?", guidriver::Press(IDYES)}});
  EXPECT_EQ(dialog.ShowModal(), widgets::ModalResult::Ok);
  EXPECT_TRUE(restore.AllAnswered());
  EXPECT_EQ(valuesOfGone(), before);
  // Leaves the backup folder as it was before this test.
  EXPECT_TRUE(uninst::DeleteEntryBackup(uninst::BackupFolder(), made.stamp));
}

TEST_F(UninstallWorkflow, ChangeRunsTheModifyCommandOrOffersAnotherProgram) {
  const std::string marker = found::GlobalVars.TempDir + tp::kModifyMarker;
  (void)found::CurrentPlatform().files->DeleteOneFile(marker);
  Select(tp::viewer::kKeyName);
  // Called with no backup callback, since Change removes nothing.
  uninst::ChangeSelected(uninst::UninstallWindowOf(main_, app_.Dispatcher(), nullptr));
  // The marker exists right after the call returns, which shows ChangeSelected waited for the
  // command.
  EXPECT_TRUE(FileExists(marker)) << "the modify command ran and was waited for";
  EXPECT_TRUE(KeyExists(tp::viewer::kKeyName));
  EXPECT_GE(PositionOf(tp::viewer::kKeyName), 0);
  (void)found::CurrentPlatform().files->DeleteOneFile(marker);

  const std::string key = "CobaltTestMissingModify";
  // The same command serves as both the uninstall and the modify string. Its program does not
  // exist, so Change must fall back to asking for another program.
  const std::string command = "\"C:\\Program Files\\Cobalt Gone\\modify.exe\" /modify";
  {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath(key), true));
    reg.WriteString("DisplayName", "Cobalt Missing Modify Test");
    reg.WriteString("UninstallString", command);
    reg.WriteString("ModifyPath", command);
  }
  Relist();
  Select(key);
  RECT placed{};
  // Records where the form was placed, then cancels it.
  Answerer answers({{"Tfrmfindprogram", "", [&](HWND form) {
                       GetWindowRect(form, &placed);
                       guidriver::Press(IDCANCEL)(form);
                     }}});
  uninst::ChangeSelected(uninst::UninstallWindowOf(main_, app_.Dispatcher(), nullptr));
  ASSERT_TRUE(answers.AllAnswered());
  EXPECT_NE(answers.Seen().at(0).find(uninst::FindProgramText("Cobalt Missing Modify Test", command)), std::string::npos)
      << answers.Seen().at(0);
  const RECT frame = main_.BoundsRect();
  // The form must sit at the main window's left edge and 20 pixels below its top.
  EXPECT_EQ(placed.left, frame.left);
  EXPECT_EQ(placed.top, frame.top + 20);
  EXPECT_TRUE(KeyExists(key)) << "nothing changes";
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  EXPECT_TRUE(reg.DeleteKey(uninst::EntryKeyPath(key)));
}

// The uninstaller removes its entry, starts a program that stays (a browser
// on a farewell page; here this test program sleeping) and ends. The wait
// gives that program its time, not more; meanwhile the window takes no
// input and keeps painting.
TEST_F(UninstallWorkflow, AProgramTheUninstallerLeavesRunningHoldsTheWindowOnlyAWhile) {
  const std::string key = "CobaltTestSlowTree";
  // The process id in the name keeps concurrent runs from sharing one flag file.
  const std::string flag = found::GlobalVars.TempDir + "cobalt-sleeper-" + std::to_string(GetCurrentProcessId());
  // The destructor runs on every way out of the test, including a failed ASSERT. It clears the
  // variable, the flag file and the entry key.
  struct CleanUp {
    std::string flag, key;
    ~CleanUp() {
      SetEnvironmentVariableW(L"COBALT_TEST_FLAG_FILE", nullptr);
      (void)found::CurrentPlatform().files->DeleteOneFile(flag);
      found::TRegistry reg;
      reg.SetRootKey(found::kHkeyLocalMachine);
      (void)reg.DeleteKey(uninst::EntryKeyPath(key));
    }
  } cleanUp{flag, key};
  (void)found::CurrentPlatform().files->DeleteOneFile(flag);
  // The variable is inherited by cmd and then by the relaunched test executable, which is how the
  // helper learns where to write.
  ASSERT_TRUE(SetEnvironmentVariableW(L"COBALT_TEST_FLAG_FILE", found::Widen(flag).c_str()));
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // cmd deletes the entry, then starts this same executable in the background running only the
  // disabled helper, and exits. The helper is thus a process the uninstaller leaves running.
  const std::string command = found::GlobalVars.SystemDir + "cmd.exe /c reg delete \"HKLM" + uninst::EntryKeyPath(key) +
                              "\" /f & start \"\" /b \"" + found::Narrow(self) +
                              "\" --gtest_also_run_disabled_tests "
                              "--gtest_filter=UninstallWorkflowHelper.DISABLED_WritesItsIdThenSleeps";
  {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath(key), true));
    reg.WriteString("DisplayName", "Cobalt Slow Tree Test");
    reg.WriteString("UninstallString", command);
  }
  Relist();
  Select(key);

  // Once the sleeper runs, the uninstaller has ended and the wait goes on.
  std::atomic<bool> sleeperSeen{false}, enabledMeanwhile{true}, painted{false};
  std::string sleeperId;
  const HWND window = main_.Handle();
  // Polls for the flag for up to 200 × 50 ms = 10 s. Once the flag appears, it records whether the
  // window is disabled, invalidates it, and for up to 40 × 50 ms = 2 s checks whether the update
  // region has emptied, meaning the window painted while its thread waited. sleeperId is read only
  // after join, so the join orders the access.
  std::thread watcher([&] {
    for (int i = 0; i < 200 && sleeperId.empty(); ++i) {
      std::string text;
      if (found::CurrentPlatform().files->ReadWholeFile(flag, text) && !text.empty()) sleeperId = text;
      Sleep(50);
    }
    if (sleeperId.empty()) return;
    sleeperSeen = true;
    enabledMeanwhile = IsWindowEnabled(window) != FALSE;
    InvalidateRect(window, nullptr, FALSE);
    for (int i = 0; i < 40 && !painted; ++i) {
      Sleep(50);
      painted = GetUpdateRect(window, nullptr, FALSE) == FALSE;
    }
  });
  const ULONGLONG before = GetTickCount64();
  Remove();
  const ULONGLONG waited = GetTickCount64() - before;
  watcher.join();

  ASSERT_TRUE(sleeperSeen) << "the uninstaller left its program running";
  found::UniqueHandle sleeper(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, std::stoul(sleeperId)));
  ASSERT_TRUE(sleeper);
  // A zero timeout still reporting WAIT_TIMEOUT means the helper outlived the wait.
  EXPECT_EQ(WaitForSingleObject(sleeper.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it still runs";
  // Ends the helper and waits up to 5 s for it to exit, so no test program keeps running.
  TerminateProcess(sleeper.get(), 1);
  WaitForSingleObject(sleeper.get(), 5000);
  // The wait must last at least kOtherProcessesWaitMs minus 1 s and less than
  // kOtherProcessesWaitMs plus 20 s.
  EXPECT_GE(waited, found::kOtherProcessesWaitMs - 1000) << "it had its time";
  EXPECT_LT(waited, found::kOtherProcessesWaitMs + 20000) << "and no more";
  EXPECT_FALSE(enabledMeanwhile) << "no input while the uninstaller ran";
  EXPECT_TRUE(painted) << "the window painted while it waited";
  EXPECT_TRUE(IsWindowEnabled(window)) << "input is back";
  EXPECT_EQ(PositionOf(key), -1) << "the program is gone";
}

// Runs only when started by the test above, as the program an uninstaller
// leaves running.
TEST(UninstallWorkflowHelper, DISABLED_WritesItsIdThenSleeps) {
  wchar_t flag[MAX_PATH] = {};
  // Fails at once when started without the variable, which is the case when run directly.
  ASSERT_NE(GetEnvironmentVariableW(L"COBALT_TEST_FLAG_FILE", flag, MAX_PATH), 0u);
  ASSERT_TRUE(found::Win32FileSystem().WriteFileReplace(found::Narrow(flag), std::to_string(GetCurrentProcessId())));
  // Sleeps for 120 s, longer than the accepted upper bound of the wait, so the helper is still
  // running when the test checks it; the test then terminates it.
  Sleep(120000);
}

// A per-user program whose uninstaller sits directly in the user's local
// application data: that folder comes out as its install folder. The program
// goes; the folder, with everything of other programs in it, is neither
// offered nor are the shortcuts into it cleaned.
TEST_F(UninstallWorkflow, APerUserProgramInLocalAppDataLeavesThatFolderAlone) {
  wchar_t localBuffer[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableW(L"LOCALAPPDATA", localBuffer, MAX_PATH), 0u);
  const std::string local = found::Narrow(localBuffer);
  const std::string uninstaller = local + "\\cobalt-peruser-uninst.exe";
  const std::string key = "CobaltTestPerUser";
  // A per-user entry under HKEY_CURRENT_USER rather than the machine-wide key used elsewhere.
  const uninst::EntryKey entry(found::kHkeyCurrentUser, uninst::kUninstallKey, key);
  const std::string otherProgram = local + "\\Cobalt Other\\other.exe";
  const std::string otherLink = Desktop() + "Cobalt Other Local.lnk";
  struct CleanUp {
    std::vector<std::string> files;
    uninst::EntryKey key;
    ~CleanUp() {
      for (const std::string& file : files) (void)found::CurrentPlatform().files->DeleteOneFile(file);
      (void)found::CurrentPlatform().files->RemoveEmptyFolder(files.back().substr(0, files.back().rfind('\\')));
      found::TRegistry reg;
      reg.SetRootKey(key.root);
      (void)reg.DeleteKey(key.Path());
    }
  } cleanUp{{uninstaller, otherLink, otherProgram}, entry};
  ASSERT_TRUE(CopyFileW(found::Widen(TestFolder() + "installers\\cobalt_test_payload.exe").c_str(),
                        found::Widen(uninstaller).c_str(), FALSE));
  ASSERT_TRUE(found::ForceFolders(local + "\\Cobalt Other"));
  // Two bytes are enough for a shortcut target that merely has to exist.
  ASSERT_TRUE(found::CurrentPlatform().files->WriteFileReplace(otherProgram, "MZ"));
  ASSERT_TRUE(winetest::MakeShortcut(otherLink, otherProgram));
  {
    found::TRegistry reg;
    reg.SetRootKey(entry.root);
    ASSERT_TRUE(reg.OpenKey(entry.Path(), true));
    reg.WriteString("DisplayName", "Cobalt Per-User Test");
    reg.WriteString("UninstallString", "\"" + uninstaller + "\" /uninstall " + key);
  }
  Relist();
  Select(key);
  const uninst::TResultData& listed = *main_.Programs().At(main_.SelectedRow());
  ASSERT_EQ(listed.Root, found::kHkeyCurrentUser);
  // The install folder comes out as local application data itself, with a trailing backslash,
  // compared without regard to case.
  ASSERT_TRUE(found::SameText(listed.InstallFolder, local + "\\")) << listed.InstallFolder;

  // Answers are ready for the form and the question so that a wrong offer would not hang the test.
  // Seen being empty proves neither appeared.
  Answerer answers({{"TfrmRemoveEntry", "", guidriver::Press(IDOK)}, {"#32770", "", guidriver::Press(IDYES)}});
  Remove();
  EXPECT_FALSE(found::TRegistry().KeyExists(entry.Path())) << "the uninstaller ran";
  EXPECT_EQ(PositionOf(key), -1);
  EXPECT_TRUE(answers.Seen().empty()) << "no form and no question";
  EXPECT_FALSE(answers.AllAnswered());
  // Pumps for 300 ms with a condition that never holds, giving any shortcut cleanup time to run
  // before the count is checked.
  guidriver::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(cleanups_, 0) << "no shortcut cleanup for that folder";
  EXPECT_TRUE(FolderExists(local));
  EXPECT_TRUE(FileExists(otherProgram));
  EXPECT_TRUE(FileExists(otherLink)) << "another program's shortcut into it";
}

TEST_F(UninstallWorkflow, ProtectedInstallFolderIsNeverOffered) {
  const std::string key = "CobaltTestProtectedFolder";
  {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath(key), true));
    reg.WriteString("DisplayName", "Cobalt Protected Test");
    reg.WriteString("UninstallString", "\"C:\\Program Files\\Cobalt No Name\\noname.exe\" /uninstall " + key);
    // Points the install folder at Program Files itself, which the next assertion requires to
    // count as protected.
    reg.WriteString("InstallLocation", found::GlobalVars.ProgramFilesDir);
  }
  Relist();
  Select(key);
  ASSERT_TRUE(found::IsProtectedFolder(main_.Programs().At(main_.SelectedRow())->InstallFolder));
  const std::string otherLink = Desktop() + tp::editor::kShortcut;
  Answerer answers({{"TfrmRemoveEntry", "", guidriver::Press(IDOK)}, {"#32770", "", guidriver::Press(IDYES)}});
  Remove();
  EXPECT_FALSE(KeyExists(key)) << "the uninstaller ran";
  EXPECT_EQ(PositionOf(key), -1);
  EXPECT_FALSE(answers.AllAnswered());
  EXPECT_TRUE(answers.Seen().empty()) << "no form and no question";
  EXPECT_TRUE(FolderExists(found::GlobalVars.ProgramFilesDir));
  EXPECT_TRUE(FolderExists(tp::editor::kFolder));
  EXPECT_EQ(uninst::PendingFolder(), "");
  // Gives any cleanup 300 ms to show up before asserting that none ran.
  guidriver::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(cleanups_, 0) << "no shortcut cleanup for a protected folder";
  EXPECT_TRUE(FileExists(otherLink));
}

}  // namespace
