// Tfrmfindprogram: shown when a program's modify command cannot be started;
// lets the user name another program and starts it.
#pragma once

#include <string>

#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class Tfrmfindprogram : public widgets::Form {
 public:
  // Set before Create.
  std::string ProgramName;
  std::string Command;

  // Builds the form at the owner's left edge, 20 pixels below its top.
  [[nodiscard]] bool Create(widgets::Form* owner);

  widgets::Label lblMessage, Label1;
  widgets::Edit Edit1;
  widgets::Button btnBrowse, btnOK, btnCancel;

 private:
  void btnBrowseClick();
  void btnOKClick();
};

}  // namespace uninst
