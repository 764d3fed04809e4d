#include "foundation/backends/win32/wow64.h"

#include <windows.h>

namespace found {

bool RunningUnderWow64() {
  static const bool wow64 = [] {
    BOOL result = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &result) && result;
  }();
  return wow64;
}

unsigned long NativeRegistryView() { return RunningUnderWow64() ? KEY_WOW64_64KEY : 0; }

FileRedirectionOff::FileRedirectionOff() {
  if (RunningUnderWow64()) active_ = ::Wow64DisableWow64FsRedirection(&previous_) != 0;
}

FileRedirectionOff::~FileRedirectionOff() {
  if (active_) ::Wow64RevertWow64FsRedirection(previous_);
}

}  // namespace found
