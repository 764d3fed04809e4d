// The scan and the repair stopped at a random moment, with the progress
// dialog closed and destroyed at that moment, as closing it does: each seed
// picks the GUI step after which the stop comes, so a failing seed replays
// exactly. Run under ThreadSanitizer as well as AddressSanitizer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stepping_dispatcher.h"
#include "../scan/scan_fixture.h"
#include "cleaner/app/threadclean.h"
#include "cleaner/scan/threadscan.h"
#include "regedit_file.h"

namespace apptest {
namespace {

using cleaner::kKindDeleteValue;
using cleaner::ProblemNode;
using found::CheckState;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;

const std::string kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kShared = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

using testworkers::SteppingDispatcher;

// A progress dialog that notices being used after it was destroyed.
class Dialog : public cleaner::ScanDialogHost {
 public:
  explicit Dialog(bool& usedAfterClose) : usedAfterClose_(usedAfterClose) {}
  ~Dialog() override { closed_ = true; }
  void SetSectionText(const std::string&) override { Touch(); }
  void SetKeyText(const std::string&) override { Touch(); }
  void SetOverallPosition(int) override { Touch(); }
  void SetSectionPosition(int) override { Touch(); }

 private:
  void Touch() { usedAfterClose_ = usedAfterClose_ || closed_; }
  bool& usedAfterClose_;
  bool closed_ = false;
};

class WorkerStops : public scantest::ScanFixture, public ::testing::WithParamInterface<int> {
 protected:
  // The step to stop after, from the seed: 1 .. steps of a whole run.
  int StopStep(int wholeRunSteps) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    return std::uniform_int_distribution<int>(1, wholeRunSteps)(random);
  }

  std::vector<scantest::Row> AllRows() const {
    std::vector<scantest::Row> rows;
    for (const auto& header : host_.problems.Roots()) {
      for (const auto& child : header->children) {
        const auto& d = child->data;
        rows.push_back({d.RootKey, d.KeyPath, d.ValueName, d.ValueData, d.Reason, d.Kind});
      }
    }
    return rows;
  }

  // Runs a worker to its end; `stopAt` > 0 stops it and closes the dialog
  // after that GUI step. The steps the run took.
  template <class Worker, class... Args>
  int Run(int stopAt, Args&&... args) {
    return RunNoting<Worker>(stopAt, nullptr, std::forward<Args>(args)...);
  }
  // As Run; `atStop` runs on the GUI thread when the stop is made.
  template <class Worker, class... Args>
  int RunNoting(int stopAt, std::function<void()> atStop, Args&&... args) {
    SteppingDispatcher gui(gui_);
    bool ended = false, usedAfterClose = false;
    auto dialog = std::make_unique<Dialog>(usedAfterClose);
    auto* worker = new Worker(gui, std::forward<Args>(args)..., dialog.get());
    worker->FreeOnTerminate = true;
    worker->OnTerminate = [&](found::TThread& t) {
      ended = true;
      fatal_ = t.FatalException();
    };
    if (stopAt > 0) {
      gui.At(stopAt, [&] {
        worker->Terminate();
        dialog.reset();
        if (atStop) atStop();
      });
    }
    EXPECT_TRUE(gui_.ProcessUntil([&] { return ended; }, std::chrono::seconds(120)));
    EXPECT_EQ(fatal_, "");
    EXPECT_FALSE(usedAfterClose) << "the worker touched the dialog after it was closed";
    return gui.steps();
  }
};

TEST_P(WorkerStops, AStoppedScanListsAPrefixOfTheWholeScan) {
  for (int i = 0; i < 6; ++i) {
    SetText(kHkeyCurrentUser, kRun, "Gone" + std::to_string(i), "C:\\Gone\\x" + std::to_string(i) + ".exe");
    SetText(kHkeyLocalMachine, kShared, "C:\\Lib\\gone" + std::to_string(i) + ".dll", "3");
  }
  Tick({8, 9});
  const int steps = Run<cleaner::TScan>(0, host_);
  const std::vector<scantest::Row> whole = AllRows();
  ASSERT_EQ(whole.size(), 12u);

  host_.problems.Clear();
  const int stopAt = StopStep(steps - 1);
  SCOPED_TRACE("stopped after step " + std::to_string(stopAt) + " of " + std::to_string(steps));
  size_t rowsAtStop = 0;
  RunNoting<cleaner::TScan>(stopAt, [&] { rowsAtStop = AllRows().size(); }, host_);
  const std::vector<scantest::Row> stopped = AllRows();
  ASSERT_LE(stopped.size(), whole.size());
  // The item in hand may still be listed; nothing after it.
  EXPECT_LE(stopped.size(), rowsAtStop + 1);
  EXPECT_EQ(stopped, std::vector<scantest::Row>(whole.begin(), whole.begin() + static_cast<long>(stopped.size())));
}

TEST_P(WorkerStops, AStoppedRepairDeletesOnlyWhatItBackedUpAndMarksOnlyWhatIsGone) {
  std::vector<ProblemNode*> rows;
  for (int s = 0; s < 3; ++s) {
    cleaner::TRegData section;
    section.Caption = "Section " + std::to_string(s);
    section.RootKey = kHkeyCurrentUser;
    ProblemNode* header = host_.problems.Add(nullptr, section, CheckState::Checked);
    for (int v = 0; v < 4; ++v) {
      const std::string key = "\\Software\\Stop" + std::to_string(s);
      SetText(kHkeyCurrentUser, key, "v" + std::to_string(v), "x");
      cleaner::TRegData d;
      d.RootKey = kHkeyCurrentUser;
      d.KeyPath = key;
      d.ValueName = "v" + std::to_string(v);
      d.Kind = kKindDeleteValue;
      rows.push_back(host_.problems.Add(header, d, CheckState::Checked));
    }
    header->data.ProblemCount = 4;
  }
  // A whole repair takes one step per backup item and per repair, a step per
  // section and the backup's own, and the termination step.
  const int wholeRunSteps = 1 + 12 + 3 + 12 + 1;
  const int stopAt = StopStep(wholeRunSteps - 1);
  SCOPED_TRACE("stopped after step " + std::to_string(stopAt));
  const auto goneCount = [&] {
    int n = 0;
    for (const ProblemNode* row : rows) {
      found::TRegistry reg(registry_);
      n += !(reg.OpenKeyReadOnly(row->data.KeyPath) && reg.ValueExists(row->data.ValueName));
    }
    return n;
  };
  int goneAtStop = 0;
  RunNoting<cleaner::TCleaning>(stopAt, [&] { goneAtStop = goneCount(); }, host_.problems);
  // The problem in hand may still go; nothing after it.
  EXPECT_LE(goneCount(), goneAtStop + 1);

  std::vector<std::string> backup;
  const std::string folder = cleaner::BackupFolder();
  std::vector<found::DirEntry> files;
  ASSERT_TRUE(sandbox_.files.FindFiles(folder + "*", files));
  for (const auto& f : files) {
    if (f.name != "." && f.name != ".." && f.name != "index.ini") {
      std::string bytes;
      ASSERT_TRUE(sandbox_.files.ReadWholeFile(folder + f.name, bytes));
      const std::vector<std::string> lines = regfiletest::EditorLines(bytes);
      backup.insert(backup.end(), lines.begin(), lines.end());
    }
  }
  int goneUnmarked = 0;
  bool stopSeen = false;
  for (const ProblemNode* row : rows) {
    const auto& d = row->data;
    found::TRegistry reg(registry_);
    const bool gone = !(reg.OpenKeyReadOnly(d.KeyPath) && reg.ValueExists(d.ValueName));
    SCOPED_TRACE(d.KeyPath + " " + d.ValueName);
    if (d.Repaired) {
      EXPECT_TRUE(gone);
      EXPECT_FALSE(stopSeen) << "repairs run in list order";
    }
    if (gone) {
      const std::string line = "\"" + d.ValueName + "\"=\"x\"";
      EXPECT_NE(std::find(backup.begin(), backup.end(), line), backup.end()) << "deleted without a backup";
      // Only the problem being repaired when the stop came may lack its mark.
      if (!d.Repaired) ++goneUnmarked;
    } else {
      stopSeen = true;
    }
  }
  EXPECT_LE(goneUnmarked, 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WorkerStops, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace apptest
