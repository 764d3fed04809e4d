// The main window's uninstall commands: "Remove" (actUninstall, btnUninstall),
// "Uninstall selected", "Change" (btnChange) and the retry of a pending
// folder deletion at start-up.
// The workflow itself is uninstaller/core/uninstallflow; this unit gives it
// its windows and the main window's list.
#pragma once

#include <functional>
#include <string>

#include "foundation/thread.h"
#include "uninstaller/core/resultdata.h"
#include "widgets/window.h"

namespace uninst {

class TfrmUninstaller;

// What the commands need of the main window.
struct UninstallWindow {
  widgets::Form* owner = nullptr;  // the dialogs centre on it
  found::GuiDispatcher* gui = nullptr;
  const ProgramList* programs = nullptr;
  int selected = -1;  // the first selected row, -1 for none
  std::function<void(int position)> dropEntry;
  std::function<void()> refresh;
  // Writes a backup of the entry's key; false when none could be written.
  std::function<bool(const TResultData&)> backupEntry;
  // Runs on the GUI thread when a shortcut cleanup started by Remove ended.
  std::function<void()> shortcutsCleaned;
};

// The main window's side, taken from its public interface.
UninstallWindow UninstallWindowOf(TfrmUninstaller& main, found::GuiDispatcher& gui,
                                  std::function<bool(const TResultData&)> backupEntry);

// actUninstallExecute: runs the selected program's uninstaller and cleans up.
void UninstallSelected(const UninstallWindow& window);
// "Uninstall selected": asks, runs the uninstallers of the programs ticked in
// the list one after another behind the progress window, shows the summary,
// and sends the folders ticked there to the recycle bin.
void UninstallChosenPrograms(const UninstallWindow& window);
// btnChangeClick: runs the selected program's modify command.
void ChangeSelected(const UninstallWindow& window);
// At start-up: retries the folder deletion left pending by an earlier run.
void RemovePendingFolder();

}  // namespace uninst
