#include "uninstaller/core/listservices.h"

#include <algorithm>

#include "foundation/registry.h"
#include "foundation/text.h"
#include "foundation/textfile.h"
#include "uninstaller/core/lettercase.h"

namespace uninst {
namespace {

const std::string kRule(70, '-');

// Reads values as text for the support window. A value stored as anything
// else ends the filling, so every read after it answers nothing.
class SupportReader {
 public:
  explicit SupportReader(found::TRegistry& key, SupportInfo& info) : key_(key), info_(info) {}

  // False once a value could not be read as text.
  [[nodiscard]] bool Read(const std::string& name, std::string& text) {
    if (!info_.stoppedAt.empty()) return false;
    found::RegValue value;
    const found::QueryStatus status = key_.ReadRaw(name, value);
    if (status == found::QueryStatus::Missing) {
      text.clear();
      return true;
    }
    if (status != found::QueryStatus::Ok || (value.type != found::kRegSz && value.type != found::kRegExpandSz)) {
      info_.stoppedAt = name;
      return false;
    }
    text = found::DecodeRegText(value.data);
    return true;
  }

 private:
  found::TRegistry& key_;
  SupportInfo& info_;
};

SupportRow MakeRow(int stepRows, const std::string& caption, const std::string& value, const std::string& link) {
  SupportRow row;
  row.stepRows = stepRows;
  row.caption = caption;
  row.value = value;
  if (IsLinkText(link)) row.link = found::Trim(link);
  return row;
}

void FillSupportRows(found::TRegistry& key, const TResultData& entry, SupportInfo& info) {
  SupportReader reader(key, info);
  std::string text;
  if (!reader.Read("DisplayName", text)) return;
  info.displayName = text;

  if (!reader.Read("Publisher", text)) return;
  if (!text.empty()) {
    std::string about;
    if (!reader.Read("URLInfoAbout", about)) return;
    info.rows.push_back(MakeRow(0, "Publisher:", text, about));
  }

  struct Plain {
    const char* value;
    const char* caption;
    int stepRows;
  };
  static constexpr Plain kPlain[] = {
      {"DisplayVersion", "Version:", 1},        {"Contact", "Contact:", 1},
      {"Helplink", "Support Information:", 1},  {"Readme", "Readme:", 1},
      {"UrlupdateInfo", "Product Updates:", 1}, {"Comments", "Comments:", 2},
  };
  for (const Plain& p : kPlain) {
    if (!reader.Read(p.value, text)) return;
    if (!text.empty()) info.rows.push_back(MakeRow(p.stepRows, p.caption, text, text));
  }

  // The registration block opens with one blank row before its first row.
  static constexpr Plain kRegistration[] = {
      {"ProductId", "Product ID:", 1}, {"RegCompany", "Registered Company:", 1}, {"RegOwner", "Registered Owner:", 1}};
  bool blockOpened = false;
  for (const Plain& p : kRegistration) {
    if (!reader.Read(p.value, text)) return;
    if (text.empty()) continue;
    info.rows.push_back(MakeRow(blockOpened ? 1 : 2, p.caption, text, text));
    blockOpened = true;
  }

  std::string folder = entry.InstallFolder;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (!folder.empty()) {
    SupportRow row = MakeRow(2, "InstallLocation:", folder, folder);
    row.trailingRows = 1;
    info.rows.push_back(row);
  }
}

}  // namespace

std::optional<int> FindNextProgram(const ProgramList& list, const std::string& text, int start, int shown) {
  if (text.empty()) return std::nullopt;
  const std::string wanted = UpperLatin(text);
  const int end = std::min(list.Count(), shown);
  for (int i = start < 0 ? 0 : start; i < end; ++i) {
    if (UpperLatin(list.At(i)->ProgramName).find(wanted) != std::string::npos) return i;
  }
  return std::nullopt;
}

std::vector<std::string> ExportListLines(const ProgramList& list, const std::string& today) {
  const std::string total =
      "Programs installed on your computer (Total " + std::to_string(list.Count()) + " Programs):";
  std::vector<std::string> lines = {"Report created on " + today + " by Quorvell Utilities.", "", total, kRule};
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.At(i)->ProgramName);
  lines.push_back(kRule);
  lines.push_back(total);
  return lines;
}

std::string ExportFileName(const std::string& chosen) { return found::WithExtension(chosen, ".txt"); }

bool IsLinkText(const std::string& text) {
  const std::string upper = UpperLatin(text);
  const std::string trimmed = UpperLatin(found::Trim(text));
  return upper.find("HTTP://") != std::string::npos || upper.find("HTTPS://") != std::string::npos ||
         (trimmed.size() >= 3 && trimmed.compare(1, 2, ":\\") == 0) ||
         upper.find("FILE://") != std::string::npos || trimmed.compare(0, 4, "WWW.") == 0;
}

SupportInfo ReadSupportInfo(const TResultData& entry) {
  SupportInfo info;
  found::TRegistry key;
  key.SetRootKey(entry.Root);
  if (!key.OpenKeyReadOnly(entry.Key().Path())) return info;
  info.keyOpened = true;
  FillSupportRows(key, entry, info);
  return info;
}

}  // namespace uninst
