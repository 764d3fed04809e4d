// "Uninstall selected" and the system-component filter on Wine, over real
// NSIS programs with quiet uninstallers, a product Windows Installer really
// installed, a program whose uninstaller fails and one whose uninstaller is
// gone: the boxes ticked with the mouse, the run behind its one progress
// window with no window of the uninstallers shown, the summary, the folders
// it offers and the recycle bin; the filter hiding exactly the marked
// entries and the choice read again at the next start. Every test puts back
// what it removed.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cleanerwin/gui_driver.h"
#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "installers/test_programs.h"
#include "uninstaller/core/bulkuninstall.h"
#include "uninstaller/core/systemfilter.h"
#include "uninstaller/win32/bulksummary.h"
#include "uninstaller/win32/main.h"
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

void WriteEntry(const std::string& keyName, const std::vector<std::pair<std::string, std::string>>& texts,
                const std::vector<std::pair<std::string, int>>& numbers = {}) {
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath(keyName), true)) << keyName;
  for (const auto& [name, text] : texts) reg.WriteString(name, text);
  for (const auto& [name, number] : numbers) reg.WriteInteger(name, number);
}
void DeleteEntry(const std::string& keyName) {
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  (void)reg.DeleteKey(uninst::EntryKeyPath(keyName));
}
void ForgetTheChoice() {
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyCurrentUser);
  if (reg.OpenKey(uninst::kSettingsKey, false)) (void)reg.DeleteValue(uninst::kShowSystemValue);
}

// The names in a folder (a Windows path ending with "\").
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::vector<found::DirEntry> entries;
  if (!found::CurrentPlatform().files->FindFiles(folder + "*", entries)) return names;
  for (const found::DirEntry& e : entries) {
    if (e.name != "." && e.name != "..") names.insert(e.name);
  }
  return names;
}

// Every top-level window another process shows while it lives: looked for
// every few milliseconds, and heard from the window events of the session,
// so a window that comes and goes between two looks is caught as well.
class ForeignWindows {
 public:
  ForeignWindows() : thread_([this] { Run(); }) {
    while (!started_) Sleep(10);
  }
  ~ForeignWindows() {
    stop_ = true;
    thread_.join();
  }
  bool Hooked() const { return hooked_; }
  // "<program>: <class> \"<title>\"", once each.
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
  }

 private:
  static ForeignWindows*& Current() {
    static ForeignWindows* current = nullptr;
    return current;
  }
  static std::string ProgramOf(DWORD process) {
    found::UniqueHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!handle || !QueryFullProcessImageNameW(handle.get(), 0, path, &size))
      return "process " + std::to_string(process);
    const std::string full = found::Narrow(std::wstring(path, size));
    return full.substr(full.find_last_of('\\') + 1);
  }
  void Note(HWND window) {
    if (!IsWindow(window) || GetAncestor(window, GA_ROOT) != window || !IsWindowVisible(window)) return;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() || baseline_.count(window)) return;
    wchar_t cls[128] = {}, title[256] = {};
    GetClassNameW(window, cls, 128);
    // Not a message to the window: its thread may be busy.
    InternalGetWindowText(window, title, 256);
    const std::string line = ProgramOf(process) + ": " + found::Narrow(cls) + " \"" + found::Narrow(title) + "\"";
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(seen_.begin(), seen_.end(), line) == seen_.end()) seen_.push_back(line);
  }
  static BOOL CALLBACK Visit(HWND window, LPARAM data) {
    reinterpret_cast<ForeignWindows*>(data)->Note(window);
    return TRUE;
  }
  static BOOL CALLBACK Remember(HWND window, LPARAM data) {
    reinterpret_cast<ForeignWindows*>(data)->baseline_.insert(window);
    return TRUE;
  }
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (object == OBJID_WINDOW && child == CHILDID_SELF && Current()) Current()->Note(window);
  }
  void Run() {
    EnumWindows(Remember, reinterpret_cast<LPARAM>(this));
    Current() = this;
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, &OnEvent, 0, 0,
                                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    hooked_ = hook != nullptr;
    started_ = true;
    while (!stop_) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    if (hook) UnhookWinEvent(hook);
    Current() = nullptr;
  }

  std::set<HWND> baseline_;
  std::atomic<bool> started_{false}, stop_{false}, hooked_{false};
  std::mutex mutex_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

// Calls `tick` on the GUI thread every 20 ms while it lives, whenever the
// thread handles its messages (the run's waits do).
class Ticker {
 public:
  explicit Ticker(std::function<void()> tick) {
    Current() = std::move(tick);
    timer_ = SetTimer(nullptr, 0, 20, &Tick);
  }
  ~Ticker() {
    KillTimer(nullptr, timer_);
    Current() = nullptr;
  }

 private:
  static std::function<void()>& Current() {
    static std::function<void()> tick;
    return tick;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (Current()) Current()();
  }
  UINT_PTR timer_ = 0;
};

class BulkUninstallWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    platform_.Install();
    found::InitGlobalVars();
    ForgetTheChoice();
    Open(main_);
  }
  void TearDown() override { CoUninitialize(); }

  void Open(uninst::TfrmUninstaller& window) {
    ASSERT_TRUE(window.Create());
    window.OnListingDone = [this] { ++listings_; };
    const int before = listings_;
    window.Show();
    ASSERT_TRUE(guidriver::PumpUntil([&] { return listings_ > before && !window.Listing(); }));
  }
  void Relist() { ASSERT_TRUE(uninsttest::Relist(main_, listings_)); }
  int PositionOf(const std::string& keyName) { return uninsttest::PositionOfKey(main_.Programs(), keyName); }
  // Ticks the program's box with the mouse.
  void Tick(const std::string& keyName) {
    const int row = PositionOf(keyName);
    ASSERT_GE(row, 0) << keyName;
    main_.vTree1.EnsureVisible(row);
    const RECT box = main_.vTree1.CheckBoxRect(row);
    const LPARAM at = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    SendMessageW(main_.vTree1.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(main_.vTree1.Handle(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(main_.Programs().At(row)->Chosen) << keyName;
  }
  std::string Desktop() { return found::GlobalVars.UserProfileDir + "Desktop\\"; }

  widgets::Application app_;
  found::Win32Platform platform_;
  uninst::TfrmUninstaller main_{app_.Dispatcher()};
  int listings_ = 0;
};

// The uninstaller of this program ends with exit code 3 and leaves it.
namespace failing {
constexpr const char* kKeyName = "CobaltTestFailing";
constexpr const char* kDisplayName = "Cobalt Test Failing";
constexpr const char* kFolder = "C:\\Program Files\\Cobalt Test Failing\\";
}  // namespace failing

TEST_F(BulkUninstallWindow, FiveChosenTheThreeThatAllowItGoQuietlyAndTheSummaryTellsEachOutcome) {
  struct CleanUp {
    ~CleanUp() {
      DeleteEntry(failing::kKeyName);
      (void)found::DeletePath(failing::kFolder, false);
      (void)found::DeletePath(tp::quietaway::kFolder, false);
      (void)found::DeletePath(tp::quiet::kFolder, false);
      for (const char* key : {tp::quiet::kKeyName, tp::quietaway::kKeyName}) DeleteEntry(key);
      const std::string package = TestFolder() + "installers\\" + tp::msireal::kPackage;
      if (!KeyExists(tp::msireal::kKeyName)) (void)found::RunAndWait("msiexec.exe /i \"" + package + "\" /qn", 1);
    }
  } cleanUp;
  ASSERT_TRUE(uninsttest::InstallTestProgram(tp::quiet::kSetup));
  ASSERT_TRUE(uninsttest::InstallTestProgram(tp::quietaway::kSetup, std::string(" /D=") + tp::quietaway::kFolder));
  ASSERT_TRUE(FileExists(std::string(tp::quietaway::kFolder) + "data\\user.dat"));
  ASSERT_TRUE(found::ForceFolders(failing::kFolder));
  const std::string failingProgram = std::string(failing::kFolder) + "failing.exe";
  ASSERT_TRUE(CopyFileW(found::Widen(TestFolder() + "installers\\cobalt_test_payload.exe").c_str(),
                        found::Widen(failingProgram).c_str(), FALSE));
  const std::string failingCommand = "\"" + failingProgram + "\" /fail 3";
  WriteEntry(failing::kKeyName, {{"DisplayName", failing::kDisplayName},
                                 {"UninstallString", failingCommand},
                                 {"QuietUninstallString", failingCommand},
                                 {"InstallLocation", failing::kFolder}});
  ASSERT_TRUE(KeyExists(tp::msireal::kKeyName));
  ASSERT_TRUE(KeyExists(tp::gone::kKeyName));
  const std::string quietLink = Desktop() + tp::quiet::kShortcut;
  const std::string awayLink = Desktop() + tp::quietaway::kShortcut;
  ASSERT_TRUE(FileExists(quietLink));
  ASSERT_TRUE(FileExists(awayLink));
  Relist();

  // The five, in the list's order (by name).
  const char* const chosen[] = {tp::gone::kKeyName, tp::msireal::kKeyName, failing::kKeyName, tp::quiet::kKeyName,
                                tp::quietaway::kKeyName};
  const std::vector<std::string> names = {tp::gone::kDisplayName, tp::msireal::kDisplayName, failing::kDisplayName,
                                          tp::quiet::kDisplayName, tp::quietaway::kDisplayName};
  main_.actUninstallSelected->Update();
  EXPECT_FALSE(main_.actUninstallSelected->Enabled()) << "nothing ticked yet";
  for (const char* key : chosen) Tick(key);
  main_.actUninstallSelected->Update();
  EXPECT_TRUE(main_.actUninstallSelected->Enabled());
  const int listedBefore = main_.Programs().Count();
  const std::string bin = winetest::RecycleBinFolder();
  ASSERT_FALSE(bin.empty());
  const std::set<std::string> binBefore = NamesIn(bin);

  // The windows of other processes, watched from here on; the watch sees one.
  ForeignWindows foreign;
  ASSERT_TRUE(foreign.Hooked());
  {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring command = found::Widen(found::GlobalVars.WindowsDir + "notepad.exe");
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const bool seen = guidriver::PumpUntil([&] {
      const auto lines = foreign.Seen();
      return std::any_of(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("notepad.exe", 0) == 0; });
    });
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(seen) << "the watch sees another program's window";
    foreign.Clear();
  }

  // What the run shows while it goes, looked at from the GUI thread.
  std::vector<std::string> progress;
  bool mainEnabledMeanwhile = false, progressEnabled = true, invalidated = false, painted = false;
  Ticker ticker([&] {
    const HWND window = FindWindowW(L"TfrmBulkProgress", nullptr);
    if (!window || !IsWindowVisible(window)) return;
    const std::string text = guidriver::TextOf(guidriver::FindChild(window, "Static"));
    if (!text.empty() && (progress.empty() || progress.back() != text)) progress.push_back(text);
    mainEnabledMeanwhile = mainEnabledMeanwhile || IsWindowEnabled(main_.Handle());
    progressEnabled = progressEnabled && IsWindowEnabled(window);
    if (!invalidated) {
      InvalidateRect(main_.Handle(), nullptr, FALSE);
      invalidated = true;
    } else if (!painted) {
      painted = GetUpdateRect(main_.Handle(), nullptr, FALSE) == FALSE;
    }
  });

  std::vector<std::string> askedFor, quietText, results, folders;
  Answerer answers(
      {{"TfrmUninstallSelected", "",
        [&](HWND form) {
          const HWND list = guidriver::FindChild(form, "SysListView32");
          for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            wchar_t text[256] = {};
            ListView_GetItemText(list, i, 0, text, 256);
            askedFor.push_back(found::Narrow(text));
          }
          const HWND quietly = guidriver::FindChild(form, "Button", "Quietly, where the program allows it");
          EXPECT_EQ(SendMessageW(quietly, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "not quietly unless asked";
          EXPECT_TRUE(IsWindowEnabled(quietly));
          SendMessageW(quietly, BM_CLICK, 0, 0);
          quietText.push_back(guidriver::BoxText(form));
          guidriver::Press(IDOK)(form);
        }},
       {"TfrmBulkSummary", "", [&](HWND form) {
          auto* summary = dynamic_cast<uninst::TfrmBulkSummary*>(widgets::Window::FromHandle(form));
          ASSERT_NE(summary, nullptr);
          for (int i = 0; i < summary->ListView1.Count(); ++i) {
            results.push_back(summary->ListView1.ItemText(i, 0) + ": " + summary->ListView1.ItemText(i, 1));
          }
          for (int i = 0; i < summary->ListView2.Count(); ++i) {
            folders.push_back(summary->ListView2.ItemText(i, 0) + (summary->ListView2.Checked(i) ? " ticked" : "") +
                              ", left by " + summary->ListView2.ItemText(i, 1));
          }
          guidriver::Press(IDOK)(form);
        }}});
  ASSERT_TRUE(main_.actUninstallSelected->Execute());
  ASSERT_TRUE(answers.AllAnswered());

  EXPECT_EQ(askedFor, names) << "the ticked programs, in the list's order";
  ASSERT_EQ(quietText.size(), 1u);
  EXPECT_NE(quietText[0].find(uninst::QuietCapableText(4, 5)), std::string::npos) << quietText[0];
  EXPECT_EQ(results, (std::vector<std::string>{
                         std::string(tp::gone::kDisplayName) + ": Not removed: its uninstaller is missing",
                         std::string(tp::msireal::kDisplayName) + ": Removed quietly",
                         std::string(failing::kDisplayName) + ": Not removed: its uninstaller ended with exit code 3",
                         std::string(tp::quiet::kDisplayName) + ": Removed quietly",
                         std::string(tp::quietaway::kDisplayName) + ": Removed quietly"}));
  EXPECT_EQ(folders, (std::vector<std::string>{
                         std::string(tp::quiet::kFolder) + " ticked, left by " + tp::quiet::kDisplayName,
                         std::string(tp::quietaway::kFolder) + ", left by " + tp::quietaway::kDisplayName}))
      << "inside Program Files ticked, elsewhere not";
  EXPECT_TRUE(foreign.Seen().empty()) << "no window of theirs: " << ::testing::PrintToString(foreign.Seen());

  // One progress window, its turns counted; the main window painted but
  // held from input, the progress window not.
  for (const std::string& text : progress) {
    EXPECT_EQ(text.rfind("Uninstalling ", 0), 0u) << text;
  }
  for (int n : {2, 4, 5}) {
    const std::string turn = uninst::BulkProgressText(n, 5, names[static_cast<size_t>(n - 1)]);
    EXPECT_NE(std::find(progress.begin(), progress.end(), turn), progress.end()) << turn;
  }
  EXPECT_FALSE(mainEnabledMeanwhile);
  EXPECT_TRUE(progressEnabled) << "Stop after this one stays at hand";
  EXPECT_TRUE(painted) << "the main window painted during the run";
  EXPECT_TRUE(IsWindowEnabled(main_.Handle())) << "input is back";
  EXPECT_EQ(FindWindowW(L"TfrmBulkProgress", nullptr), nullptr) << "the progress window went";

  // The three removed went from the registry, the disk and the list; the
  // other two stay, ticked.
  for (const char* key : {tp::msireal::kKeyName, tp::quiet::kKeyName, tp::quietaway::kKeyName}) {
    EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_EQ(PositionOf(key), -1) << key;
  }
  EXPECT_FALSE(FileExists(tp::msireal::kProgram));
  for (const char* key : {tp::gone::kKeyName, failing::kKeyName}) {
    EXPECT_TRUE(KeyExists(key)) << key;
    ASSERT_GE(PositionOf(key), 0) << key;
    EXPECT_TRUE(main_.Programs().At(PositionOf(key))->Chosen) << key;
  }
  EXPECT_EQ(main_.Programs().Count(), listedBefore - 3);
  EXPECT_TRUE(guidriver::PumpUntil([&] { return !FileExists(quietLink) && !FileExists(awayLink); }))
      << "the shortcuts into their folders were cleaned up";

  // The ticked folder in the recycle bin, the unticked one where it was.
  EXPECT_FALSE(FolderExists(tp::quiet::kFolder));
  std::vector<std::string> binned;
  for (const std::string& name : NamesIn(bin)) {
    if (!binBefore.count(name) && FolderExists(bin + name)) binned.push_back(name);
  }
  ASSERT_EQ(binned.size(), 1u) << ::testing::PrintToString(binned);
  EXPECT_EQ(binned[0].rfind(tp::quiet::kDisplayName, 0), 0u) << binned[0];
  EXPECT_TRUE(FileExists(bin + binned[0] + "\\data\\user.dat"));
  EXPECT_TRUE(FileExists(std::string(tp::quietaway::kFolder) + "data\\user.dat"));
}

// "Stop after this one", clicked while the first of three runs: it finishes,
// the other two are not started.
TEST_F(BulkUninstallWindow, StopAfterThisOneLetsTheRunningUninstallerFinishAndStartsNoOther) {
  const std::vector<std::string> keys = {"CobaltTestStopA", "CobaltTestStopB", "CobaltTestStopC"};
  const std::string folder = "C:\\Program Files\\Cobalt Stop Test\\";
  const std::string program = folder + "stop.exe";
  struct CleanUp {
    std::vector<std::string> keys;
    std::string folder;
    ~CleanUp() {
      for (const std::string& key : keys) DeleteEntry(key);
      (void)found::DeletePath(folder, false);
    }
  } cleanUp{keys, folder};
  ASSERT_TRUE(found::ForceFolders(folder));
  ASSERT_TRUE(CopyFileW(found::Widen(TestFolder() + "installers\\cobalt_test_payload.exe").c_str(),
                        found::Widen(program).c_str(), FALSE));
  for (const std::string& key : keys) {
    WriteEntry(key, {{"DisplayName", "Cobalt Stop " + key.substr(key.size() - 1)},
                     {"UninstallString", "\"" + program + "\" /uninstall " + key}});
  }
  Relist();
  for (const std::string& key : keys) Tick(key);
  std::vector<std::string> results;
  Answerer answers({{"TfrmUninstallSelected", "", guidriver::Press(IDOK)},
                    {"TfrmBulkProgress", "",
                     [](HWND window) {
                       EXPECT_TRUE(guidriver::ClickButton(window, "Stop after this one"));
                       EXPECT_FALSE(IsWindowEnabled(guidriver::FindChild(window, "Button", "Stop after this one")));
                       EXPECT_TRUE(IsWindowVisible(guidriver::FindChild(
                           window, "Static", "The programs after this one will not be uninstalled.")));
                     }},
                    {"TfrmBulkSummary", "", [&](HWND form) {
                       auto* summary = dynamic_cast<uninst::TfrmBulkSummary*>(widgets::Window::FromHandle(form));
                       ASSERT_NE(summary, nullptr);
                       for (int i = 0; i < summary->ListView1.Count(); ++i) {
                         results.push_back(summary->ListView1.ItemText(i, 1));
                       }
                       // The folder the first one left, which all three share: Cancel keeps it.
                       EXPECT_EQ(summary->ListView2.Count(), 1);
                       guidriver::Press(IDCANCEL)(form);
                     }}});
  ASSERT_TRUE(main_.actUninstallSelected->Execute());
  ASSERT_TRUE(answers.AllAnswered());
  EXPECT_EQ(results, (std::vector<std::string>{"Removed", "Not removed: stopped before its turn",
                                               "Not removed: stopped before its turn"}));
  EXPECT_TRUE(FileExists(program)) << "Cancel keeps the folders";
  EXPECT_FALSE(KeyExists(keys[0]));
  EXPECT_TRUE(KeyExists(keys[1]));
  EXPECT_TRUE(KeyExists(keys[2]));
}

// The summary shows each text whole, however long the program's name, the
// outcome or the folder: a column is at least as wide as its longest text
// (a list too narrow for them all scrolls sideways).
TEST_F(BulkUninstallWindow, TheSummaryShowsEveryNameOutcomeAndFolderWhole) {
  const std::string longName = "Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.38.33130 Update";
  uninst::BulkSummary summary;
  for (const uninst::BulkOutcome outcome :
       {uninst::BulkOutcome::Removed, uninst::BulkOutcome::AlreadyGone, uninst::BulkOutcome::UninstallerMissing,
        uninst::BulkOutcome::NotStarted, uninst::BulkOutcome::Failed, uninst::BulkOutcome::Cancelled,
        uninst::BulkOutcome::Stopped}) {
    summary.results.push_back({"Cobalt", outcome, 1603, false, false});
  }
  summary.results.push_back({longName, uninst::BulkOutcome::Removed, 0, true, true});
  summary.folders = {{"C:\\Program Files\\Common Files\\Cobalt Shared Components\\Version 2.4\\", longName, true},
                     {"C:\\Cobalt\\", "Cobalt", false}};
  uninst::TfrmBulkSummary window;
  ASSERT_TRUE(window.Create(&main_, summary));
  const struct {
    const char* name;
    const widgets::ListView& list;
  } lists[] = {{"programs", window.ListView1}, {"folders", window.ListView2}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    const HWND list = l.list.Handle();
    for (int item = 0; item < l.list.Count(); ++item) {
      for (int column = 0; column < 2; ++column) {
        const std::wstring text = found::Widen(l.list.ItemText(item, column));
        RECT label{};
        label.top = column;
        label.left = LVIR_LABEL;
        ASSERT_TRUE(
            SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&label)));
        // The text with a little margin on either side.
        const int needed = ListView_GetStringWidth(list, text.c_str()) + 6;
        EXPECT_LE(needed, label.right - label.left) << found::Narrow(text);
      }
    }
  }
}

// View > "Show system components and updates": unticked, exactly the entries
// Windows marks as its components or as updates leave the list, the total
// counts what is shown, and the next start remembers it.
TEST_F(BulkUninstallWindow, HidingSystemComponentsHidesExactlyTheMarkedEntriesAndTheChoiceLasts) {
  const std::string program = "\"C:\\Program Files\\Cobalt No Name\\noname.exe\" /uninstall ";
  struct Entry {
    const char* key;
    bool marked;
  };
  const Entry entries[] = {{"CobaltTestSysComponent", true},
                           {"CobaltTestSysUpdateKey", true},
                           {"CobaltTestSysUpdateName", true},
                           {"CobaltTestSysZero", false},
                           {"CobaltTestSysText", false}};
  struct CleanUp {
    ~CleanUp() {
      for (const char* key : {"CobaltTestSysComponent", "CobaltTestSysUpdateKey", "CobaltTestSysUpdateName",
                              "CobaltTestSysZero", "CobaltTestSysText"}) {
        DeleteEntry(key);
      }
      ForgetTheChoice();
    }
  } cleanUp;
  const auto base = [&](const char* key) {
    return std::vector<std::pair<std::string, std::string>>{{"DisplayName", std::string("Cobalt ") + key},
                                                            {"UninstallString", program + key}};
  };
  WriteEntry("CobaltTestSysComponent", base("CobaltTestSysComponent"), {{"SystemComponent", 1}});
  auto updateKey = base("CobaltTestSysUpdateKey");
  updateKey.emplace_back("ParentKeyName", tp::editor::kKeyName);
  WriteEntry("CobaltTestSysUpdateKey", updateKey);
  auto updateName = base("CobaltTestSysUpdateName");
  updateName.emplace_back("ParentDisplayName", tp::editor::kDisplayName);
  WriteEntry("CobaltTestSysUpdateName", updateName);
  WriteEntry("CobaltTestSysZero", base("CobaltTestSysZero"), {{"SystemComponent", 0}});
  auto text = base("CobaltTestSysText");
  text.emplace_back("SystemComponent", "1");
  WriteEntry("CobaltTestSysText", text);
  Relist();

  EXPECT_TRUE(main_.ShowsSystemComponents()) << "shown unless the user hid them";
  EXPECT_TRUE(main_.actShowSystem->Checked());
  for (const Entry& e : entries) EXPECT_GE(PositionOf(e.key), 0) << e.key;
  const int all = main_.Programs().Count();
  const auto ours = [](const uninst::ProgramList& list) {
    std::set<std::string> keys;
    for (int i = 0; i < list.Count(); ++i) keys.insert(list.At(i)->KeyName);
    return keys;
  };
  const std::set<std::string> before = ours(main_.Programs());

  const auto checkHidden = [&](uninst::TfrmUninstaller& window) {
    std::set<std::string> expected = before;
    for (const Entry& e : entries) {
      if (e.marked) expected.erase(e.key);
    }
    EXPECT_EQ(ours(window.Programs()), expected) << "exactly the marked ones left the list";
    EXPECT_EQ(ours(window.HiddenPrograms()),
              (std::set<std::string>{"CobaltTestSysComponent", "CobaltTestSysUpdateKey", "CobaltTestSysUpdateName"}));
    EXPECT_EQ(window.vTree1.RowCount(), all - 3);
    EXPECT_EQ(window.StatusBar1.PanelText(0), "Total " + std::to_string(all - 3) + " programs");
  };
  ASSERT_TRUE(guidriver::ChooseMenu(main_.Handle(), "View", "Show system components and updates"));
  EXPECT_FALSE(main_.ShowsSystemComponents());
  EXPECT_FALSE(main_.actShowSystem->Checked());
  checkHidden(main_);
  EXPECT_FALSE(uninst::ReadShowSystemComponents()) << "kept for the user";

  // The next start reads the choice.
  {
    uninst::TfrmUninstaller next(app_.Dispatcher());
    Open(next);
    EXPECT_FALSE(next.ShowsSystemComponents());
    EXPECT_FALSE(next.actShowSystem->Checked());
    checkHidden(next);
    ASSERT_TRUE(guidriver::ChooseMenu(next.Handle(), "View", "Show system components and updates"));
    EXPECT_TRUE(next.ShowsSystemComponents());
    EXPECT_EQ(ours(next.Programs()), before) << "all back";
    EXPECT_EQ(next.HiddenPrograms().Count(), 0);
    EXPECT_EQ(next.StatusBar1.PanelText(0), "Total " + std::to_string(all) + " programs");
    EXPECT_TRUE(uninst::ReadShowSystemComponents());
  }
}

}  // namespace
