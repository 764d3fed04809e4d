/*
 * Implements TRegistry, a cursor over a RegistryStore that holds a root, at most one open key and
 * that key's path; all value reads and writes go through the open key. A value is a type plus raw
 * bytes: text is UTF-16LE ending in a NUL pair, and a DWORD is four little-endian bytes. Open
 * resolves a relative name against the key already open, so successive opens nest, and SetRootKey
 * and CloseKey drop the open key. The typed readers throw ERegistryException on a wrong type,
 * although ReadString returns empty text for a missing value.
 */
#include "foundation/registry.h"

#include <cassert>
#include <cstring>

#include "foundation/text.h"

namespace found {

// For example, "A" becomes {41, 00, 00, 00}. The reserve counts one extra unit for the terminator.
std::vector<std::uint8_t> EncodeRegText(const std::string& utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  std::vector<std::uint8_t> out;
  out.reserve((wide.size() + 1) * 2);
  for (char16_t c : wide) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  // DecodeRegText stops at the first NUL unit, so this terminator keeps encoded text decodable.
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::optional<std::uint32_t> DwordOf(const RegValue& value) {
  const std::vector<std::uint8_t>& d = value.data;
  if (value.type != kRegDword || d.size() != 4) return std::nullopt;
  // The byte d[3] is widened to 32 bits before the shift of 24, which keeps values of 0x80 and
  // above out of int overflow. For example, {78, 56, 34, 12} gives 0x12345678.
  return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

std::string DecodeRegText(const std::vector<std::uint8_t>& data) {
  std::u16string wide;
  wide.reserve(data.size() / 2);
  // An odd last byte is ignored, and an embedded NUL ends the text. Data with no terminator is
  // decoded in full.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    wide += c;
  }
  return Utf16ToUtf8(wide);
}

// Uses the platform's registry store, which is dereferenced here and so must be set.
TRegistry::TRegistry() : TRegistry(*CurrentPlatform().registry) {}

// Records the creating thread so that CheckThread can assert every later call comes from it.
TRegistry::TRegistry(RegistryStore& store) : store_(store), owner_(std::this_thread::get_id()) {}

TRegistry::~TRegistry() = default;

// The check is an assert, so it only runs in builds where NDEBUG is not defined.
void TRegistry::CheckThread() const {
  // A registry object belongs to the thread that made it.
  assert(std::this_thread::get_id() == owner_);
}

void TRegistry::SetRootKey(RootHandle root) {
  // The key is closed first so that a key opened under the old root does not stay open under the
  // new one.
  CloseKey();
  root_ = root;
}

// Suppose the open path is "Software\X". Then "Y" gives "Software\X\Y", "\Y" gives "Y" from the
// root, and "" gives "Software\X". With no key open the name is used as it is. One trailing
// backslash is dropped, so "\" gives "", the root itself.
std::string TRegistry::ResolvePath(const std::string& key) const {
  std::string path;
  if (!key.empty() && key[0] == '\\') {
    path = key.substr(1);
  } else if (key_ && !currentPath_.empty()) {
    path = key.empty() ? currentPath_ : currentPath_ + "\\" + key;
  } else {
    path = key;
  }
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

bool TRegistry::Open(const std::string& key, RegAccess access, bool canCreate) {
  CheckThread();
  std::string path = ResolvePath(key);
  auto opened = store_.Open(root_, path, access, canCreate);
  // State changes only on success, so a failed open keeps the previous key and path.
  if (!opened) return false;
  key_ = std::move(opened);
  currentPath_ = std::move(path);
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  return Open(key, RegAccess::Full, canCreate);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  return Open(key, RegAccess::Read, false);
}

void TRegistry::CloseKey() {
  key_.reset();
  currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key) {
  CheckThread();
  // Opens and discards a read-only handle, leaving the current key as it was; a relative name
  // still resolves against it.
  return store_.Open(root_, ResolvePath(key), RegAccess::Read, false) != nullptr;
}

bool TRegistry::ValueExists(const std::string& name) {
  RegValue value;
  // A read that fails counts as absent, just like a missing value.
  return ReadRaw(name, value) == QueryStatus::Ok;
}

bool TRegistry::HasSubKeys() { return key_ && key_->HasSubKeys(); }

bool TRegistry::GetKeyNames(std::vector<std::string>& list) {
  list.clear();
  if (!key_) return false;
  // The list is cleared again on failure so that the caller never sees a partial list.
  if (key_->SubKeyNames(list)) return true;
  list.clear();
  return false;
}

bool TRegistry::GetValueNames(std::vector<std::string>& list) {
  list.clear();
  if (!key_) return false;
  if (key_->ValueNames(list)) return true;
  list.clear();
  return false;
}

bool TRegistry::GetValues(std::vector<NamedValue>& list) {
  CheckThread();
  list.clear();
  if (!key_) return false;
  if (key_->Values(list)) return true;
  list.clear();
  return false;
}

QueryStatus TRegistry::ReadRaw(const std::string& name, RegValue& out) {
  CheckThread();
  if (!key_) return QueryStatus::Missing;
  return key_->Query(name, out);
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  RegValue value;
  // A missing value, and any type other than these four, give rdUnknown.
  if (ReadRaw(name, value) != QueryStatus::Ok) return TRegDataType::rdUnknown;
  switch (value.type) {
    case kRegSz: return TRegDataType::rdString;
    case kRegExpandSz: return TRegDataType::rdExpandString;
    case kRegDword: return TRegDataType::rdInteger;
    case kRegBinary: return TRegDataType::rdBinary;
    default: return TRegDataType::rdUnknown;
  }
}

int TRegistry::GetDataSize(const std::string& name) {
  RegValue value;
  // The result -1 covers both a missing value and a failed read.
  if (ReadRaw(name, value) != QueryStatus::Ok) return -1;
  return static_cast<int>(value.data.size());
}

std::string TRegistry::ReadString(const std::string& name) {
  RegValue value;
  const QueryStatus status = ReadRaw(name, value);
  // A missing value returns empty text without throwing, but a failed read throws. Expand strings
  // are returned unexpanded.
  if (status == QueryStatus::Missing) return std::string();
  if (status == QueryStatus::Failed || (value.type != kRegSz && value.type != kRegExpandSz)) {
    throw ERegistryException("Invalid data type for '" + name + "'");
  }
  return DecodeRegText(value.data);
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  RegValue value;
  // The value must be exactly a 4-byte DWORD; unlike ReadString, a missing value throws here.
  const std::optional<std::uint32_t> v = ReadRaw(name, value) == QueryStatus::Ok ? DwordOf(value) : std::nullopt;
  if (!v) throw ERegistryException("Invalid data type for '" + name + "'");
  // Values above 0x7FFFFFFF come back negative, so 0xFFFFFFFF gives -1.
  return static_cast<std::int32_t>(*v);
}

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int size) {
  RegValue value;
  const bool found = ReadRaw(name, value) == QueryStatus::Ok;
  // Binary and the types without a reader of their own; text and numbers have theirs.
  const bool typed = value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegDword;
  // When it throws, the buffer is left untouched; a buffer smaller than the data also throws. The
  // return value is the number of bytes copied.
  if (!found || typed || static_cast<int>(value.data.size()) > size) {
    throw ERegistryException("Invalid data type for '" + name + "'");
  }
  if (!value.data.empty()) std::memcpy(buffer, value.data.data(), value.data.size());
  return static_cast<int>(value.data.size());
}

void TRegistry::WriteRaw(const std::string& name, const RegValue& value) {
  CheckThread();
  // It also throws when no key is open.
  if (!key_ || !key_->Set(name, value)) {
    throw ERegistryException("Failed to set data for '" + name + "'");
  }
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteRaw(name, RegValue{kRegSz, EncodeRegText(value)});
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteRaw(name, RegValue{kRegExpandSz, EncodeRegText(value)});
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  // The cast to unsigned keeps the shifts well defined, so -1 is stored as FF FF FF FF.
  const auto v = static_cast<std::uint32_t>(value);
  WriteRaw(name, RegValue{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}});
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int size) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // A negative or zero size stores an empty binary value.
  WriteRaw(name, RegValue{kRegBinary, std::vector<std::uint8_t>(bytes, bytes + (size > 0 ? size : 0))});
}

bool TRegistry::DeleteKey(const std::string& key) {
  CheckThread();
  const std::string path = ResolvePath(key);
  // The names "\" and "", and any name resolving to an empty path, refuse to delete instead of
  // removing the root.
  if (path.empty()) return false;  // a root cannot be deleted
  return store_.DeleteTree(root_, path);
}

bool TRegistry::DeleteValue(const std::string& name) {
  CheckThread();
  // Returns false when no key is open.
  return key_ && key_->DeleteValue(name);
}

}  // namespace found
