// Backup stamps: both programs name a backup (its file and its index.ini
// section) by the moment it was made, a day count since 1899-12-30 in general
// number format with the user's decimal separator.
#pragma once

#include <optional>
#include <string>

#include "foundation/platform.h"

namespace found {

// General format, up to 15 significant digits, trailing zeros dropped, the
// user's decimal separator: 2.25, 46000 (midnight), 46000,75.
std::string StampText(double moment, const std::string& decimalSeparator);

// The next moment after `moment` whose stamp prints differently: the smallest
// step the 15 significant digits can show.
double NextStampMoment(double moment, const std::string& decimalSeparator);

// A stamp for a new backup in `folder` (ending with "\"), whose index file is
// folder + "index.ini": the clock's, moved on past any stamp already used
// there by a section or a file, so two backups within one clock tick never
// share a name.
struct Stamp {
  std::string text;
  double moment = 0;
};
Stamp UnusedStamp(const std::string& folder);

// The moment a stamp stands for, read with the user's decimal separator, then
// with "." or "," (the separator may have changed since); nullopt when it is
// no plain number ("-"? digits, one separator and digits) or no day of the
// years 1 to 9999.
std::optional<double> ReadBackupStamp(const std::string& name, const std::string& decimalSeparator);

// Short date and long time of a stamp, the time left out at exactly midnight,
// as the platform's date-and-time format shows it; a name that is no stamp is
// shown as it stands.
std::string StampDateText(const std::string& name, Locale& locale);

}  // namespace found
