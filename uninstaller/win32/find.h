// TfrmFind: the small modeless window that steps through the program list to
// the next program whose name contains a text.
#pragma once

#include <string>

#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmUninstaller;

class TfrmFind : public widgets::Form {
 public:
  explicit TfrmFind(TfrmUninstaller& main) : main_(main) {}
  // Owned by the main window, on top of the others; not shown yet.
  [[nodiscard]] bool Create();
  // Puts a text into the field with the caret after it (a key typed in the list).
  void SetSearchText(const std::string& text);

  widgets::Label Label1;
  widgets::Edit Edit1;
  widgets::Button btnFindNext, btnCancel;

  // The next row to test; -1 once the end of the list was passed.
  int SearchPosition() const { return position_; }
  void FindNextClick();

 private:
  TfrmUninstaller& main_;
  int position_ = 0;
};

}  // namespace uninst
