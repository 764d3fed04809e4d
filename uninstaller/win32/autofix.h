// TfrmAutofix: the modal dialog that shows the entries whose uninstall
// command names a missing program and deletes all of their keys at once,
// backing them up first while its box is ticked. It closes with Ok after the
// deletion (the caller refreshes its list), else with Cancel.
#pragma once

#include <vector>

#include "uninstaller/core/entrybackup.h"
#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmAutofix : public widgets::Form {
 public:
  TfrmAutofix() = default;
  // Builds the dialog centred on `owner` and lists `rows`.
  [[nodiscard]] bool Create(widgets::Form* owner, std::vector<AutofixRow> rows);

  widgets::Label Label1;
  widgets::ListView ListView1;  // name, command; key name and position stay with the row
  widgets::Button BitBtn1, BitBtn2;  // Delete, Cancel
  widgets::CheckBox CheckBox1;

  const std::vector<AutofixRow>& Rows() const { return rows_; }

  void BitBtn1Click();

 private:
  std::vector<AutofixRow> rows_;
};

}  // namespace uninst
