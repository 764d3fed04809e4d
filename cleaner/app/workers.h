// The cleaner's two workers, of which at most one runs at a time: the scan
// and the repair share the problem list. Closing the progress dialog only
// asks the running worker to stop; it goes on to its next look at the
// request (a test on an absent network path can take seconds, and "Windows
// Services" looks only at its end). Until its end handler has run, neither a
// new scan nor a repair starts.
#pragma once

#include <functional>
#include <string>

#include "cleaner/app/problemlist.h"
#include "cleaner/scan/ignorelist.h"
#include "cleaner/scan/scanhost.h"
#include "foundation/thread.h"

namespace cleaner {

class TScan;
class TCleaning;

class CleanerWorkers {
 public:
  explicit CleanerWorkers(found::GuiDispatcher& gui) : gui_(gui) {}
  // A worker that still runs is asked to stop and reaches no end handler of
  // an owner that is gone.
  ~CleanerWorkers();
  CleanerWorkers(const CleanerWorkers&) = delete;
  CleanerWorkers& operator=(const CleanerWorkers&) = delete;

  // Whether a scan or a repair may start now.
  bool Idle() const { return !scan_ && !repair_; }
  TScan* ScanThread() const { return scan_; }
  TCleaning* RepairThread() const { return repair_; }
  // While a worker asked to stop still runs, what the window says of it
  // ("Stopping the scan..."); empty otherwise.
  std::string StoppingText() const;

  // Starts a scan that fills `list` with every problem `ignored` does not
  // cover; null, and nothing started, while a worker runs. `finished` runs on
  // the GUI thread once the worker's body has returned, whatever the reason,
  // after this slot was freed.
  TScan* StartScan(ScanListHost& list, ScanDialogHost* dialog, std::function<void(TScan&)> finished,
                   IgnoreList ignored = {});
  // Starts a repair of the ticked rows of `tree`, as StartScan.
  TCleaning* StartRepair(ProblemTree& tree, ScanDialogHost* dialog, std::function<void(TCleaning&)> finished);
  // The progress dialog closed: the running worker, if any, is asked to stop.
  void Stop();

 private:
  found::GuiDispatcher& gui_;
  TScan* scan_ = nullptr;
  TCleaning* repair_ = nullptr;
  bool stopping_ = false;
};

}  // namespace cleaner
