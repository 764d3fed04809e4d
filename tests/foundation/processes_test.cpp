// RunAndWait: the sandbox's stand-in natively; under Wine real processes,
// including one that leaves a grandchild running when it exits, and a command
// line the system would misread.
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
  struct Row {
    const char* name;
    const char* commandLine;
    int result;
  };
  const Row rows[] = {
      {"exit code", "C:\\App\\uninst.exe /S", 3},
      {"cannot start", "\"C:\\App\\broken.exe\"", -1},
      {"no such program: nothing is started", "C:\\App\\missing.exe", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(found::RunAndWait(row.commandLine, kShowNormal), row.result);
  }
  found::GlobalVars = saved;
  const auto runs = sandbox.processes.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, "C:\\App\\uninst.exe");
  EXPECT_EQ(runs[0].commandLine, "\"C:\\App\\uninst.exe\" /S");
  EXPECT_EQ(runs[0].showCommand, kShowNormal);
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

found::RunRequest Request(std::string program, std::string commandLine) {
  return found::RunRequest{std::move(program), std::move(commandLine), kShowNormal};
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
      {"exit code", Request(Cmd(), "cmd /c exit 3"), 3u},
      {"command line far beyond 512 characters", Request(Cmd(), "cmd /c exit 5 & rem " + std::string(3000, 'x')), 5u},
      {"missing program", Request("C:\\nowhere\\missing.exe", "C:\\nowhere\\missing.exe /S"), std::nullopt},
      {"no program", Request("", "cmd /c exit 3"), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(processes.RunAndWait(row.request), row.result);
  }
}

// The child, cmd, starts this test program again and exits at once with 0;
// the grandchild writes its flag file a second later and ends with 3. The
// wait lasts for both, and the code is the child's.
TEST(Win32Processes, RunAndWait_WaitsForProcessesTheChildStarted) {
  FlagFile flag("child");
  found::Win32Processes processes;
  const std::optional<std::uint32_t> exitCode = processes.RunAndWait(
      Request(Cmd(), "cmd /c start \"\" /b " + Helper(ThisProgram(), "SleepsThenWritesFlagFile")));
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(flag.Exists());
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
  EXPECT_TRUE(found::SameText(flag.Await(5000), uninstaller));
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

TEST(Win32ProcessesHelper, DISABLED_WritesItsOwnPathToFlagFile) {
  wchar_t flag[MAX_PATH + 1] = {};
  ASSERT_NE(::GetEnvironmentVariableW(found::Widen(kFlagVariable).c_str(), flag, MAX_PATH), 0u);
  found::Win32FileSystem files;
  ASSERT_TRUE(files.WriteFileReplace(found::Narrow(flag), ThisProgram()));
}
#endif

}  // namespace
