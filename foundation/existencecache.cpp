#include "foundation/existencecache.h"

#include "foundation/text.h"

namespace found {

PathKind ExistenceCache::KindOf(const std::string& path) {
  std::string key = UpperCase(path);
  if (const auto it = kinds_.find(key); it != kinds_.end()) return it->second;
  const PathKind kind = inner_.KindOf(path);
  kinds_.emplace(std::move(key), kind);
  return kind;
}

std::optional<std::string> ExistenceCache::LongPathName(const std::string& path) {
  // The long name keeps the case of what was asked where it cannot tell
  // better, so the key keeps it too.
  if (const auto it = longNames_.find(path); it != longNames_.end()) return it->second;
  return longNames_[path] = inner_.LongPathName(path);
}

}  // namespace found
