// The problem report: every section and problem row of the list, ticked or
// not, with the location and reason of each problem, as a text file in the
// system code page.
#pragma once

#include <string>
#include <vector>

#include "cleaner/scan/regdata.h"

namespace cleaner {

// Where a problem row points: its root's name and key path, or a shortcut
// problem's file.
std::string ProblemLocation(const TRegData& row);

// The report's lines in order, without line ends; `today` is the date as the
// first line shows it (the user's short date format).
std::vector<std::string> ReportLines(const ProblemTree& list, const std::string& today);

// The chosen name with ".txt" appended unless its extension already is .txt
// in any case: "report.log" -> "report.log.txt", "x.TxT" stays.
std::string ReportFileName(const std::string& chosen);

// Replaces the file with the lines, each ended by CR LF, in the system code
// page; a character the code page cannot hold is written as "?". On failure
// `error` gets the text for the error box and the file is left as it was.
[[nodiscard]] bool WriteReport(const std::string& path, const std::vector<std::string>& lines, std::string& error);

}  // namespace cleaner
