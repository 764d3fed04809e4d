// Facts of the running system found once at start-up: the Windows version and
// the standard folders, in the one record every part of a program reads.
#pragma once

#include <string>
#include <vector>

namespace found {

struct TGlobalVars {
  // Each folder is empty or a long path ending with "\".
  std::string AppDataDir;
  std::string ProgramFilesDir;
  std::string CommonFilesDir;
  std::string WindowsDir;
  std::string TempDir;
  std::string SystemDir;
  std::string AllUsersDir;
  std::string UserProfileDir;
  // On 64-bit Windows the native Program Files folders (ProgramW6432,
  // CommonProgramW6432), which a 32-bit program's ProgramFiles does not
  // name; empty elsewhere.
  std::string ProgramFiles64Dir;
  std::string CommonFiles64Dir;
  // Every user profile of the machine: the profiles ProfileList names (with
  // its Default and Public ones), every folder directly inside its profiles
  // folder and the running user's; each long, ending with "\".
  std::vector<std::string> ProfileDirs;
  // Every folder the shell knows by name: the running user's (and at the same
  // place in every other profile), all users', the default user's, and the
  // shell folders of other users whose settings are loaded; each long,
  // ending with "\". A user keeps data in each, so none is ever deleted.
  std::vector<std::string> KnownDirs;
  std::string OSVersion;  // "nt3.51", "95", "nt4.0", "98", "me", "2000", "xp" or empty
  // The PATH entries as they are (empty ones kept), then WindowsDir and SystemDir.
  std::vector<std::string> SearchPath;
};

// Written by InitGlobalVars before any window or worker exists, read freely after.
extern TGlobalVars GlobalVars;

// Fills GlobalVars from CurrentPlatform().system (and its registry, where
// the profiles are listed), replacing whatever it held.
void InitGlobalVars();

// The OSVersion name of a version; empty for any version the programs do not name.
std::string OSVersionName(unsigned major, unsigned minor, unsigned platform);

}  // namespace found
