#include "foundation/backends/win32/win32_registry.h"

#include <vector>

#include "foundation/backends/win32/unique_handle.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/backends/win32/wow64.h"

namespace found {
namespace {

HKEY RootHkey(RootHandle root) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

class Win32Key : public RegKey {
 public:
  Win32Key(HKEY key, RootHandle root) : key_(key), countsExact_(root != kHkeyClassesRoot) {}

  bool SubKeyNames(std::vector<std::string>& out) override {
    const Sizes sizes = QuerySizes();
    const DWORD end = EnumerationEnd(sizes, sizes.subKeys);
    std::vector<std::string> names;
    names.reserve(sizes.subKeys);
    std::vector<wchar_t> buf(sizes.maxSubKeyName + 2 > 257 ? sizes.maxSubKeyName + 2 : 257);
    for (DWORD i = 0; i < end; ++i) {
      DWORD len = static_cast<DWORD>(buf.size());
      const LONG rc = RegEnumKeyExW(key_.get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc == ERROR_MORE_DATA) {
        buf.resize(buf.size() * 2);
        --i;
        continue;
      }
      if (rc != ERROR_SUCCESS) return false;
      names.push_back(Narrow(std::wstring_view(buf.data(), len)));
    }
    out = std::move(names);
    return true;
  }

  bool ValueNames(std::vector<std::string>& out) override {
    const Sizes sizes = QuerySizes();
    const DWORD end = EnumerationEnd(sizes, sizes.values);
    std::vector<std::string> names;
    names.reserve(sizes.values);
    std::vector<wchar_t> buf(sizes.maxValueName + 2);
    for (DWORD i = 0; i < end; ++i) {
      DWORD len = static_cast<DWORD>(buf.size());
      const LONG rc = RegEnumValueW(key_.get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc == ERROR_MORE_DATA) {
        buf.resize(buf.size() * 2 + 64);
        --i;
        continue;
      }
      if (rc != ERROR_SUCCESS) return false;
      names.push_back(Narrow(std::wstring_view(buf.data(), len)));
    }
    out = std::move(names);
    return true;
  }

  // One RegEnumValue a value gives its name, type and data: half the calls
  // of a listing of names and a query per value (each a round trip to the
  // registry server under Wine, a system call on Windows).
  bool Values(std::vector<NamedValue>& out, size_t limit) override {
    const Sizes sizes = QuerySizes();
    const DWORD end = EnumerationEnd(sizes, sizes.values);
    std::vector<NamedValue> values;
    values.reserve(sizes.values < limit ? sizes.values : limit);
    std::vector<wchar_t> name(sizes.maxValueName + 2);
    std::vector<std::uint8_t> data(sizes.maxValueData + 2 > 256 ? sizes.maxValueData + 2 : 256);
    int retries = 0;
    for (DWORD i = 0; i < end && values.size() < limit;) {
      DWORD nameLen = static_cast<DWORD>(name.size());
      DWORD dataLen = static_cast<DWORD>(data.size());
      DWORD type = 0;
      const LONG rc = RegEnumValueW(key_.get(), i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      // The value (or its name) grew since the sizes were asked: again, larger.
      if (rc == ERROR_MORE_DATA && ++retries < 8) {
        data.resize(dataLen > data.size() ? dataLen : data.size() * 2);
        if (name.size() < 16386) name.resize(16386);
        continue;
      }
      retries = 0;
      NamedValue v;
      if (rc == ERROR_SUCCESS) {
        v.name = Narrow(std::wstring_view(name.data(), nameLen));
        v.value.type = type;
        v.value.data.assign(data.begin(), data.begin() + dataLen);
      } else {
        // Its data cannot be read; its name still lists it.
        nameLen = static_cast<DWORD>(name.size());
        if (RegEnumValueW(key_.get(), i, name.data(), &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
          return false;
        }
        v.name = Narrow(std::wstring_view(name.data(), nameLen));
        v.status = QueryStatus::Failed;
      }
      values.push_back(std::move(v));
      ++i;
    }
    out = std::move(values);
    return true;
  }

  bool HasSubKeys() override {
    DWORD count = 0;
    return RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           count > 0;
  }

  QueryStatus Query(const std::string& name, RegValue& out) override {
    const std::wstring wname = Widen(name);
    std::vector<std::uint8_t> data(256);
    for (int attempt = 0; attempt < 8; ++attempt) {
      DWORD type = 0;
      DWORD size = static_cast<DWORD>(data.size());
      const LONG rc = RegQueryValueExW(key_.get(), wname.c_str(), nullptr, &type, data.data(), &size);
      if (rc == ERROR_FILE_NOT_FOUND) return QueryStatus::Missing;
      if (rc == ERROR_MORE_DATA) {
        data.resize(size > data.size() ? size : data.size() * 2);
        continue;  // the value may grow between the two calls
      }
      if (rc != ERROR_SUCCESS) return QueryStatus::Failed;
      data.resize(size);
      out.type = type;
      out.data = std::move(data);
      return QueryStatus::Ok;
    }
    return QueryStatus::Failed;
  }

  bool Set(const std::string& name, const RegValue& value) override {
    // RegSetValueExW stores a NUL after a text that lacks one when the memory
    // after the data holds one (Windows does so, and Wine after it); a guard
    // after the data keeps the stored bytes exactly those given.
    std::vector<std::uint8_t> data = value.data;
    data.insert(data.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return RegSetValueExW(key_.get(), Widen(name).c_str(), 0, value.type, data.data(),
                          static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
  }

  bool DeleteValue(const std::string& name) override {
    return RegDeleteValueW(key_.get(), Widen(name).c_str()) == ERROR_SUCCESS;
  }

 private:
  // The counts and longest names a listing needs, from one size query. They
  // are a hint for the buffers only where the query fails: Wine cannot tell
  // them for some keys (Perflib\009) that still enumerate.
  struct Sizes {
    bool queried = false;
    DWORD subKeys = 0, maxSubKeyName = 255, values = 0, maxValueName = 16383, maxValueData = 4096;
  };
  Sizes QuerySizes() {
    Sizes s;
    if (RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, &s.subKeys, &s.maxSubKeyName, nullptr, &s.values,
                         &s.maxValueName, &s.maxValueData, nullptr, nullptr) == ERROR_SUCCESS) {
      s.queried = true;
    } else {
      s = Sizes{};  // a failed query may have written some of them
    }
    return s;
  }
  // How far an enumeration runs. Where the size query told the count, it
  // stops there and saves the call that only answers "no more items" (a round
  // trip to the registry server under Wine, for every key a scan reads). The
  // count of a key below HKEY_CLASSES_ROOT is not trusted: Windows merges the
  // user's and the machine's classes there. Without a count it runs to the end.
  DWORD EnumerationEnd(const Sizes& sizes, DWORD count) const {
    return sizes.queried && countsExact_ ? count : MAXDWORD;
  }

  UniqueHkey key_;
  bool countsExact_;
};

}  // namespace

Win32Registry::Win32Registry() : extraAccess_(NativeRegistryView()) {}

std::unique_ptr<RegKey> Win32Registry::Open(RootHandle root, const std::string& path, RegAccess access,
                                            bool create) {
  const REGSAM sam = (access == RegAccess::Full ? KEY_ALL_ACCESS : KEY_READ) | extraAccess_;
  const std::wstring wpath = Widen(path);
  UniqueHkey key;
  LONG rc;
  if (create) {
    rc = RegCreateKeyExW(RootHkey(root), wpath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr,
                         key.put(), nullptr);
  } else {
    rc = RegOpenKeyExW(RootHkey(root), wpath.c_str(), 0, sam, key.put());
  }
  if (rc != ERROR_SUCCESS) return nullptr;
  return std::make_unique<Win32Key>(key.release(), root);
}

// Only the native view reaches the 32-bit keys at their Wow6432Node paths.
bool Win32Registry::HasWow32View() const { return (extraAccess_ & KEY_WOW64_64KEY) != 0; }

// Deletes the subkeys first, as RegDeleteKey removes only a key without any;
// keeps going past a key it may not delete so that as much as allowed goes.
bool Win32Registry::DeleteTree(RootHandle root, const std::string& path) {
  if (path.empty()) return false;
  bool all = true;
  {
    UniqueHkey key;
    if (RegOpenKeyExW(RootHkey(root), Widen(path).c_str(), 0, KEY_READ | extraAccess_, key.put()) !=
        ERROR_SUCCESS) {
      return false;
    }
    Win32Key lister(key.release(), root);
    std::vector<std::string> names;
    if (!lister.SubKeyNames(names)) return false;
    for (const auto& name : names) all = DeleteTree(root, path + "\\" + name) && all;
  }
  if (!all) return false;
  // In the view the key was opened in; plain RegDeleteKey would pick the
  // process's own (redirected) one.
  const REGSAM view = extraAccess_ & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  return RegDeleteKeyExW(RootHkey(root), Widen(path).c_str(), view, 0) == ERROR_SUCCESS;
}

}  // namespace found
