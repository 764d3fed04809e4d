// TfrmBulkProgress: the one window of a run of "Uninstall selected" while it
// goes ("Uninstalling 3 of 7: <name>"). It stays usable while an uninstaller
// runs, the rest of the program's windows do not: "Stop after this one" (or
// closing it) lets the running uninstaller finish and starts no other.
#pragma once

#include <string>

#include "widgets/controls.h"
#include "widgets/window.h"

namespace uninst {

class TfrmBulkProgress : public widgets::Form {
 public:
  [[nodiscard]] bool Create(widgets::Form* owner);

  // Before each program's turn; handles what is waiting to be painted.
  void ShowProgress(int number, int count, const std::string& programName);
  bool StopRequested() const { return stop_; }
  void btnStopClick();

  widgets::Label lblProgress;
  widgets::ProgressBar pbProgress;
  widgets::Label lblStopping;  // shown once stopping was asked for
  widgets::Button btnStop;

 private:
  bool stop_ = false;
};

}  // namespace uninst
