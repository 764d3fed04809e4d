// The uninstall manager's logic on the sandbox: a registry, drive C: with the
// folders of a Windows XP machine, a queue as the GUI thread, and a file
// system view that can mark files hidden or give them sizes no test should
// have to write.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/datetime.h"
#include "foundation/globals.h"
#include "foundation/registry.h"
#include "xp_machine.h"
#include "foundation/thread.h"
#include "uninstaller/core/resultdata.h"
#include "uninstaller/core/threadfindicon.h"

namespace uninsttest {

// For tests that change keys between hand-overs: the listing reads each entry
// only when its turn comes, as long as this lives.
struct EachEntryInItsTurn {
  EachEntryInItsTurn() : saved(uninst::TFindIcon::EntriesPerStep.exchange(1)) {}
  ~EachEntryInItsTurn() { uninst::TFindIcon::EntriesPerStep = saved; }
  size_t saved;
};

// The sandbox's files, with attributes added and sizes replaced per full path.
class ShapedFiles : public found::FileSystem {
 public:
  explicit ShapedFiles(found::SandboxFileSystem& inner) : inner_(inner) {}

  void AddAttributes(const std::string& path, std::uint32_t attributes) { attributes_[path] |= attributes; }
  void SetSize(const std::string& path, std::uint64_t size) { sizes_[path] = size; }

  // The folders asked about, in order (workers ask too).
  std::vector<std::string> FoldersAsked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  bool DirectoryExists(const std::string& path) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      asked_.push_back(path);
    }
    return inner_.DirectoryExists(path);
  }
  bool FindFiles(const std::string& pattern, std::vector<found::DirEntry>& out) override {
    if (!inner_.FindFiles(pattern, out)) return false;
    const std::string folder = pattern.substr(0, pattern.find_last_of('\\') + 1);
    for (found::DirEntry& e : out) {
      const auto attributes = attributes_.find(folder + e.name);
      if (attributes != attributes_.end()) e.attributes |= attributes->second;
      const auto size = sizes_.find(folder + e.name);
      if (size != sizes_.end()) e.size = size->second;
    }
    return true;
  }
  bool DeleteOneFile(const std::string& path) override { return inner_.DeleteOneFile(path); }
  bool RemoveEmptyFolder(const std::string& path) override { return inner_.RemoveEmptyFolder(path); }
  bool CreateFolder(const std::string& path) override { return inner_.CreateFolder(path); }
  std::optional<std::string> LongPathName(const std::string& path) override { return inner_.LongPathName(path); }
  bool ReadWholeFile(const std::string& path, std::string& bytes) override { return inner_.ReadWholeFile(path, bytes); }
  bool WriteFileReplace(const std::string& path, const std::string& bytes) override {
    return inner_.WriteFileReplace(path, bytes);
  }

 private:
  found::SandboxFileSystem& inner_;
  std::map<std::string, std::uint32_t, found::TextLess> attributes_;
  std::map<std::string, std::uint64_t, found::TextLess> sizes_;
  mutable std::mutex mutex_;
  std::vector<std::string> asked_;
};

// The GUI queue, counting the hand-overs workers have begun, so a test can
// act on the GUI thread while a worker waits in its first one.
class CountingDispatcher : public found::GuiDispatcher {
 public:
  explicit CountingDispatcher(found::QueueDispatcher& inner) : inner_(inner) {}
  void Send(const std::function<void()>& fn) override {
    if (!inner_.IsGuiThread()) ++begun_;
    inner_.Send(fn);
  }
  bool IsGuiThread() const override { return inner_.IsGuiThread(); }
  // Waits (without running any step) until a worker has begun a hand-over.
  [[nodiscard]] bool AwaitFirstHandOver() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (begun_.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return begun_.load() > 0;
  }

 private:
  found::QueueDispatcher& inner_;
  std::atomic<int> begun_{0};
};

// A local moment as the programs keep it.
inline double Date(int year, int month, int day, int hour = 0, int minute = 0) {
  found::DateTimeParts p;
  p.year = year;
  p.month = month;
  p.day = day;
  p.hour = hour;
  p.minute = minute;
  return found::EncodeDateTime(p);
}

inline constexpr const char* kAppData = "C:\\Documents and Settings\\user\\Application Data\\";

class UninstFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.files.AddDrive('c'));
    sandbox_.Install();
    found::CurrentPlatform().registry = &registry_;
    found::CurrentPlatform().files = &files_;
    testmachine::SetUpXpMachine(sandbox_);
  }

  void SetEnv(const std::string& name, const std::string& value) { sandbox_.system.SetEnvironment(name, value); }

  void MakeFolder(const std::string& path) { testmachine::MakeFolder(sandbox_.files, path); }
  void MakeFile(const std::string& path, size_t bytes = 1) {
    MakeFolder(path.substr(0, path.rfind('\\')));
    ASSERT_TRUE(sandbox_.files.WriteFileReplace(path, std::string(bytes, 'x'))) << path;
  }

  // Values of the entry `key` (a bare name: below the machine's Uninstall
  // key); the key is created.
  void SetText(const uninst::EntryKey& key, const std::string& name, const std::string& text) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(key.root);
    ASSERT_TRUE(reg.OpenKey(key.Path(), true)) << key.Path();
    reg.WriteString(name, text);
  }
  void SetDword(const uninst::EntryKey& key, const std::string& name, std::int32_t value) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(key.root);
    ASSERT_TRUE(reg.OpenKey(key.Path(), true)) << key.Path();
    reg.WriteInteger(name, value);
  }
  void SetBinary(const std::string& keyName, const std::string& name) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(found::kHkeyLocalMachine);
    ASSERT_TRUE(reg.OpenKey(uninst::EntryKeyPath(keyName), true)) << keyName;
    const std::uint8_t bytes[] = {1, 2};
    reg.WriteBinaryData(name, bytes, 2);
  }
  // A program entry: the two values that make a key a listed program.
  void MakeProgram(const uninst::EntryKey& key, const std::string& displayName,
                   const std::string& command = "C:\\Program Files\\App\\uninst.exe") {
    SetText(key, "DisplayName", displayName);
    SetText(key, "UninstallString", command);
  }

  // A text value of the entry; nullopt when the key or the value is missing.
  std::optional<std::string> ReadText(const uninst::EntryKey& key, const std::string& name) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(key.root);
    if (!reg.OpenKeyReadOnly(key.Path()) || !reg.ValueExists(name)) return std::nullopt;
    return reg.ReadString(name);
  }
  bool EntryExists(const uninst::EntryKey& key) {
    found::TRegistry reg(registry_);
    reg.SetRootKey(key.root);
    return reg.KeyExists(key.Path());
  }

  // The entry's key, open, for the rules that read it.
  std::unique_ptr<found::TRegistry> OpenEntry(const std::string& keyName) {
    auto reg = std::make_unique<found::TRegistry>(registry_);
    reg->SetRootKey(found::kHkeyLocalMachine);
    EXPECT_TRUE(reg->OpenKey(uninst::EntryKeyPath(keyName), true)) << keyName;
    return reg;
  }

  found::SandboxPlatform sandbox_;
  found::SandboxRegistry registry_;
  ShapedFiles files_{sandbox_.files};
  found::QueueDispatcher gui_;
  CountingDispatcher counting_{gui_};
};

// The three Uninstall keys an entry is listed from, each to hold an entry of
// the same key name: an operation that reached for another place's key shows.
struct EntryPlace {
  const char* name;
  uninst::EntryKey key;
};
inline std::vector<EntryPlace> EntryPlaces(const std::string& keyName) {
  return {{"machine", {found::kHkeyLocalMachine, uninst::kUninstallKey, keyName}},
          {"machine, 32-bit", {found::kHkeyLocalMachine, uninst::kUninstallKey32, keyName}},
          {"user", {found::kHkeyCurrentUser, uninst::kUninstallKey, keyName}}};
}

// The record the listing makes for the entry of `key`.
inline std::unique_ptr<uninst::TResultData> ListedEntry(const uninst::EntryKey& key, const std::string& name,
                                                        const std::string& command = "") {
  auto e = std::make_unique<uninst::TResultData>();
  e->KeyName = key.name;
  e->Root = key.root;
  e->Place = key.place;
  e->ProgramName = name;
  e->UninstallCommand = command;
  return e;
}

inline std::unique_ptr<uninst::TResultData> Entry(const std::string& name, double installedOn = 0,
                                                  const std::string& keyName = "") {
  auto e = std::make_unique<uninst::TResultData>();
  e->ProgramName = name;
  e->KeyName = keyName.empty() ? name : keyName;
  e->InstalledOn = installedOn;
  return e;
}

}  // namespace uninsttest
