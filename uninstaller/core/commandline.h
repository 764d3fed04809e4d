// uninstaller.exe started with arguments: the program list, the backup and
// restore of the Uninstall keys, AutoFix and an uninstall, without a window.
// The work runs through the same workers and routines as the window's
// (TFindIcon, TGetSize, the entry backups, the uninstall workflow,
// TCleanShortcuts), with a console host in place of the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/records.h"
#include "uninstaller/core/resultdata.h"

namespace uninst {

enum class UninstallerAction { Usage, List, Backup, Restore, Autofix, Uninstall };

struct UninstallerOptions {
  UninstallerAction action = UninstallerAction::List;
  found::ReportFormat format = found::ReportFormat::Text;
  std::string outFile;      // /list: empty for standard output
  std::string file;         // /backup:, /restore:
  std::string key;          // /uninstall:
  bool noBackup = false;    // /autofix
  bool deleteFolder = false;
  bool quiet = false;
};

// nullopt with `error` for arguments that ask for nothing, for two things at
// once or for a switch that does not go with the command.
std::optional<UninstallerOptions> ParseUninstallerArguments(const std::vector<std::string>& args,
                                                            std::string& error);

// The usage text, one string with CR LF line ends.
std::string UninstallerUsage();

// "HKEY_LOCAL_MACHINE\SOFTWARE\...\Uninstall\<name>": the entry's key as the
// list prints it and /uninstall: takes it.
std::string FullKeyName(const TResultData& entry);

// The listed programs /uninstall: names: the one whose full key is `key`,
// else every one whose key name is `key` (letter case ignored).
std::vector<int> EntriesNamed(const ProgramList& list, const std::string& key);

// The programs as the csv and json lists carry them, in list order.
std::vector<found::Record> ProgramRecords(const ProgramList& list);
const std::vector<std::string>& ProgramColumns();

// Parses the arguments and does what they ask, writing on `console`; returns
// the exit code. Bad arguments give the usage text.
int RunUninstallerCommandLine(const std::vector<std::string>& args, found::ConsoleOutput& console);

}  // namespace uninst
