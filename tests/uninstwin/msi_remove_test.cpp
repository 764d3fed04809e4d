// "Remove" on Wine over a product that Windows Installer really installed:
// its entry offers Change and Remove, so the manager asks its own question
// and runs msiexec's remove; Windows Installer deletes the entry and the
// file, and the row leaves the list. The product is installed again at the
// end.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cleanerwin/gui_driver.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "installers/test_programs.h"
#include "uninstaller/core/uninstallflow.h"
#include "uninstaller/win32/main.h"
#include "uninstaller/win32/uninstallcommands.h"
#include "uninstwin/program_rows.h"
#include "uninstwin/test_session.h"
#include "widgets/application.h"

namespace {

namespace msi = test_programs::msireal;
using guidriver::Answerer;
using uninsttest::FileExists;
using uninsttest::FolderExists;
using uninsttest::KeyExists;
using uninsttest::TestFolder;

// Watches for the windows msiexec shows while it removes the product, from
// its own thread because the GUI thread is blocked in the wait: records their
// titles and confirms any box of the product that offers OK. Windows
// Installer's basic interface asks nothing, so nothing else is pressed.
class MsiWatcher {
 public:
  MsiWatcher() : thread_([this] { Run(); }) {}
  ~MsiWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM data) {
    auto* self = reinterpret_cast<MsiWatcher*>(data);
    // Our own windows' thread is waiting for msiexec: asking them for their
    // text would wait for it too.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    const std::string title = found::Narrow(text);
    if (title.find(msi::kDisplayName) == std::string::npos &&
        title.find("Windows Installer") == std::string::npos) {
      return TRUE;
    }
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (std::find(self->seen_.begin(), self->seen_.end(), title) == self->seen_.end()) self->seen_.push_back(title);
    }
    HWND ok = GetDlgItem(window, IDOK);
    if (ok && IsWindowEnabled(ok)) PostMessageW(ok, BM_CLICK, 0, 0);
    return TRUE;
  }
  void Run() {
    while (!stop_) {
      EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
      Sleep(100);
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

class MsiRemove : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    platform_.Install();
    found::InitGlobalVars();
    ASSERT_TRUE(main_.Create());
    main_.OnListingDone = [this] { ++listings_; };
    main_.Show();
    ASSERT_TRUE(guidriver::PumpUntil([&] { return listings_ > 0 && !main_.Listing(); }));
  }
  void TearDown() override { CoUninitialize(); }

  int PositionOf(const std::string& keyName) { return uninsttest::PositionOfKey(main_.Programs(), keyName); }
  void Select(const std::string& keyName) {
    const int row = PositionOf(keyName);
    ASSERT_GE(row, 0) << keyName;
    main_.SelectRow(row);
    ASSERT_EQ(main_.SelectedRow(), row);
  }
  // "Remove" on the selected row, as the main window runs it.
  void Remove() {
    uninst::UninstallWindow window =
        uninst::UninstallWindowOf(main_, app_.Dispatcher(), [this](const uninst::TResultData& e) {
          backedUp_.push_back(e.KeyName);
          return true;
        });
    uninst::UninstallSelected(window);
  }

  widgets::Application app_;
  found::Win32Platform platform_;
  uninst::TfrmUninstaller main_{app_.Dispatcher()};
  int listings_ = 0;
  std::vector<std::string> backedUp_;
};

TEST_F(MsiRemove, RemoveAsksThenWindowsInstallerRemovesTheProductAndTheRowGoes) {
  ASSERT_TRUE(KeyExists(msi::kKeyName)) << "registered by Windows Installer";
  ASSERT_TRUE(FileExists(msi::kProgram));
  Select(msi::kKeyName);
  {
    const uninst::TResultData& entry = *main_.Programs().At(main_.SelectedRow());
    EXPECT_EQ(entry.ProgramName, msi::kDisplayName);
    EXPECT_EQ(entry.UninstallCommand, msi::kUninstallString);
    EXPECT_EQ(entry.ModifyMode, 2) << "Windows Installer wrote a modify command";
    EXPECT_EQ(entry.InstallFolder, "") << "the commands name no folder";
  }
  const std::string question = uninst::MsiConfirmText(msi::kDisplayName);

  // Cancel runs nothing.
  {
    Answerer answers({{"#32770", question, guidriver::Press(IDCANCEL)}});
    Remove();
    ASSERT_TRUE(answers.AllAnswered()) << "the manager asked first";
  }
  EXPECT_TRUE(KeyExists(msi::kKeyName));
  EXPECT_TRUE(FileExists(msi::kProgram));
  ASSERT_GE(PositionOf(msi::kKeyName), 0);

  const int count = main_.Programs().Count();
  Select(msi::kKeyName);
  Answerer answers({{"#32770", question, guidriver::Press(IDOK)},
                    {"TfrmRemoveEntry", "", guidriver::Press(IDCANCEL)}});
  std::vector<std::string> shown;
  {
    MsiWatcher watcher;
    Remove();
    shown = watcher.Seen();
  }
  for (const std::string& title : shown) std::printf("msiexec showed: %s\n", title.c_str());
  ASSERT_FALSE(answers.Seen().empty()) << "the manager asked first";
  EXPECT_NE(answers.Seen().at(0).find(question), std::string::npos) << answers.Seen().at(0);
  EXPECT_EQ(answers.Seen().size(), 1u) << "neither the error form nor a folder was offered";
  EXPECT_FALSE(KeyExists(msi::kKeyName)) << "Windows Installer deleted its entry";
  EXPECT_FALSE(FileExists(msi::kProgram)) << "and the product's file";
  EXPECT_FALSE(FolderExists(msi::kFolder));
  EXPECT_EQ(PositionOf(msi::kKeyName), -1) << "left the list";
  EXPECT_EQ(main_.Programs().Count(), count - 1);
  EXPECT_TRUE(backedUp_.empty()) << "nothing of the entry was left to back up";

  const std::string package = TestFolder() + "installers\\" + msi::kPackage;
  ASSERT_EQ(found::RunAndWait("msiexec.exe /i \"" + package + "\" /qn", uninst::kShowNormal), 0);
  EXPECT_TRUE(KeyExists(msi::kKeyName));
  EXPECT_TRUE(FileExists(msi::kProgram));
}

}  // namespace
