// TfrmUninstallSelected: asks before "Uninstall selected" starts. It lists
// the programs ticked in the list, says how many of them can be removed
// quietly, and holds the box "Quietly, where the program allows it". It
// closes with Ok for "Uninstall", else with Cancel.
#pragma once

#include <string>
#include <vector>

#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmUninstallSelected : public widgets::Form {
 public:
  // `names` in the order the programs will be uninstalled; `quietCount` of
  // them offer a quiet command (the box is greyed when none does).
  [[nodiscard]] bool Create(widgets::Form* owner, const std::vector<std::string>& names, int quietCount);

  widgets::Label Label1;        // what happens
  widgets::ListView ListView1;  // the chosen programs
  widgets::Label Label2;        // how many can be removed quietly
  widgets::CheckBox chkQuiet;
  widgets::Button btnUninstall, btnCancel;
};

}  // namespace uninst
