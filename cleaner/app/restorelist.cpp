/*
 * Lists, deletes and restores the registry backups kept in one folder. The folder's index.ini
 * holds one section per backup, named like the backup's file.
 */
#include "cleaner/app/restorelist.h"

#include <algorithm>

#include "foundation/backupstamp.h"
#include "foundation/datetime.h"
#include "foundation/functions.h"
#include "foundation/inifile.h"
#include "foundation/ioregistry.h"
#include "foundation/text.h"

namespace cleaner {
namespace {

}  // namespace

std::string BackupCaption(const std::string& name, found::Locale& locale) {
  return "Backup - " + found::StampDateText(name, locale);
}

std::string BackupSizeText(std::uint64_t bytes, const std::string& thousandSeparator) {
  // The size in KB is bytes / 1024 plus one. 0 bytes shows as "1KB", and 2,500,000 bytes gives
  // 2442, shown as "2,442KB" with a comma separator.
  const std::string digits = std::to_string(bytes / 1024 + 1);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each digit that has a multiple of three digits after it. For "2442"
    // that is only before index 1.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += thousandSeparator;
    text += digits[i];
  }
  return text + "KB";
}

std::vector<BackupEntry> ListBackups(const std::string& folder) {
  found::Locale& locale = *found::CurrentPlatform().locale;
  const std::string thousandSeparator = locale.ThousandSeparator();
  // The folder is joined to the file name without a separator, so it must already end with one.
  const found::TIniFile index(folder + "index.ini");
  std::vector<BackupEntry> entries;
  for (const std::string& name : index.ReadSections()) {
    entries.push_back({BackupCaption(name, locale), BackupSizeText(found::FileSizeOf(folder + name), thousandSeparator),
                       name});
  }
  // The entries are in descending name order as CompareText orders names; equal names keep the
  // index's order.
  std::stable_sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return found::CompareText(a.name, b.name) > 0;
  });
  return entries;
}

bool DeleteBackup(const std::string& folder, const std::string& name) {
  // A file that is gone already must not keep its section alive.
  (void)found::CurrentPlatform().files->DeleteOneFile(folder + name);
  // The section is erased whatever the deletion did, and the result reports only the erase.
  found::TIniFile index(folder + "index.ini");
  return index.EraseSection(name);
}

bool RestoreBackup(const std::string& folder, const std::string& name) {
  found::TIORegistry importer;
  importer.ImportSource = found::TExpImpSource::eiFile;
  return importer.ImportRegistry(folder + name);
}

}  // namespace cleaner
