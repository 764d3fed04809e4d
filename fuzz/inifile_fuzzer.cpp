// The backup index reader and writer over any index.ini. Input: a section
// line, a key line, a value line, then the file. Whatever the file holds, a
// write that reports success must read back as written and keep the other
// sections, and erasing a section must remove it and only it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/inifile.h"
#include "foundation/text.h"
#include "fuzz/fuzz_support.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "index: %s: \"%s\"\n", what, detail.c_str());
  std::abort();
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return found::SameText(n, name); });
}

// What reading gives for a value written as it stands.
std::string AsRead(const std::string& value) {
  std::string v = found::Trim(value);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

struct Env {
  Env() {
    sandbox.Install();
    found::Platform p = found::CurrentPlatform();
    p.files = &files;
    found::SetCurrentPlatform(p);
  }
  found::SandboxPlatform sandbox;
  fuzz::MemoryFiles files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Env env;
  env.files.Clear();
  (void)env.files.CreateFolder("C:\\Backups");
  const std::string path = "C:\\Backups\\index.ini";
  fuzz::InputReader in(data, size);
  const std::string section = in.Line(), key = in.Line(), value = in.Line();
  (void)env.files.WriteFileReplace(path, in.Rest());

  found::TIniFile index(path);
  const std::vector<std::string> before = index.ReadSections();
  for (const std::string& name : before) {
    for (const std::string& ident : index.ReadSection(name)) (void)index.ReadString(name, ident, "");
  }

  if (index.WriteString(section, key, value)) {
    const std::string s = found::Trim(section), k = found::Trim(key);
    if (index.ReadString(s, k, "\x01missing") != AsRead(value)) Fail("value does not read back", value);
    const std::vector<std::string> after = index.ReadSections();
    if (!Contains(after, s)) Fail("section not listed", s);
    for (const std::string& name : before) {
      if (!Contains(after, name)) Fail("other section lost", name);
    }
  }

  const std::vector<std::string> sections = index.ReadSections();
  if (!sections.empty()) {
    const std::string& victim = sections[size % sections.size()];
    if (!index.EraseSection(victim)) Fail("erase refused", victim);
    const std::vector<std::string> left = index.ReadSections();
    if (Contains(left, victim)) Fail("erased section still listed", victim);
    for (const std::string& name : sections) {
      if (!found::SameText(name, victim) && !Contains(left, name)) Fail("erase took another section", name);
    }
  }
  return 0;
}
