// What the fuzz targets share: an in-memory file system (a target runs
// millions of times, the host disk would dominate) and a platform made of it
// and the sandbox's code page, messages and clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/platform.h"
#include "foundation/text.h"

namespace fuzz {

// A broken property: what and on which input, then the abort the fuzzer
// reports as a crash.
[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: \"%s\"\n", what, detail.c_str());
  std::abort();
}

// Files and folders by their full Windows path, names compared as Windows
// compares them. Patterns are not expanded: FindFiles answers a plain name.
class MemoryFiles : public found::FileSystem {
 public:
  bool FileExists(const std::string& path) override { return files_.count(path) != 0; }
  bool DirectoryExists(const std::string& path) override { return folders_.count(WithoutBackslash(path)) != 0; }
  bool FindFiles(const std::string& pattern, std::vector<found::DirEntry>& out) override {
    const auto it = files_.find(pattern);
    if (it == files_.end()) return false;
    found::DirEntry e;
    e.name = it->first.substr(it->first.find_last_of('\\') + 1);
    e.attributes = found::kAttrArchive;
    e.size = it->second.size();
    out = {e};
    return true;
  }
  bool DeleteOneFile(const std::string& path) override { return files_.erase(path) != 0; }
  bool RemoveEmptyFolder(const std::string& path) override { return folders_.erase(WithoutBackslash(path)) != 0; }
  bool CreateFolder(const std::string& path) override { return folders_.insert(WithoutBackslash(path)).second; }
  std::optional<std::string> LongPathName(const std::string&) override { return std::nullopt; }
  bool ReadWholeFile(const std::string& path, std::string& bytes) override {
    const auto it = files_.find(path);
    if (it == files_.end()) return false;
    bytes = it->second;
    return true;
  }
  bool WriteFileReplace(const std::string& path, const std::string& bytes) override {
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos || !DirectoryExists(path.substr(0, cut))) return false;
    files_[path] = bytes;
    return true;
  }

  void Clear() {
    files_.clear();
    folders_.clear();
  }

 private:
  static std::string WithoutBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
  }

  std::map<std::string, std::string, found::TextLess> files_;
  std::set<std::string, found::TextLess> folders_;
};

// Reads pieces of the input in turn: lines for names, the rest as a blob.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {}
  // Up to the next LF (not included); empty once the input is used up.
  std::string Line() {
    if (at_ >= text_.size()) return std::string();
    const size_t end = text_.find('\n', at_);
    const size_t stop = end == std::string::npos ? text_.size() : end;
    std::string line = text_.substr(at_, stop - at_);
    at_ = end == std::string::npos ? text_.size() : end + 1;
    return line;
  }
  std::string Rest() {
    std::string rest = at_ < text_.size() ? text_.substr(at_) : std::string();
    at_ = text_.size();
    return rest;
  }

 private:
  std::string text_;
  size_t at_ = 0;
};

}  // namespace fuzz
