// A file system in front of another for a scan's existence questions: a path
// on a drive that is not a present fixed drive (a USB stick or a disc that
// is out, a network drive, a RAM disk, a letter no drive has) or on a network
// share cannot be found missing while its drive is away, so it counts as
// there, and nothing is asked of the drive. Each drive's kind is asked once.
// Everything else goes straight through. One thread only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "foundation/forwardingfiles.h"

namespace found {

class FixedDrivesOnly : public ForwardingFileSystem {
 public:
  explicit FixedDrivesOnly(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // Whether the path lies where its absence can be told: on a present fixed
  // drive, or relative (as the platform then looks in the current folder).
  [[nodiscard]] bool CanJudge(const std::string& path);

  bool FileExists(const std::string& path) override { return !CanJudge(path) || inner_.FileExists(path); }
  bool DirectoryExists(const std::string& path) override { return !CanJudge(path) || inner_.DirectoryExists(path); }
  PathKind KindOf(const std::string& path) override {
    return CanJudge(path) ? inner_.KindOf(path) : PathKind::File;
  }
  std::optional<std::string> LongPathName(const std::string& path) override {
    return CanJudge(path) ? inner_.LongPathName(path) : std::nullopt;
  }
  DriveKind KindOfDrive(char letter) override;

 private:
  std::array<std::optional<DriveKind>, 26> drives_;  // A to Z, once asked
};

}  // namespace found
