// How a program is removed without its uninstaller's questions, for the
// command line's /uninstall with /quiet.
#pragma once

#include <optional>
#include <string>

#include "uninstaller/core/resultdata.h"

namespace uninst {

// The product code "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" a Windows
// Installer command names after /I or /X ("MsiExec.exe /I{...}", any case,
// a path before MsiExec allowed); nullopt for any other command.
std::optional<std::string> MsiProductCode(const std::string& command);

// The entry's "QuietUninstallString" when it has one; else, for a Windows
// Installer product, "MsiExec.exe /x{code} /qn"; nullopt when neither.
std::optional<std::string> QuietUninstallCommand(const TResultData& entry);

}  // namespace uninst
