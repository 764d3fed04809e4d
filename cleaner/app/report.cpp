#include "cleaner/app/report.h"

#include <algorithm>
#include <optional>

#include "foundation/ioregistry.h"
#include "foundation/platform.h"
#include "foundation/text.h"

namespace cleaner {
namespace {

const std::string kRule(70, '-');

std::string Location(const TRegData& d) {
  // A shortcut problem's key path is the file's full path already.
  if (d.Kind == kKindDeleteFile) return d.KeyPath;
  return found::RootKeyToName(d.RootKey) + d.KeyPath;
}

// Length of the UTF-8 sequence a lead byte starts; a stray byte counts alone.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The line in the code page, each character it cannot hold written as "?",
// as the system's conversion does with its default character.
std::string ToAnsiLossy(found::CodePage& codePage, const std::string& line) {
  if (std::optional<std::string> whole = codePage.ToAnsi(line)) return *whole;
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const size_t n = std::min(SequenceLength(static_cast<unsigned char>(line[i])), line.size() - i);
    const std::optional<std::string> ansi = codePage.ToAnsi(line.substr(i, n));
    out += ansi ? *ansi : "?";
    i += n;
  }
  return out;
}

}  // namespace

std::vector<std::string> ReportLines(const ProblemTree& list, const std::string& today) {
  std::vector<std::string> lines = {"Report created on " + today + " by Quorvell Utilities.", "",
                                    "Problems found on your computer: ", kRule};
  int total = 0;
  for (const auto& section : list.Roots()) {
    lines.push_back(section->data.Caption + "(" + std::to_string(section->data.ProblemCount) + " Problems found)");
    lines.emplace_back();
    for (const auto& problem : section->children) {
      lines.push_back("Section: " + Location(problem->data));
      lines.push_back("Reason : " + problem->data.Reason);
      lines.emplace_back();
      ++total;
    }
  }
  lines.push_back(kRule);
  lines.push_back("Problems found on your computer (Total " + std::to_string(total) + " Problems):");
  return lines;
}

std::string ReportFileName(const std::string& chosen) {
  // The extension starts at the last dot of the last path component.
  const size_t dot = chosen.find_last_of(".\\/:");
  const bool hasTxt = dot != std::string::npos && chosen[dot] == '.' && found::UpperCase(chosen.substr(dot)) == ".TXT";
  return hasTxt ? chosen : chosen + ".txt";
}

bool WriteReport(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  const found::Platform& platform = found::CurrentPlatform();
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += ToAnsiLossy(*platform.codePage, line);
    bytes += "\r\n";
  }
  if (platform.files->WriteFileReplace(path, bytes)) return true;
  // The platform gives no reason, so the text names the file, as a file
  // stream's creation error does.
  error = "Cannot create file \"" + path + "\".";
  return false;
}

}  // namespace cleaner
