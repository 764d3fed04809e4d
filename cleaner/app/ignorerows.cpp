/*
 * Builds the ignore list dialog's column captions and rows from an IgnoreList. Each entry becomes
 * one display row that also keeps a copy of the entry, and the rows are then sorted for showing.
 */
#include "cleaner/app/ignorerows.h"

#include <algorithm>

#include "foundation/regviews.h"
#include "foundation/text.h"

namespace cleaner {

namespace {

// The "Ignored" column's text for an entry's kind; a value outside the four kinds gets an empty
// text.
std::string WhatText(IgnoreKind kind) {
  switch (kind) {
    case IgnoreKind::Key: return "This key";
    case IgnoreKind::Tree: return "This key and everything below it";
    case IgnoreKind::Value: return "This value";
    case IgnoreKind::Shortcut: return "This shortcut";
  }
  return {};
}

}  // namespace

std::vector<std::string> IgnoreColumns(bool twoViews) {
  std::vector<std::string> columns = {"Location", "Value", "Ignored"};
  if (twoViews) columns.push_back("View");
  columns.push_back("Added");
  return columns;
}

std::vector<IgnoreRow> IgnoreRows(const IgnoreList& list, found::Locale& locale, bool twoViews) {
  std::vector<IgnoreRow> rows;
  for (const IgnoredEntry& entry : list.Entries()) {
    IgnoreRow row;
    const bool shortcut = entry.kind == IgnoreKind::Shortcut;
    row.location = LocationText(entry);
    if (entry.kind == IgnoreKind::Value) row.value = entry.valueName.empty() ? "(Default)" : entry.valueName;
    row.what = WhatText(entry.kind);
    // Shortcuts are files, not registry keys, so they never get a view, even where the registry
    // has both views.
    if (twoViews && !shortcut) {
      row.view = found::ViewOf(entry.rootKey, entry.keyPath) == found::RegView::Wow32 ? "32-bit" : "64-bit";
    }
    row.added = locale.ShortDate(entry.added) + " " + locale.LongTime(entry.added);
    row.entry = entry;
    rows.push_back(std::move(row));
  }
  // Rows are sorted by location, then by value name. The sort is stable, so rows equal on both
  // keep the order Entries() gave them.
  std::stable_sort(rows.begin(), rows.end(), [](const IgnoreRow& a, const IgnoreRow& b) {
    if (const int c = found::CompareText(a.location, b.location); c != 0) return c < 0;
    return found::CompareText(a.entry.valueName, b.entry.valueName) < 0;
  });
  return rows;
}

}  // namespace cleaner
