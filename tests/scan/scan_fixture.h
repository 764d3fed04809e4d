// Runs a scan on the sandbox: a registry, a folder-rooted file system with
// drive C:, the system folders of a Windows XP machine, a list and a dialog
// that record what the engine gives them, and a queue as the GUI thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/scan/threadscan.h"
#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/globals.h"
#include "foundation/registry.h"
#include "xp_machine.h"

namespace scantest {

struct DialogCall {
  std::string what;  // "section", "key", "overall", "position"
  std::string text;
  int value = 0;
};

// What the dialog was given, of one kind: numbers ("overall", "position") or
// texts ("section", "key"), in order.
inline std::vector<int> Values(const std::vector<DialogCall>& calls, const std::string& what) {
  std::vector<int> out;
  for (const auto& c : calls) {
    if (c.what == what) out.push_back(c.value);
  }
  return out;
}
inline std::vector<std::string> Texts(const std::vector<DialogCall>& calls, const std::string& what) {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    if (c.what == what) out.push_back(c.text);
  }
  return out;
}

class RecordingHost : public cleaner::ScanListHost, public cleaner::ScanDialogHost {
 public:
  std::vector<cleaner::SectionTreeItem> items;
  cleaner::ProblemTree problems;
  int firstColumn = 200;
  std::vector<DialogCall> calls;
  // Set, the scan is asked to stop inside the GUI step that adds the row
  // whose key path is `stopAt`, so no later step can miss it.
  found::TThread* stopTarget = nullptr;
  std::string stopAt;

  std::vector<cleaner::SectionTreeItem> SectionItems() override { return items; }
  cleaner::ProblemTree& Problems() override { return problems; }
  // The number of rows left at each removal the view was told of.
  std::vector<size_t> removals;
  void RowsRemoved() override { removals.push_back(problems.TotalCount()); }
  int TextWidth(const std::string& text) override {
    if (stopTarget && text == stopAt) stopTarget->Terminate();
    return static_cast<int>(text.size()) * 6;
  }
  int FirstColumnWidth() override { return firstColumn; }
  void SetFirstColumnWidth(int width) override { firstColumn = width; }
  void SetSectionText(const std::string& text) override { calls.push_back({"section", text, 0}); }
  void SetKeyText(const std::string& text) override { calls.push_back({"key", text, 0}); }
  void SetOverallPosition(int position) override { calls.push_back({"overall", "", position}); }
  void SetSectionPosition(int position) override { calls.push_back({"position", "", position}); }
};

// Runs a scan of the sections `ids` (every section when empty) to its end on
// `gui`, the others unticked; `fatal` takes the worker's error text. False
// when it did not end in time.
inline bool ScanSections(found::QueueDispatcher& gui, RecordingHost& host, std::vector<int> ids, std::string& fatal,
                         std::chrono::minutes timeout = std::chrono::minutes(10)) {
  if (ids.empty()) {
    for (const auto& section : cleaner::kSections) ids.push_back(section.id);
  }
  host.items.clear();
  for (const auto& section : cleaner::kSections) {
    host.items.push_back({section.id, false, std::find(ids.begin(), ids.end(), section.id) != ids.end()});
  }
  bool ended = false;
  auto* scan = new cleaner::TScan(gui, host, &host);
  scan->FreeOnTerminate = true;
  scan->OnTerminate = [&](found::TThread& t) {
    ended = true;
    fatal = t.FatalException();
  };
  return gui.ProcessUntil([&] { return ended; }, timeout);
}

// One problem row as the tests compare it.
struct Row {
  std::uint32_t root = 0;
  std::string keyPath, valueName, valueData, reason;
  int kind = 0;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{root " << std::hex << r.root << std::dec << ", \"" << r.keyPath << "\", \"" << r.valueName
            << "\", \"" << r.valueData << "\", \"" << r.reason << "\", kind " << r.kind << "}";
}

class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two fixed drives: a path on D: is judged like one on C:.
    ASSERT_TRUE(sandbox_.files.AddDrive('c'));
    ASSERT_TRUE(sandbox_.files.AddDrive('d'));
    sandbox_.Install();
    found::CurrentPlatform().registry = &registry_;
    testmachine::SetUpXpMachine(sandbox_);
  }

  void SetEnv(const std::string& name, const std::string& value) { sandbox_.system.SetEnvironment(name, value); }

  // Files and folders on the sandbox's drives (parents made as needed).
  void MakeFolder(const std::string& path) { testmachine::MakeFolder(sandbox_.files, path); }
  void MakeFile(const std::string& path, const std::string& content = "x") {
    MakeFolder(path.substr(0, path.rfind('\\')));
    ASSERT_TRUE(sandbox_.files.WriteFileReplace(path, content)) << path;
  }

  // Registry values below a root; the key is created.
  void SetText(std::uint32_t root, const std::string& key, const std::string& name, const std::string& text) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(key, true)) << key;
    reg.WriteString(name, text);
  }
  void SetValue(std::uint32_t root, const std::string& key, const std::string& name, const found::RegValue& v) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(key, true)) << key;
    reg.WriteRaw(name, v);
  }
  void MakeKey(std::uint32_t root, const std::string& key) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(key, true)) << key;
  }

  // The section tree of the main window with only `ids` ticked.
  void Tick(const std::vector<int>& ids) {
    host_.items.clear();
    host_.items.push_back({cleaner::kSectionMyComputer, true, false});
    for (const auto& section : cleaner::kSections) {
      if (section.id == 21) host_.items.push_back({cleaner::kSectionFilesAndFolders, true, false});
      const bool ticked = std::find(ids.begin(), ids.end(), section.id) != ids.end();
      host_.items.push_back({section.id, false, ticked});
    }
  }

  // A stop made when a row arrives needs each row to arrive as it is found.
  struct RowByRow {
    RowByRow() { cleaner::TScan::RowsPerStep = 1; }
    ~RowByRow() { cleaner::TScan::RowsPerStep = saved; }
    size_t saved = cleaner::TScan::RowsPerStep;
  };

  // Runs a scan of the ticked sections to its end; `onStep` runs on the GUI
  // thread after every step the worker hands over (to stop it, for one).
  void RunScan(const std::vector<int>& ids, std::function<void(cleaner::TScan&)> onStep = nullptr) {
    std::optional<RowByRow> rowByRow;
    if (onStep) rowByRow.emplace();
    Tick(ids);
    bool ended = false;
    auto* scan = new cleaner::TScan(gui_, host_, &host_, ignored_);
    scan->FreeOnTerminate = true;
    scan->OnTerminate = [&](found::TThread& t) {
      ended = true;
      selection_ = static_cast<cleaner::TScan&>(t).SelectionText();
      ignoredCount_ = static_cast<cleaner::TScan&>(t).IgnoredCount();
      fatal_ = t.FatalException();
    };
    ASSERT_TRUE(gui_.ProcessUntil([&] {
      if (onStep && !ended) onStep(*scan);
      return ended;
    }, std::chrono::seconds(120)));
  }

  // Runs a scan that is asked to stop when the row of `keyPath` is added.
  void RunScanStoppingAt(const std::vector<int>& ids, const std::string& keyPath) {
    const RowByRow rowByRow;
    Tick(ids);
    bool ended = false;
    auto* scan = new cleaner::TScan(gui_, host_, &host_);
    host_.stopTarget = scan;  // GUI steps run only below, so none misses it
    host_.stopAt = keyPath;
    scan->FreeOnTerminate = true;
    scan->OnTerminate = [&](found::TThread& t) {
      ended = true;
      fatal_ = t.FatalException();
    };
    ASSERT_TRUE(gui_.ProcessUntil([&] { return ended; }, std::chrono::seconds(120)));
    host_.stopTarget = nullptr;
  }

  // The problem rows under the header with this caption, in list order.
  std::vector<Row> Rows(const std::string& caption) const {
    std::vector<Row> rows;
    for (const auto& header : host_.problems.Roots()) {
      if (header->data.Caption != caption) continue;
      for (const auto& child : header->children) {
        const auto& d = child->data;
        rows.push_back({d.RootKey, d.KeyPath, d.ValueName, d.ValueData, d.Reason, d.Kind});
      }
    }
    return rows;
  }
  std::vector<std::string> Headers() const {
    std::vector<std::string> captions;
    for (const auto& header : host_.problems.Roots()) captions.push_back(header->data.Caption);
    return captions;
  }

  found::SandboxPlatform sandbox_;
  found::SandboxRegistry registry_;
  found::QueueDispatcher gui_;
  RecordingHost host_;
  cleaner::IgnoreList ignored_;  // what RunScan's scans leave out
  int ignoredCount_ = 0;
  std::string selection_;
  std::string fatal_;
};

}  // namespace scantest
