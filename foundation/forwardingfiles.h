// A file system in front of another that passes every call on: the base of
// the decorators that change a few answers (a scan's remembered existence
// answers, its judging of drives that are away) and leave the rest alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/platform.h"

namespace found {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
  PathKind KindOf(const std::string& path) override { return inner_.KindOf(path); }
  bool FindFiles(const std::string& pattern, std::vector<DirEntry>& out) override {
    return inner_.FindFiles(pattern, out);
  }
  bool DeleteOneFile(const std::string& path) override { return inner_.DeleteOneFile(path); }
  bool RemoveEmptyFolder(const std::string& path) override { return inner_.RemoveEmptyFolder(path); }
  bool CreateFolder(const std::string& path) override { return inner_.CreateFolder(path); }
  std::optional<std::string> LongPathName(const std::string& path) override { return inner_.LongPathName(path); }
  DriveKind KindOfDrive(char letter) override { return inner_.KindOfDrive(letter); }
  bool ReadWholeFile(const std::string& path, std::string& bytes) override { return inner_.ReadWholeFile(path, bytes); }
  bool WriteFileReplace(const std::string& path, const std::string& bytes) override {
    return inner_.WriteFileReplace(path, bytes);
  }

 protected:
  FileSystem& inner_;
};

}  // namespace found
