#include "foundation/console.h"

namespace found {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

void CommandLog::Line(const std::string& text) {
  if (quiet_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string line = text + std::string(kLineEnd);
  if (reportOnOut_) {
    console_.WriteErr(line);
  } else {
    console_.WriteOut(line);
  }
}

void CommandLog::Error(const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  console_.WriteErr(text + std::string(kLineEnd));
}

void CommandLog::Report(std::string_view text) {
  if (quiet_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  console_.WriteOut(text);
}

MessagesScope::MessagesScope(UserMessages& messages) : previous_(CurrentPlatform().messages) {
  CurrentPlatform().messages = &messages;
}

MessagesScope::~MessagesScope() { CurrentPlatform().messages = previous_; }

void ProcessUntilDone(QueueDispatcher& gui, const std::function<bool()>& done) {
  while (!gui.ProcessUntil(done, std::chrono::minutes(1))) {
  }
}

}  // namespace found
