// The shipped product on Wine, as a user meets it: the installer, run
// silently, puts both programs and their help into one folder with a Start
// menu folder and an Uninstall entry; the installed programs start from that
// folder and open their help; the uninstall manager lists the product with
// its details and removes it through its own Remove button, after which
// nothing of the product is left.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cleanerwin/gui_driver.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/datetime.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "uninstaller/core/resultdata.h"
#include "uninstaller/core/threadgetsize.h"
#include "uninstaller/core/uninstallflow.h"
#include "uninstaller/win32/main.h"
#include "uninstwin/program_rows.h"
#include "widgets/application.h"

namespace {

using guidriver::Answerer;

// What the installer promises (installer/cobaltine.nsi).
constexpr const char* kKeyName = "Cobaltine";
constexpr const char* kDisplayName = "Cobaltine";
constexpr const char* kPublisher = "Quorvell";
constexpr const char* kMenuFolder = "Cobaltine";
struct Program {
  const char* file;
  const char* shortcut;     // in the Start menu folder
  const char* productName;  // of its version resource
  const char* windowClass;  // of its main window
};
constexpr Program kPrograms[] = {
    {"cobaltine.exe", "Cobaltine.lnk", "Cobaltine", "TfrmRegMain"},
    {"uninstaller.exe", "Tidewell Uninstall Manager.lnk", "Tidewell", "TfrmUninstaller"},
};
constexpr const char* kInstalledFiles[] = {"cobaltine.exe", "uninstaller.exe", "help.chm", "uninst.exe"};
// The title the help viewer takes from help.chm (help/help.hhp).
constexpr const wchar_t* kHelpTitle = L"Cobaltine Help";

std::string Upper(const std::string& s) { return found::UpperCase(s); }

// The installer as Wine sees the build folder: through drive Z:, the root.
std::string SetupPath() {
  std::string path = "Z:" + std::string(COBALT_SETUP);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// "C:\Program Files\Cobaltine\"
std::string InstallFolder() { return found::GlobalVars.ProgramFilesDir + "Cobaltine\\"; }

// The all-users Start menu programs folder, where the shortcuts go.
std::string CommonProgramsFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return found::AddBackslash(found::Narrow(path));
}
std::string MenuFolder() { return CommonProgramsFolder() + kMenuFolder + "\\"; }

bool FileExists(const std::string& path) { return found::CurrentPlatform().files->FileExists(path); }
bool FolderExists(const std::string& path) { return found::CurrentPlatform().files->DirectoryExists(path); }

bool EntryExists() {
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  return reg.KeyExists(uninst::EntryKeyPath(kKeyName));
}

// Installs (or installs again over) the product, silently.
bool Install() { return found::RunAndWait("\"" + SetupPath() + "\" /S", SW_SHOWNORMAL) == 0; }

// Today in local time.
SYSTEMTIME Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

// A day as the installer writes it, YYYYMMDD.
std::string Yyyymmdd(const SYSTEMTIME& day) {
  char text[16];
  wsprintfA(text, "%04u%02u%02u", day.wYear, day.wMonth, day.wDay);
  return text;
}

// A day in the user's short date format, as the uninstall manager shows it.
std::string ShortDate(const SYSTEMTIME& day) {
  found::DateTimeParts parts;
  parts.year = day.wYear;
  parts.month = day.wMonth;
  parts.day = day.wDay;
  return found::CurrentPlatform().locale->ShortDate(found::EncodeDateTime(parts));
}

// The bytes of every file in the folder and below it.
std::uint64_t BytesBelow(const std::string& folder) {
  std::vector<found::DirEntry> entries;
  if (!found::CurrentPlatform().files->FindFiles(folder + "*", entries)) return 0;
  std::uint64_t total = 0;
  for (const found::DirEntry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    total += (e.attributes & found::kAttrDirectory) ? BytesBelow(folder + e.name + "\\") : e.size;
  }
  return total;
}

// A program's version resource. It is read from a copy: Wine's own program
// uninstaller.exe shadows any file of that name that is loaded as data, so
// the resource of our uninstaller.exe is not found under its own name there
// (Windows has no such program).
std::vector<std::uint8_t> VersionBlock(const std::string& file) {
  const std::wstring copy = found::Widen(found::GlobalVars.TempDir + "cobalt-ship-version.exe");
  std::vector<std::uint8_t> block;
  if (!CopyFileW(found::Widen(file).c_str(), copy.c_str(), FALSE)) return block;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(copy.c_str(), &ignored);
  block.resize(size);
  if (size == 0 || !GetFileVersionInfoW(copy.c_str(), 0, size, block.data())) block.clear();
  DeleteFileW(copy.c_str());
  return block;
}

// A string of a program's version resource, from its U.S. English block.
std::string VersionString(const std::string& file, const char* name) {
  std::vector<std::uint8_t> block = VersionBlock(file);
  if (block.empty()) return "(no version resource)";
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = L"\\StringFileInfo\\040904B0\\" + found::Widen(name);
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return "(missing)";
  return found::Narrow(static_cast<const wchar_t*>(value));
}

// "a.b.c" from a version resource's fixed part, the part Windows shows.
std::string FixedFileVersion(const std::string& file) {
  std::vector<std::uint8_t> block = VersionBlock(file);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (block.empty() || !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) {
    return "(none)";
  }
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS));
}

// The target a shell shortcut names, through the shell's own link object.
std::string ShortcutTarget(const std::string& lnk) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return {};
  }
  std::string target;
  IPersistFile* file = nullptr;
  wchar_t path[MAX_PATH] = {};
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(found::Widen(lnk).c_str(), STGM_READ)) &&
      SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_UNCPRIORITY))) {
    target = found::Narrow(path);
  }
  if (file) file->Release();
  link->Release();
  return target;
}

// A visible top-level window of a process, by class (empty: any class) or by title.
struct WindowSearch {
  DWORD process;
  std::wstring className;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s.process || !IsWindowVisible(window)) return TRUE;
  wchar_t text[256] = {};
  if (!s.className.empty()) {
    GetClassNameW(window, text, 256);
    if (s.className != text) return TRUE;
  }
  if (!s.title.empty()) {
    GetWindowTextW(window, text, 256);
    if (s.title != text) return TRUE;
  }
  s.found = window;
  return FALSE;
}

HWND WindowOfProcess(DWORD process, const std::wstring& className, const std::wstring& title = {}) {
  WindowSearch search{process, className, title};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The processes named `image` that `parent` started.
std::vector<DWORD> ChildrenNamed(DWORD parent, const std::wstring& image) {
  std::vector<DWORD> children;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parent && lstrcmpiW(entry.szExeFile, image.c_str()) == 0) {
      children.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return children;
}

// Polls `done` until it holds or about `seconds` have passed.
template <typename Done>
bool WaitFor(Done done, int seconds = 30) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (done()) return true;
    Sleep(100);
  }
  return done();
}

// Answers the NSIS uninstaller, a window of another process, as a user
// would: clicks its first button ("Uninstall", later "Close") whenever it is
// enabled. Our own windows are skipped: their thread waits for the
// uninstaller, and asking them for their text would wait for it too.
class NsisClicker {
 public:
  explicit NsisClicker(std::wstring title) : title_(std::move(title)), thread_([this] { Run(); }) {}
  ~NsisClicker() {
    stop_ = true;
    thread_.join();
  }
  bool Clicked() const { return clicked_.load(); }

 private:
  struct Search {
    std::wstring title;
    HWND found = nullptr;
  };
  static BOOL CALLBACK Visit(HWND window, LPARAM data) {
    auto& s = *reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (std::wstring(text).find(s.title) == std::wstring::npos || !GetDlgItem(window, 1)) return TRUE;
    s.found = window;
    return FALSE;
  }
  void Run() {
    while (!stop_) {
      Search search{title_};
      EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
      if (search.found) {
        const HWND button = GetDlgItem(search.found, 1);
        if (button && IsWindowEnabled(button)) {
          PostMessageW(button, BM_CLICK, 0, 0);
          clicked_ = true;
        }
      }
      Sleep(100);
    }
  }

  std::wstring title_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> clicked_{false};
  std::thread thread_;
};

// One platform for the whole run: the suite's clean-up uses it after the last test.
found::Win32Platform& Platform() {
  static found::Win32Platform platform;
  return platform;
}

class ShippedProduct : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    // A failed run must not leave the product to the next tests of the session.
    if (!EntryExists()) return;
    const std::string folder = InstallFolder();
    (void)found::RunAndWait("\"" + folder + "uninst.exe\" /S _?=" + folder.substr(0, folder.size() - 1), SW_HIDE);
    (void)found::DeletePath(folder, false);
  }
  void SetUp() override {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Platform().Install();
    found::InitGlobalVars();
    installDay_ = Today();
    ASSERT_TRUE(Install()) << SetupPath();
    ASSERT_TRUE(EntryExists());
  }
  void TearDown() override { CoUninitialize(); }

  // The day the installer ran, or the next one when it ran at midnight.
  bool IsInstallDay(const std::string& text, std::string (*format)(const SYSTEMTIME&)) const {
    return text == format(installDay_) || text == format(Today());
  }

  SYSTEMTIME installDay_{};
};

TEST_F(ShippedProduct, InstallerPutsEverythingInOneFolderWithShortcutsAndEntry) {
  const std::string folder = InstallFolder();
  for (const char* file : kInstalledFiles) EXPECT_TRUE(FileExists(folder + file)) << file;
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    const std::string lnk = MenuFolder() + program.shortcut;
    ASSERT_TRUE(FileExists(lnk));
    EXPECT_EQ(Upper(ShortcutTarget(lnk)), Upper(folder + program.file));
    // The one version of the build, in the resource Windows shows.
    const std::string exe = folder + program.file;
    EXPECT_EQ(VersionString(exe, "FileVersion"), COBALT_VERSION);
    EXPECT_EQ(VersionString(exe, "ProductVersion"), COBALT_VERSION);
    EXPECT_EQ(FixedFileVersion(exe), COBALT_VERSION);
    EXPECT_EQ(VersionString(exe, "ProductName"), program.productName);
    EXPECT_EQ(VersionString(exe, "OriginalFilename"), program.file);
    EXPECT_EQ(VersionString(exe, "CompanyName"), kPublisher);
    EXPECT_NE(VersionString(exe, "FileDescription").find(program.productName), std::string::npos);
  }
  EXPECT_EQ(VersionString(SetupPath(), "ProductVersion"), COBALT_VERSION) << "the installer's own";

  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly(uninst::EntryKeyPath(kKeyName)));
  struct Value {
    const char* name;
    std::string expected;
  };
  const std::string withoutBackslash = folder.substr(0, folder.size() - 1);
  for (const Value& v : {Value{"DisplayName", kDisplayName}, Value{"UninstallString", "\"" + folder + "uninst.exe\""},
                         Value{"DisplayIcon", folder + "cobaltine.exe,0"}, Value{"Publisher", kPublisher},
                         Value{"DisplayVersion", COBALT_VERSION}, Value{"InstallLocation", withoutBackslash}}) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(reg.ReadString(v.name), v.expected);
  }
  EXPECT_TRUE(IsInstallDay(reg.ReadString("InstallDate"), Yyyymmdd)) << reg.ReadString("InstallDate");
  // Kilobytes of what the folder holds, rounded up.
  EXPECT_EQ(reg.ReadInteger("EstimatedSize"), static_cast<int>((BytesBelow(folder) + 1023) / 1024));
}

TEST_F(ShippedProduct, InstalledProgramsStartFromTheirFolderAndOpenTheirHelp) {
  // Started from elsewhere, each program must still find help.chm in its own folder.
  const std::wstring elsewhere = found::Widen(found::GlobalVars.TempDir);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.file);
    std::wstring command = L"\"" + found::Widen(InstallFolder() + program.file) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, elsewhere.c_str(),
                               &startup, &process));
    HWND main = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (main = WindowOfProcess(process.dwProcessId, found::Widen(program.windowClass))); }))
        << "no main window";
    if (main) {
      // F1 is the accelerator of Help > Help Contents; a posted key goes
      // through the program's message loop as a typed one does.
      PostMessageW(main, WM_KEYDOWN, VK_F1, 1);
      PostMessageW(main, WM_KEYUP, VK_F1, 0xC0000001);
      std::vector<DWORD> viewers;
      HWND help = nullptr;
      EXPECT_TRUE(WaitFor([&] {
        viewers = ChildrenNamed(process.dwProcessId, L"hh.exe");
        for (DWORD viewer : viewers) {
          if ((help = WindowOfProcess(viewer, {}, kHelpTitle))) return true;
        }
        return false;
      })) << "the help viewer did not show help.chm (" << viewers.size() << " viewers started)";
      for (DWORD viewer : ChildrenNamed(process.dwProcessId, L"hh.exe")) {
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, viewer)) {
          TerminateProcess(h, 0);
          WaitForSingleObject(h, 10000);
          CloseHandle(h);
        }
      }
      PostMessageW(main, WM_CLOSE, 0, 0);
    }
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the program did not close";
    if (!ended) TerminateProcess(process.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

class UninstallManagerOverTheProduct : public ShippedProduct {
 protected:
  void SetUp() override {
    ShippedProduct::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(main_.Create());
    main_.OnListingDone = [this] { ++listings_; };
    main_.OnIconsDone = [this] { ++icons_; };
    main_.Show();
    // The icons follow the complete list.
    ASSERT_TRUE(guidriver::PumpUntil([this] { return listings_ == 1 && !main_.Listing() && icons_ == 1; }));
  }
  int Row() { return uninsttest::PositionOfKey(main_.Programs(), kKeyName); }

  widgets::Application app_;
  uninst::TfrmUninstaller main_{app_.Dispatcher()};
  int listings_ = 0;
  int icons_ = 0;
};

TEST_F(UninstallManagerOverTheProduct, ListsTheProductWithItsDetailsAndRemovesItCompletely) {
  const std::string folder = InstallFolder();
  const int row = Row();
  ASSERT_GE(row, 0) << "not listed";
  {
    const uninst::TResultData& entry = *main_.Programs().At(row);
    EXPECT_EQ(entry.ProgramName, kDisplayName);
    EXPECT_EQ(Upper(entry.InstallFolder), Upper(folder));
    EXPECT_GE(entry.IconIndex, 0);
    EXPECT_EQ(entry.IconIndex, found::SystemIconIndex(folder + "cobaltine.exe")) << "the cleaner's own icon";
    EXPECT_TRUE(IsInstallDay(entry.InstalledOnText, ShortDate)) << entry.InstalledOnText;
    EXPECT_TRUE(entry.HasSupportInfo);
    EXPECT_EQ(entry.ModifyMode, 3) << "nothing to change: one Remove button";
  }

  // The row opens with its size, its support link and its Remove button.
  main_.vTree1.EnsureVisible(row);
  main_.SelectRow(row);
  ASSERT_EQ(main_.SelectedRow(), row);
  ASSERT_TRUE(guidriver::PumpUntil([&] { return !main_.Programs().At(row)->SizeText.empty(); }, 10000));
  EXPECT_EQ(main_.Programs().At(row)->SizeText, uninst::MegabyteText(((BytesBelow(folder) + 1023) / 1024) / 1024.0));
  EXPECT_EQ(main_.btnUninstall.Text(), "Remove");

  std::vector<std::string> support;
  Answerer info({{"Tfrmsupportinfo", "", [&](HWND window) {
                    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                      support.push_back(guidriver::TextOf(child));
                    }
                    PostMessageW(guidriver::FindChild(window, "Button", "Close"), BM_CLICK, 0, 0);
                  }}});
  SendMessageW(main_.RzURLLabel1.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(info.AllAnswered()) << "no support information";
  for (const std::string& text : {std::string(kPublisher), std::string(COBALT_VERSION),
                                  folder.substr(0, folder.size() - 1)}) {
    EXPECT_NE(std::find(support.begin(), support.end(), text), support.end()) << text;
  }

  // What the uninstall manager keeps between runs: a folder removal left for
  // its next start, its list of known programs, and a backup the user made.
  {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::kPendingKey, true));
    reg.WriteString(uninst::kPendingValue, "C:\\Cobalt Pending Folder\\");
  }
  ASSERT_TRUE(uninst::WriteSnapshot(main_.Programs()));
  const std::string backups = found::GlobalVars.AppDataDir + "Quorvell\\Tidewell\\Backups\\";
  ASSERT_TRUE(found::ForceFolders(backups));
  ASSERT_TRUE(found::CurrentPlatform().files->WriteFileReplace(backups + "index.ini", "[46000.5]\r\nDisplyName=x\r\n"));

  // Remove, as the user clicks it; the product's uninstaller asks and is answered.
  const int count = main_.Programs().Count();
  Answerer leftovers({{"TfrmRemoveEntry", "", guidriver::Press(IDCANCEL)}});
  {
    NsisClicker clicker(found::Widen(kDisplayName));
    SendMessageW(main_.btnUninstall.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(clicker.Clicked()) << "the product's uninstaller asked and was answered";
  }
  EXPECT_FALSE(leftovers.AllAnswered()) << "a leftover folder was offered: " << leftovers.Seen().at(0);
  EXPECT_EQ(Row(), -1) << "left the list";
  EXPECT_EQ(main_.Programs().Count(), count - 1);

  // Nothing of the product is left.
  EXPECT_FALSE(EntryExists());
  for (const char* file : kInstalledFiles) EXPECT_FALSE(FileExists(folder + file)) << file;
  EXPECT_FALSE(FolderExists(folder));
  for (const Program& program : kPrograms) EXPECT_FALSE(FileExists(MenuFolder() + program.shortcut)) << program.shortcut;
  EXPECT_FALSE(FolderExists(MenuFolder()));
  EXPECT_TRUE(FolderExists(CommonProgramsFolder())) << "only the product's own folder goes";
  {
    found::TRegistry reg;
    reg.SetRootKey(found::kHkeyLocalMachine);
    EXPECT_FALSE(reg.KeyExists(uninst::kPendingKey)) << "the manager's own key goes";
  }
  EXPECT_FALSE(FileExists(uninst::SnapshotPath()));
  EXPECT_TRUE(FileExists(backups + "index.ini")) << "the backups stay";
  (void)found::DeletePath(found::GlobalVars.AppDataDir + "Quorvell", false);
}

}  // namespace
