#include "foundation/ioregistry.h"

#include <optional>

#include "foundation/text.h"
#include "foundation/textfile.h"

namespace found {
namespace {

struct RootName {
  const char* name;
  RootHandle root;
};
constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},   {"HKEY_CURRENT_USER", kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine}, {"HKEY_USERS", kHkeyUsers},
    {"HKEY_CURRENT_CONFIG", kHkeyCurrentConfig}, {"HKEY_DYN_DATA", kHkeyDynData},
};

bool StartsWith(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

// Pairs of hex digits; commas and the blanks of wrapped lines are separators,
// an odd last digit is ignored.
std::optional<std::vector<std::uint8_t>> ParseHexList(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') continue;
    if (HexDigit(c) < 0) return std::nullopt;
    digits += c;
  }
  std::vector<std::uint8_t> bytes;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1])));
  }
  return bytes;
}

std::optional<std::uint32_t> ParseHexNumber(const std::string& text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + d;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// A key path the editor's key line carries: names it can hold, none empty.
bool KeyPathFits(const std::string& path) {
  if (!path.empty() && (path.front() == '\\' || path.back() == '\\')) return false;
  return path.find("\\\\") == std::string::npos && RegEditNameFits(path);
}

bool EndsWithContinuation(const std::string& line) {
  const std::string t = TrimRight(line);
  return !t.empty() && t.back() == '\\';
}

}  // namespace

RootHandle NameToRootKey(const std::string& name) {
  for (const auto& entry : kRootNames) {
    if (name == entry.name) return entry.root;
  }
  return kHkeyCurrentUser;
}

std::string RootKeyToName(RootHandle root) {
  for (const auto& entry : kRootNames) {
    if (root == entry.root) return entry.name;
  }
  return "HKEY_CURRENT_USER";
}


std::string MalformedFileText(const std::string& fileName, int line) {
  return "File \"" + fileName + "\" is not a valid registry file: line " + std::to_string(line) +
         " cannot be read. Nothing was restored.";
}

std::string SkippedDeletionsText(int count) {
  return "Lines that delete keys or values are not restored: " + std::to_string(count) + " skipped.";
}

TIORegistry::TIORegistry() : TIORegistry(CurrentPlatform()) {}

TIORegistry::TIORegistry(const Platform& platform) : platform_(platform) {}

// ---- import -------------------------------------------------------------

bool TIORegistry::ReadLines(const std::string& fileName, std::vector<std::string>& lines) {
  std::string bytes;
  if (!platform_.files->FileExists(fileName) || !platform_.files->ReadWholeFile(fileName, bytes)) {
    return false;
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The editor's own files are UTF-16LE.
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    lines = SplitLines(Utf16ToUtf8(wide));
    return true;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    // A hand-made file of the editor's format saved as UTF-8; any other file
    // with this mark is read as it always was.
    std::vector<std::string> utf8 = SplitLines(Utf16ToUtf8(Utf8ToUtf16(bytes.substr(3))));
    if (!utf8.empty() && IsRegEditHeader(utf8.front())) {
      lines = std::move(utf8);
      return true;
    }
  }
  lines = SplitLines(platform_.codePage->FromAnsi(bytes));
  return true;
}

bool TIORegistry::ImportRegistry(const std::string& fileName) {
  ErrorLine = 0;
  SkippedDeletions = 0;
  std::vector<std::string> lines;
  if (ImportSource == TExpImpSource::eiProperty) {
    lines = RegistryData;
  } else if (!ReadLines(fileName, lines)) {
    platform_.messages->ShowMessage("File \"" + fileName + "\" not found.");
    return false;
  }
  const RegFileContent content =
      !lines.empty() && IsRegEditHeader(lines.front()) ? ReadRegEditLines(lines) : ReadSimpleLines(lines);
  if (content.errorLine > 0) {
    ErrorLine = content.errorLine;
    platform_.messages->ShowMessage(MalformedFileText(fileName, content.errorLine));
    return false;
  }
  TRegistry reg(*platform_.registry);
  for (const RegFileStep& step : content.steps) {
    if (step.kind == RegFileStep::Kind::Value) {
      reg.WriteRaw(step.name, step.value);
      continue;
    }
    reg.SetRootKey(step.root);  // closes the key open before
    if (!reg.OpenKey(step.path, step.create)) {
      throw ERegistryException("Failed to create key '" + RootKeyToName(step.root) + step.path + "'");
    }
  }
  SkippedDeletions = content.deletions;
  if (SkippedDeletions > 0) platform_.messages->ShowMessage(SkippedDeletionsText(SkippedDeletions));
  return true;
}

// ---- the simple line grammar of files without the editor's header --------

TIORegistry::LineKind TIORegistry::ClassifyLine(const std::string& line) const {
  const std::string t = TrimLeft(line);
  if (t.empty() || t == RegHeader) return LineKind::Skip;
  if (t[0] == RootStart) return LineKind::Key;
  if (t[0] == StringStartEndChar) return LineKind::Value;
  // The registry editor's notation for the default value.
  if (t[0] == '@' && t.size() > 1 && t[1] == DataNameValueDelim) return LineKind::Value;
  return LineKind::Skip;
}

// "[-key]", "name"=- and @=-: the editor's deletions, which no backup of ours
// holds (text was always quoted).
bool TIORegistry::IsSimpleDeletion(const std::string& line, LineKind kind) const {
  const std::string t = Trim(line);
  if (kind == LineKind::Key) return t.size() > 1 && t[1] == '-';
  const std::string quoted{StringStartEndChar, DataNameValueDelim, '-'};
  return t == std::string{'@', DataNameValueDelim, '-'} ||
         (t.size() > quoted.size() && t.compare(t.size() - quoted.size(), quoted.size(), quoted) == 0);
}

RegFileContent TIORegistry::ReadSimpleLines(const std::vector<std::string>& lines) const {
  RegFileContent content;
  bool inKey = false;
  const auto fail = [&content](size_t i) {
    content.steps.clear();
    content.errorLine = static_cast<int>(i) + 1;
    return content;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineKind kind = ClassifyLine(lines[i]);
    if (kind == LineKind::Skip) continue;
    if (IsSimpleDeletion(lines[i], kind)) {
      if (kind == LineKind::Value && !inKey) return fail(i);
      ++content.deletions;
      if (kind == LineKind::Key) inKey = false;
      continue;
    }
    if (kind == LineKind::Key) {
      content.steps.push_back(SimpleKeyStep(lines[i]));
      inKey = true;
      continue;
    }
    const size_t first = i;
    std::string line = lines[i];
    // A hex list wrapped over several lines by the registry editor.
    const std::string t = TrimLeft(line);
    const size_t delim = t.find(DataNameValueDelim);
    const bool hexData = delim != std::string::npos &&
                         (t.find(BinaryPrefix, delim) == delim + 1 || t.find("hex(", delim) == delim + 1);
    while (hexData && EndsWithContinuation(line) && i + 1 < lines.size()) {
      line = TrimRight(line);
      line.pop_back();
      line += Trim(lines[++i]);
    }
    RegFileStep step;
    if (!inKey || !SimpleValueStep(line, step)) return fail(first);
    content.steps.push_back(std::move(step));
  }
  return content;
}

RegFileStep TIORegistry::SimpleKeyStep(const std::string& line) const {
  const std::string inner = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
  const size_t delim = inner.find(KeyLevelDelim);
  std::string rootName, path;
  if (delim == std::string::npos) {
    // A bare root name names that root; other text is a path below HKEY_CURRENT_USER.
    const bool isRoot = RootKeyToName(NameToRootKey(inner)) == inner;
    rootName = isRoot ? inner : std::string();
    path = isRoot ? std::string() : inner;
  } else {
    rootName = inner.substr(0, delim);
    path = inner.substr(delim + 1);
  }
  RegFileStep step;
  step.root = NameToRootKey(rootName);
  // The key line's path counts from the root, or is the root itself.
  step.create = !path.empty();
  step.path = path.empty() ? std::string(1, KeyLevelDelim) : path;
  return step;
}

bool TIORegistry::SimpleValueStep(const std::string& line, RegFileStep& step) const {
  std::string t;
  const std::string trimmed = TrimLeft(line);
  const bool defaultValue = !trimmed.empty() && trimmed[0] == '@';
  for (char c : defaultValue ? trimmed.substr(1) : line) {
    if (c != StringStartEndChar) t += c;
  }
  const size_t delim = t.find(DataNameValueDelim);
  step.kind = RegFileStep::Kind::Value;
  step.name = delim == std::string::npos ? t : t.substr(0, delim);
  const std::string data = delim == std::string::npos ? std::string() : t.substr(delim + 1);
  if (defaultValue) step.name.clear();

  if (StartsWith(data, BinaryPrefix)) {
    const auto bytes = ParseHexList(data.substr(BinaryPrefix.size()));
    if (!bytes) return false;
    step.value = RegValue{kRegBinary, *bytes};
  } else if (StartsWith(data, "hex(")) {
    const size_t close = data.find("):");
    if (close == std::string::npos) return false;
    const auto type = ParseHexNumber(data.substr(4, close - 4));
    const auto bytes = ParseHexList(data.substr(close + 2));
    if (!type || !bytes) return false;
    step.value = RegValue{*type, *bytes};
  } else if (StartsWith(data, HexIntPrefix)) {
    const auto number = ParseHexNumber(data.substr(HexIntPrefix.size()));
    if (!number) return false;
    step.value = RegValue{kRegDword,
                          {static_cast<std::uint8_t>(*number), static_cast<std::uint8_t>(*number >> 8),
                           static_cast<std::uint8_t>(*number >> 16), static_cast<std::uint8_t>(*number >> 24)}};
  } else {
    step.value = RegValue{kRegSz, EncodeRegText(data)};
  }
  return true;
}

// ---- export -------------------------------------------------------------

bool TIORegistry::ValueLines(TRegistry& reg, const std::string& name, std::vector<std::string>& out) {
  if (!RegEditNameFits(name)) return false;
  RegValue value;
  if (reg.ReadRaw(name, value) != QueryStatus::Ok) return false;
  const std::vector<std::string> lines = RegEditValueLines(name, value);
  out.insert(out.end(), lines.begin(), lines.end());
  return true;
}

// Collected paths have no leading delimiter, except below a root ("\name").
std::string TIORegistry::FromRoot(const std::string& path) const {
  return !path.empty() && path[0] == KeyLevelDelim ? path : KeyLevelDelim + path;
}

bool TIORegistry::CollectSubKeys(TRegistry& reg, const std::string& path, bool recurse,
                                 std::vector<std::string>& keys) {
  std::vector<std::string> names;
  if (!reg.OpenKey(FromRoot(path), false) || !reg.GetKeyNames(names)) return false;
  std::vector<std::string> children;
  for (const auto& name : names) children.push_back(path + KeyLevelDelim + name);
  keys.insert(keys.end(), children.begin(), children.end());
  if (recurse) {
    for (const auto& child : children) {
      if (!CollectSubKeys(reg, child, true, keys)) return false;
    }
  }
  return true;
}

bool TIORegistry::ExportKey(const std::string& rootName, const std::string& key, const std::string& fileName,
                            bool includeSubKeys) {
  std::vector<std::string> out;
  if (ExportDestination == TExpImpSource::eiFile) out.push_back(kRegEditHeader);
  TRegistry reg(*platform_.registry);
  const std::string start = !key.empty() && key[0] == KeyLevelDelim ? key.substr(1) : key;
  if (!rootName.empty()) reg.SetRootKey(NameToRootKey(rootName));
  const std::string root = RootKeyToName(reg.RootKey());
  if (!reg.OpenKey(KeyLevelDelim + start, false)) return false;

  std::vector<std::string> keys{reg.CurrentPath()};
  if (includeSubKeys && !CollectSubKeys(reg, keys.front(), true, keys)) return false;

  for (const auto& path : keys) {
    // Names, types and data in one enumeration: a backup reads each value once.
    std::vector<NamedValue> values;
    if (!reg.OpenKey(FromRoot(path), false) || !reg.GetValues(values)) return false;
    const std::string fromRoot = FromRoot(path).substr(1);
    if (!KeyPathFits(fromRoot)) return false;
    out.emplace_back();
    out.push_back(RegEditKeyLine(root, fromRoot));
    for (const auto& value : values) {
      if (value.status != QueryStatus::Ok || !RegEditNameFits(value.name)) return false;
      const std::vector<std::string> lines = RegEditValueLines(value.name, value.value);
      out.insert(out.end(), lines.begin(), lines.end());
    }
  }
  return Deliver(out, fileName);
}

bool TIORegistry::ExportValue(const std::string& rootName, const std::string& key, const std::string& valueName,
                              const std::string& fileName) {
  std::vector<std::string> out;
  if (ExportDestination == TExpImpSource::eiFile) out.push_back(kRegEditHeader);
  TRegistry reg(*platform_.registry);
  if (!rootName.empty()) reg.SetRootKey(NameToRootKey(rootName));
  const std::string root = RootKeyToName(reg.RootKey());
  if (!reg.OpenKey(key, false)) return false;
  const std::string fromRoot = reg.CurrentPath();
  if (!KeyPathFits(fromRoot)) return false;
  out.emplace_back();
  out.push_back(RegEditKeyLine(root, fromRoot));
  // A value that is gone cannot be backed up; writing an empty one would
  // create on restore what never existed.
  if (!ValueLines(reg, valueName, out)) return false;
  return Deliver(out, fileName);
}

bool TIORegistry::Deliver(const std::vector<std::string>& lines, const std::string& fileName) {
  if (fileName.empty() || ExportDestination != TExpImpSource::eiFile) {
    RegistryData.insert(RegistryData.end(), lines.begin(), lines.end());
    return true;
  }
  std::vector<std::string> file = lines;
  file.emplace_back();  // the editor ends its files with an empty line
  return platform_.files->WriteFileReplace(fileName, RegEditFileBytes(file));
}

bool TIORegistry::SaveRegistryData(const std::string& fileName) {
  std::vector<std::string> file{kRegEditHeader};
  file.insert(file.end(), RegistryData.begin(), RegistryData.end());
  file.emplace_back();
  return platform_.files->WriteFileReplace(fileName, RegEditFileBytes(file));
}

}  // namespace found
