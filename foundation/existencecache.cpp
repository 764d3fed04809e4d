#include "foundation/existencecache.h"

#include "foundation/text.h"

namespace found {

bool ExistenceCache::FileExists(const std::string& path) {
  const std::string key = UpperCase(path);
  if (const auto it = files_.find(key); it != files_.end()) return it->second;
  return files_[key] = inner_.FileExists(path);
}

bool ExistenceCache::DirectoryExists(const std::string& path) {
  const std::string key = UpperCase(path);
  if (const auto it = folders_.find(key); it != folders_.end()) return it->second;
  return folders_[key] = inner_.DirectoryExists(path);
}

std::optional<std::string> ExistenceCache::LongPathName(const std::string& path) {
  // The long name keeps the case of what was asked where it cannot tell
  // better, so the key keeps it too.
  if (const auto it = longNames_.find(path); it != longNames_.end()) return it->second;
  return longNames_[path] = inner_.LongPathName(path);
}

}  // namespace found
