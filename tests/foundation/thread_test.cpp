#include <gtest/gtest.h>

#include <atomic>
#include <vector>
#include <string>
#include <chrono>

#include "foundation/registry.h"
#include "foundation/thread.h"

namespace {

using found::QueueDispatcher;
using found::TThread;

class Worker : public TThread {
 public:
  Worker(QueueDispatcher& gui, std::function<void(Worker&)> body, std::atomic<bool>* destroyed = nullptr)
      : TThread(gui), body_(std::move(body)), destroyed_(destroyed) {
    Start();
  }
  ~Worker() override {
    if (destroyed_) destroyed_->store(true);
  }
  using TThread::Queue;
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(Worker&)> body_;
  std::atomic<bool>* destroyed_;
};

TEST(Thread, SynchronizeRunsOnTheGuiThreadWhileTheWorkerWaits) {
  QueueDispatcher gui;
  const auto guiId = std::this_thread::get_id();
  int steps = 0;
  std::vector<bool> onGui;
  bool seenAfterStep = false;
  Worker worker(gui, [&](Worker& w) {
    for (int i = 0; i < 3; ++i) {
      w.Synchronize([&] {
        onGui.push_back(std::this_thread::get_id() == guiId);
        ++steps;
      });
    }
    seenAfterStep = steps == 3;  // the worker waited for every step
  });
  ASSERT_TRUE(gui.ProcessUntil([&] { return worker.Finished(); }));
  worker.WaitFor();
  EXPECT_EQ(onGui, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(seenAfterStep);
}

// Queued steps do not hold the worker, yet run in the order of every step
// handed over, and all of them before the termination step: a worker freed at
// its end is still there for each.
TEST(Thread, QueuedStepsRunInOrderWithSentOnesAndBeforeTheEnd) {
  QueueDispatcher gui;
  std::vector<std::string> order;
  std::atomic<bool> queuedAll{false};
  std::atomic<bool> destroyed{false};
  auto* worker = new Worker(
      gui,
      [&](Worker& w) {
        w.Queue([&] { order.push_back("q1"); });
        w.Queue([&] { order.push_back("q2"); });
        queuedAll = true;  // reached without the GUI thread running anything
        w.Synchronize([&] { order.push_back("s3"); });
        w.Queue([&] { order.push_back("q4"); });
      },
      &destroyed);
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [&](TThread&) { order.push_back("end"); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!queuedAll && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(queuedAll) << "queuing must not wait for the GUI thread";
  ASSERT_TRUE(gui.ProcessUntil([&] { return destroyed.load(); }));
  EXPECT_EQ(order, (std::vector<std::string>{"q1", "q2", "s3", "q4", "end"}));
}

TEST(Thread, OnTerminateRunsOnTheGuiThreadAfterAnErrorAndFreesTheWorker) {
  QueueDispatcher gui;
  std::atomic<bool> destroyed{false};
  bool terminatedOnGui = false;
  std::string fatal;
  auto* worker = new Worker(
      gui, [](Worker&) { throw found::ERegistryException("Invalid data type for 'x'"); }, &destroyed);
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [&](TThread& t) {
    terminatedOnGui = gui.IsGuiThread();
    fatal = t.FatalException();
  };
  ASSERT_TRUE(gui.ProcessUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(terminatedOnGui);
  EXPECT_EQ(fatal, "Invalid data type for 'x'");
}

TEST(Thread, TerminateIsSeenByTheWorker) {
  QueueDispatcher gui;
  std::atomic<bool> started{false};
  int rounds = 0;
  Worker worker(gui, [&](Worker& w) {
    started = true;
    while (!w.Terminated()) ++rounds;
  });
  while (!started) std::this_thread::yield();
  worker.Terminate();
  ASSERT_TRUE(gui.ProcessUntil([&] { return worker.Finished(); }));
  worker.WaitFor();
  EXPECT_TRUE(worker.Terminated());
}

}  // namespace
