// Find Next over the program list, the exported list of programs, and the
// rows of the support information window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uninstaller/core/resultdata.h"

namespace uninst {

// The first position from `start` on, among the first `shown` rows (those
// the list shows; a listing shows only its first ones), whose ProgramName
// contains `text` (letters a-z folded only); nullopt when none (an empty text
// matches none).
std::optional<int> FindNextProgram(const ProgramList& list, const std::string& text, int start, int shown);

// The lines of "Export Application List", without line ends.
std::vector<std::string> ExportListLines(const ProgramList& list, const std::string& today);
// The chosen name with ".txt" appended unless its extension is .txt in any case.
std::string ExportFileName(const std::string& chosen);

// One caption/value row of the support window; `step` is in units of the
// name label's height, extra blank rows included (Comments: 2).
struct SupportRow {
  int stepRows = 0;
  std::string caption;
  std::string value;
  std::string link;  // the address when the value is shown as a link, else empty
  int trailingRows = 0;  // rows of space after it (the install folder: 1)
};

struct SupportInfo {
  std::string displayName;  // empty: the window keeps its placeholder names
  std::vector<SupportRow> rows;
  bool keyOpened = false;
  // The value whose type is not text and so ended the filling; empty when
  // every value could be read.
  std::string stoppedAt;
};

// A text the link label opens: contains "HTTP://", "HTTPS://" or "FILE://" (any
// case), is a drive path ("X:\..." after trimming), or starts with "WWW.".
bool IsLinkText(const std::string& text);

// What the support window shows for the entry; reading stops at a value that
// is not text (the rows before it stay).
SupportInfo ReadSupportInfo(const TResultData& entry);

}  // namespace uninst
