/*
 * Holds at most one worker thread, a scan or a repair, in two slots. Each Start method refuses
 * unless both slots are empty. It then creates a thread marked FreeOnTerminate and gives it an end
 * handler that clears the slot and the stopping flag before calling the caller's handler. Stop and
 * the destructor only ask a thread to terminate and never free it.
 */
#include "cleaner/app/workers.h"

#include <utility>

#include "cleaner/app/threadclean.h"
#include "cleaner/scan/threadscan.h"

namespace cleaner {

CleanerWorkers::~CleanerWorkers() {
  // Rows a stopped scan still finds must not reach a list that is gone.
  if (scan_) scan_->Detach();
  // OnTerminate is cleared so a thread that ends after this object is gone cannot write into its
  // slots or call the owner's handler.
  for (found::TThread* worker : {static_cast<found::TThread*>(scan_), static_cast<found::TThread*>(repair_)}) {
    if (!worker) continue;
    worker->Terminate();
    worker->OnTerminate = nullptr;
  }
}

std::string CleanerWorkers::StoppingText() const {
  if (!stopping_) return {};
  if (scan_) return "Stopping the scan...";
  if (repair_) return "Stopping the repair...";
  return {};
}

TScan* CleanerWorkers::StartScan(ScanListHost& list, ScanDialogHost* dialog, std::function<void(TScan&)> finished,
                                 IgnoreList ignored) {
  if (!Idle()) return nullptr;
  stopping_ = false;
  auto* scan = new TScan(gui_, list, dialog, std::move(ignored));
  scan->FreeOnTerminate = true;
  // The slot is cleared before `finished` runs, so the handler may already start the next worker.
  scan->OnTerminate = [this, finished = std::move(finished)](found::TThread& t) {
    scan_ = nullptr;
    stopping_ = false;
    if (finished) finished(static_cast<TScan&>(t));
  };
  scan_ = scan;
  return scan;
}

TCleaning* CleanerWorkers::StartRepair(ProblemTree& tree, ScanDialogHost* dialog,
                                       std::function<void(TCleaning&)> finished) {
  if (!Idle()) return nullptr;
  stopping_ = false;
  auto* repair = new TCleaning(gui_, tree, dialog);
  repair->FreeOnTerminate = true;
  repair->OnTerminate = [this, finished = std::move(finished)](found::TThread& t) {
    repair_ = nullptr;
    stopping_ = false;
    if (finished) finished(static_cast<TCleaning&>(t));
  };
  repair_ = repair;
  return repair;
}

void CleanerWorkers::Stop() {
  // Only one slot can be set, because both Start methods refuse unless Idle, so trying the scan
  // first never passes over a running repair.
  found::TThread* worker = scan_ ? static_cast<found::TThread*>(scan_) : static_cast<found::TThread*>(repair_);
  if (!worker) return;
  worker->Terminate();
  stopping_ = true;
}

}  // namespace cleaner
