#include "foundation/datetime.h"

#include <cmath>

namespace found {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Days from 1970-01-01 to the epoch 1899-12-30.
constexpr std::int64_t kEpochFromUnixDays = -25569;

// Proleptic Gregorian calendar, days since 1970-01-01 (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

TDateTime FileTimeToDateTime(std::uint64_t fileTime) {
  constexpr std::int64_t kDaysFrom1601To1899 = 109205;  // 1601-01-01 .. 1899-12-30
  const auto ms = static_cast<std::int64_t>(fileTime / 10000);
  const std::int64_t days = ms / kMsPerDay - kDaysFrom1601To1899;
  const double fraction = static_cast<double>(ms % kMsPerDay) / kMsPerDay;
  // Before the epoch the whole days count down while the time of day still
  // counts up: 1899-12-29 06:00 is -1.25.
  return days >= 0 ? days + fraction : days - fraction;
}


DateTimeParts DecodeDateTime(TDateTime moment) {
  // Before the epoch the fraction still counts the time of day forward.
  const double whole = std::trunc(moment);
  const double fraction = std::fabs(moment - whole);
  std::int64_t days = static_cast<std::int64_t>(whole);
  std::int64_t ms = std::llround(fraction * kMsPerDay);
  if (ms >= kMsPerDay) {  // rounding reached the next day
    ms -= kMsPerDay;
    days += moment < 0 ? -1 : 1;
  }
  DateTimeParts p;
  CivilFromDays(days + kEpochFromUnixDays, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
  const std::int64_t days = DaysFromCivil(p.year, p.month, p.day) - kEpochFromUnixDays;
  const std::int64_t ms = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
  const double fraction = static_cast<double>(ms) / kMsPerDay;
  return days >= 0 ? days + fraction : days - fraction;
}

}  // namespace found
