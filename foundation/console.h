// What a program started with arguments writes instead of showing windows:
// lines on its standard output and standard error (the console it was
// started from, or the files and pipes those are redirected to), and the exit
// codes both programs return.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/platform.h"
#include "foundation/thread.h"

namespace found {

// The exit codes of both programs' command lines.
enum ExitCode : int {
  kExitNothingFound = 0,    // also: the command did what it was asked
  kExitProblemsFound = 1,   // found and not repaired
  kExitAllRepaired = 2,
  kExitNotAllRepaired = 3,  // some stay
  kExitBackupFailed = 4,    // and nothing was changed
  kExitBadArguments = 5,
  kExitFailed = 6,          // a file could not be written or read, a restore was refused
  kExitUninstallerFailed = 7,
  kExitNoSuchProgram = 8,
};

// The two streams. Text is UTF-8; what is written must end its own lines.
// Either may go nowhere (a program started without a console or redirection).
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual void WriteOut(std::string_view text) = 0;
  virtual void WriteErr(std::string_view text) = 0;
};

// How a command talks: errors always on standard error; progress and
// results on standard output, or on standard error while standard output
// carries a report; nothing but errors when quiet. Callable from any thread.
class CommandLog {
 public:
  CommandLog(ConsoleOutput& console, bool quiet) : console_(console), quiet_(quiet) {}

  // The report itself goes to standard output, so the rest moves aside.
  void ReportOnStandardOutput() { reportOnOut_ = true; }
  bool Quiet() const { return quiet_; }

  void Line(const std::string& text);   // progress and results
  void Error(const std::string& text);  // also when quiet
  // Writes the report (already with its line ends) on standard output;
  // nothing when quiet.
  void Report(std::string_view text);

 private:
  ConsoleOutput& console_;
  bool quiet_;
  bool reportOnOut_ = false;
  std::mutex mutex_;
};

// The messages the core would show in a box, as errors on the console: a
// command line run never waits for a click nobody gives.
class ConsoleMessages : public UserMessages {
 public:
  explicit ConsoleMessages(CommandLog& log) : log_(log) {}
  void ShowMessage(const std::string& text) override { log_.Error(text); }

 private:
  CommandLog& log_;
};

// Makes `messages` the platform's for its lifetime, then puts the previous
// ones back.
class MessagesScope {
 public:
  explicit MessagesScope(UserMessages& messages);
  ~MessagesScope();
  MessagesScope(const MessagesScope&) = delete;
  MessagesScope& operator=(const MessagesScope&) = delete;

 private:
  UserMessages* previous_;
};

// Tells of bad arguments, then the usage text, on standard error; returns
// kExitBadArguments.
int RefuseArguments(ConsoleOutput& console, const std::string& error, const std::string& usage);

// Lines joined, each ended by CR LF.
std::string LinesText(const std::vector<std::string>& lines);

// A report into `file` (replaced), or on standard output when `file` is
// empty: a document (csv, json) as UTF-8; the lines of a text report in the
// system code page, as the windows export them. False, with the error told,
// when the file cannot be written.
bool DeliverDocument(CommandLog& log, const std::string& file, const std::string& document);
bool DeliverLines(CommandLog& log, const std::string& file, const std::vector<std::string>& lines);

// Runs the queued GUI-thread steps of a command line's workers until
// `done` holds; a command line waits as long as its work takes.
void ProcessUntilDone(QueueDispatcher& gui, const std::function<bool()>& done);

}  // namespace found
