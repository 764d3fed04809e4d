// A console that keeps what a command line wrote on each stream.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "foundation/console.h"

namespace testconsole {

class RecordingConsole : public found::ConsoleOutput {
 public:
  void WriteOut(std::string_view text) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    out_ += text;
  }
  void WriteErr(std::string_view text) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    err_ += text;
  }
  void Clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    out_.clear();
    err_.clear();
  }
  std::string Out() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return out_;
  }
  std::string Err() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return err_;
  }

 private:
  mutable std::mutex mutex_;
  std::string out_, err_;
};

}  // namespace testconsole
