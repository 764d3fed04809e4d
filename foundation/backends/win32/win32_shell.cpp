#include "foundation/backends/win32/win32_shell.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <optional>
#include <tuple>
#include <vector>

#include "foundation/backends/win32/com.h"
#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/wow64.h"

namespace found {
namespace {

// Volume and file index: which file or folder a path reaches.
using ItemIdentity = std::tuple<DWORD, DWORD, DWORD>;

std::optional<ItemIdentity> IdentityOf(const std::wstring& path) {
  // No data access: only opens the item to ask which it is.
  UniqueFileHandle item(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!item || !::GetFileInformationByHandle(item.get(), &info)) return std::nullopt;
  return ItemIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Under WOW64 the shell acts on the path through redirection. When the native
// view holds an item there that redirection does not reach (System32: absent
// from SysWOW64, or another item of that name there), a deletion would miss it
// or delete something else.
bool ShellWouldMissTheNativeItem(const std::wstring& path) {
  if (!RunningUnderWow64()) return false;
  const std::optional<ItemIdentity> redirected = IdentityOf(path);
  FileRedirectionOff native;
  if (!native.Active()) return false;
  const std::optional<ItemIdentity> nativeItem = IdentityOf(path);
  return nativeItem && nativeItem != redirected;
}

}  // namespace

bool Win32Shell::Open(const std::string& target) {
  const HINSTANCE result =
      ::ShellExecuteW(nullptr, L"open", Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool Win32Shell::ShowProperties(const std::string& path) {
  ComScope com;
  const std::wstring file = Widen(path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"properties";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ::ShellExecuteExW(&info) != 0;
}

bool Win32Shell::DeleteItem(const std::string& path, bool toRecycleBin) {
  // The shell expands wildcards in the source, and no file name holds one.
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return false;
  std::wstring from = Widen(path);
  if (ShellWouldMissTheNativeItem(from)) return false;
  from.append(2, L'\0');  // a list of names, ended by an empty one
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  if (toRecycleBin) op.fFlags |= FOF_ALLOWUNDO;
  return ::SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

namespace {

// The target path GetPath gives with these flags.
std::optional<std::string> LinkPath(const std::string& lnkPath, DWORD flags) {
  ComScope com;
  ComRef<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put()))) {
    return std::nullopt;
  }
  ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return std::nullopt;
  if (FAILED(file->Load(Widen(lnkPath).c_str(), STGM_READ))) return std::nullopt;
  std::vector<wchar_t> target(32768);
  WIN32_FIND_DATAW data{};
  if (FAILED(link->GetPath(target.data(), static_cast<int>(target.size()), &data, flags))) return std::nullopt;
  return Narrow(target.data());
}

}  // namespace

std::optional<std::string> Win32Shell::ShortcutTarget(const std::string& lnkPath) {
  return LinkPath(lnkPath, SLGP_UNCPRIORITY);
}

// On 64-bit Windows the shell expands a stored "%ProgramFiles%\..." in our
// 32-bit process to Program Files (x86); the raw path shows the variable.
std::optional<std::string> Win32Shell::ShortcutStoredTarget(const std::string& lnkPath) {
  return LinkPath(lnkPath, SLGP_RAWPATH);
}

// COM set up and torn down for every call costs about as much as the icon
// lookup itself under Wine; a worker keeps it for its whole walk.
std::shared_ptr<void> Win32Shell::PrepareThread() { return std::make_shared<ComScope>(); }

std::optional<int> Win32Shell::SystemIconIndex(const std::string& path) {
  ComScope com;
  SHFILEINFOW info{};
  const DWORD_PTR list = ::SHGetFileInfoW(Widen(path).c_str(), 0, &info, sizeof(info),
                                          SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  if (list == 0) return std::nullopt;
  return info.iIcon;
}

}  // namespace found
