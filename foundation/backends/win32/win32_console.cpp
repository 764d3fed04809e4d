#include "foundation/backends/win32/win32_console.h"

#include <shellapi.h>

#include "foundation/backends/win32/wide.h"

namespace found {

Win32Console::Stream Win32Console::Inherited(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return {handle, true};
  SetLastError(NO_ERROR);
  // A GUI program may inherit a handle that is no longer anything.
  if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return {};
  return {handle, false};
}

Win32Console::Win32Console() : out_(Inherited(STD_OUTPUT_HANDLE)), err_(Inherited(STD_ERROR_HANDLE)) {
  if (out_.handle && err_.handle) return;
  // A GUI program gets no console of its own: it borrows the one of the
  // command prompt (or other console program) that started it.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  attached_ = true;
  consoleOutput_.reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  if (!consoleOutput_) return;
  if (!out_.handle) out_ = {consoleOutput_.get(), true};
  if (!err_.handle) err_ = {consoleOutput_.get(), true};
}

Win32Console::~Win32Console() {
  out_ = {};
  err_ = {};
  consoleOutput_.reset();
  if (attached_) FreeConsole();
}

void Win32Console::WriteOut(std::string_view text) { Write(out_, text); }
void Win32Console::WriteErr(std::string_view text) { Write(err_, text); }

void Win32Console::Write(const Stream& stream, std::string_view text) {
  if (!stream.handle || text.empty()) return;
  if (stream.console) {
    const std::wstring wide = Widen(text);
    DWORD written = 0;
    (void)WriteConsoleW(stream.handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // A pipe may take less than asked at once.
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(stream.handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

std::vector<std::string> ProgramArguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace found
