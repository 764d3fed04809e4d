// RunAndWait: the sandbox's stand-in natively; under Wine real processes: a
// program that relaunches a copy of itself, one that leaves a grandchild
// running when it exits, and a command line the system would misread.
#include <gtest/gtest.h>

#include <string>

#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <fstream>

#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/win32_files.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/backends/win32/win32_processes.h"
#include "foundation/text.h"
#endif

namespace {

constexpr int kShowNormal = 1;

TEST(RunAndWait, StartsTheProgramFoundAndGivesItsExitCodeOrMinusOne) {
  found::SandboxPlatform sandbox;
  sandbox.Install();
  const found::TGlobalVars saved = found::GlobalVars;
  ASSERT_TRUE(sandbox.files.CreateFolder("C:\\App"));
  for (const char* file : {"C:\\App\\uninst.exe", "C:\\App\\broken.exe", "C:\\Program.exe"}) {
    ASSERT_TRUE(sandbox.files.WriteFileReplace(file, "MZ")) << file;
  }
  found::InitGlobalVars();
  sandbox.processes.Register("\"C:\\App\\uninst.exe\" /S", [] { return 3u; });
  sandbox.processes.Register("\"C:\\App\\broken.exe\"", [] { return std::nullopt; });
  int pumped = 0;
  struct Row {
    const char* name;
    const char* commandLine;
    found::WaitScope scope;
    int result;
  };
  const Row rows[] = {
      {"exit code", "C:\\App\\uninst.exe /S", found::WaitScope::ProgramAndItsCopies, 3},
      {"cannot start", "\"C:\\App\\broken.exe\"", found::WaitScope::Program, -1},
      {"no such program: nothing is started", "C:\\App\\missing.exe", found::WaitScope::Program, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(found::RunAndWait(row.commandLine, kShowNormal, row.scope, [&] { ++pumped; }), row.result);
  }
  found::GlobalVars = saved;
  const auto runs = sandbox.processes.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, "C:\\App\\uninst.exe");
  EXPECT_EQ(runs[0].commandLine, "\"C:\\App\\uninst.exe\" /S");
  EXPECT_EQ(runs[0].showCommand, kShowNormal);
  EXPECT_EQ(runs[0].scope, found::WaitScope::ProgramAndItsCopies);
  EXPECT_EQ(runs[0].othersMilliseconds, found::kOtherProcessesWaitMs);
  EXPECT_EQ(runs[1].scope, found::WaitScope::Program);
  EXPECT_EQ(runs[1].othersMilliseconds, 0u);
  EXPECT_EQ(pumped, 2) << "the waiting thread's messages are handled";
}

#ifdef _WIN32
constexpr const char* kFlagVariable = "COBALT_TEST_FLAG_FILE";

std::string TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH, temp);
  return found::Narrow(temp);
}

std::string ThisProgram() {
  wchar_t self[MAX_PATH + 1] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return found::Narrow(std::wstring(self, n));
}

std::string Cmd() {
  wchar_t system[MAX_PATH + 1] = {};
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  return found::Narrow(std::wstring(system, n)) + "\\cmd.exe";
}

// This test program started as one of its helpers below.
std::string Helper(const std::string& program, const char* name) {
  return "\"" + program + "\" --gtest_also_run_disabled_tests --gtest_filter=Win32ProcessesHelper.DISABLED_" + name;
}

found::RunRequest Request(std::string program, std::string commandLine, found::WaitScope scope,
                          std::uint32_t othersMilliseconds = 0) {
  found::RunRequest request;
  request.program = std::move(program);
  request.commandLine = std::move(commandLine);
  request.showCommand = kShowNormal;
  request.scope = scope;
  request.othersMilliseconds = othersMilliseconds;
  return request;
}

// A flag file named for this test process, set in the environment its
// children inherit; gone again when it goes.
class FlagFile {
 public:
  explicit FlagFile(const char* name)
      : path_(TempFolder() + "cobalt-" + name + "-" + std::to_string(::GetCurrentProcessId()) + ".txt") {
    static_cast<void>(files_.DeleteOneFile(path_));
    ::SetEnvironmentVariableW(found::Widen(kFlagVariable).c_str(), found::Widen(path_).c_str());
  }
  ~FlagFile() {
    ::SetEnvironmentVariableW(found::Widen(kFlagVariable).c_str(), nullptr);
    static_cast<void>(files_.DeleteOneFile(path_));
  }
  const std::string& Path() const { return path_; }
  bool Exists() { return files_.FileExists(path_); }
  // The text once it is there (waiting up to `milliseconds`); empty if never.
  std::string Await(DWORD milliseconds) {
    std::string text;
    for (DWORD waited = 0; waited <= milliseconds; waited += 50) {
      if (files_.ReadWholeFile(path_, text) && !text.empty()) return text;
      ::Sleep(50);
    }
    return {};
  }

 private:
  found::Win32FileSystem files_;
  std::string path_;
};

TEST(Win32Processes, RunAndWait_GivesExitCodeOrNothing) {
  found::Win32Processes processes;
  struct Row {
    const char* name;
    found::RunRequest request;
    std::optional<std::uint32_t> result;
  };
  const Row rows[] = {
      {"exit code", Request(Cmd(), "cmd /c exit 3", found::WaitScope::Program), 3u},
      {"command line far beyond 512 characters",
       Request(Cmd(), "cmd /c exit 5 & rem " + std::string(3000, 'x'), found::WaitScope::ProgramAndItsCopies), 5u},
      {"missing program", Request("C:\\nowhere\\missing.exe", "C:\\nowhere\\missing.exe /S", found::WaitScope::Program),
       std::nullopt},
      {"no program", Request("", "cmd /c exit 3", found::WaitScope::Program), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(processes.RunAndWait(row.request), row.result);
  }
}

// The program copies itself elsewhere, starts the copy and ends at once with
// 0, as an NSIS uninstaller does; the copy writes the flag a second later.
// An uninstall waits for the copy, a change only for the program started.
// Meanwhile the thread's messages are handled.
TEST(Win32Processes, RunAndWait_WaitsForTheCopiesOfItselfAProgramStarts) {
  found::Win32Processes processes;
  for (const found::WaitScope scope : {found::WaitScope::ProgramAndItsCopies, found::WaitScope::Program}) {
    const bool withCopies = scope == found::WaitScope::ProgramAndItsCopies;
    SCOPED_TRACE(withCopies ? "with its copies" : "the program only");
    FlagFile flag("copy");
    found::RunRequest request =
        Request(ThisProgram(), Helper(ThisProgram(), "RelaunchesACopyOfItself"), scope);  // nothing else is waited for
    int pumped = 0;
    request.pumpMessages = [&pumped] {
      ++pumped;
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    };
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_APP, 0, 0));
    EXPECT_EQ(processes.RunAndWait(request), 0u) << "the code of the program started";
    EXPECT_EQ(flag.Exists(), withCopies);
    EXPECT_GE(pumped, 1);
    EXPECT_EQ(flag.Await(10000), "done") << "the copy did its work";
    ::Sleep(200);  // the copy ends after writing
    static_cast<void>(found::Win32FileSystem().DeleteOneFile(flag.Path() + ".exe"));
  }
}

// What else the program started is waited for while it is done within the
// time given, and not beyond: a program left running (a browser on a
// farewell page) does not hold the wait.
TEST(Win32Processes, RunAndWait_GivesWhatElseTheProgramStartedABoundedTime) {
  found::Win32Processes processes;
  {
    FlagFile flag("quick");
    const std::optional<std::uint32_t> exitCode = processes.RunAndWait(
        Request(Cmd(), "cmd /c start \"\" /b " + Helper(ThisProgram(), "SleepsThenWritesFlagFile"),
                found::WaitScope::ProgramAndItsCopies, 20000));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(flag.Exists()) << "done within the time given";
  }
  {
    FlagFile flag("sleeper");
    const ULONGLONG before = ::GetTickCount64();
    const std::optional<std::uint32_t> exitCode = processes.RunAndWait(
        Request(Cmd(), "cmd /c start \"\" /b " + Helper(ThisProgram(), "WritesItsIdThenSleeps"),
                found::WaitScope::ProgramAndItsCopies, 1500));
    const ULONGLONG waited = ::GetTickCount64() - before;
    EXPECT_EQ(exitCode, 0u);
    EXPECT_GE(waited, 1000u) << "the rest had its time";
    EXPECT_LT(waited, 20000u) << "and no more: the sleeper runs for a minute";
    const std::string id = flag.Await(10000);
    ASSERT_FALSE(id.empty());
    found::UniqueHandle sleeper(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, std::stoul(id)));
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(::WaitForSingleObject(sleeper.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still running";
    ::TerminateProcess(sleeper.get(), 1);
    ::WaitForSingleObject(sleeper.get(), 5000);
  }
}

// An unquoted command line with blanks, where C:\Program.exe and
// C:\Program Files\Some.exe exist too: the uninstaller the routines found
// runs, not what the system would take from the bare command line.
TEST(Win32Processes, RunAndWait_StartsTheProgramTheRoutinesFound) {
  const std::string folder = "C:\\Program Files\\Some App";
  const std::string uninstaller = folder + "\\uninst.exe";
  const std::vector<std::string> decoys = {"C:\\Program.exe", "C:\\Program Files\\Some.exe"};
  found::Win32FileSystem files;
  struct Restore {
    found::Platform platform = found::CurrentPlatform();
    found::TGlobalVars globals = found::GlobalVars;
    std::vector<std::string> made;
    ~Restore() {
      found::SetCurrentPlatform(platform);
      found::GlobalVars = globals;
      found::Win32FileSystem files;
      for (const std::string& file : made) static_cast<void>(files.DeleteOneFile(file));
      ::RemoveDirectoryW(L"C:\\Program Files\\Some App");
      for (const wchar_t* name : {L"GTEST_FILTER", L"GTEST_ALSO_RUN_DISABLED_TESTS"}) {
        ::SetEnvironmentVariableW(name, nullptr);
      }
    }
  } restore;
  found::Win32Platform platform;
  platform.Install();
  found::InitGlobalVars();
  ASSERT_TRUE(::CreateDirectoryW(found::Widen(folder).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  for (const std::string& file : decoys) {
    ASSERT_TRUE(::CopyFileW(found::Widen(ThisProgram()).c_str(), found::Widen(file).c_str(), FALSE)) << file;
    restore.made.push_back(file);
  }
  ASSERT_TRUE(::CopyFileW(found::Widen(ThisProgram()).c_str(), found::Widen(uninstaller).c_str(), FALSE));
  restore.made.push_back(uninstaller);
  // The command line names no test to run: the environment does.
  ::SetEnvironmentVariableW(L"GTEST_FILTER", L"Win32ProcessesHelper.DISABLED_WritesItsOwnPathToFlagFile");
  ::SetEnvironmentVariableW(L"GTEST_ALSO_RUN_DISABLED_TESTS", L"1");
  FlagFile flag("started");

  EXPECT_EQ(found::RunAndWait(uninstaller + " /S", kShowNormal), 0);
  const std::string started = flag.Await(5000);
  EXPECT_TRUE(found::SameText(started, uninstaller)) << "started: " << started;
}

// Run only when started by the tests above.
TEST(Win32ProcessesHelper, DISABLED_SleepsThenWritesFlagFile) {
  wchar_t flag[MAX_PATH + 1] = {};
  ASSERT_NE(::GetEnvironmentVariableW(found::Widen(kFlagVariable).c_str(), flag, MAX_PATH), 0u);
  ::Sleep(1000);
  found::Win32FileSystem files;
  ASSERT_TRUE(files.WriteFileReplace(found::Narrow(flag), "done"));
  std::exit(3);
}

// The copy lies beside the flag file, named after it.
TEST(Win32ProcessesHelper, DISABLED_RelaunchesACopyOfItself) {
  wchar_t flag[MAX_PATH + 1] = {};
  ASSERT_NE(::GetEnvironmentVariableW(found::Widen(kFlagVariable).c_str(), flag, MAX_PATH), 0u);
  const std::string copy = found::Narrow(flag) + ".exe";
  ASSERT_TRUE(::CopyFileW(found::Widen(ThisProgram()).c_str(), found::Widen(copy).c_str(), FALSE));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  std::wstring commandLine = found::Widen(Helper(copy, "SleepsThenWritesFlagFile"));
  ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &info));
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  std::exit(0);
}

TEST(Win32ProcessesHelper, DISABLED_WritesItsIdThenSleeps) {
  wchar_t flag[MAX_PATH + 1] = {};
  ASSERT_NE(::GetEnvironmentVariableW(found::Widen(kFlagVariable).c_str(), flag, MAX_PATH), 0u);
  found::Win32FileSystem files;
  ASSERT_TRUE(files.WriteFileReplace(found::Narrow(flag), std::to_string(::GetCurrentProcessId())));
  ::Sleep(60000);
  std::exit(0);
}

TEST(Win32ProcessesHelper, DISABLED_WritesItsOwnPathToFlagFile) {
  wchar_t flag[MAX_PATH + 1] = {};
  ASSERT_NE(::GetEnvironmentVariableW(found::Widen(kFlagVariable).c_str(), flag, MAX_PATH), 0u);
  found::Win32FileSystem files;
  ASSERT_TRUE(files.WriteFileReplace(found::Narrow(flag), ThisProgram()));
}
#endif

}  // namespace
