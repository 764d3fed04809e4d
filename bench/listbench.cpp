// Times the uninstall manager's listing over a chosen number of Uninstall
// entries: from the start of the listing worker to the complete list
// (ListingDone) and to the last icon (IconsDone), then the sorts; against a
// floor measured in the same run: a plain loop doing the same registry reads
// and existence tests for the same entries, no window, no icons. On the
// sandbox natively, in the real registry and file system of a (throwaway)
// Wine prefix in the Windows build. It also reports what the list's records
// cost in memory.
//
//   listbench [--entries 1000] [--share 0.8] [--runs 3]
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/memory.h"
#include "bench/synthetic_machine.h"
#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/functions.h"
#include "foundation/registry.h"
#include "uninstaller/core/resultdata.h"
#include "uninstaller/core/threadfindicon.h"
#include "xp_machine.h"
#ifdef _WIN32
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/globals.h"
#endif

namespace {

using bench::Clock;
using bench::Seconds;

class Listing : public uninst::ListingHost {
 public:
  uninst::ProgramList list;
  bool done = false, iconsDone = false;
  size_t icons = 0;
  Clock::time_point doneAt, iconsDoneAt;
  void AddEntry(std::unique_ptr<uninst::TResultData> entry, int) override { list.Append(std::move(entry)); }
  void ListingDone() override {
    done = true;
    doneAt = Clock::now();
  }
  void IconFound(std::uint64_t id, int index) override {
    const int position = list.PositionOf(id);
    if (position >= 0) list.At(position)->IconIndex = index;
    icons += index >= 0;
  }
  void IconsDone() override {
    iconsDone = true;
    iconsDoneAt = Clock::now();
  }
};

// The floor: the Uninstall keys listed, then every entry read by the rules
// (the same registry reads and existence tests), nothing handed anywhere and
// no icon looked up.
double Floor(size_t& read) {
  const auto start = Clock::now();
  read = 0;
  for (const uninst::UninstallPlace& place : uninst::UninstallPlaces()) {
    found::TRegistry registry;
    registry.SetRootKey(place.root);
    if (!registry.OpenKeyReadOnly(place.path)) continue;
    std::vector<std::string> names;
    registry.GetKeyNames(names);
    registry.CloseKey();
    for (const std::string& name : names) {
      std::string iconFile;
      if (uninst::ReadEntry({place.root, place.path, name}, &iconFile)) ++read;
    }
  }
  return Seconds(start, Clock::now());
}

void MakeFile(const std::string& path) {
  if (!found::ForceFolders(path.substr(0, path.rfind('\\'))) ||
      !found::CurrentPlatform().files->WriteFileReplace(path, std::string(64 + path.size() * 8, 'x'))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

// Entries as installers write them: a third Windows Installer entries, the
// rest with their own uninstall program; a share of the install folders exist.
void BuildEntries(found::RegistryStore& registry, size_t count, double share) {
  bench::Rng rng(7);
  bench::RegWriter w(registry);
  const std::string base = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  for (size_t i = 0; i < count; ++i) {
    const bool msi = rng.Chance(0.33);
    const std::string name = msi ? bench::Guid(rng) : "Program " + std::to_string(i);
    const std::string folder = "C:\\Program Files\\Publisher" + std::to_string(i % 97) + "\\Program" +
                               std::to_string(i) + "\\";
    auto key = w.Key(found::kHkeyLocalMachine, base + name);
    w.Text(*key, "DisplayName", "Program " + std::to_string((i * 7919) % count));
    w.Text(*key, "Publisher", "Publisher" + std::to_string(i % 97));
    w.Text(*key, "DisplayVersion", std::to_string(1 + i % 9) + ".0");
    if (msi) {
      w.Text(*key, "UninstallString", "MsiExec.exe /X" + name);
      w.Dword(*key, "WindowsInstaller", 1);
      if (rng.Chance(share)) MakeFile("C:\\WINDOWS\\Installer\\" + name + "\\icon.ico");
    } else {
      w.Text(*key, "UninstallString", "\"" + folder + "unins000.exe\"");
    }
    if (rng.Chance(0.6)) w.Text(*key, "InstallLocation", folder);
    if (rng.Chance(0.5)) w.Text(*key, "DisplayIcon", folder + "program.exe,0");
    if (rng.Chance(0.5)) w.Text(*key, "InstallDate", "2024" + std::to_string(10 + i % 3) + "1" + std::to_string(i % 9));
    if (rng.Chance(0.3)) w.Text(*key, "HelpLink", "https://example.com/help");
    w.Dword(*key, "EstimatedSize", static_cast<std::uint32_t>(rng.Below(500000)));
    if (rng.Chance(share)) {
      MakeFile(folder + "program.exe");
      MakeFile(folder + "unins000.exe");
      MakeFile(folder + "readme.txt");
    }
  }
  // Components and updates with no command are walked but not listed.
  for (size_t i = 0; i < count / 5; ++i) {
    auto key = w.Key(found::kHkeyLocalMachine, base + "KB" + std::to_string(100000 + i));
    w.Text(*key, "DisplayName", "Update " + std::to_string(i));
    w.Dword(*key, "SystemComponent", 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows when redirected too
  const size_t entries = static_cast<size_t>(bench::Option(argc, argv, "--entries", 1000));
  const double share = bench::Option(argc, argv, "--share", 0.8);
  const int runs = std::max(1, static_cast<int>(bench::Option(argc, argv, "--runs", 3)));

#ifdef _WIN32
  found::Win32Platform platform;
  platform.Install();
  found::InitGlobalVars();
#else
  found::SandboxPlatform sandbox;
  found::SandboxRegistry registry;
  if (!sandbox.files.AddDrive('c')) return 1;
  sandbox.Install();
  found::CurrentPlatform().registry = &registry;
  testmachine::SetUpXpMachine(sandbox);
#endif
  found::QueueDispatcher gui;

  auto t0 = Clock::now();
  BuildEntries(*found::CurrentPlatform().registry, entries, share);
  std::printf("%zu program entries (+%zu without command), folders present %.0f %%, built in %.2f s\n", entries,
              entries / 5, share * 100, Seconds(t0, Clock::now()));

  std::vector<double> ratios, completes, iconTimes;
  for (int run = 1; run <= runs; ++run) {
    size_t floorRead = 0;
    const double floor = Floor(floorRead);
    Listing host;
    bool ended = false;
    std::string fatal;
    const std::uint64_t heapBefore = bench::HeapInUse();
    const auto start = Clock::now();
    auto* worker = new uninst::TFindIcon(gui, &host);
    worker->FreeOnTerminate = true;
    worker->OnTerminate = [&](found::TThread& t) {
      ended = true;
      fatal = t.FatalException();
    };
    if (!gui.ProcessUntil([&] { return ended; }, std::chrono::minutes(30), bench::kIdleGui) || !host.done || !host.iconsDone ||
        !fatal.empty()) {
      std::fprintf(stderr, "the listing did not complete %s\n", fatal.c_str());
      return 1;
    }
    const bench::Memory memory = bench::ReadMemory();
    const double listed = Seconds(start, host.doneAt);
    const auto sortStart = Clock::now();
    host.list.Sort(uninst::SortKey::Name);
    const auto sorted = Clock::now();
    host.list.Sort(uninst::SortKey::InstallDate);
    const auto dateSorted = Clock::now();
    std::printf("run %d: %d listed (%zu by the floor); list complete %.3f s, icons complete %.3f s (%zu icons); "
                "floor %.3f s; list/floor %.2f; sort by name %.4f s, by date %.4f s\n",
                run, host.list.Count(), floorRead, listed, Seconds(start, host.iconsDoneAt), host.icons, floor,
                listed / floor, Seconds(sortStart, sorted), Seconds(sorted, dateSorted));
    ratios.push_back(listed / floor);
    completes.push_back(listed);
    iconTimes.push_back(Seconds(start, host.iconsDoneAt));
    const std::int64_t heap = static_cast<std::int64_t>(memory.heapInUse) - static_cast<std::int64_t>(heapBefore);
    std::printf("  the list holds %.1f KiB of heap: %.0f bytes a program entry; ", heap / 1024.0,
                static_cast<double>(heap) / std::max(1, host.list.Count()));
    bench::PrintMemory("after the listing", memory);
  }
  // Medians: a run the machine slowed down elsewhere does not decide.
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("median of %d runs: list complete %.3f s, icons complete %.3f s, list/floor %.2f\n", runs,
              median(completes), median(iconTimes), median(ratios));
  return 0;
}
