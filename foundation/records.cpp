#include "foundation/records.h"

#include <cstdio>

#include "foundation/datetime.h"
#include "foundation/platform.h"
#include "foundation/text.h"

namespace found {

namespace {

constexpr const char* kLineEnd = "\r\n";

// A high unit (D800 to DBFF) leads a surrogate pair and a low unit (DC00 to DFFF) ends it.
bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

// Walks the text as UTF-16 and hands `emit` each character as UTF-8, or the
// unit of an unpaired surrogate to `lone`.
template <typename Emit, typename Lone>
void EachCharacter(std::string_view utf8, Emit emit, Lone lone) {
  const std::u16string units = Utf8ToUtf16(utf8);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // The bounds check makes a high unit at the very end count as lone. For example, units {D83D,
    // 0041} give lone(D83D) and then "A".
    if (IsHigh(u) && i + 1 < units.size() && IsLow(units[i + 1])) {
      emit(Utf16ToUtf8(units.substr(i, 2)));
      // Skips the low half, which was already emitted with its partner.
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      lone(u);
    } else {
      emit(Utf16ToUtf8(std::u16string(1, u)));
    }
  }
}

std::string JsonValue(const Field& field) {
  // Number and Bool values are already stored as JSON literal text (decimal digits, or
  // true/false), so only Text is quoted and escaped.
  return field.kind == Field::Kind::Text ? JsonString(field.value) : field.value;
}

std::string JsonObject(const Record& record) {
  std::string out = "{";
  for (size_t i = 0; i < record.size(); ++i) {
    if (i > 0) out += ", ";
    out += JsonString(record[i].name) + ": " + JsonValue(record[i]);
  }
  return out + "}";
}

std::string CsvQuoted(std::string_view utf8) {
  std::string out = "\"";
  // Every field is quoted, so commas and line breaks inside it need no other handling, and an
  // inner quotation mark is doubled. A lone unit becomes EF BF BD, which is U+FFFD in UTF-8.
  EachCharacter(
      utf8,
      [&](const std::string& c) { out += c == "\"" ? "\"\"" : c; },
      [&](char16_t) { out += "\xEF\xBF\xBD"; });
  return out + "\"";
}

}  // namespace

std::optional<ReportFormat> ReportFormatNamed(std::string_view name) {
  // Matching goes through UpperCase, so "json", "Json" and "JSON" all name the same format.
  const std::string upper = UpperCase(name);
  if (upper == "TEXT") return ReportFormat::Text;
  if (upper == "CSV") return ReportFormat::Csv;
  if (upper == "JSON") return ReportFormat::Json;
  return std::nullopt;
}

bool ReadReportFormat(std::string_view name, ReportFormat& format, std::string& error) {
  const std::optional<ReportFormat> named = ReportFormatNamed(name);
  if (!named) {
    error = "Unknown format \"" + std::string(name) + "\": text, csv or json.";
    return false;
  }
  // The output parameter is assigned only on success, so a failed call leaves the caller's format
  // as it was.
  format = *named;
  return true;
}

Field TextField(std::string name, std::string value) { return {std::move(name), std::move(value), Field::Kind::Text}; }
Field NumberField(std::string name, long long value) {
  return {std::move(name), std::to_string(value), Field::Kind::Number};
}
Field BoolField(std::string name, bool value) {
  return {std::move(name), value ? "true" : "false", Field::Kind::Bool};
}

std::string IsoDateTime(double moment) {
  const DateTimeParts p = DecodeDateTime(moment);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buffer;
}

std::string IsoDate(double moment) { return IsoDateTime(moment).substr(0, 10); }

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  const auto escaped = [&](unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
    out += buffer;
  };
  EachCharacter(
      utf8,
      [&](const std::string& c) {
        const unsigned char first = static_cast<unsigned char>(c[0]);
        if (c == "\"") out += "\\\"";
        else if (c == "\\") out += "\\\\";
        else if (c == "\n") out += "\\n";
        else if (c == "\r") out += "\\r";
        else if (c == "\t") out += "\\t";
        else if (first < 0x20 || first == 0x7F) escaped(first);
        else out += c;
      },
      [&](char16_t unit) { escaped(unit); });
  return out + "\"";
}

std::string CsvDocument(const std::vector<Record>& rows, const std::vector<std::string>& columns,
                        bool byteOrderMark) {
  std::string out = byteOrderMark ? "\xEF\xBB\xBF" : "";
  // The header comes from `columns`, not from the rows. Each row writes only its field values, so
  // numbers are quoted too, and the row length is not checked against the column count.
  for (size_t i = 0; i < columns.size(); ++i) out += (i > 0 ? "," : "") + CsvQuoted(columns[i]);
  out += kLineEnd;
  for (const Record& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) out += (i > 0 ? "," : "") + CsvQuoted(row[i].value);
    out += kLineEnd;
  }
  return out;
}

std::string JsonDocument(const Record& head, const std::string& rowsName, const std::vector<Record>& rows,
                         const Record& tail) {
  std::string out = std::string("{") + kLineEnd;
  // Every head field takes a trailing comma, because the rows array always follows it.
  for (const Field& field : head) out += "  " + JsonString(field.name) + ": " + JsonValue(field) + "," + kLineEnd;
  out += "  " + JsonString(rowsName) + ": [";
  // With two rows the output is "[", CR LF, four spaces, the first object and a comma, then CR LF,
  // four spaces and the second object.
  for (size_t i = 0; i < rows.size(); ++i) {
    out += std::string(i > 0 ? "," : "") + kLineEnd + "    " + JsonObject(rows[i]);
  }
  // With no rows the array closes on the same line as "[]". Otherwise "]" goes on its own line,
  // indented two spaces.
  out += rows.empty() ? "]" : std::string(kLineEnd) + "  ]";
  // Tail fields follow the array, so each one is preceded by a comma.
  for (const Field& field : tail) out += std::string(",") + kLineEnd + "  " + JsonString(field.name) + ": " + JsonValue(field);
  return out + kLineEnd + "}" + kLineEnd;
}

std::string RecordsDocument(ReportFormat format, const std::vector<Record>& rows,
                            const std::vector<std::string>& columns, const std::string& rowsName,
                            bool byteOrderMark) {
  // Every format except Csv, Text included, produces the JSON document.
  if (format == ReportFormat::Csv) return CsvDocument(rows, columns, byteOrderMark);
  const Platform& platform = CurrentPlatform();
  // With no system service, or no COMPUTERNAME variable, the computer name is written as an empty
  // string.
  const std::string computer = platform.system ? platform.system->Environment("COMPUTERNAME").value_or("") : "";
  // Without a locale service the moment 0 is formatted in its place.
  const double now = platform.locale ? platform.locale->Now() : 0;
  return JsonDocument({TextField("computer", computer), TextField("created", IsoDateTime(now))}, rowsName, rows,
                      {NumberField("total", static_cast<long long>(rows.size()))});
}

}  // namespace found
