#include "foundation/textfile.h"

#include <algorithm>
#include <optional>

#include "foundation/platform.h"
#include "foundation/text.h"

namespace found {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool LoadTextLines(const std::string& path, std::vector<std::string>& lines) {
  const Platform& platform = CurrentPlatform();
  std::string bytes;
  if (!platform.files->ReadWholeFile(path, bytes)) return false;
  lines = SplitLines(platform.codePage->FromAnsi(bytes));
  return true;
}

bool SaveTextLines(const std::string& path, const std::vector<std::string>& lines) {
  const Platform& platform = CurrentPlatform();
  std::string bytes;
  for (const std::string& line : lines) {
    const std::optional<std::string> ansi = platform.codePage->ToAnsi(line);
    if (!ansi) return false;
    bytes += *ansi;
    bytes += "\r\n";
  }
  return platform.files->WriteFileReplace(path, bytes);
}

namespace {

// Length of the UTF-8 sequence a lead byte starts; a stray byte counts alone.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string ToAnsiLossy(CodePage& codePage, const std::string& line) {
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

std::string KeptInCodePage(const std::string& text) {
  CodePage& codePage = *CurrentPlatform().codePage;
  return codePage.FromAnsi(ToAnsiLossy(codePage, text));
}

bool SaveReportLines(const std::string& path, const std::vector<std::string>& lines) {
  const Platform& platform = CurrentPlatform();
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += ToAnsiLossy(*platform.codePage, line);
    bytes += "\r\n";
  }
  return platform.files->WriteFileReplace(path, bytes);
}

std::string WithExtension(const std::string& chosen, const std::string& extension) {
  // The extension starts at the last dot of the last path component.
  const size_t dot = chosen.find_last_of(".\\/:");
  const bool has = dot != std::string::npos && chosen[dot] == '.' && SameText(chosen.substr(dot), extension);
  return has ? chosen : chosen + extension;
}

}  // namespace found
