#include "foundation/regeditformat.h"

#include <cstdio>
#include <optional>

#include "foundation/ioregistry.h"
#include "foundation/registry.h"
#include "foundation/text.h"

namespace found {
namespace {

// Both editors end a hex line after the comma that reaches this column and go
// on in the next line after two blanks (measured with Wine's regedit; the
// Windows exports in Microsoft's own examples break at the same place).
constexpr size_t kWrapColumn = 77;
constexpr size_t kMaxDwordDigits = 8;

constexpr RootHandle kRoots[] = {kHkeyClassesRoot, kHkeyCurrentUser, kHkeyLocalMachine,
                                 kHkeyUsers,       kHkeyCurrentConfig, kHkeyDynData};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

size_t SkipSpaces(std::string_view s, size_t i) {
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

std::string_view TrimSpaces(std::string_view s) {
  const size_t start = SkipSpaces(s, 0);
  size_t end = s.size();
  while (end > start && IsSpace(s[end - 1])) --end;
  return s.substr(start, end - start);
}

// Nothing but blanks, or a comment, from `i` on.
bool RestIsEmpty(std::string_view s, size_t i) {
  i = SkipSpaces(s, i);
  return i == s.size() || s[i] == ';';
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// The text a REG_SZ value holds when the quoted form gives back its exact
// bytes: UTF-16 with one NUL at the end and no character the editor's line
// cannot hold (line breaks and other controls but the tab, unpaired halves
// of surrogate pairs).
std::optional<std::string> QuotableText(const RegValue& value) {
  const std::vector<std::uint8_t>& d = value.data;
  if (value.type != kRegSz || d.size() < 2 || d.size() % 2 != 0) return std::nullopt;
  std::u16string units;
  for (size_t i = 0; i + 1 < d.size(); i += 2) units += static_cast<char16_t>(d[i] | (d[i + 1] << 8));
  if (units.back() != 0) return std::nullopt;
  units.pop_back();
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c < 0x20 && c != '\t') return std::nullopt;
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
      ++i;
    }
  }
  return Utf16ToUtf8(units);
}

void AppendHexList(std::vector<std::string>& lines, std::string line, const std::vector<std::uint8_t>& bytes) {
  size_t column = Utf8ToUtf16(line).size();
  char digits[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    line += digits;
    if (i + 1 == bytes.size()) break;
    line += ',';
    column += 3;
    if (column >= kWrapColumn) {
      lines.push_back(line + '\\');
      line = "  ";
      column = 2;
    }
  }
  lines.push_back(std::move(line));
}

std::optional<RootHandle> RootOfName(std::string_view name) {
  for (RootHandle root : kRoots) {
    if (SameText(name, RootKeyToName(root))) return root;
  }
  return std::nullopt;
}

// Reads a quoted text whose opening quotation mark stands before `i`; `i`
// ends after the closing one. False when it does not close or holds "\0",
// which the editor refuses; a backslash before any other character than n, r,
// "\" and the quotation mark is dropped, as the editor drops it.
bool ReadQuoted(std::string_view s, size_t& i, std::string& out) {
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '0': return false;
      default: out += s[i]; break;
    }
  }
  return false;
}

bool ParseHexBytes(std::string_view list, std::vector<std::uint8_t>& out) {
  size_t i = 0;
  while (true) {
    i = SkipSpaces(list, i);
    if (i == list.size()) return true;  // an empty list, or after a last comma
    int byte = HexDigit(list[i]);
    if (byte < 0) return false;
    if (++i < list.size() && HexDigit(list[i]) >= 0) byte = byte * 16 + HexDigit(list[i++]);
    out.push_back(static_cast<std::uint8_t>(byte));
    i = SkipSpaces(list, i);
    if (i == list.size()) return true;
    if (list[i] != ',') return false;
    ++i;
  }
}

// Hex digits, at most `maxDigits` of them, as a number; `i` ends after them.
std::optional<std::uint32_t> ParseHexNumber(std::string_view s, size_t& i, size_t maxDigits) {
  std::uint32_t value = 0;
  const size_t start = i;
  while (i < s.size() && HexDigit(s[i]) >= 0 && i - start < maxDigits) value = value * 16 + HexDigit(s[i++]);
  if (i == start || (i < s.size() && HexDigit(s[i]) >= 0)) return std::nullopt;
  return value;
}

class Reader {
 public:
  explicit Reader(const std::vector<std::string>& lines) : lines_(lines) {}

  RegFileContent Read() {
    for (at_ = 1; at_ < lines_.size(); ++at_) {
      if (!ReadLine()) {
        content_.steps.clear();
        content_.errorLine = static_cast<int>(at_) + 1;
        return content_;
      }
    }
    return content_;
  }

 private:
  bool ReadLine() {
    const std::string_view line = lines_[at_];
    const size_t i = SkipSpaces(line, 0);
    if (i == line.size() || line[i] == ';' || line[i] == '#') return true;
    if (line[i] == '[') return ReadKeyLine(line.substr(i + 1));
    if (line[i] == '@' || line[i] == '"') return ReadValueLine(line, i);
    return false;
  }

  bool ReadKeyLine(std::string_view rest) {
    const size_t close = rest.rfind(']');
    if (close == std::string_view::npos || !RestIsEmpty(rest, close + 1)) return false;
    const std::string_view inner = rest.substr(0, close);
    if (!inner.empty() && inner[0] == '-') {
      ++content_.deletions;
      inKey_ = false;  // values below a deleted key go nowhere
      return true;
    }
    const size_t delim = inner.find('\\');
    const auto root = RootOfName(inner.substr(0, delim));
    if (!root) return false;
    std::string_view path = delim == std::string_view::npos ? std::string_view() : inner.substr(delim + 1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (path.find("\\\\") != std::string_view::npos || (!path.empty() && path[0] == '\\')) return false;
    RegFileStep step;
    step.root = *root;
    step.path = path.empty() ? std::string("\\") : "\\" + std::string(path);
    step.create = !path.empty();
    content_.steps.push_back(std::move(step));
    inKey_ = true;
    return true;
  }

  bool ReadValueLine(std::string_view line, size_t i) {
    if (!inKey_) return false;
    RegFileStep step;
    step.kind = RegFileStep::Kind::Value;
    const bool defaultValue = line[i++] == '@';
    if (!defaultValue && !ReadQuoted(line, i, step.name)) return false;
    i = SkipSpaces(line, i);
    if (i == line.size() || line[i] != '=') return false;
    i = SkipSpaces(line, i + 1);
    const std::string_view data = line.substr(i);
    if (StartsWith(data, "-")) {
      if (!RestIsEmpty(data, 1)) return false;
      ++content_.deletions;
      return true;
    }
    if (StartsWith(data, "\"")) {
      size_t end = 1;
      std::string text;
      if (!ReadQuoted(data, end, text) || !RestIsEmpty(data, end)) return false;
      step.value = RegValue{kRegSz, EncodeRegText(text)};
    } else if (StartsWith(data, "dword:")) {
      size_t end = 6;
      const auto number = ParseHexNumber(data, end, kMaxDwordDigits);
      if (!number || !RestIsEmpty(data, end)) return false;
      step.value = RegValue{kRegDword,
                            {static_cast<std::uint8_t>(*number), static_cast<std::uint8_t>(*number >> 8),
                             static_cast<std::uint8_t>(*number >> 16), static_cast<std::uint8_t>(*number >> 24)}};
    } else if (StartsWith(data, "hex:") || StartsWith(data, "hex(")) {
      std::uint32_t type = kRegBinary;
      size_t end = 4;
      if (data[3] == '(') {
        const auto number = ParseHexNumber(data, end, kMaxDwordDigits);
        if (!number || data.substr(end, 2) != "):") return false;
        type = *number;
        end += 2;
      }
      std::string list;
      if (!CollectHexList(data.substr(end), list)) return false;
      step.value.type = type;
      if (!ParseHexBytes(list, step.value.data)) return false;
    } else {
      return false;
    }
    content_.steps.push_back(std::move(step));
    return true;
  }

  // The list with its continuation lines joined; false when the file ends,
  // or an empty line comes, where a continuation line should be.
  bool CollectHexList(std::string_view part, std::string& list) {
    while (true) {
      const size_t comment = part.find(';');
      std::string_view piece = TrimSpaces(part.substr(0, comment));
      if (piece.empty() || piece.back() != '\\') {
        list += piece;
        return true;
      }
      piece.remove_suffix(1);
      list += piece;
      if (at_ + 1 == lines_.size()) return false;
      part = TrimSpaces(lines_[++at_]);
      if (part.empty()) return false;
    }
  }

  const std::vector<std::string>& lines_;
  RegFileContent content_;
  size_t at_ = 0;
  bool inKey_ = false;
};

}  // namespace

bool IsRegEditHeader(std::string_view line) { return TrimSpaces(line) == kRegEditHeader; }

bool RegEditNameFits(std::string_view name) {
  if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  // Bytes that are no UTF-8 would come back as U+FFFD.
  return Utf16ToUtf8(Utf8ToUtf16(name)) == name;
}

std::string RegEditKeyLine(const std::string& rootName, const std::string& path) {
  return path.empty() ? "[" + rootName + "]" : "[" + rootName + "\\" + path + "]";
}

std::vector<std::string> RegEditValueLines(const std::string& name, const RegValue& value) {
  const std::string head = (name.empty() ? std::string("@") : "\"" + Escaped(name) + "\"") + "=";
  if (const auto text = QuotableText(value)) return {head + "\"" + Escaped(*text) + "\""};
  if (const std::optional<std::uint32_t> v = DwordOf(value)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", *v);
    return {head + buf};
  }
  char tag[24];
  if (value.type == kRegBinary) {
    std::snprintf(tag, sizeof tag, "hex:");
  } else {
    std::snprintf(tag, sizeof tag, "hex(%x):", value.type);
  }
  std::vector<std::string> lines;
  AppendHexList(lines, head + tag, value.data);
  return lines;
}

std::string RegEditFileBytes(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const std::u16string wide = Utf8ToUtf16(text);
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + wide.size() * 2);
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

RegFileContent ReadRegEditLines(const std::vector<std::string>& lines) { return Reader(lines).Read(); }

}  // namespace found
