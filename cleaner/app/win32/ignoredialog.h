// TfrmIgnoreList: the modal dialog of Action > "Ignore list...". It lists
// every entry the scans leave out, with its location, value, what is ignored,
// its view and when it was added, and takes the selected ones off the list.
// The problem list is not touched: what comes off is found by the next scan.
#pragma once

#include <string>
#include <vector>

#include "cleaner/app/ignorerows.h"
#include "widgets/controls.h"
#include "widgets/window.h"

namespace cleaner {

class TfrmIgnoreList : public widgets::Form {
 public:
  TfrmIgnoreList() = default;
  // Builds the dialog, centred on `owner`, for the ignore list `path`.
  [[nodiscard]] bool Create(widgets::Form* owner, const std::string& path);
  // Reads the list into the dialog; on failure the dialog shows nothing
  // and the caller tells the user (IgnoreFileErrorText).
  [[nodiscard]] IgnoreFileResult Load();

  widgets::Label Label1;
  widgets::ListView ListView1;
  widgets::Button btnRemove, btnClose;

  // The entry a row stands for; null for no row.
  const IgnoredEntry* EntryOf(int row) const;
  // Takes the selected entries off the list and writes it; a failure is
  // shown and changes nothing.
  void btnRemoveClick();

 private:
  void ShowRows(const IgnoreList& list);
  void SelectionChanged();
  // The location takes the width the other columns leave.
  void FitLocationColumn();

  std::string path_;
  bool twoViews_ = false;
  std::vector<IgnoreRow> rows_;  // in row order
};

}  // namespace cleaner
