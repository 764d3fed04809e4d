#include "cleaner/scan/regchecks.h"

#include <string_view>

#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/text.h"

namespace cleaner {
namespace {

using found::Tool;

std::string CutAt(const std::string& text, char c) {
  const size_t pos = text.find(c);
  return pos == std::string::npos ? text : text.substr(0, pos);
}

// "%1" at the first or second character: the command is the document itself.
bool StartsWithDocument(const std::string& text) {
  const size_t pos = text.find("%1");
  return pos == 0 || pos == 1;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// True when the check holds for one expansion of the text's folder tokens:
// on 64-bit Windows %ProgramFiles% may mean either Program Files folder.
template <typename Check>
bool InAnyView(const std::string& text, Check check) {
  if (text.find('%') == std::string::npos) return check(text);
  for (const std::string& view : found::ExpandPathTokensInEachView(text, Tool::Cleaner)) {
    if (check(view)) return true;
  }
  return false;
}

// How much of a path is a standard folder whose name holds a character that
// otherwise ends a path in a value: 64-bit Windows keeps 32-bit programs in
// "C:\Program Files (x86)\".
size_t FolderPrefix(const std::string& path) {
  for (const std::string* folder : {&found::GlobalVars.CommonFilesDir, &found::GlobalVars.ProgramFilesDir}) {
    if (folder->find('(') == std::string::npos || path.size() < folder->size()) continue;
    if (found::SameText(std::string_view(path).substr(0, folder->size()), *folder)) return folder->size();
  }
  return 0;
}

bool ValueTargetExistsExpanded(const std::string& value) {
  if (value.find("?:\\") != std::string::npos) return true;
  const size_t drive = value.find(":\\");
  if (drive == std::string::npos) return true;
  // From the drive letter (a ":\" at the very start has none before it).
  const std::string text = value.substr(drive == 0 ? 0 : drive - 1);
  const size_t kept = FolderPrefix(text);
  std::string rest = text.substr(kept);
  for (char c : {'\'', '"', ',', '(', ';', '|'}) rest = CutAt(rest, c);
  return found::CommandLineTargetExists(text.substr(0, kept) + rest, Tool::Cleaner);
}

bool ComServerExistsExpanded(const std::string& text) {
  const size_t colon = text.find(':');
  size_t ext = std::string::npos;
  for (const char* candidate : {".EXE", ".DLL", ".OCX", ".ICO"}) {
    ext = text.find(candidate);
    if (ext != std::string::npos) break;
  }
  if (colon == std::string::npos || ext == std::string::npos || colon > ext) return true;
  const size_t start = colon == 0 ? 0 : colon - 1;
  return found::CommandLineTargetExists(text.substr(start, ext + 4 - start), Tool::Cleaner);
}

}  // namespace

bool ValueTargetExists(const std::string& input) { return InAnyView(input, ValueTargetExistsExpanded); }

bool CommandTargetValid(const std::string& input) {
  if (input.find("\\\\") != std::string::npos) return true;
  if (StartsWithDocument(input)) return true;
  return InAnyView(input, [](const std::string& text) { return found::CommandLineTargetExists(text, Tool::Cleaner); });
}

bool ComServerExists(const std::string& input) {
  const std::string text = AsciiUpper(input);
  if (text.find("\\\\") != std::string::npos) return true;
  if (StartsWithDocument(text)) return true;
  return InAnyView(text, ComServerExistsExpanded);
}

bool IsBracedName(const std::string& text) {
  return !text.empty() && text.front() == '{' && text.back() == '}';
}

}  // namespace cleaner
