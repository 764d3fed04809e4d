#include "uninstaller/core/quietuninstall.h"

#include "foundation/registry.h"
#include "foundation/text.h"

namespace uninst {

namespace {

bool IsProductCode(const std::string& s) {
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const char c = s[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (dash ? c != '-' : !hex) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> MsiProductCode(const std::string& command) {
  const std::string c = found::Trim(command);
  const std::string upper = found::UpperCase(c);
  const size_t program = upper.find("MSIEXEC");
  if (program == std::string::npos) return std::nullopt;
  for (size_t slash = upper.find('/', program); slash != std::string::npos; slash = upper.find('/', slash + 1)) {
    if (slash + 1 >= upper.size() || (upper[slash + 1] != 'I' && upper[slash + 1] != 'X')) continue;
    size_t start = slash + 2;
    while (start < c.size() && c[start] == ' ') ++start;
    const std::string code = c.substr(start, 38);
    if (IsProductCode(code)) return code;
  }
  return std::nullopt;
}

std::optional<std::string> QuietUninstallCommand(const TResultData& entry) {
  found::TRegistry reg;
  reg.SetRootKey(entry.Root);
  if (reg.OpenKeyReadOnly(entry.Key().Path())) {
    found::RegValue value;
    if (reg.ReadRaw("QuietUninstallString", value) == found::QueryStatus::Ok &&
        (value.type == found::kRegSz || value.type == found::kRegExpandSz)) {
      const std::string quiet = found::Trim(found::DecodeRegText(value.data));
      if (!quiet.empty()) return quiet;
    }
  }
  if (const std::optional<std::string> code = MsiProductCode(entry.UninstallCommand)) {
    return "MsiExec.exe /x" + *code + " /qn";
  }
  return std::nullopt;
}

}  // namespace uninst
