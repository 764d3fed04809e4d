#include "foundation/backupstamp.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/datetime.h"
#include "foundation/inifile.h"
#include "foundation/text.h"

namespace found {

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

bool StampInUse(const std::string& folder, const TIniFile& index, const std::string& stamp) {
  for (const std::string& section : index.ReadSections()) {
    if (SameText(section, stamp)) return true;
  }
  return CurrentPlatform().files->FileExists(folder + stamp);
}

}  // namespace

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

Stamp UnusedStamp(const std::string& folder) {
  Locale& locale = *CurrentPlatform().locale;
  const std::string separator = locale.DecimalSeparator();
  const TIniFile index(folder + "index.ini");
  // The clock may not have moved since the last backup: take its reading
  // again, and when that is still taken, step past it.
  Stamp stamp;
  stamp.moment = locale.Now();
  stamp.text = StampText(stamp.moment, separator);
  while (StampInUse(folder, index, stamp.text)) {
    const double fresh = locale.Now();
    stamp.moment = fresh > stamp.moment ? fresh : NextStampMoment(stamp.moment, separator);
    stamp.text = StampText(stamp.moment, separator);
  }
  return stamp;
}

std::optional<double> ReadBackupStamp(const std::string& name, const std::string& decimalSeparator) {
  std::optional<double> stamp = ReadPlainNumber(name, decimalSeparator);
  if (!stamp) stamp = ReadPlainNumber(name, ".");
  if (!stamp) stamp = ReadPlainNumber(name, ",");
  if (!stamp || *stamp < kFirstDay || *stamp >= kEndDay) return std::nullopt;
  return stamp;
}

std::string StampDateText(const std::string& name, Locale& locale) {
  const std::optional<double> moment = ReadBackupStamp(name, locale.DecimalSeparator());
  if (!moment) return name;
  std::string text = locale.ShortDate(*moment);
  const DateTimeParts parts = DecodeDateTime(*moment);
  if (parts.hour != 0 || parts.minute != 0 || parts.second != 0) text += " " + locale.LongTime(*moment);
  return text;
}

}  // namespace found
