// TIORegistry writes registry keys and values into files of the registry
// editor's current format and reads such files back into the registry, so a
// double-click in the editor and our restore give the same registry. Every
// value survives the round trip bit for bit, under any Unicode name.
//
// The import chooses its grammar by the file's first line: the editor's
// header (regeditformat.h), or else the simple line grammar of every backup
// written before, read as it always was; the settings below are that
// grammar's. A restore reads the whole file before it writes anything.
#pragma once

#include <string>
#include <vector>

#include "foundation/platform.h"
#include "foundation/regeditformat.h"
#include "foundation/registry.h"

namespace found {

enum class TExpImpSource { eiFile, eiProperty };

// Exact, case-sensitive; any other name gives HKEY_CURRENT_USER.
RootHandle NameToRootKey(const std::string& name);
// "HKEY_CURRENT_USER" for any handle but the other five roots.
std::string RootKeyToName(RootHandle root);

// What the user is told when a file has a line the import cannot read, and
// when lines that delete were skipped.
std::string MalformedFileText(const std::string& fileName, int line);
std::string SkippedDeletionsText(int count);

class TIORegistry {
 public:
  TIORegistry();  // on the current platform
  explicit TIORegistry(const Platform& platform);

  std::string RegHeader = "REGEDIT4";
  char DataNameValueDelim = '=';
  char StringStartEndChar = '"';
  char RootStart = '[';
  char RootEnd = ']';
  char KeyLevelDelim = '\\';
  std::string HexIntPrefix = "dword:";
  std::string BinaryPrefix = "hex:";
  TExpImpSource ExportDestination = TExpImpSource::eiFile;
  TExpImpSource ImportSource = TExpImpSource::eiFile;
  std::vector<std::string> RegistryData;  // lines, without line ends

  // What the last import found: the first line it could not read (1-based,
  // 0 for none) and how many lines that delete it skipped.
  int ErrorLine = 0;
  int SkippedDeletions = 0;

  // Reads the whole file, then writes what it holds. A file that is missing
  // or has a line that cannot be read writes nothing, tells the user and
  // gives False. Lines that delete keys or values are never applied; the
  // user is told how many were skipped. A key or value that cannot be written
  // raises ERegistryException; what was written before it stays.
  bool ImportRegistry(const std::string& fileName);
  // False, delivering nothing, when any key or value cannot be written
  // losslessly, or the file cannot be saved.
  bool ExportKey(const std::string& rootName, const std::string& key, const std::string& fileName,
                 bool includeSubKeys);
  bool ExportValue(const std::string& rootName, const std::string& key, const std::string& valueName,
                   const std::string& fileName);
  // Saves what exports with eiProperty collected in RegistryData as one file
  // of the editor's format, its header first.
  [[nodiscard]] bool SaveRegistryData(const std::string& fileName);

 private:
  enum class LineKind { Skip, Key, Value };
  LineKind ClassifyLine(const std::string& line) const;
  RegFileContent ReadSimpleLines(const std::vector<std::string>& lines) const;
  RegFileStep SimpleKeyStep(const std::string& line) const;
  bool SimpleValueStep(const std::string& line, RegFileStep& step) const;
  bool IsSimpleDeletion(const std::string& line, LineKind kind) const;
  bool ValueLines(TRegistry& reg, const std::string& name, std::vector<std::string>& out);
  std::string FromRoot(const std::string& path) const;
  bool CollectSubKeys(TRegistry& reg, const std::string& path, bool recurse, std::vector<std::string>& keys);
  bool Deliver(const std::vector<std::string>& lines, const std::string& fileName);
  bool ReadLines(const std::string& fileName, std::vector<std::string>& lines);

  Platform platform_;
};

}  // namespace found
