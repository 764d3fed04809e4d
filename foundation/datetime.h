// The date-time of the programs: days since 1899-12-30 as a double, the
// fraction being the time of day.
#pragma once

#include <cstdint>

namespace found {

using TDateTime = double;

// A file time (100 ns units since 1601-01-01), to the millisecond, as the
// platform's file-time-to-system-time conversion gives it. No time-zone
// conversion: UTC stays UTC.
TDateTime FileTimeToDateTime(std::uint64_t fileTime);

// A moment's calendar date and time of day, to the millisecond.
struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
DateTimeParts DecodeDateTime(TDateTime moment);
TDateTime EncodeDateTime(const DateTimeParts& parts);

}  // namespace found
