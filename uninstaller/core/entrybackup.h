// Keeping uninstall entries safe: registry-editor copies of single entries
// in the Backups folder with their index.ini, the rows of the restore dialog,
// restoring and deleting such copies, the whole Uninstall key as one file,
// deleting an entry's key, and the two values the properties dialog edits.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/platform.h"
#include "foundation/registry.h"
#include "uninstaller/core/resultdata.h"

namespace uninst {

// AppDataDir + "Quorvell\Tidewell\Backups\".
std::string BackupFolder();

// Exports the entry's key (subkeys included) to BackupFolder() + stamp and
// records "DisplyName" in the section stamp of index.ini. The stamp is the
// clock's, moved on past any stamp already in use, so two backups within one
// clock tick never share a file. True when the section and the file were
// written; a key that cannot be exported leaves the section and no file.
bool BackupEntry(const TResultData& entry);
bool BackupEntry(const EntryKey& key, const std::string& programName);

// Short date and long time of a stamp, the time left out at exactly midnight;
// a name that is no stamp is shown as it stands.
std::string BackupDateText(const std::string& stamp, found::Locale& locale);

struct RestoreRow {
  std::string caption;   // "DisplyName" of the section
  std::string dateText;  // the "Backup Date" column
  std::string stamp;     // the section and file name
  bool operator==(const RestoreRow&) const = default;
};

// One row per section of `folder` + "index.ini", sorted by stamp as text,
// case-insensitive, descending: newest first.
std::vector<RestoreRow> ListEntryBackups(const std::string& folder);

// Deletes the backup file (one already gone is fine), then the section; true
// when index.ini no longer has it.
bool DeleteEntryBackup(const std::string& folder, const std::string& stamp);

// Imports the backup file; false, with nothing written, when it is missing
// or has a line that cannot be read (the import tells the user which).
// Raises as the import does on a refused write.
bool RestoreEntryBackup(const std::string& folder, const std::string& stamp);

// The file "Backup Uninstall Info" writes: the chosen name, with ".reg"
// appended unless its extension already is ".reg" in any case.
std::string BackupAllFileName(const std::string& chosen);

// Every Uninstall key the list is read from, each entry with its subkeys, as
// registry-editor text in one file; false when nothing was written.
bool ExportAll(const std::string& fileName);

// What the user is told when a copy asked for could not be written.
std::string BackupFailedText(const std::string& programName);
std::string RemoveFailedText(const std::string& programName);
std::string SaveAllFailedText(const std::string& fileName);

// Imports a registry-editor file of either grammar; false, with nothing
// written, when it is missing or has a line that cannot be read (the import
// tells the user which).
bool ImportAll(const std::string& fileName);

// Deletes the entry's key with its subkeys; true when it is gone afterwards.
// An empty key name is refused: it would name the Uninstall key itself.
bool DeleteEntryKey(const EntryKey& key);

// "Remove this entry", once the user has agreed: backs the entry up (so the
// restore dialog can bring it back), then deletes its key. A key that could
// not be backed up is not deleted. A key already gone counts as removed.
enum class RemoveOutcome { Removed, NotBackedUp, NotRemoved };
RemoveOutcome BackUpAndRemoveEntry(const EntryKey& key, const std::string& programName);

// The entry's key opened for the properties dialog, without creating it; the
// registry object has no open key when the key is missing.
std::unique_ptr<found::TRegistry> OpenEntryForEdit(const EntryKey& key);

struct EntryProperties {
  std::string displayName;
  std::string uninstallString;
};
// "DisplayName" and "UninstallString" as the registry holds them now.
EntryProperties ReadEntryProperties(found::TRegistry& key);
// Writes both values trimmed, name first, each as text of the type it has
// now (expandable stays expandable; a missing one becomes plain). Raises
// found::ERegistryException when the key is not open or a write is refused.
void WriteEntryProperties(found::TRegistry& key, const std::string& displayName, const std::string& uninstallString);

// One listed entry whose uninstall command names nothing that exists.
struct AutofixRow {
  std::string name;      // ProgramName
  std::string command;   // UninstallCommand
  EntryKey key;
  int position = -1;     // in the ProgramList it came from
  bool operator==(const AutofixRow&) const = default;
};

// The entries, in list order, whose command fails CommandLineTargetExists.
std::vector<AutofixRow> InvalidEntries(const ProgramList& list);

// Backs every row up first when `backup` is set, then deletes the keys; a
// row whose backup was not written keeps its key. The key names deleted;
// `failures` gets what to tell the user about each row that stays.
std::vector<std::string> DeleteInvalidEntries(const std::vector<AutofixRow>& rows, bool backup,
                                              std::vector<std::string>* failures = nullptr);

}  // namespace uninst
