#include "foundation/backends/win32/win32_files.h"

#include <windows.h>

#include <vector>

#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/wow64.h"

namespace found {
namespace {

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

std::uint64_t FileTimeValue(const FILETIME& ft) { return Join(ft.dwHighDateTime, ft.dwLowDateTime); }

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(Widen(path).c_str()); }

PathKind KindFromAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

}  // namespace

bool Win32FileSystem::FileExists(const std::string& path) { return KindOf(path) == PathKind::File; }

bool Win32FileSystem::DirectoryExists(const std::string& path) { return KindOf(path) == PathKind::Folder; }

// Under WOW64 a file that only the 64-bit System32 holds is invisible to us
// through redirection; a path is missing only when both views lack it.
PathKind Win32FileSystem::KindOf(const std::string& path) {
  const PathKind kind = KindFromAttributes(Attributes(path));
  if (kind != PathKind::Missing || !RunningUnderWow64()) return kind;
  FileRedirectionOff native;
  return native.Active() ? KindFromAttributes(Attributes(path)) : PathKind::Missing;
}

namespace {

bool FindInView(const std::wstring& pattern, std::vector<DirEntry>& out) {
  WIN32_FIND_DATAW data{};
  UniqueFindHandle find(::FindFirstFileW(pattern.c_str(), &data));
  if (!find) return false;
  std::vector<DirEntry> found;
  do {
    DirEntry e;
    e.name = Narrow(data.cFileName);
    e.attributes = data.dwFileAttributes;
    e.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
    e.creationTime = FileTimeValue(data.ftCreationTime);
    e.lastAccessTime = FileTimeValue(data.ftLastAccessTime);
    e.lastWriteTime = FileTimeValue(data.ftLastWriteTime);
    found.push_back(std::move(e));
  } while (::FindNextFileW(find.get(), &data));
  out = std::move(found);
  return true;
}

// What a pattern lists: its folder ("C:\x\*" lists C:\x), or the item
// itself when it has no wildcard.
std::wstring ListedPlace(const std::wstring& pattern) {
  const size_t sep = pattern.find_last_of(L"\\/");
  if (sep == std::wstring::npos || pattern.find_first_of(L"*?", sep) == std::wstring::npos) return pattern;
  return pattern.substr(0, sep + 1);
}

}  // namespace

// Under WOW64 a folder only the 64-bit view holds (in System32) is listed
// there, as DirectoryExists finds it there; otherwise the redirected view.
bool Win32FileSystem::FindFiles(const std::string& pattern, std::vector<DirEntry>& out) {
  const std::wstring wide = Widen(pattern);
  if (RunningUnderWow64()) {
    const std::wstring place = ListedPlace(wide);
    if (::GetFileAttributesW(place.c_str()) == INVALID_FILE_ATTRIBUTES) {
      FileRedirectionOff native;
      if (native.Active() && ::GetFileAttributesW(place.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return FindInView(wide, out);
      }
    }
  }
  return FindInView(wide, out);
}

bool Win32FileSystem::DeleteOneFile(const std::string& path) { return ::DeleteFileW(Widen(path).c_str()) != 0; }

bool Win32FileSystem::RemoveEmptyFolder(const std::string& path) {
  return ::RemoveDirectoryW(Widen(path).c_str()) != 0;
}

bool Win32FileSystem::CreateFolder(const std::string& path) {
  return ::CreateDirectoryW(Widen(path).c_str(), nullptr) != 0;
}

namespace {

std::optional<std::string> LongPathNameInView(const std::wstring& wide) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetLongPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    // A result that does not fit reports the size it needs, NUL included.
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(n);
  }
}

}  // namespace

std::optional<std::string> Win32FileSystem::LongPathName(const std::string& path) {
  const std::wstring wide = Widen(path);
  if (auto name = LongPathNameInView(wide)) return name;
  if (!RunningUnderWow64()) return std::nullopt;
  FileRedirectionOff native;  // a path only the 64-bit view holds
  if (!native.Active()) return std::nullopt;
  return LongPathNameInView(wide);
}

bool Win32FileSystem::ReadWholeFile(const std::string& path, std::string& bytes) {
  UniqueFileHandle file(::CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF) return false;
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < data.size()) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), data.data() + done, static_cast<DWORD>(data.size() - done), &got, nullptr)) {
      return false;
    }
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  data.resize(done);
  bytes = std::move(data);
  return true;
}

bool Win32FileSystem::WriteFileReplace(const std::string& path, const std::string& bytes) {
  const std::wstring target = Widen(path);
  // Windows refuses to replace a read-only file; Wine's rename does not, so
  // the check is made here for both.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const size_t sep = target.find_last_of(L"\\/");
  const std::wstring folder = sep == std::wstring::npos ? std::wstring(L".") : target.substr(0, sep + 1);
  wchar_t temp[MAX_PATH + 1] = {};
  // Creates an empty file of a unique name, in the same folder so the final
  // move is a rename on one volume.
  if (::GetTempFileNameW(folder.c_str(), L"cob", 0, temp) == 0) return false;

  bool written = false;
  {
    UniqueFileHandle file(
        ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      written = true;
      size_t done = 0;
      while (written && done < bytes.size()) {
        DWORD put = 0;
        written = ::WriteFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put,
                              nullptr) != 0;
        done += put;
      }
      written = written && ::FlushFileBuffers(file.get()) != 0;
    }
  }
  if (written &&
      ::MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  ::DeleteFileW(temp);
  return false;
}

DriveKind Win32FileSystem::KindOfDrive(char letter) {
  const wchar_t root[] = {static_cast<wchar_t>(static_cast<unsigned char>(letter)), L':', L'\\', 0};
  switch (GetDriveTypeW(root)) {
    case DRIVE_FIXED: return DriveKind::Fixed;
    case DRIVE_REMOVABLE: return DriveKind::Removable;
    case DRIVE_REMOTE: return DriveKind::Remote;
    case DRIVE_CDROM: return DriveKind::Optical;
    case DRIVE_RAMDISK: return DriveKind::RamDisk;
    case DRIVE_NO_ROOT_DIR: return DriveKind::Missing;
    default: return DriveKind::Unknown;
  }
}

}  // namespace found
