// TfrmBulkSummary: the end of a run of "Uninstall selected". It names what
// became of each chosen program and lists the folders the removed ones left,
// each with a box, ticked as offered. It closes with Ok (the ticked folders
// are to go to the recycle bin) or, when it lists folders, Cancel (they all
// stay).
#pragma once

#include <vector>

#include "uninstaller/core/bulkuninstall.h"
#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmBulkSummary : public widgets::Form {
 public:
  [[nodiscard]] bool Create(widgets::Form* owner, const BulkSummary& summary);

  // The folders offered, each ticked as its box is now.
  std::vector<LeftoverOffer> Folders() const;

  widgets::Label Label1;
  widgets::ListView ListView1;  // program, result
  widgets::Label Label2;        // about the folders; hidden without any
  widgets::ListView ListView2;  // folder with its box, and the program that left it
  widgets::Button btnOK, btnCancel;

 private:
  std::vector<LeftoverOffer> folders_;
};

}  // namespace uninst
