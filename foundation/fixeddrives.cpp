#include "foundation/fixeddrives.h"

#include <string_view>

#include "foundation/text.h"

namespace found {

DriveKind FixedDrivesOnly::KindOfDrive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return inner_.KindOfDrive(letter);
  std::optional<DriveKind>& kind = drives_[static_cast<size_t>(letter - 'A')];
  if (!kind) kind = inner_.KindOfDrive(letter);
  return *kind;
}

bool FixedDrivesOnly::CanJudge(const std::string& path) {
  std::string_view rest = path;
  // "\\?\C:\..." names its drive after the prefix; "\\?\UNC\..." and any
  // other path that begins with "\\" name a network share.
  if (rest.substr(0, 4) == "\\\\?\\") {
    rest.remove_prefix(4);
    if (rest.size() >= 4 && SameText(rest.substr(0, 4), "UNC\\")) return false;
  } else if (rest.substr(0, 2) == "\\\\") {
    return false;
  }
  if (rest.size() < 2 || rest[1] != ':') return true;
  const char letter = rest[0];
  const bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  return !isLetter || KindOfDrive(letter) == DriveKind::Fixed;
}

}  // namespace found
