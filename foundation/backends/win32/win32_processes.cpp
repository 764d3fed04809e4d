#include "foundation/backends/win32/win32_processes.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/wow64.h"

namespace found {
namespace {

// Waits until one of the handles is signalled or the time is up, handling
// the thread's messages meanwhile when a pump is given. The wait's result:
// WAIT_OBJECT_0 + index, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitPumping(const std::vector<HANDLE>& handles, DWORD milliseconds, const std::function<void()>& pump) {
  const ULONGLONG deadline = milliseconds == INFINITE ? 0 : ::GetTickCount64() + milliseconds;
  const DWORD count = static_cast<DWORD>(handles.size());
  for (;;) {
    DWORD left = INFINITE;
    if (milliseconds != INFINITE) {
      const ULONGLONG now = ::GetTickCount64();
      left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    }
    if (!pump) {
      if (count > 0) return ::WaitForMultipleObjects(count, handles.data(), FALSE, left);
      ::Sleep(left);
      return WAIT_TIMEOUT;
    }
    // MWMO_INPUTAVAILABLE: messages already in the queue wake it too.
    const DWORD result =
        ::MsgWaitForMultipleObjectsEx(count, handles.data(), left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result != WAIT_OBJECT_0 + count) return result;
    pump();
  }
}

// A job whose processes can be listed; processes that ask to leave it (a
// browser an uninstaller opens) may.
UniqueHandle MakeJob() {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    job.reset();
  }
  return job;
}

std::vector<DWORD> ProcessesIn(HANDLE job) {
  constexpr DWORD kMax = 1024;
  std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kMax * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  if (!::QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()),
                                   nullptr)) {
    return {};
  }
  std::vector<DWORD> ids;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
  return ids;
}

bool JobIsEmpty(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  // A job that cannot tell is not waited for.
  return !::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                      nullptr) ||
         accounting.ActiveProcesses == 0;
}

std::wstring ImageOf(HANDLE process) {
  std::vector<wchar_t> name(32768);
  DWORD size = static_cast<DWORD>(name.size());
  if (!::QueryFullProcessImageNameW(process, 0, name.data(), &size)) return {};
  return std::wstring(name.data(), size);
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
  UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.get(), &size) || size.QuadPart > (1LL << 30)) return false;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!::ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) return false;
    done += read;
  }
  return true;
}

// Tells which images are copies of the started program: the same file, or
// one with the same bytes (an uninstaller that copied itself elsewhere).
class CopyJudge {
 public:
  explicit CopyJudge(std::wstring program) : program_(std::move(program)) {}

  bool IsCopy(const std::wstring& image) {
    if (image.empty()) return false;
    if (::CompareStringOrdinal(image.c_str(), -1, program_.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    const auto known = judged_.find(image);
    if (known != judged_.end()) return known->second;
    if (!programRead_) programRead_ = ReadWhole(program_, programBytes_) ? 1 : -1;
    std::string bytes;
    const bool copy = programRead_ == 1 && ReadWhole(image, bytes) && bytes == programBytes_;
    judged_[image] = copy;
    return copy;
  }

 private:
  std::wstring program_;
  int programRead_ = 0;  // 1 read, -1 unreadable
  std::string programBytes_;
  std::map<std::wstring, bool> judged_;
};

// The running processes of the job that are copies of the program.
std::vector<UniqueHandle> RunningCopies(HANDLE job, CopyJudge& judge) {
  std::vector<UniqueHandle> copies;
  for (const DWORD id : ProcessesIn(job)) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
    if (!process || ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) continue;
    if (judge.IsCopy(ImageOf(process.get()))) copies.push_back(std::move(process));
  }
  return copies;
}

// Creates the process suspended, named as the program to start so the
// system does not parse a program name out of the command line. CreateProcessW
// may write into the command line, so it gets its own copy.
bool StartSuspended(const RunRequest& request, PROCESS_INFORMATION& info) {
  const std::wstring program = Widen(request.program);
  const std::wstring commandLine = Widen(request.commandLine);
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(request.showCommand);
  return ::CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_CONSOLE | CREATE_SUSPENDED | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                          &info) != 0;
}

}  // namespace

std::optional<std::uint32_t> Win32Processes::RunAndWait(const RunRequest& request) {
  if (request.program.empty()) return std::nullopt;
  // The first window a fresh Wine session makes starts its desktop process;
  // started from inside the job it would join it and keep it alive.
  ::GetDesktopWindow();

  PROCESS_INFORMATION info{};
  bool started = StartSuspended(request, info);
  const DWORD error = started ? ERROR_SUCCESS : ::GetLastError();
  // Under WOW64 a program that only the 64-bit System32 holds is not found
  // through redirection; with redirection off (for this call only) it starts.
  if (!started && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && RunningUnderWow64()) {
    FileRedirectionOff native;
    started = native.Active() && StartSuspended(request, info);
  }
  if (!started) return std::nullopt;
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);

  // Without a job (the caller may sit in one that forbids it) the program
  // alone is waited for.
  UniqueHandle job;
  if (request.scope == WaitScope::ProgramAndItsCopies) {
    job = MakeJob();
    if (job && !::AssignProcessToJobObject(job.get(), process.get())) job.reset();
  }
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    ::TerminateProcess(process.get(), 1);
    return std::nullopt;
  }
  if (WaitPumping({process.get()}, INFINITE, request.pumpMessages) == WAIT_FAILED) {
    ::WaitForSingleObject(process.get(), INFINITE);
  }

  if (job) {
    // An uninstaller that copied itself to TEMP ends at once while its copy
    // does the work: each copy is waited for, also a copy started by a copy.
    std::wstring image = ImageOf(process.get());
    CopyJudge judge(image.empty() ? Widen(request.program) : image);
    for (std::vector<UniqueHandle> copies = RunningCopies(job.get(), judge); !copies.empty();
         copies = RunningCopies(job.get(), judge)) {
      std::vector<HANDLE> handles;
      for (const UniqueHandle& copy : copies) handles.push_back(copy.get());
      if (handles.size() > MAXIMUM_WAIT_OBJECTS - 1) handles.resize(MAXIMUM_WAIT_OBJECTS - 1);
      if (WaitPumping(handles, INFINITE, request.pumpMessages) == WAIT_FAILED) break;
    }
    // What else it started (a helper that removes its folder) gets a while;
    // a program left open (a browser) does not hold us.
    const ULONGLONG deadline = ::GetTickCount64() + request.othersMilliseconds;
    while (!JobIsEmpty(job.get()) && ::GetTickCount64() < deadline) {
      const ULONGLONG left = deadline - ::GetTickCount64();
      WaitPumping({}, static_cast<DWORD>(std::min<ULONGLONG>(left, 50)), request.pumpMessages);
    }
  }

  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(process.get(), &exitCode)) return std::nullopt;
  return exitCode;
}

}  // namespace found
