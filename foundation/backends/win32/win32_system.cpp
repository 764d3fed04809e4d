#include "foundation/backends/win32/win32_system.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "foundation/backends/win32/com.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/datetime.h"

namespace found {

std::optional<std::string> Win32SystemInfo::Environment(const std::string& name) {
  const std::wstring wideName = Widen(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, but empty
    }
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(n);
  }
}

std::optional<std::string> Win32SystemInfo::SystemDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const UINT n = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(n);
  }
}

VersionInfo Win32SystemInfo::Version() {
  // RtlGetVersion tells the truth where GetVersionExW reports 6.2 to programs
  // whose manifest does not name the running Windows.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
    const auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    if (rtlGetVersion != nullptr && rtlGetVersion(&info) == 0) {
      return {info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId};
    }
  }
  info = OSVERSIONINFOW{};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!::GetVersionExW(&info)) return {};
#pragma GCC diagnostic pop
  return {info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId};
}

std::string Win32SystemInfo::ProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);  // truncated: it does not say how much it needs
  }
}

std::vector<std::string> Win32SystemInfo::KnownFolders() {
  ComScope com;
  ComRef<IKnownFolderManager> manager;
  if (FAILED(::CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                manager.put()))) {
    return {};
  }
  KNOWNFOLDERID* ids = nullptr;
  UINT count = 0;
  if (FAILED(manager->GetFolderIds(&ids, &count))) return {};
  std::vector<std::string> paths;
  // The token -1 names the default user.
  for (const HANDLE user : {static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(-1)}) {
    for (UINT i = 0; i < count; ++i) {
      PWSTR path = nullptr;
      // S_FALSE: a folder that has no path (Wine's answer for some).
      if (::SHGetKnownFolderPath(ids[i], KF_FLAG_DONT_VERIFY, user, &path) == S_OK && path != nullptr && *path) {
        paths.push_back(Narrow(path));
      }
      ::CoTaskMemFree(path);
    }
  }
  ::CoTaskMemFree(ids);
  return paths;
}

std::optional<std::string> Win32CodePage::ToAnsi(const std::string& utf8) {
  if (utf8.empty()) return std::string();
  // With the system code page set to UTF-8 every character has a form, and
  // the call would refuse the used-default flag.
  if (::GetACP() == CP_UTF8) return utf8;
  const std::wstring wide = Widen(utf8);
  BOOL usedDefault = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            nullptr, &usedDefault) != n ||
      usedDefault) {
    return std::nullopt;
  }
  return out;
}

std::string Win32CodePage::FromAnsi(const std::string& ansi) {
  if (ansi.empty()) return std::string();
  const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return std::string();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return Narrow(wide);
}

namespace {

SYSTEMTIME ToSystemTime(double moment) {
  const DateTimeParts p = DecodeDateTime(moment);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(p.year);
  st.wMonth = static_cast<WORD>(p.month);
  st.wDay = static_cast<WORD>(p.day);
  st.wHour = static_cast<WORD>(p.hour);
  st.wMinute = static_cast<WORD>(p.minute);
  st.wSecond = static_cast<WORD>(p.second);
  st.wMilliseconds = static_cast<WORD>(p.millisecond);
  return st;
}

std::string LocaleText(LCTYPE type, const char* fallback) {
  wchar_t buffer[16] = {};
  const int n = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 16);
  if (n <= 1) return fallback;
  return Narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1)));
}

}  // namespace

double Win32Locale::Now() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  return EncodeDateTime({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds});
}

std::string Win32Locale::ShortDate(double moment) {
  const SYSTEMTIME st = ToSystemTime(moment);
  wchar_t buffer[128] = {};
  const int n = ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128);
  return n > 1 ? Narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1))) : std::string();
}

std::string Win32Locale::LongTime(double moment) {
  const SYSTEMTIME st = ToSystemTime(moment);
  wchar_t buffer[128] = {};
  const int n = ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 128);
  return n > 1 ? Narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1))) : std::string();
}

std::string Win32Locale::DecimalSeparator() { return LocaleText(LOCALE_SDECIMAL, "."); }
std::string Win32Locale::ThousandSeparator() { return LocaleText(LOCALE_STHOUSAND, ","); }

void Win32Messages::ShowMessage(const std::string& text) {
  std::wstring caption = Widen(caption_);
  if (caption.empty()) {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    caption = name.substr(0, name.rfind(L'.'));
  }
  ::MessageBoxW(::GetActiveWindow(), Widen(text).c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace found
