#include "uninstaller/core/entrybackup.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "foundation/datetime.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/inifile.h"
#include "foundation/ioregistry.h"
#include "foundation/text.h"

namespace uninst {
namespace {

constexpr const char* kIndexName = "index.ini";
constexpr const char* kNameKey = "DisplyName";
constexpr const char* kRootName = "HKEY_LOCAL_MACHINE";

// 0001-01-01 and the day after 9999-12-31, the range the date formats cover.
constexpr double kFirstDay = -693593;
constexpr double kEndDay = 2958466;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "-"? digits, then optionally the separator and digits; nothing else.
std::optional<double> ReadPlainNumber(const std::string& text, const std::string& separator) {
  std::string plain;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') plain += text[i++];
  const size_t intStart = i;
  while (i < text.size() && IsDigit(text[i])) plain += text[i++];
  if (i == intStart) return std::nullopt;
  if (i < text.size()) {
    if (separator.empty() || text.compare(i, separator.size(), separator) != 0) return std::nullopt;
    i += separator.size();
    plain += '.';
    const size_t fracStart = i;
    while (i < text.size() && IsDigit(text[i])) plain += text[i++];
    if (i == fracStart || i != text.size()) return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

bool StampInUse(const std::string& folder, const found::TIniFile& index, const std::string& stamp) {
  for (const std::string& section : index.ReadSections()) {
    if (found::SameText(section, stamp)) return true;
  }
  return found::CurrentPlatform().files->FileExists(folder + stamp);
}

}  // namespace

std::string BackupFolder() { return found::GlobalVars.AppDataDir + "Quorvell\\Tidewell\\Backups\\"; }

std::string StampText(double moment, const std::string& decimalSeparator) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", moment);
  std::string name = buffer;
  const size_t point = name.find('.');
  if (point != std::string::npos) name.replace(point, 1, decimalSeparator);
  return name;
}

double NextStampMoment(double moment, const std::string& decimalSeparator) {
  const std::string now = StampText(moment, decimalSeparator);
  // The last of 15 significant digits; doubled until the text moves, for
  // values where rounding swallows one step.
  const double magnitude = std::fabs(moment) < 1 ? 1 : std::fabs(moment);
  double step = std::pow(10.0, std::floor(std::log10(magnitude)) - 14);
  for (int i = 0; i < 64; ++i, step *= 2) {
    const double next = moment + step;
    if (StampText(next, decimalSeparator) != now) return next;
  }
  return std::nextafter(moment, kEndDay);
}

bool BackupEntry(const TResultData& entry) { return BackupEntry(entry.KeyName, entry.ProgramName); }

bool BackupEntry(const std::string& keyName, const std::string& programName) {
  if (found::GlobalVars.AppDataDir.empty() || keyName.empty()) return false;
  const std::string folder = BackupFolder();
  if (!found::ForceFolders(folder)) return false;
  found::Locale& locale = *found::CurrentPlatform().locale;
  const std::string separator = locale.DecimalSeparator();
  found::TIniFile index(folder + kIndexName);

  // The clock may not have moved since the last backup: take its reading
  // again, and when that is still taken, step past it, so no stamp is reused.
  double moment = locale.Now();
  std::string stamp = StampText(moment, separator);
  while (StampInUse(folder, index, stamp)) {
    const double fresh = locale.Now();
    moment = fresh > moment ? fresh : NextStampMoment(moment, separator);
    stamp = StampText(moment, separator);
  }

  if (!index.WriteString(stamp, kNameKey, programName)) return false;
  found::TIORegistry exporter;
  exporter.ExportDestination = found::TExpImpSource::eiFile;
  const bool exported = exporter.ExportKey(kRootName, EntryKeyPath(keyName), folder + stamp, true);
  return exported && found::CurrentPlatform().files->FileExists(folder + stamp);
}

std::optional<double> ReadBackupStamp(const std::string& name, const std::string& decimalSeparator) {
  std::optional<double> stamp = ReadPlainNumber(name, decimalSeparator);
  if (!stamp) stamp = ReadPlainNumber(name, ".");
  if (!stamp) stamp = ReadPlainNumber(name, ",");
  if (!stamp || *stamp < kFirstDay || *stamp >= kEndDay) return std::nullopt;
  return stamp;
}

std::string BackupDateText(const std::string& stamp, found::Locale& locale) {
  const std::optional<double> moment = ReadBackupStamp(stamp, locale.DecimalSeparator());
  if (!moment) return stamp;
  std::string text = locale.ShortDate(*moment);
  // As the platform's date-and-time format does it: no time at 00:00:00.
  const found::DateTimeParts parts = found::DecodeDateTime(*moment);
  if (parts.hour != 0 || parts.minute != 0 || parts.second != 0) text += " " + locale.LongTime(*moment);
  return text;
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
  found::TIORegistry exporter;
  exporter.ExportDestination = found::TExpImpSource::eiFile;
  return exporter.ExportKey(kRootName, kUninstallKey, fileName, true);
}

bool ImportAll(const std::string& fileName) {
  found::TIORegistry importer;
  importer.ImportSource = found::TExpImpSource::eiFile;
  return importer.ImportRegistry(fileName);
}

bool DeleteEntryKey(const std::string& keyName) {
  if (found::Trim(keyName).empty()) return false;
  found::TRegistry reg;
  reg.SetRootKey(found::kHkeyLocalMachine);
  (void)reg.DeleteKey(EntryKeyPath(keyName));
  return !reg.KeyExists(EntryKeyPath(keyName));
}

std::unique_ptr<found::TRegistry> OpenEntryForEdit(const std::string& keyName) {
  auto reg = std::make_unique<found::TRegistry>();
  reg->SetRootKey(found::kHkeyLocalMachine);
  if (!keyName.empty()) (void)reg->OpenKey(EntryKeyPath(keyName), false);
  return reg;
}

EntryProperties ReadEntryProperties(found::TRegistry& key) {
  EntryProperties p;
  if (!key.HasOpenKey()) return p;
  p.displayName = key.ReadString("DisplayName");
  p.uninstallString = key.ReadString("UninstallString");
  return p;
}

void WriteEntryProperties(found::TRegistry& key, const std::string& displayName, const std::string& uninstallString) {
  key.WriteString("DisplayName", found::Trim(displayName));
  key.WriteString("UninstallString", found::Trim(uninstallString));
}

std::vector<AutofixRow> InvalidEntries(const ProgramList& list) {
  std::vector<AutofixRow> rows;
  for (int i = 0; i < list.Count(); ++i) {
    const TResultData* e = list.At(i);
    if (!e || found::CommandLineTargetExists(e->UninstallCommand, found::Tool::UninstallManager)) continue;
    rows.push_back({e->ProgramName, e->UninstallCommand, e->KeyName, i});
  }
  return rows;
}

std::vector<std::string> DeleteInvalidEntries(const std::vector<AutofixRow>& rows, bool backup) {
  std::vector<bool> backedUp(rows.size(), true);
  if (backup) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      backedUp[i] = BackupEntry(rows[i].keyName, rows[i].name);
    }
  }
  std::vector<std::string> deleted;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A key whose copy was asked for but not written is left alone.
    if (!backedUp[i]) continue;
    if (DeleteEntryKey(rows[i].keyName)) deleted.push_back(rows[i].keyName);
  }
  return deleted;
}

}  // namespace uninst
