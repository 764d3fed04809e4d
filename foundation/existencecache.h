// A file system in front of another that remembers the answers to existence
// and long-name questions. A scan asks about the same programs and folders
// again and again (across sections, search-path folders and each cut of a
// command line); within one scan the answers do not change. Everything else
// goes straight through. One thread only.
#pragma once

#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/forwardingfiles.h"

namespace found {

class ExistenceCache : public ForwardingFileSystem {
 public:
  explicit ExistenceCache(FileSystem& inner) : ForwardingFileSystem(inner) {}

  bool FileExists(const std::string& path) override { return KindOf(path) == PathKind::File; }
  bool DirectoryExists(const std::string& path) override { return KindOf(path) == PathKind::Folder; }
  // One question per distinct path answers both.
  PathKind KindOf(const std::string& path) override;
  std::optional<std::string> LongPathName(const std::string& path) override;

 private:
  // Keyed by the path upper-cased: Windows paths ignore case.
  std::unordered_map<std::string, PathKind> kinds_;
  std::unordered_map<std::string, std::optional<std::string>> longNames_;
};

}  // namespace found
