// A 32-bit program on 64-bit Windows runs under WOW64: System32 (and a few
// other folders) and parts of the registry are redirected to their 32-bit
// copies. The programs judge paths as they are written, in the native view.
#pragma once

namespace found {

// True when this 32-bit process runs on 64-bit Windows.
bool RunningUnderWow64();

// The registry view flag or-ed into every key opened: the 64-bit view under
// WOW64, nothing on 32-bit Windows.
unsigned long NativeRegistryView();

// While it lives, file names on this thread are not redirected.
class FileRedirectionOff {
 public:
  FileRedirectionOff();
  ~FileRedirectionOff();
  FileRedirectionOff(const FileRedirectionOff&) = delete;
  FileRedirectionOff& operator=(const FileRedirectionOff&) = delete;
  bool Active() const { return active_; }

 private:
  void* previous_ = nullptr;
  bool active_ = false;
};

}  // namespace found
