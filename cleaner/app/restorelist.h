// The backups of earlier repairs as the restore dialog lists them: one entry
// per index.ini section, newest first, and deleting or restoring one. A
// backup's name is its stamp, the date-time number of the moment it was made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/platform.h"

namespace cleaner {

struct BackupEntry {
  std::string caption;   // "Backup - " and the stamp as date and time
  std::string sizeText;  // "1KB", "1,025KB"
  std::string name;      // the index.ini section and the file in the folder
  bool operator==(const BackupEntry&) const = default;
};

// "Backup - " and the stamp in the short date and long time formats, the time
// left out at midnight; a name that is no stamp is shown as it stands.
std::string BackupCaption(const std::string& name, found::Locale& locale);

// The size in whole kilobytes plus one, in groups of three: 1023 bytes ->
// "1KB", 1024 -> "2KB", 1048576 -> "1,025KB".
std::string BackupSizeText(std::uint64_t bytes, const std::string& thousandSeparator);

// The backups of `folder` (ending with "\"), sorted by name, case-insensitive,
// descending, so later backups come first. A missing file counts as 0 bytes.
std::vector<BackupEntry> ListBackups(const std::string& folder);

// Deletes the backup file (one already gone is fine) and then its section;
// true when index.ini no longer has the section.
[[nodiscard]] bool DeleteBackup(const std::string& folder, const std::string& name);

// Imports the backup file into the registry; false, with nothing written,
// when the file is missing or has a line that cannot be read (the import
// tells the user which). A refused write raises, as the import does.
bool RestoreBackup(const std::string& folder, const std::string& name);

}  // namespace cleaner
