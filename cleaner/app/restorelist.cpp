#include "cleaner/app/restorelist.h"

#include <algorithm>
#include <charconv>

#include "foundation/datetime.h"
#include "foundation/functions.h"
#include "foundation/inifile.h"
#include "foundation/ioregistry.h"
#include "foundation/text.h"

namespace cleaner {
namespace {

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

}  // namespace

std::optional<double> ReadBackupStamp(const std::string& name, const std::string& decimalSeparator) {
  std::optional<double> stamp = ReadPlainNumber(name, decimalSeparator);
  if (!stamp) stamp = ReadPlainNumber(name, ".");
  if (!stamp) stamp = ReadPlainNumber(name, ",");
  if (!stamp || *stamp < kFirstDay || *stamp >= kEndDay) return std::nullopt;
  return stamp;
}

std::string BackupCaption(const std::string& name, found::Locale& locale) {
  const std::optional<double> stamp = ReadBackupStamp(name, locale.DecimalSeparator());
  if (!stamp) return "Backup - " + name;
  std::string text = locale.ShortDate(*stamp);
  // As the platform's date-and-time format does it: no time when the clock
  // shows 00:00:00.
  const found::DateTimeParts parts = found::DecodeDateTime(*stamp);
  if (parts.hour != 0 || parts.minute != 0 || parts.second != 0) text += " " + locale.LongTime(*stamp);
  return "Backup - " + text;
}

std::string BackupSizeText(std::uint64_t bytes, const std::string& thousandSeparator) {
  const std::string digits = std::to_string(bytes / 1024 + 1);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += thousandSeparator;
    text += digits[i];
  }
  return text + "KB";
}

std::vector<BackupEntry> ListBackups(const std::string& folder) {
  found::Locale& locale = *found::CurrentPlatform().locale;
  const std::string thousandSeparator = locale.ThousandSeparator();
  const found::TIniFile index(folder + "index.ini");
  std::vector<BackupEntry> entries;
  for (const std::string& name : index.ReadSections()) {
    entries.push_back({BackupCaption(name, locale), BackupSizeText(found::FileSizeOf(folder + name), thousandSeparator),
                       name});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return found::CompareText(a.name, b.name) > 0;
  });
  return entries;
}

bool DeleteBackup(const std::string& folder, const std::string& name) {
  // A file that is gone already must not keep its section alive.
  (void)found::CurrentPlatform().files->DeleteOneFile(folder + name);
  found::TIniFile index(folder + "index.ini");
  return index.EraseSection(name);
}

bool RestoreBackup(const std::string& folder, const std::string& name) {
  found::TIORegistry importer;
  importer.ImportSource = found::TExpImpSource::eiFile;
  return importer.ImportRegistry(folder + name);
}

}  // namespace cleaner
