#include "uninstaller/core/entrybackup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "foundation/backupstamp.h"
#include "foundation/datetime.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/inifile.h"
#include "foundation/ioregistry.h"
#include "foundation/text.h"
#include "foundation/textfile.h"

namespace uninst {
namespace {

constexpr const char* kIndexName = "index.ini";
constexpr const char* kNameKey = "DisplyName";

}  // namespace

std::string BackupFolder() { return found::GlobalVars.AppDataDir + "Quorvell\\Tidewell\\Backups\\"; }

bool BackupEntry(const TResultData& entry) { return BackupEntry(entry.Key(), entry.ProgramName); }

bool BackupEntry(const EntryKey& key, const std::string& programName) {
  if (found::GlobalVars.AppDataDir.empty() || key.name.empty()) return false;
  const std::string folder = BackupFolder();
  if (!found::ForceFolders(folder)) return false;
  found::TIniFile index(folder + kIndexName);
  const std::string stamp = found::UnusedStamp(folder).text;

  // The index is kept in the code page; a name it cannot hold is noted as
  // far as it can, and the backup itself keeps every name whole.
  if (!index.WriteString(stamp, kNameKey, found::KeptInCodePage(programName))) return false;
  found::TIORegistry exporter;
  exporter.ExportDestination = found::TExpImpSource::eiFile;
  // The file names its root and path, so a restore puts the key back where it was.
  const bool exported = exporter.ExportKey(key.RootName(), key.Path(), folder + stamp, true) &&
                        found::CurrentPlatform().files->FileExists(folder + stamp);
  // A section without its file would be offered for a restore that cannot be.
  if (!exported) (void)index.EraseSection(stamp);
  return exported;
}

std::string BackupDateText(const std::string& stamp, found::Locale& locale) {
  return found::StampDateText(stamp, locale);
}

std::vector<RestoreRow> ListEntryBackups(const std::string& folder) {
  found::Locale& locale = *found::CurrentPlatform().locale;
  const found::TIniFile index(folder + kIndexName);
  std::vector<RestoreRow> rows;
  for (const std::string& stamp : index.ReadSections()) {
    rows.push_back({index.ReadString(stamp, kNameKey, ""), BackupDateText(stamp, locale), stamp});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const RestoreRow& a, const RestoreRow& b) {
    return found::CompareText(a.stamp, b.stamp) > 0;
  });
  return rows;
}

bool DeleteEntryBackup(const std::string& folder, const std::string& stamp) {
  // A file that is gone already must not keep its section alive.
  (void)found::CurrentPlatform().files->DeleteOneFile(folder + stamp);
  found::TIniFile index(folder + kIndexName);
  return index.EraseSection(stamp);
}

bool RestoreEntryBackup(const std::string& folder, const std::string& stamp) { return ImportAll(folder + stamp); }

std::string BackupAllFileName(const std::string& chosen) {
  const size_t dot = chosen.find_last_of(".\\/");
  const bool hasReg = dot != std::string::npos && chosen[dot] == '.' && found::UpperCase(chosen.substr(dot)) == ".REG";
  return hasReg ? chosen : chosen + ".reg";
}

bool ExportAll(const std::string& fileName) {
  // Every place the list is read from, in one file.
  found::TIORegistry exporter;
  exporter.ExportDestination = found::TExpImpSource::eiProperty;
  for (const UninstallPlace& place : UninstallPlaces()) {
    found::TRegistry probe;
    probe.SetRootKey(place.root);
    if (!probe.KeyExists(place.path)) continue;
    if (!exporter.ExportKey(EntryKey(place.root, place.path, "").RootName(), place.path, "", true)) return false;
  }
  return !exporter.RegistryData.empty() && exporter.SaveRegistryData(fileName);
}

std::string BackupFailedText(const std::string& programName) {
  return "The entry of " + programName + " could not be backed up.";
}

std::string RemoveFailedText(const std::string& programName) {
  return "The entry of " + programName + " could not be removed.";
}

std::string SaveAllFailedText(const std::string& fileName) {
  return "Uninstall information could not be saved to: " + fileName;
}

bool ImportAll(const std::string& fileName) {
  found::TIORegistry importer;
  importer.ImportSource = found::TExpImpSource::eiFile;
  return importer.ImportRegistry(fileName);
}

bool DeleteEntryKey(const EntryKey& key) {
  if (found::Trim(key.name).empty()) return false;
  found::TRegistry reg;
  reg.SetRootKey(key.root);
  (void)reg.DeleteKey(key.Path());
  return !reg.KeyExists(key.Path());
}

RemoveOutcome BackUpAndRemoveEntry(const EntryKey& key, const std::string& programName) {
  found::TRegistry reg;
  reg.SetRootKey(key.root);
  if (!found::Trim(key.name).empty() && !reg.KeyExists(key.Path())) return RemoveOutcome::Removed;
  if (!BackupEntry(key, programName)) return RemoveOutcome::NotBackedUp;
  return DeleteEntryKey(key) ? RemoveOutcome::Removed : RemoveOutcome::NotRemoved;
}

std::unique_ptr<found::TRegistry> OpenEntryForEdit(const EntryKey& key) {
  auto reg = std::make_unique<found::TRegistry>();
  reg->SetRootKey(key.root);
  if (!key.name.empty()) (void)reg->OpenKey(key.Path(), false);
  return reg;
}

EntryProperties ReadEntryProperties(found::TRegistry& key) {
  EntryProperties p;
  if (!key.HasOpenKey()) return p;
  p.displayName = key.ReadString("DisplayName");
  p.uninstallString = key.ReadString("UninstallString");
  return p;
}

namespace {

// An expandable value ("%ProgramFiles%\App\uninst.exe") must go on expanding.
void WriteTextKeepingType(found::TRegistry& key, const std::string& name, const std::string& text) {
  if (key.HasOpenKey() && key.GetDataType(name) == found::TRegDataType::rdExpandString) {
    key.WriteExpandString(name, text);
  } else {
    key.WriteString(name, text);
  }
}

}  // namespace

void WriteEntryProperties(found::TRegistry& key, const std::string& displayName, const std::string& uninstallString) {
  WriteTextKeepingType(key, "DisplayName", found::Trim(displayName));
  WriteTextKeepingType(key, "UninstallString", found::Trim(uninstallString));
}

std::vector<AutofixRow> InvalidEntries(const ProgramList& list) {
  std::vector<AutofixRow> rows;
  for (int i = 0; i < list.Count(); ++i) {
    const TResultData* e = list.At(i);
    if (!e || found::CommandLineTargetExists(e->UninstallCommand, found::Tool::UninstallManager)) continue;
    rows.push_back({e->ProgramName, e->UninstallCommand, e->Key(), i});
  }
  return rows;
}

std::vector<std::string> DeleteInvalidEntries(const std::vector<AutofixRow>& rows, bool backup,
                                              std::vector<std::string>* failures) {
  std::vector<bool> backedUp(rows.size(), true);
  if (backup) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      backedUp[i] = BackupEntry(rows[i].key, rows[i].name);
    }
  }
  std::vector<std::string> deleted;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A key whose copy was asked for but not written is left alone.
    if (!backedUp[i]) {
      if (failures) failures->push_back(BackupFailedText(rows[i].name));
    } else if (DeleteEntryKey(rows[i].key)) {
      deleted.push_back(rows[i].key.name);
    } else if (failures) {
      failures->push_back(RemoveFailedText(rows[i].name));
    }
  }
  return deleted;
}

}  // namespace uninst
