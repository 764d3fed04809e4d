#include "foundation/backends/win32/win32_console.h"

#include <shellapi.h>

#include <algorithm>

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

Win32Console::Win32Console() {
  // A GUI program gets no console of its own: it borrows the one of the
  // command prompt (or other console program) that started it. Attached
  // first, so that console handles it inherited are usable as such.
  attached_ = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
  out_ = Inherited(STD_OUTPUT_HANDLE);
  err_ = Inherited(STD_ERROR_HANDLE);
  if (!attached_ || (out_.handle && err_.handle)) return;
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
    // In pieces: older consoles refuse one write of more than 64 KB.
    constexpr size_t kPiece = 8192;
    const std::wstring wide = Widen(text);
    for (size_t at = 0; at < wide.size();) {
      size_t n = std::min(kPiece, wide.size() - at);
      const wchar_t last = wide[at + n - 1];
      if (at + n < wide.size() && last >= 0xD800 && last < 0xDC00) --n;  // a pair stays whole
      DWORD written = 0;
      if (!WriteConsoleW(stream.handle, wide.data() + at, static_cast<DWORD>(n), &written, nullptr)) return;
      at += n;
    }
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
