// The console of a GUI program started with arguments. A stream redirected
// to a file or a pipe (as fleet tools and scripts start it) is written in
// UTF-8; a stream with nowhere to go is written to the console of the
// program that started it, if it has one; otherwise it goes nowhere.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/backends/win32/unique_handle.h"
#include "foundation/console.h"

namespace found {

class Win32Console : public ConsoleOutput {
 public:
  Win32Console();
  ~Win32Console() override;
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  void WriteOut(std::string_view text) override;
  void WriteErr(std::string_view text) override;

 private:
  struct Stream {
    HANDLE handle = nullptr;
    bool console = false;  // WriteConsoleW; otherwise WriteFile of UTF-8
  };
  static Stream Inherited(DWORD which);
  static void Write(const Stream& stream, std::string_view text);

  Stream out_, err_;
  UniqueFileHandle consoleOutput_;
  bool attached_ = false;
};

// The program's arguments as the platform splits its command line, without
// the program's own name.
std::vector<std::string> ProgramArguments();

}  // namespace found
