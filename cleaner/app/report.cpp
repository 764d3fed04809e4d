/*
 * Turns the problem tree into the lines of the text report and writes them to a file.
 * ProblemLocation is shared with the problem list's rows.
 */
#include "cleaner/app/report.h"

#include <algorithm>
#include <optional>

#include "foundation/ioregistry.h"
#include "foundation/platform.h"
#include "foundation/text.h"
#include "foundation/textfile.h"

namespace cleaner {
namespace {

const std::string kRule(70, '-');

}  // namespace

std::string ProblemLocation(const TRegData& row) {
  // A shortcut problem's key path is the file's full path already.
  if (row.Kind == kKindDeleteFile) return row.KeyPath;
  // The root's name is joined directly to the key path; no separator is added here.
  return found::RootKeyToName(row.RootKey) + row.KeyPath;
}

// Each section gives its caption with its stored count, then a blank line. Each problem gives a
// "Section: " line, a "Reason : " line and a blank line. The closing total counts the problem rows
// walked, not the sections' stored counts.
std::vector<std::string> ReportLines(const ProblemTree& list, const std::string& today) {
  std::vector<std::string> lines = {"Report created on " + today + " by Quorvell Utilities.", "",
                                    "Problems found on your computer: ", kRule};
  int total = 0;
  for (const auto& section : list.Roots()) {
    lines.push_back(section->data.Caption + "(" + std::to_string(section->data.ProblemCount) + " Problems found)");
    lines.emplace_back();
    for (const auto& problem : section->children) {
      lines.push_back("Section: " + ProblemLocation(problem->data));
      lines.push_back("Reason : " + problem->data.Reason);
      lines.emplace_back();
      ++total;
    }
  }
  lines.push_back(kRule);
  lines.push_back("Problems found on your computer (Total " + std::to_string(total) + " Problems):");
  return lines;
}

std::string ReportFileName(const std::string& chosen) { return found::WithExtension(chosen, ".txt"); }

bool WriteReport(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  if (found::SaveReportLines(path, lines)) return true;
  // The platform gives no reason, so the text names the file, as a file
  // stream's creation error does.
  error = "Cannot create file \"" + path + "\".";
  return false;
}

}  // namespace cleaner
