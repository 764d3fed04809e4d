// The main window's commands over uninstall entries: each is one call from
// its action, and tells the window what it must do afterwards (drop the
// entry, or list the programs again).
#pragma once

#include "uninstaller/core/resultdata.h"
#include "widgets/window.h"

namespace uninst {

// "Backup this entry": a copy of the entry's key in the Backups folder.
// Nothing for a null entry; a copy that could not be written is reported.
bool BackupEntryCommand(const TResultData* entry);

// "Remove this entry": asks, then backs the entry up and deletes its key; a
// backup or deletion that fails is told and the key stays. True when the key
// is gone: the caller drops the entry from its list.
[[nodiscard]] bool RemoveEntryCommand(const TResultData* entry);

// "Restore Removed Entries": the restore dialog, modal over `owner`. True
// when a backup was restored: the caller lists the programs again.
[[nodiscard]] bool RestoreRemovedCommand(widgets::Form& owner);

// "Backup Uninstall Info": the whole Uninstall key into a chosen .reg file.
void BackupAllCommand();

// "Restore Uninstall Info": imports a chosen .reg file. True when it was
// imported: the caller lists the programs again.
[[nodiscard]] bool RestoreAllCommand();

// "AutoFix invalid entries": finds the entries of `list` whose uninstaller is
// missing and offers to delete them. True when they were deleted: the caller
// lists the programs again.
[[nodiscard]] bool AutofixCommand(widgets::Form& owner, const ProgramList& list);

// "Modify properties": the properties dialog for the entry, modal over
// `owner`. On OK the entry's UninstallCommand holds the new command; the
// list is not refreshed. Nothing for a null entry. True after OK.
bool ModifyCommand(widgets::Form& owner, TResultData* entry);

}  // namespace uninst
