#include "foundation/console.h"

#include "foundation/textfile.h"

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

int RefuseArguments(ConsoleOutput& console, const std::string& error, const std::string& usage) {
  console.WriteErr(error + std::string(kLineEnd) + std::string(kLineEnd) + usage);
  return kExitBadArguments;
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(kLineEnd);
  return text;
}

namespace {

bool Delivered(CommandLog& log, const std::string& file, bool written) {
  if (!written) {
    // The platform gives no reason; the text names the file, as the windows' does.
    log.Error("Cannot create file \"" + file + "\".");
    return false;
  }
  log.Line("The file has been saved to: " + file);
  return true;
}

}  // namespace

bool DeliverDocument(CommandLog& log, const std::string& file, const std::string& document) {
  if (file.empty()) {
    log.Report(document);
    return true;
  }
  return Delivered(log, file, CurrentPlatform().files->WriteFileReplace(file, document));
}

bool DeliverLines(CommandLog& log, const std::string& file, const std::vector<std::string>& lines) {
  if (file.empty()) {
    log.Report(LinesText(lines));
    return true;
  }
  return Delivered(log, file, SaveReportLines(file, lines));
}

void ProcessUntilDone(QueueDispatcher& gui, const std::function<bool()>& done) {
  while (!gui.ProcessUntil(done, std::chrono::minutes(1))) {
  }
}

}  // namespace found
