// The registry editor's current file format, "Windows Registry Editor
// Version 5.00": its lines as the editor writes them and reads them, and the
// bytes of such a file (UTF-16LE with a byte-order mark, CR LF). Text is UTF-8
// here, so any Unicode key or value name is carried.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/platform.h"

namespace found {

inline constexpr const char* kRegEditHeader = "Windows Registry Editor Version 5.00";

// The first line of a file in this format (blanks around it allowed).
bool IsRegEditHeader(std::string_view line);

// False for a key or value name the editor's lines cannot hold: one with a
// line break or a NUL. The quoted form has no escape for them that the editor
// on Windows reads back (Wine's "\n" and "\r" are its own).
bool RegEditNameFits(std::string_view name);

// "[HKEY_CURRENT_USER\Software\X]"; for the root itself "[HKEY_CURRENT_USER]".
// `path` is taken from the root, without a leading "\".
std::string RegEditKeyLine(const std::string& rootName, const std::string& path);

// The lines of one value as the editor writes them: "@" for the default
// value, quoted text with "\" and the quotation mark escaped, dword: for a
// 4-byte number, hex: for binary, hex(N): with the stored bytes for every other
// type and for text the quoted form cannot carry (a line break, a NUL inside
// or none at the end); long hex lists go on over continuation lines.
std::vector<std::string> RegEditValueLines(const std::string& name, const RegValue& value);

// The bytes of a file of these lines: byte-order mark, UTF-16LE, CR LF after
// every line.
std::string RegEditFileBytes(const std::vector<std::string>& lines);

// One step of a registry file, in file order: open a key (creating it when
// `create` is set), or write a value into the key opened last.
struct RegFileStep {
  enum class Kind { Key, Value };
  Kind kind = Kind::Key;
  RootHandle root = kHkeyCurrentUser;
  std::string path;  // for TRegistry::OpenKey; "\" is the root itself
  bool create = true;
  std::string name;
  RegValue value;
};

// What a file asks for, read before anything is written.
struct RegFileContent {
  std::vector<RegFileStep> steps;
  int deletions = 0;  // "[-key]" and "name"=- lines; a restore never applies them
  int errorLine = 0;  // the first line that does not read, 1-based; 0 when all do
};

// Reads the lines of a file whose first line is the header, as the editor
// reads them: escapes, "@", comments (";", "#"), hex lists continued over
// lines. A line it cannot read (a bad number or hex list, an unknown root, a
// value outside a key, a continuation the file cuts short, any other text)
// stops the reading; `errorLine` names it and `steps` is then empty.
RegFileContent ReadRegEditLines(const std::vector<std::string>& lines);

}  // namespace found
