// Rows of named fields written as the command line's machine-readable
// reports: CSV (RFC 4180, every field quoted, UTF-8 with a byte-order mark so
// that spreadsheet programs read it as UTF-8) and JSON (RFC 8259, UTF-8).
// Names read from the registry may hold unpaired surrogates; JSON keeps them
// as \u escapes, CSV writes U+FFFD in their place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace found {

enum class ReportFormat { Text, Csv, Json };

// "text", "csv" or "json" in any letter case.
std::optional<ReportFormat> ReportFormatNamed(std::string_view name);
// The same for a /format: switch: false, with `error` for the user and
// `format` untouched, for any other name.
[[nodiscard]] bool ReadReportFormat(std::string_view name, ReportFormat& format, std::string& error);

struct Field {
  enum class Kind { Text, Number, Bool };
  std::string name;
  std::string value;  // the text, the decimal number, or "true"/"false"
  Kind kind = Kind::Text;
};
using Record = std::vector<Field>;

Field TextField(std::string name, std::string value);
Field NumberField(std::string name, long long value);
Field BoolField(std::string name, bool value);

// A local moment (days since 1899-12-30) as "2025-12-09T12:00:00", and its
// date alone as "2025-12-09".
std::string IsoDateTime(double moment);
std::string IsoDate(double moment);

// A JSON string literal, quotes included.
std::string JsonString(std::string_view utf8);

// The header line (the first row's field names), then one line per row, each
// ended by CR LF; with `byteOrderMark` the text starts with one.
std::string CsvDocument(const std::vector<Record>& rows, const std::vector<std::string>& columns,
                        bool byteOrderMark);

// One object: the fields of `head`, then `rowsName` holding the rows, one
// object a line, then the fields of `tail`. CR LF line ends.
std::string JsonDocument(const Record& head, const std::string& rowsName, const std::vector<Record>& rows,
                         const Record& tail);

// A report's rows as `format` (Csv or Json) makes them: CSV with the
// columns' header (a byte-order mark when `byteOrderMark`); JSON with the
// computer's name ("computer", %COMPUTERNAME%) and the local time
// ("created") before the rows and their number ("total") after them.
std::string RecordsDocument(ReportFormat format, const std::vector<Record>& rows,
                            const std::vector<std::string>& columns, const std::string& rowsName,
                            bool byteOrderMark);

}  // namespace found
