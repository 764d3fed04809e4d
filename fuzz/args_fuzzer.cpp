// Both programs' command lines: any list of arguments (one a line) to the
// cleaner's and the uninstall manager's parsers, the section list, the
// expansion of %NAME% in file names, and the csv and json writers. A parse
// that succeeds asks for exactly one thing and only what goes with it; what
// the writers make of any text is well-formed csv and json.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cleaner/app/commandline.h"
#include "cleaner/scan/sections.h"
#include "fuzz_support.h"
#include "foundation/records.h"
#include "foundation/switches.h"
#include "foundation/text.h"
#include "uninstaller/core/commandline.h"

namespace {

using fuzz::Fail;

struct Env {
  Env() {
    sandbox.Install();
    sandbox.system.SetEnvironment("COMPUTERNAME", "PC-7");
    sandbox.system.SetEnvironment("Empty", "");
    sandbox.system.SetEnvironment("Pct", "%COMPUTERNAME%");
  }
  found::SandboxPlatform sandbox;
};

bool IsBlankEnded(const std::string& s) { return !s.empty() && found::Trim(s) != s; }

void CheckCleaner(const std::vector<std::string>& args, const std::string& input) {
  std::string error;
  const auto options = cleaner::ParseCleanerArguments(args, error);
  if (!options) {
    if (error.empty()) Fail("cleaner: refused without a reason", input);
    return;
  }
  if (IsBlankEnded(options->reportFile)) Fail("cleaner: a report file with blanks around it", input);
  switch (options->action) {
    case cleaner::CleanerAction::Scan: {
      if (options->sections.empty()) Fail("cleaner: a scan of no section", input);
      // Known ids, each once, in the table's order.
      size_t next = 0;
      for (int id : options->sections) {
        while (next < cleaner::kSections.size() && cleaner::kSections[next].id != id) ++next;
        if (next == cleaner::kSections.size()) Fail("cleaner: a section out of order or unknown", input);
        ++next;
      }
      if (!options->restoreName.empty()) Fail("cleaner: a scan with a backup name", input);
      break;
    }
    case cleaner::CleanerAction::Restore:
      if (options->restoreName.empty() || IsBlankEnded(options->restoreName)) Fail("cleaner: a restore's name", input);
      if (options->repair || !options->reportFile.empty()) Fail("cleaner: a restore with more", input);
      break;
    case cleaner::CleanerAction::Backups:
      if (options->repair || !options->sections.empty()) Fail("cleaner: the backups with a scan's switches", input);
      break;
    case cleaner::CleanerAction::Usage:
      break;
  }
}

void CheckUninstaller(const std::vector<std::string>& args, const std::string& input) {
  std::string error;
  const auto options = uninst::ParseUninstallerArguments(args, error);
  if (!options) {
    if (error.empty()) Fail("uninstaller: refused without a reason", input);
    return;
  }
  using uninst::UninstallerAction;
  const UninstallerAction a = options->action;
  if (a == UninstallerAction::Usage) return;
  if (a != UninstallerAction::List && (!options->outFile.empty() || options->format != found::ReportFormat::Text)) {
    Fail("uninstaller: a list's switches without /list", input);
  }
  if (options->noBackup && a != UninstallerAction::Autofix) Fail("uninstaller: /nobackup without /autofix", input);
  if (options->deleteFolder && a != UninstallerAction::Uninstall) Fail("uninstaller: /deletefolder alone", input);
  const bool needsFile = a == UninstallerAction::Backup || a == UninstallerAction::Restore;
  if (needsFile == options->file.empty()) Fail("uninstaller: a file where none goes, or none where one must", input);
  if ((a == UninstallerAction::Uninstall) == options->key.empty()) Fail("uninstaller: the key of /uninstall:", input);
  if (IsBlankEnded(options->key)) Fail("uninstaller: a key with blanks around it", input);
}

// A JSON string literal: quoted, no raw control character, every escape one
// of JSON's, and valid UTF-8 (it round-trips through UTF-16 unchanged).
void CheckJsonString(const std::string& literal, const std::string& input) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') Fail("json: not quoted", input);
  const std::string body = literal.substr(1, literal.size() - 2);
  for (size_t i = 0; i < body.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c < 0x20 || c == 0x7F) Fail("json: a raw control character", input);
    if (c == '"') Fail("json: a raw quotation mark", input);
    if (c != '\\') continue;
    if (++i >= body.size()) Fail("json: an escape cut short", input);
    const char e = body[i];
    if (e == 'u') {
      if (i + 4 >= body.size()) Fail("json: a \\u escape cut short", input);
      for (size_t k = 1; k <= 4; ++k) {
        const char h = body[i + k];
        if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f'))) Fail("json: a \\u escape", input);
      }
      i += 4;
    } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
      Fail("json: an unknown escape", input);
    }
  }
  if (found::Utf16ToUtf8(found::Utf8ToUtf16(body)) != body) Fail("json: not UTF-8", input);
}

// One CSV field: quoted, every inner quotation mark doubled, and the text
// itself back when the doubling is undone (lone surrogates aside).
void CheckCsvField(const std::string& text, const std::string& input) {
  const std::string csv = found::CsvDocument({{found::TextField("a", text)}}, {"a"}, false);
  const std::string head = "\"a\"\r\n";
  if (csv.compare(0, head.size(), head) != 0 || csv.size() < head.size() + 4) Fail("csv: the header", input);
  const std::string field = csv.substr(head.size(), csv.size() - head.size() - 2);
  if (field.front() != '"' || field.back() != '"' || csv.substr(csv.size() - 2) != "\r\n") Fail("csv: not quoted", input);
  std::string undone;
  const std::string inner = field.substr(1, field.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    undone += inner[i];
    if (inner[i] == '"') {
      if (i + 1 >= inner.size() || inner[i + 1] != '"') Fail("csv: a quotation mark not doubled", input);
      ++i;
    }
  }
  const std::u16string units = found::Utf8ToUtf16(text);
  bool lone = false;
  for (size_t i = 0; i < units.size(); ++i) {
    const bool high = units[i] >= 0xD800 && units[i] < 0xDC00;
    const bool low = units[i] >= 0xDC00 && units[i] < 0xE000;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      ++i;
    } else if (high || low) {
      lone = true;
    }
  }
  if (!lone && undone != found::Utf16ToUtf8(units)) Fail("csv: the field is not the text", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Env env;
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::InputReader reader(data, size);
  // The arguments: the input's lines up to the first empty one.
  std::vector<std::string> args;
  for (std::string line = reader.Line(); !line.empty(); line = reader.Line()) args.push_back(line);

  CheckCleaner(args, input);
  CheckUninstaller(args, input);
  std::string error;
  (void)cleaner::SectionsNamed(input, error);

  const std::string expanded = found::ExpandEnvironmentNames(input);
  if (input.find('%') == std::string::npos && expanded != input) Fail("expansion without a percent sign", input);

  CheckJsonString(found::JsonString(input), input);
  CheckCsvField(input, input);
  return 0;
}
