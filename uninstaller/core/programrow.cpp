#include "uninstaller/core/programrow.h"

namespace uninst {

std::string InstalledOnLine(const TResultData& entry) {
  return entry.InstalledOnText.empty() ? std::string() : "Installed On: " + entry.InstalledOnText;
}

std::string SizeLine(const TResultData& entry) {
  return entry.SizeText.empty() ? std::string() : "Size: " + entry.SizeText;
}

std::string RowAccessibleName(const TResultData& entry) {
  std::string name = entry.ProgramName;
  if (entry.IsNew) name += name.empty() ? "new!" : " new!";
  for (const std::string& line : {InstalledOnLine(entry), SizeLine(entry)}) {
    if (line.empty()) continue;
    if (!name.empty()) name += ", ";
    name += line;
  }
  return name;
}

}  // namespace uninst
