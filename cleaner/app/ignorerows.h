// The ignore list as its dialog shows it: one row per entry with its
// location, value, what is ignored, its registry view and when it was added,
// in the order of the locations.
#pragma once

#include <string>
#include <vector>

#include "cleaner/scan/ignorelist.h"
#include "foundation/platform.h"

namespace cleaner {

struct IgnoreRow {
  std::string location;  // the root's name and key path, or the shortcut's file
  std::string value;     // a value's name, "(Default)" for the default value; empty for the others
  std::string what;      // "This key", "This key and everything below it", "This value", "This shortcut"
  std::string view;      // "64-bit" or "32-bit" where the registry has both views; empty otherwise
  std::string added;     // the short date and long time
  IgnoredEntry entry;
};

// The column captions, the view's only where the registry has both views.
std::vector<std::string> IgnoreColumns(bool twoViews);

// The rows sorted by location, then value, names compared as Windows does.
std::vector<IgnoreRow> IgnoreRows(const IgnoreList& list, found::Locale& locale, bool twoViews);

}  // namespace cleaner
