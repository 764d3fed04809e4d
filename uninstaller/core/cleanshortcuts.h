// TCleanShortcuts: after a program was removed, recycles the shortcut files on
// the desktops, in the recent documents and in the Start menus of the All
// Users and the current user's profile that point into its folder.
#pragma once

#include <string>
#include <vector>

#include "foundation/thread.h"

namespace uninst {

// The six folders walked, in order.
std::vector<std::string> ShortcutFolders();

// Whether a shortcut target lies inside `targetFolder` (subfolders too):
// after token expansion the target's folder part, with a trailing backslash,
// starts with the folder with a trailing backslash, letter case ignored. A
// target naming the folder itself does not count.
bool TargetInFolder(const std::string& target, const std::string& targetFolder);

// Whether a shortcut points into `targetFolder`: `target` as the shell
// resolved it, `storedTarget` as the file holds it. On 64-bit Windows a stored
// %ProgramFiles% (or %CommonProgramFiles%) names the folder of whichever
// program made the shortcut, while our 32-bit shell always reads the 32-bit
// one: then the target counts in either Program Files folder, unless it
// exists outside `targetFolder` (another program's shortcut, alive).
bool ShortcutPointsInto(const std::string& target, const std::string& storedTarget, const std::string& targetFolder);

// Sends every ".lnk" file (any case) below the six folders that points into
// `targetFolder` (ShortcutPointsInto) to the recycle bin. Nothing for an empty
// or protected folder: a protected folder holds other programs, whose
// shortcuts must stay.
void CleanShortcuts(const std::string& targetFolder);

class TCleanShortcuts : public found::TThread {
 public:
  // Starts at once and frees itself when done; the creator keeps no reference.
  TCleanShortcuts(found::GuiDispatcher& gui, const std::string& targetFolder);

  const std::string TargetFolder;

 protected:
  void Execute() override;
};

}  // namespace uninst
