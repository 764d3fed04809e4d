#include "foundation/thread.h"

#include <algorithm>
#include <exception>

namespace found {

struct QueueDispatcher::Item {
  std::function<void()> fn;
  bool done = false;
  bool posted = false;  // nobody waits for it
  std::exception_ptr error;
};

QueueDispatcher::QueueDispatcher() : gui_(std::this_thread::get_id()) {}

QueueDispatcher::~QueueDispatcher() {
  // A worker whose last step has run may not have left Send yet; it still
  // holds this object until it has.
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return senders_ == 0; });
}

void QueueDispatcher::Send(const std::function<void()>& fn) {
  if (IsGuiThread()) {
    fn();
    return;
  }
  auto item = std::make_shared<Item>();
  item->fn = fn;
  std::unique_lock lock(mutex_);
  ++senders_;
  queue_.push_back(item);
  wake_.notify_all();
  wake_.wait(lock, [&] { return item->done; });
  --senders_;
  wake_.notify_all();
  lock.unlock();
  if (item->error) std::rethrow_exception(item->error);
}

bool QueueDispatcher::Post(std::function<void()> fn) {
  auto item = std::make_shared<Item>();
  item->fn = std::move(fn);
  item->posted = true;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(item));
  wake_.notify_all();
  return true;
}

bool QueueDispatcher::ProcessUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                                   std::chrono::milliseconds poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    std::shared_ptr<Item> item;
    {
      std::unique_lock lock(mutex_);
      // done() may turn true without a step (a worker's flag), so look again every poll.
      if (!wake_.wait_for(lock, std::min(poll, timeout), [&] { return !queue_.empty(); })) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        continue;
      }
      item = queue_.front();
      queue_.pop_front();
    }
    if (item->posted) {
      item->fn();  // what it raises ends the wait, as it would reach a GUI's handler
      continue;
    }
    try {
      item->fn();
    } catch (...) {
      item->error = std::current_exception();  // handed to the waiting worker
    }
    std::lock_guard lock(mutex_);
    item->done = true;
    wake_.notify_all();
  }
  return true;
}

TThread::TThread(GuiDispatcher& gui) : gui_(gui) {}

TThread::~TThread() {
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // freeing itself at the end of Run
    } else {
      thread_.join();
    }
  }
}

void TThread::Start() { thread_ = std::thread([this] { Run(); }); }

void TThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TThread::Synchronize(const std::function<void()>& fn) { gui_.Send(fn); }

bool TThread::Queue(std::function<void()> fn) { return gui_.Post(std::move(fn)); }

void TThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    // A worker that meets an error ends quietly; its termination still runs.
    fatal_ = e.what();
  }
  // The GUI thread set FreeOnTerminate and OnTerminate, so they are read there.
  bool freeSelf = false;
  gui_.Send([&] {
    freeSelf = FreeOnTerminate;
    if (OnTerminate) OnTerminate(*this);
  });
  if (freeSelf) {
    delete this;
    return;
  }
  finished_.store(true);
}

}  // namespace found
