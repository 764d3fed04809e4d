// The GUI queue of the native tests, running an action on the GUI thread right
// after the worker's n-th hand-over: a stop, or a window going, at a moment a
// seed picks, so that a failing seed replays exactly.
#pragma once

#include <functional>
#include <utility>

#include "foundation/thread.h"

namespace testworkers {

class SteppingDispatcher : public found::GuiDispatcher {
 public:
  explicit SteppingDispatcher(found::QueueDispatcher& inner) : inner_(inner) {}
  void Send(const std::function<void()>& fn) override {
    if (inner_.IsGuiThread()) {
      fn();
      return;
    }
    inner_.Send([&] {
      fn();
      if (++steps_ == at_ && action_) action_();
    });
  }
  bool IsGuiThread() const override { return inner_.IsGuiThread(); }
  void At(int step, std::function<void()> action) {
    at_ = step;
    action_ = std::move(action);
  }
  int steps() const { return steps_; }

 private:
  found::QueueDispatcher& inner_;
  int steps_ = 0;  // GUI thread only
  int at_ = -1;
  std::function<void()> action_;
};

}  // namespace testworkers
