// The sandbox laid out as a Windows XP machine with one user, as the native
// tests of the scanners and of the uninstall manager expect it: drive C:, the
// environment, the system folders, and GlobalVars read from them.
#pragma once

#include <string>

#include "foundation/backends/sandbox/sandbox_files.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/globals.h"

namespace testmachine {

// Every missing folder of the path (parents first).
inline void MakeFolder(found::SandboxFileSystem& files, const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find('\\', start);
    const std::string partial = path.substr(0, end == std::string::npos ? path.size() : end);
    if (partial.size() > 2) (void)files.CreateFolder(partial);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// Call after the sandbox has its drive C: and is installed.
inline void SetUpXpMachine(found::SandboxPlatform& sandbox) {
  auto& system = sandbox.system;
  system.SetVersion({5, 1, 2});
  system.SetEnvironment("windir", "C:\\WINDOWS");
  system.SetEnvironment("ProgramFiles", "C:\\Program Files");
  system.SetEnvironment("CommonProgramFiles", "C:\\Program Files\\Common Files");
  system.SetEnvironment("APPDATA", "C:\\Documents and Settings\\user\\Application Data");
  system.SetEnvironment("TEMP", "C:\\Documents and Settings\\user\\Local Settings\\Temp");
  system.SetEnvironment("ALLUSERSPROFILE", "C:\\Documents and Settings\\All Users");
  system.SetEnvironment("USERPROFILE", "C:\\Documents and Settings\\user");
  system.SetEnvironment("Path", "C:\\WINDOWS\\system32;C:\\WINDOWS");
  system.SetSystemDirectory("C:\\WINDOWS\\system32");
  for (const char* dir : {"C:\\WINDOWS\\system32", "C:\\Program Files\\Common Files",
                          "C:\\Documents and Settings\\user\\Application Data",
                          "C:\\Documents and Settings\\user\\Local Settings\\Temp",
                          "C:\\Documents and Settings\\All Users"}) {
    MakeFolder(sandbox.files, dir);
  }
  found::InitGlobalVars();
}

}  // namespace testmachine
