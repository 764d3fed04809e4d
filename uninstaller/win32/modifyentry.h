// TfrmModify: the modal "Properties" dialog that edits an entry's display
// name and uninstall command straight in its uninstall key. On OK it writes
// both values and the entry's command in the list; the list's name stays
// until the next refresh.
#pragma once

#include <memory>

#include "foundation/registry.h"
#include "uninstaller/core/resultdata.h"
#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmModify : public widgets::Form {
 public:
  TfrmModify() = default;
  // Builds the dialog centred on `owner` and fills it from the entry's key
  // as the registry holds it now. `entry` must outlive the dialog.
  [[nodiscard]] bool Create(widgets::Form* owner, TResultData& entry);

  widgets::Label Label1, Label2;  // "Name: ", "Command Line:"
  widgets::Edit Edit1, Edit2;
  widgets::Button Button1, BitBtn1, BitBtn2;  // Browse..., OK, Cancel
  HWND Bevel1 = nullptr;

  void Button1Click();
  void BitBtn1Click();

 private:
  TResultData* entry_ = nullptr;
  std::unique_ptr<found::TRegistry> reg_;  // the entry's key, opened once at creation
};

}  // namespace uninst
