// At most one worker at a time: a scan stopped while it still works keeps
// the slot until it has ended, so a new scan or a repair asked for right
// after the stop starts nothing and never shares the list with it. Run
// under ThreadSanitizer as well as AddressSanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../scan/scan_fixture.h"
#include "cleaner/app/threadclean.h"
#include "cleaner/app/workers.h"
#include "cleaner/scan/threadscan.h"

namespace apptest {
namespace {

using found::kHkeyLocalMachine;

class OneWorkerAtATime : public scantest::ScanFixture {
 protected:
  // "Windows Services" looks at a stop request only when the section ends:
  // a stopped scan goes on for a while.
  void PlantServices(int count) {
    for (int i = 0; i < count; ++i) {
      SetText(kHkeyLocalMachine, "\\SYSTEM\\CurrentControlSet\\Services\\Gone" + std::to_string(i), "ImagePath",
              "C:\\Gone\\svc" + std::to_string(i) + ".exe");
    }
  }
  int ServiceRows() const { return static_cast<int>(Rows("Windows Services").size()); }
};

TEST_F(OneWorkerAtATime, NothingStartsWhileAStoppedScanStillRuns) {
  PlantServices(300);
  Tick({17, 18});
  cleaner::CleanerWorkers workers(gui_);
  int finished = 0;
  auto dialog = std::make_unique<scantest::RecordingHost>();
  ASSERT_NE(workers.StartScan(host_, dialog.get(), [&](cleaner::TScan&) { ++finished; }), nullptr);
  EXPECT_FALSE(workers.Idle());
  EXPECT_EQ(workers.StoppingText(), "");
  // The worker waits on its next GUI step until this thread serves it.
  ASSERT_TRUE(gui_.ProcessUntil([&] { return host_.problems.TotalCount() >= 2; }, std::chrono::seconds(60)));

  // The dialog is closed: the scan is asked to stop and the dialog goes.
  workers.Stop();
  dialog.reset();
  EXPECT_EQ(workers.StoppingText(), "Stopping the scan...");
  EXPECT_EQ(workers.StartScan(host_, nullptr, [&](cleaner::TScan&) { ++finished; }), nullptr) << "a second scan";
  EXPECT_EQ(workers.StartRepair(host_.problems, nullptr, [&](cleaner::TCleaning&) { ++finished; }), nullptr)
      << "a repair while the scan still adds rows";
  EXPECT_FALSE(workers.Idle());

  ASSERT_TRUE(gui_.ProcessUntil([&] { return finished > 0; }, std::chrono::seconds(120)));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(workers.Idle());
  EXPECT_EQ(workers.StoppingText(), "");
  EXPECT_EQ(ServiceRows(), 300) << "the section without stop checks ran to its end, once";
  EXPECT_TRUE(Rows("Virtual Devices").empty()) << "no section after the stop";

  // Once it has ended, a new scan starts and lists everything once.
  ASSERT_NE(workers.StartScan(host_, nullptr, [&](cleaner::TScan&) { ++finished; }), nullptr);
  ASSERT_TRUE(gui_.ProcessUntil([&] { return finished > 1; }, std::chrono::seconds(120)));
  EXPECT_EQ(ServiceRows(), 300);
  EXPECT_EQ(host_.problems.Roots().size(), 1u);
  // And so does a repair, which runs to its end.
  cleaner::RepairOutcome outcome;
  ASSERT_NE(workers.StartRepair(host_.problems, nullptr,
                                [&](cleaner::TCleaning& repair) {
                                  outcome = repair.Outcome();
                                  ++finished;
                                }),
            nullptr);
  EXPECT_EQ(workers.StartScan(host_, nullptr, nullptr), nullptr) << "nor a scan while the repair runs";
  ASSERT_TRUE(gui_.ProcessUntil([&] { return finished > 2; }, std::chrono::seconds(120)));
  EXPECT_TRUE(outcome.backupWritten);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_TRUE(workers.Idle());
}

// The program closes while a scan still works: its workers go with the window,
// and whatever the scan hands over after that leaves the list and the dialog
// alone, while the scan still comes to its end.
TEST_F(OneWorkerAtATime, AScanOutlivingItsWindowTouchesItNoMore) {
  PlantServices(300);
  Tick({17, 18});
  scantest::RecordingHost window;
  window.items = host_.items;
  auto workers = std::make_unique<cleaner::CleanerWorkers>(gui_);
  cleaner::TScan* scan = workers->StartScan(window, &window, nullptr);
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(gui_.ProcessUntil([&] { return window.problems.TotalCount() >= 2; }, std::chrono::seconds(60)));

  workers.reset();
  const size_t rows = window.problems.TotalCount();
  const size_t dialogCalls = window.calls.size();
  // The scan is freed only by its end step, which runs on this thread.
  bool ended = false;
  scan->OnTerminate = [&](found::TThread&) { ended = true; };
  ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }, std::chrono::seconds(120)));
  EXPECT_LT(rows, 301u) << "the services section was still going";
  EXPECT_EQ(window.problems.TotalCount(), rows);
  EXPECT_EQ(window.calls.size(), dialogCalls);
}

// A stopped repair keeps the slot too, and says so.
TEST_F(OneWorkerAtATime, AStoppedRepairKeepsTheSlotUntilItEnds) {
  PlantServices(40);
  Tick({17});
  cleaner::CleanerWorkers workers(gui_);
  int finished = 0;
  ASSERT_NE(workers.StartScan(host_, nullptr, [&](cleaner::TScan&) { ++finished; }), nullptr);
  ASSERT_TRUE(gui_.ProcessUntil([&] { return finished == 1; }, std::chrono::seconds(60)));
  ASSERT_NE(workers.StartRepair(host_.problems, nullptr, [&](cleaner::TCleaning&) { ++finished; }), nullptr);
  workers.Stop();
  EXPECT_EQ(workers.StoppingText(), "Stopping the repair...");
  EXPECT_EQ(workers.StartScan(host_, nullptr, nullptr), nullptr);
  ASSERT_TRUE(gui_.ProcessUntil([&] { return finished == 2; }, std::chrono::seconds(60)));
  EXPECT_TRUE(workers.Idle());
  EXPECT_EQ(workers.StoppingText(), "");
}

}  // namespace
}  // namespace apptest
