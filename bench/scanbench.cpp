// Times the cleaner's full default scan on a synthetic machine and compares it
// with the floor: one walk over the same keys and values plus one existence
// test per distinct path the scan looked up. Natively on the sandbox; in the
// Windows build in the real registry and file system of the (throwaway) Wine
// prefix it runs in.
//
//   scanbench [--scale 1.0] [--share 0.8] [--runs 1] [--plain]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>
#include <vector>

#include "bench/bench_common.h"
#include "bench/memory.h"
#include "bench/synthetic_machine.h"
#include "cleaner/scan/threadscan.h"
#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "xp_machine.h"
#ifdef _WIN32
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/globals.h"
#include "wine/shell_helpers.h"
#endif

namespace {

using bench::Clock;
using bench::Seconds;

// Forwards to the sandbox and counts the existence tests, per section too.
class CountingFiles : public found::FileSystem {
 public:
  explicit CountingFiles(found::FileSystem& inner) : inner_(inner) {}
  // Gives back the memory of what was counted.
  void Release() {
    std::vector<Distinct>().swap(distinct);
    std::unordered_set<std::string>().swap(distinctExact);
    std::map<int, PerSection>().swap(perSection);
    std::map<int, std::vector<std::string>>().swap(pathsHere);
    std::unordered_map<std::string, size_t>().swap(seen_);
    std::unordered_set<std::string>().swap(seenHere_);
  }

  bool FileExists(const std::string& path) override { return Test(path, 'F', [&] { return inner_.FileExists(path); }); }
  bool DirectoryExists(const std::string& path) override {
    return Test(path, 'D', [&] { return inner_.DirectoryExists(path); });
  }
  found::PathKind KindOf(const std::string& path) override {
    found::PathKind kind = found::PathKind::Missing;
    (void)Test(path, 'K', [&] {
      kind = inner_.KindOf(path);
      return kind != found::PathKind::Missing;
    });
    return kind;
  }
  bool FindFiles(const std::string& pattern, std::vector<found::DirEntry>& out) override {
    ++findFiles;
    return inner_.FindFiles(pattern, out);
  }
  bool DeleteOneFile(const std::string& path) override { return inner_.DeleteOneFile(path); }
  bool RemoveEmptyFolder(const std::string& path) override { return inner_.RemoveEmptyFolder(path); }
  bool CreateFolder(const std::string& path) override { return inner_.CreateFolder(path); }
  std::optional<std::string> LongPathName(const std::string& path) override {
    ++longPathNames;
    return inner_.LongPathName(path);
  }
  bool ReadWholeFile(const std::string& path, std::string& bytes) override { return inner_.ReadWholeFile(path, bytes); }
  bool WriteFileReplace(const std::string& path, const std::string& bytes) override {
    return inner_.WriteFileReplace(path, bytes);
  }

  struct Distinct {
    std::string path;
    char kind;  // 'F', 'D' or 'K' (both at once), as first asked
    bool exists;
  };
  struct PerSection {
    size_t tests = 0;
    size_t distinctHere = 0;
    double seconds = 0;
  };

  std::atomic<int> section{0};
  size_t tests = 0;
  size_t findFiles = 0;
  size_t longPathNames = 0;
  double testSeconds = 0;
  std::vector<Distinct> distinct;              // case-insensitively distinct, first-seen order
  std::unordered_set<std::string> distinctExact;  // kind + path as given
  std::map<int, PerSection> perSection;
  size_t sameAsPrevious = 0;  // a test of the very path the previous test asked about

 private:
  template <typename F>
  bool Test(const std::string& path, char kind, F&& call) {
    const auto t0 = Clock::now();
    const bool result = call();
    const double dt = Seconds(t0, Clock::now());
    std::lock_guard<std::mutex> lock(mutex_);
    ++tests;
    testSeconds += dt;
    auto& s = perSection[section.load()];
    ++s.tests;
    s.seconds += dt;
    distinctExact.insert(kind + path);
    const std::string upper = found::UpperCase(path);
    if (upper == previous_) ++sameAsPrevious;
    previous_ = upper;
    if (seen_.emplace(upper, distinct.size()).second) distinct.push_back({path, kind, result});
    if (seenHere_.insert(std::to_string(section.load()) + "|" + upper).second) {
      ++s.distinctHere;
      pathsHere[section.load()].push_back(path);
    }
    return result;
  }

 public:
  std::map<int, std::vector<std::string>> pathsHere;  // per section, each distinct path as first asked

 private:

  found::FileSystem& inner_;
  std::mutex mutex_;
  std::unordered_map<std::string, size_t> seen_;
  std::unordered_set<std::string> seenHere_;
  std::string previous_;
};

// Forwards to the registry and notes, per section, which keys the scan opened
// (or looked for in vain) and how often it opened and read.
class CountingRegistry : public found::RegistryStore {
 public:
  CountingRegistry(found::RegistryStore& inner, const std::atomic<int>& section) : inner_(inner), section_(section) {}
  // Gives back the memory of what was counted.
  void Release() { std::map<int, PerSection>().swap(perSection); }

  std::unique_ptr<found::RegKey> Open(found::RootHandle root, const std::string& path, found::RegAccess access,
                                      bool create) override {
    const auto t0 = Clock::now();
    auto key = inner_.Open(root, path, access, create);
    const double dt = Seconds(t0, Clock::now());
    std::lock_guard<std::mutex> lock(mutex_);
    PerSection& s = perSection[section_.load()];
    ++s.opens;
    s.seconds += dt;
    const std::string id = std::to_string(root) + "|" + found::UpperCase(path);
    if (key) {
      const auto [at, added] = s.keyIndex.emplace(id, s.keys.size());
      if (added) {
        s.keys.push_back({root, path});
        s.uses.push_back({});
      }
      return std::make_unique<Key>(std::move(key), *this, section_.load(), at->second);
    }
    if (s.seen.insert("?" + id).second) s.probes.push_back({root, path});
    return nullptr;
  }
  bool DeleteTree(found::RootHandle root, const std::string& path) override { return inner_.DeleteTree(root, path); }

  // What the scan read of one key: how many of its values (listed by name,
  // enumerated with their data or queried, whichever reached the most), and
  // whether it listed the subkeys.
  struct KeyUse {
    size_t listed = 0, enumerated = 0, queried = 0;
    bool subkeys = false;
    size_t ValuesRead() const { return std::max({listed, enumerated, queried}); }
  };
  struct PerSection {
    size_t opens = 0, queries = 0, listings = 0, enumerations = 0, valueSteps = 0;
    double seconds = 0;  // inside the registry: opens, reads and closes
    std::vector<std::pair<found::RootHandle, std::string>> keys, probes;  // distinct, as first asked
    std::vector<KeyUse> uses;  // beside keys
    std::unordered_map<std::string, size_t> keyIndex;
    std::set<std::string> seen;
  };
  std::map<int, PerSection> perSection;

 private:
  class Key : public found::RegKey {
   public:
    Key(std::unique_ptr<found::RegKey> inner, CountingRegistry& owner, int section, size_t index)
        : inner_(std::move(inner)), owner_(owner), section_(section), index_(index) {}
    ~Key() override {
      Timed([&] { inner_.reset(); });
    }
    bool SubKeyNames(std::vector<std::string>& out) override {
      Count(&PerSection::listings);
      Use().subkeys = true;
      return Timed([&] { return inner_->SubKeyNames(out); });
    }
    bool ValueNames(std::vector<std::string>& out) override {
      Count(&PerSection::listings);
      const bool ok = Timed([&] { return inner_->ValueNames(out); });
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      Use().listed = std::max(Use().listed, out.size());
      return ok;
    }
    bool HasSubKeys() override {
      return Timed([&] { return inner_->HasSubKeys(); });
    }
    found::QueryStatus Query(const std::string& name, found::RegValue& out) override {
      Count(&PerSection::queries);
      {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        ++Use().queried;
      }
      return Timed([&] { return inner_->Query(name, out); });
    }
    bool Values(std::vector<found::NamedValue>& out, size_t limit) override {
      Count(&PerSection::enumerations);
      const bool ok = Timed([&] { return inner_->Values(out, limit); });
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      owner_.perSection[section_].valueSteps += out.size();
      Use().enumerated += out.size();
      return ok;
    }
    bool Set(const std::string& name, const found::RegValue& value) override { return inner_->Set(name, value); }
    bool DeleteValue(const std::string& name) override { return inner_->DeleteValue(name); }

   private:
    template <typename F>
    std::invoke_result_t<F> Timed(F f) {
      const auto t0 = Clock::now();
      struct Add {
        Key& key;
        Clock::time_point t0;
        ~Add() {
          const double dt = Seconds(t0, Clock::now());
          std::lock_guard<std::mutex> lock(key.owner_.mutex_);
          key.owner_.perSection[key.section_].seconds += dt;
        }
      } add{*this, t0};
      return f();
    }
    void Count(size_t PerSection::*field) {
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      ++(owner_.perSection[section_].*field);
    }
    KeyUse& Use() { return owner_.perSection[section_].uses[index_]; }
    std::unique_ptr<found::RegKey> inner_;
    CountingRegistry& owner_;
    int section_;
    size_t index_;
  };

  found::RegistryStore& inner_;
  const std::atomic<int>& section_;
  std::mutex mutex_;
};

// A section's floor: each key it opened, opened once with its values listed
// and read once and its subkeys listed; each key it looked for in vain, looked
// for once; each distinct path it tested, tested once.
double SectionFloor(found::RegistryStore& registry, found::FileSystem& files, const CountingRegistry::PerSection* keys,
                    const std::vector<std::string>* paths) {
  const auto t0 = Clock::now();
  if (keys) {
    for (const auto& [root, path] : keys->keys) {
      auto key = registry.Open(root, path, found::RegAccess::Read, false);
      if (!key) continue;
      std::vector<std::string> names, subkeys;
      (void)key->ValueNames(names);
      for (const std::string& name : names) {
        found::RegValue v;
        (void)key->Query(name, v);
      }
      (void)key->SubKeyNames(subkeys);
    }
    for (const auto& [root, path] : keys->probes) (void)registry.Open(root, path, found::RegAccess::Read, false);
  }
  if (paths) {
    for (const std::string& path : *paths) (void)files.KindOf(path);
  }
  return Seconds(t0, Clock::now());
}

// The strict floor of the keys a section opened: each opened once, as many of
// its values as the section read taken in one enumeration (a step each: name,
// type and data), its subkeys listed when the section listed them; each key
// looked for in vain looked for once; each distinct path tested once.
double StrictFloor(found::RegistryStore& registry, found::FileSystem& files,
                   const std::vector<std::pair<found::RootHandle, std::string>>& keys,
                   const std::vector<CountingRegistry::KeyUse>& uses,
                   const std::vector<std::pair<found::RootHandle, std::string>>& probes,
                   const std::vector<std::string>& paths) {
  const auto t0 = Clock::now();
  for (size_t i = 0; i < keys.size(); ++i) {
    auto key = registry.Open(keys[i].first, keys[i].second, found::RegAccess::Read, false);
    if (!key) continue;
    if (const size_t n = uses[i].ValuesRead()) {
      std::vector<found::NamedValue> values;
      (void)key->Values(values, n);
    }
    if (uses[i].subkeys) {
      std::vector<std::string> subkeys;
      (void)key->SubKeyNames(subkeys);
    }
  }
  for (const auto& [root, path] : probes) (void)registry.Open(root, path, found::RegAccess::Read, false);
  for (const std::string& path : paths) (void)files.KindOf(path);
  return Seconds(t0, Clock::now());
}

// The progress dialog and the problem list, recording when each section was
// announced.
class TimingHost : public cleaner::ScanListHost, public cleaner::ScanDialogHost {
 public:
  std::vector<cleaner::SectionTreeItem> items;
  cleaner::ProblemTree problems;
  int firstColumn = 200;
  std::vector<std::pair<std::string, Clock::time_point>> sections;
  CountingFiles* counter = nullptr;
  size_t keyTexts = 0;

  std::vector<cleaner::SectionTreeItem> SectionItems() override { return items; }
  cleaner::ProblemTree& Problems() override { return problems; }
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()) * 6; }
  int FirstColumnWidth() override { return firstColumn; }
  void SetFirstColumnWidth(int width) override { firstColumn = width; }
  void SetSectionText(const std::string& text) override {
    // "Add/Remove Programs" announces itself a second time.
    if (!sections.empty() && sections.back().first == text) return;
    sections.push_back({text, Clock::now()});
    if (counter) counter->section = static_cast<int>(sections.size()) - 1;
  }
  void SetKeyText(const std::string&) override { ++keyTexts; }
  void SetOverallPosition(int) override {}
  void SetSectionPosition(int) override {}
};

struct ScanResult {
  double seconds = 0;
  std::vector<std::pair<std::string, double>> sections;
  size_t findings = 0;
  std::vector<std::pair<std::string, size_t>> perHeader;
  size_t guiSteps = 0;
  // The heap the list of rows holds once the scan has ended, and the memory then.
  std::int64_t listHeap = 0;
  bench::Memory memory;
};

ScanResult RunScan(found::QueueDispatcher& gui, CountingFiles* counter) {
  TimingHost host;
  host.counter = counter;
  host.items.push_back({cleaner::kSectionMyComputer, true, false});
  for (const auto& section : cleaner::kSections) {
    if (section.id == 21) host.items.push_back({cleaner::kSectionFilesAndFolders, true, false});
    host.items.push_back({section.id, false, true});
  }
  bool ended = false;
  std::string fatal;
  const std::uint64_t heapBefore = bench::HeapInUse();
  const auto start = Clock::now();
  auto* scan = new cleaner::TScan(gui, host, &host);
  scan->FreeOnTerminate = true;
  scan->OnTerminate = [&](found::TThread& t) {
    ended = true;
    fatal = t.FatalException();
  };
  if (!gui.ProcessUntil([&] { return ended; }, std::chrono::hours(4), bench::kIdleGui)) {
    std::fprintf(stderr, "the scan did not end\n");
    std::exit(1);
  }
  const auto end = Clock::now();
  if (!fatal.empty()) {
    std::fprintf(stderr, "the scan failed: %s\n", fatal.c_str());
    std::exit(1);
  }
  ScanResult r;
  r.seconds = Seconds(start, end);
  for (size_t i = 0; i < host.sections.size(); ++i) {
    const auto to = i + 1 < host.sections.size() ? host.sections[i + 1].second : end;
    r.sections.push_back({host.sections[i].first, Seconds(host.sections[i].second, to)});
  }
  for (const auto& header : host.problems.Roots()) {
    r.findings += header->children.size();
    r.perHeader.push_back({header->data.Caption, header->children.size()});
  }
  r.guiSteps = host.keyTexts;
  r.memory = bench::ReadMemory();
  r.listHeap = static_cast<std::int64_t>(r.memory.heapInUse) - static_cast<std::int64_t>(heapBefore);
  return r;
}

// ---- the floor ------------------------------------------------------------------------

struct Walk {
  size_t keys = 0;
  size_t values = 0;
  size_t textBytes = 0;
};

void WalkTree(found::TRegistry& reg, const std::string& path, const std::vector<std::string>& exclusions, Walk& w) {
  const std::string upper = found::UpperCase(path);
  for (const auto& e : exclusions) {
    if (upper.find(e) != std::string::npos) return;
  }
  if (!reg.OpenKey(path, false)) return;
  ++w.keys;
  std::vector<std::string> names;
  reg.GetValueNames(names);
  for (const auto& name : names) {
    found::RegValue v;
    if (reg.ReadRaw(name, v) == found::QueryStatus::Ok) w.textBytes += v.data.size();
    ++w.values;
  }
  std::vector<std::string> subkeys;
  reg.GetKeyNames(subkeys);
  reg.CloseKey();
  const std::string prefix = path == "\\" ? "\\" : path + "\\";
  for (const auto& s : subkeys) WalkTree(reg, prefix + s, exclusions, w);
}

// Every key and value the scan's sections read, each once.
Walk FloorWalk() {
  Walk w;
  found::TRegistry reg;
  const std::vector<std::string> software = {"SOFTWARE\\CLASSES", "SOFTWARE\\MICROSOFT"};
  const auto walk = [&](found::RootHandle root, const std::string& path, const std::vector<std::string>& ex) {
    reg.SetRootKey(root);
    WalkTree(reg, path, ex, w);
  };
  walk(found::kHkeyLocalMachine, "\\Software", software);
  walk(found::kHkeyCurrentUser, "\\Software", software);
  reg.SetRootKey(found::kHkeyUsers);
  std::vector<std::string> users;
  if (reg.OpenKey("\\", false)) {
    reg.GetKeyNames(users);
    reg.CloseKey();
  }
  for (const auto& u : users) walk(found::kHkeyUsers, "\\" + u + "\\Software", software);
  walk(found::kHkeyClassesRoot, "\\", {});
  const std::string cv = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  for (const std::string& p : {cv + "\\Run", cv + "\\SharedDLLs", cv + "\\App Paths", cv + "\\Uninstall",
                               std::string("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\fonts"),
                               std::string("\\SOFTWARE\\Microsoft\\Windows\\Help"),
                               std::string("\\SOFTWARE\\Microsoft\\Windows\\Html Help"),
                               std::string("\\SYSTEM\\CurrentControlSet\\Services"),
                               std::string("\\SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers")}) {
    walk(found::kHkeyLocalMachine, p, {});
  }
  const std::string ucv = "\\Software\\Microsoft\\Windows\\CurrentVersion";
  for (const std::string& p : {ucv + "\\Run", ucv + "\\Explorer\\User Shell Folders", ucv + "\\Explorer\\Shell Folders",
                               ucv + "\\Explorer\\FileExts", ucv + "\\Explorer\\ComDlg32\\OpenSaveMRU",
                               ucv + "\\Explorer\\MenuOrder\\Start Menu2\\Programs",
                               std::string("\\AppEvents\\Schemes\\Apps")}) {
    walk(found::kHkeyCurrentUser, p, {});
  }
  return w;
}

Walk WholeRegistry() {
  Walk w;
  found::TRegistry reg;
  for (auto root : {found::kHkeyLocalMachine, found::kHkeyCurrentUser, found::kHkeyUsers}) {
    reg.SetRootKey(root);
    WalkTree(reg, "\\", {}, w);
  }
  return w;
}

void PrintSections(const char* title, const ScanResult& r, const CountingFiles* counter,
                   const CountingRegistry* registry = nullptr) {
  std::printf("%s: %.3f s\n", title, r.seconds);
  std::vector<size_t> order(r.sections.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::printf("  %-48s %9s %7s", "section (scan order)", "seconds", "share");
  if (counter) std::printf(" %9s %9s %9s", "tests", "distinct", "test s");
  if (registry) std::printf(" %9s %9s", "reg s", "rest s");
  std::printf("\n");
  for (size_t i : order) {
    std::printf("  %-48s %9.3f %6.1f%%", r.sections[i].first.c_str(), r.sections[i].second,
                100.0 * r.sections[i].second / r.seconds);
    if (counter) {
      const auto it = counter->perSection.find(static_cast<int>(i));
      if (it != counter->perSection.end()) {
        std::printf(" %9zu %9zu %9.3f", it->second.tests, it->second.distinctHere, it->second.seconds);
      } else {
        std::printf(" %29s", "");
      }
    }
    if (registry) {
      // The rest: the section's own work, its hand-overs to the GUI thread.
      const auto reg = registry->perSection.find(static_cast<int>(i));
      const double regSeconds = reg == registry->perSection.end() ? 0 : reg->second.seconds;
      const auto files = counter ? counter->perSection.find(static_cast<int>(i)) : decltype(counter->perSection.end()){};
      const double fileSeconds = counter && files != counter->perSection.end() ? files->second.seconds : 0;
      std::printf(" %9.3f %9.3f", regSeconds, r.sections[i].second - regSeconds - fileSeconds);
    }
    std::printf("\n");
  }
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return r.sections[a].second > r.sections[b].second; });
  std::printf("  top 5:");
  for (size_t k = 0; k < std::min<size_t>(5, order.size()); ++k) {
    std::printf(" %s %.3f s%s", r.sections[order[k]].first.c_str(), r.sections[order[k]].second, k < 4 ? ";" : "");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows when redirected too
  bench::MachineOptions options;
  options.scale = bench::Option(argc, argv, "--scale", 1.0);
  options.existingShare = bench::Option(argc, argv, "--share", 0.8);
  const int runs = std::max(1, static_cast<int>(bench::Option(argc, argv, "--runs", 1)));
  // The scan without its shortcuts, for the figures before them: every
  // existence question goes to the file system, every row to the list alone.
  const bool plainScan = bench::Flag(argc, argv, "--plain");
  if (plainScan) {
    cleaner::TScan::CacheExistence = false;
    cleaner::TScan::RowsPerStep = 1;
  }

#ifdef _WIN32
  found::Win32Platform platform;
  platform.Install();
  found::InitGlobalVars();
  bench::MachineTarget target;
  target.registry = found::CurrentPlatform().registry;
  target.files = found::CurrentPlatform().files;
  target.makeShortcut = [](const std::string& lnk, const std::string& to) {
    if (!winetest::MakeShortcut(lnk, to)) {
      std::fprintf(stderr, "cannot write %s\n", lnk.c_str());
      std::abort();
    }
  };
  target.profile = found::GlobalVars.UserProfileDir;
  target.allUsers = found::GlobalVars.AllUsersDir;
  target.separateUserHive = false;
  std::printf("scale %.3f, existing share %.2f, the real registry and files of the Wine prefix%s\n", options.scale,
              options.existingShare, plainScan ? ", plain scan" : "");
#else
  found::SandboxPlatform sandbox;
  found::SandboxRegistry registry;
  if (!sandbox.files.AddDrive('c')) return 1;
  sandbox.Install();
  found::CurrentPlatform().registry = &registry;
  testmachine::SetUpXpMachine(sandbox);
  const bench::MachineTarget target = bench::SandboxTarget(sandbox, registry);
  std::printf("scale %.3f, existing share %.2f, host folder %s%s\n", options.scale, options.existingShare,
              sandbox.root.path().string().c_str(), plainScan ? ", plain scan" : "");
#endif
  found::FileSystem& files = *found::CurrentPlatform().files;
  found::QueueDispatcher gui;

  auto t0 = Clock::now();
  const bench::MachineStats stats = bench::BuildMachine(target, options);
  std::printf("built in %.1f s: %zu named files in the pool, %zu on disk (%.1f %%), %zu folders, %zu shortcuts\n",
              Seconds(t0, Clock::now()), stats.poolFiles, stats.existingFiles,
              100.0 * static_cast<double>(stats.existingFiles) / static_cast<double>(stats.poolFiles), stats.folders,
              stats.shortcuts);
  t0 = Clock::now();
  const Walk whole = WholeRegistry();
  std::printf("registry: %zu keys, %zu values (whole walk %.3f s)\n\n", whole.keys, whole.values,
              Seconds(t0, Clock::now()));

  std::vector<double> plain;
  ScanResult last;
  for (int i = 0; i < runs; ++i) {
    last = RunScan(gui, nullptr);
    plain.push_back(last.seconds);
    char title[64];
    std::snprintf(title, sizeof title, "full scan, run %d", i + 1);
    PrintSections(title, last, nullptr);
  }
  std::printf("findings: %zu\n", last.findings);
  bench::PrintMemory("after the last scan, its list still held", last.memory);
  std::printf("the list's rows hold %.1f MiB of heap: %.0f bytes a problem row\n",
              static_cast<double>(last.listHeap) / (1024.0 * 1024.0),
              static_cast<double>(last.listHeap) / static_cast<double>(std::max<size_t>(1, last.findings)));
  for (const auto& [caption, n] : last.perHeader) std::printf("  %-48s %zu\n", caption.c_str(), n);
  std::printf("\n");

  // Once more with the counting file system in place.
  CountingFiles counter(files);
  found::RegistryStore& registryStore = *found::CurrentPlatform().registry;
  CountingRegistry registryCounter(registryStore, counter.section);
  found::CurrentPlatform().files = &counter;
  found::CurrentPlatform().registry = &registryCounter;
  const ScanResult counted = RunScan(gui, &counter);
  found::CurrentPlatform().files = &files;
  found::CurrentPlatform().registry = &registryStore;
  PrintSections("full scan with counting file system and registry", counted, &counter, &registryCounter);
  size_t missing = 0;
  for (const auto& d : counter.distinct) missing += d.exists ? 0 : 1;
  std::printf("existence tests: %zu made, %zu distinct paths (%zu distinct as written, with kind), %.2f tests per path\n",
              counter.tests, counter.distinct.size(), counter.distinctExact.size(),
              static_cast<double>(counter.tests) / static_cast<double>(std::max<size_t>(1, counter.distinct.size())));
  std::printf("  %zu of the distinct paths were missing; %zu tests repeated the path of the test just before\n",
              missing, counter.sameAsPrevious);
  std::printf("  time inside the existence tests: %.3f s of %.3f s; FindFiles %zu, LongPathName %zu\n\n",
              counter.testSeconds, counted.seconds, counter.findFiles, counter.longPathNames);

  // The floor.
  t0 = Clock::now();
  const Walk walk = FloorWalk();
  const double walkSeconds = Seconds(t0, Clock::now());
  t0 = Clock::now();
  size_t present = 0;
  for (const auto& d : counter.distinct) {
    const bool e = d.kind == 'F'   ? files.FileExists(d.path)
                   : d.kind == 'D' ? files.DirectoryExists(d.path)
                                   : files.KindOf(d.path) != found::PathKind::Missing;
    present += e ? 1 : 0;
  }
  const double testSeconds = Seconds(t0, Clock::now());
  const double floor = walkSeconds + testSeconds;
  std::printf("floor: %.3f s = walk of %zu keys and %zu values %.3f s + %zu existence tests %.3f s (%zu found)\n",
              floor, walk.keys, walk.values, walkSeconds, counter.distinct.size(), testSeconds, present);
  std::printf("scan/floor:");
  for (double s : plain) std::printf(" %.2f", s / floor);
  std::printf("  (scan");
  for (double s : plain) std::printf(" %.3f s", s);
  std::printf(")\n\n");

  // Per section, against the keys, probes and paths that section itself used.
  std::printf("per section, last plain run against its own floor:\n");
  std::printf("  %-48s %9s %9s %7s %9s %7s %8s %8s %8s %8s %8s %8s\n", "section", "scan s", "floor s", "ratio",
              "strict s", "ratio", "opens", "keys", "probes", "queries", "steps", "paths");
  double scanSum = 0, floorSum = 0, strictSum = 0, pacedScan = 0;
  // The whole scan's strict floor: every key any section opened, read as far
  // as the most any section read it; every probe once; every distinct path once.
  std::vector<std::pair<found::RootHandle, std::string>> allKeys, allProbes;
  std::vector<CountingRegistry::KeyUse> allUses;
  std::unordered_map<std::string, size_t> allIndex;
  std::unordered_set<std::string> probeSeen;
  size_t opens = 0, valueSteps = 0, listings = 0;
  for (size_t i = 0; i < last.sections.size(); ++i) {
    const auto r = registryCounter.perSection.find(static_cast<int>(i));
    const auto f = counter.pathsHere.find(static_cast<int>(i));
    const CountingRegistry::PerSection* keys = r == registryCounter.perSection.end() ? nullptr : &r->second;
    const std::vector<std::string>* paths = f == counter.pathsHere.end() ? nullptr : &f->second;
    const double sectionFloor = SectionFloor(registryStore, files, keys, paths);
    static const std::vector<std::pair<found::RootHandle, std::string>> kNone;
    static const std::vector<CountingRegistry::KeyUse> kNoUses;
    static const std::vector<std::string> kNoPaths;
    const double sectionStrict = StrictFloor(registryStore, files, keys ? keys->keys : kNone,
                                             keys ? keys->uses : kNoUses, keys ? keys->probes : kNone,
                                             paths ? *paths : kNoPaths);
    if (keys) {
      opens += keys->opens;
      listings += keys->listings;
      for (size_t k = 0; k < keys->keys.size(); ++k) {
        const std::string id = std::to_string(keys->keys[k].first) + "|" + found::UpperCase(keys->keys[k].second);
        const auto [at, added] = allIndex.emplace(id, allKeys.size());
        if (added) {
          allKeys.push_back(keys->keys[k]);
          allUses.push_back(keys->uses[k]);
        } else {
          CountingRegistry::KeyUse& u = allUses[at->second];
          u.listed = std::max(u.listed, keys->uses[k].listed);
          u.enumerated = std::max(u.enumerated, keys->uses[k].enumerated);
          u.queried = std::max(u.queried, keys->uses[k].queried);
          u.subkeys = u.subkeys || keys->uses[k].subkeys;
        }
        valueSteps += keys->uses[k].ValuesRead();
      }
      for (const auto& probe : keys->probes) {
        if (probeSeen.insert(std::to_string(probe.first) + "|" + found::UpperCase(probe.second)).second) {
          allProbes.push_back(probe);
        }
      }
    }
    const double sectionScan = last.sections[i].second;
    scanSum += sectionScan;
    floorSum += sectionFloor;
    strictSum += sectionStrict;
    // Two sections only pace the progress bar, a millisecond per step.
    const bool paced = last.sections[i].first.find("Spyware") != std::string::npos ||
                       last.sections[i].first.find("Device Drivers") != std::string::npos;
    if (paced) pacedScan += sectionScan;
    const auto ratio = [&](double floorSeconds) {
      return paced || floorSeconds < 1e-4 ? std::string("-") : std::to_string(sectionScan / floorSeconds).substr(0, 5);
    };
    std::printf("  %-48s %9.3f %9.3f %7s %9.3f %7s %8zu %8zu %8zu %8zu %8zu %8zu\n", last.sections[i].first.c_str(),
                sectionScan, sectionFloor, ratio(sectionFloor).c_str(), sectionStrict, ratio(sectionStrict).c_str(),
                keys ? keys->opens : 0, keys ? keys->keys.size() : 0, keys ? keys->probes.size() : 0,
                keys ? keys->queries : 0, keys ? keys->valueSteps : 0, paths ? paths->size() : 0);
  }
  std::printf("  sum of sections: scan %.3f s, floor %.3f s, ratio %.2f; without the two paced sections (%.3f s) %.2f\n",
              scanSum, floorSum, scanSum / floorSum, pacedScan, (scanSum - pacedScan) / floorSum);
  std::printf("  sum of sections against their strict floors: %.3f s, ratio %.2f; without the paced sections %.2f\n",
              strictSum, scanSum / strictSum, (scanSum - pacedScan) / strictSum);

  // The whole scan against its strict floor.
  std::vector<std::string> allPaths;
  for (const auto& d : counter.distinct) allPaths.push_back(d.path);
  t0 = Clock::now();
  const double strict = StrictFloor(registryStore, files, allKeys, allUses, allProbes, allPaths);
  size_t strictSteps = 0;
  for (const auto& u : allUses) strictSteps += u.ValuesRead();
  std::printf("\nstrict floor: %.3f s = %zu keys opened once, %zu value steps, %zu keys looked for, %zu existence "
              "tests\n",
              strict, allKeys.size(), strictSteps, allProbes.size(), allPaths.size());
  std::printf("  (the counting scan: %zu opens, %zu value steps, %zu listings)\n", opens, valueSteps, listings);
  std::printf("scan/strict floor:");
  for (double sec : plain) std::printf(" %.2f", sec / strict);
  std::printf("\n");
  // The counts take a few hundred MiB of heap. Held, they slow the scans
  // below (which allocate) and not the floor (which hardly does).
  counter.Release();
  registryCounter.Release();
  std::unordered_map<std::string, size_t>().swap(allIndex);
  std::unordered_set<std::string>().swap(probeSeen);
  // Scan and strict floor in turn. The machine's speed drifts over minutes
  // (under Wine by a third and more), so each of these ratios compares two
  // runs made one after the other; the median decides.
  std::vector<double> paired;
  for (int i = 0; i < runs; ++i) {
    const double scan = RunScan(gui, nullptr).seconds;
    const double floorNow = StrictFloor(registryStore, files, allKeys, allUses, allProbes, allPaths);
    paired.push_back(scan / floorNow);
    std::printf("  side by side, pair %d: scan %.3f s, strict floor %.3f s, ratio %.2f\n", i + 1, scan, floorNow,
                scan / floorNow);
  }
  std::sort(paired.begin(), paired.end());
  std::printf("scan/strict floor side by side: median %.2f of %d pairs (%.2f to %.2f)\n", paired[paired.size() / 2],
              runs, paired.front(), paired.back());
  bench::PrintMemory("at the end", bench::ReadMemory());
  return 0;
}
