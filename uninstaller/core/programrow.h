// The texts of a program's row in the uninstall manager's list, beside its
// name: the install date and size lines the window draws, and what a screen
// reader says for the row.
#pragma once

#include <string>

#include "uninstaller/core/resultdata.h"

namespace uninst {

// "Installed On: " and the date; empty for an entry without a date.
std::string InstalledOnLine(const TResultData& entry);
// "Size: " and the size; empty until the size is known.
std::string SizeLine(const TResultData& entry);
// The name ("new!" after it when marked), the date line and the size line,
// each one that is there, joined by ", ".
std::string RowAccessibleName(const TResultData& entry);

}  // namespace uninst
