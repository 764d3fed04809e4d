// Times the cleaner's problem list with a great many rows, under Wine: the
// scan that fills it through the main window (one hand-over per row), then
// painting and scrolling the list. Plants its broken startup entries in the
// (throwaway) prefix it runs in and removes them again.
//
//   listpaintbench [--rows 100000] [--steps 300] [--one-by-one]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/memory.h"
#include "cleaner/app/win32/regmain.h"
#include "cleaner/scan/threadscan.h"
#include "foundation/backends/win32/win32_platform.h"
#include "foundation/globals.h"
#include "foundation/registry.h"
#include "widgets/application.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr const char* kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string ValueName(size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "CobaltBench%06zu", i);
  return name;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Milliseconds per call of `step`, each followed by the repaint it causes.
template <typename Step>
double PerStep(HWND list, int count, Step step) {
  const auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) {
    step(i);
    UpdateWindow(list);
  }
  return Seconds(t0, Clock::now()) * 1000.0 / count;
}

// The scan's list without a window: what the scan costs by itself.
class BareList : public cleaner::ScanListHost {
 public:
  std::vector<cleaner::SectionTreeItem> SectionItems() override {
    std::vector<cleaner::SectionTreeItem> items{{cleaner::kSectionMyComputer, true, false}};
    for (const auto& section : cleaner::kSections) items.push_back({section.id, false, section.id == 8});
    return items;
  }
  cleaner::ProblemTree& Problems() override { return problems; }
  void RowsRemoved() override {}
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()) * 6; }
  int FirstColumnWidth() override { return width; }
  void SetFirstColumnWidth(int w) override { width = w; }
  cleaner::ProblemTree problems;
  int width = 300;
};

double BareScan(size_t& rows) {
  found::QueueDispatcher gui;
  BareList list;
  bool ended = false;
  const auto t0 = Clock::now();
  auto* scan = new cleaner::TScan(gui, list, nullptr);
  scan->FreeOnTerminate = true;
  scan->OnTerminate = [&](found::TThread&) { ended = true; };
  (void)gui.ProcessUntil([&] { return ended; }, std::chrono::minutes(30), bench::kIdleGui);
  rows = list.problems.TotalCount();
  return Seconds(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const size_t rows = static_cast<size_t>(bench::Option(argc, argv, "--rows", 100000));
  const int steps = static_cast<int>(bench::Option(argc, argv, "--steps", 300));
  // As before rows went to the list together: each as it is found.
  if (bench::Flag(argc, argv, "--one-by-one")) cleaner::TScan::RowsPerStep = 1;

  found::Win32Platform platform;
  platform.Install();
  found::InitGlobalVars();
  {
    found::TRegistry reg;
    if (!reg.OpenKey(kRun, true)) return 1;
    for (size_t i = 0; i < rows; ++i) reg.WriteString(ValueName(i), "C:\\nowhere\\bench" + std::to_string(i) + ".exe");
  }

  size_t bareRows = 0;
  const double bare = BareScan(bareRows);
  std::printf("the same scan without a window: %.3f s, %zu rows\n", bare, bareRows);

  widgets::Application app;
  cleaner::TfrmRegMain main(app.Dispatcher());
  if (!main.Create()) return 1;
  main.Show();
  Pump();
  // "Startup Programs" alone.
  main.ClickSectionCheck(0);
  main.ClickSectionCheck(8);
  main.OnScanFinished = [&main] {
    if (main.ProgressDialog) main.ProgressDialog->Close();
  };
  const bench::Memory before = bench::ReadMemory();
  auto t0 = Clock::now();
  main.actscanExecute();
  const double scanSeconds = Seconds(t0, Clock::now());
  const size_t listed = main.List().Tree().TotalCount();
  std::printf("scan of %zu broken startup entries through the window: %.3f s, %zu rows in the list (%.1f us a row)\n",
              rows, scanSeconds, listed, scanSeconds * 1e6 / static_cast<double>(std::max<size_t>(1, listed)));
  const bench::Memory after = bench::ReadMemory();
  bench::PrintMemory("before the scan", before);
  bench::PrintMemory("with the rows in the window", after);
  const double perRow = static_cast<double>(std::max<size_t>(1, listed));
  std::printf("per problem row: %.0f bytes of private bytes, %.0f bytes of heap\n",
              (static_cast<double>(after.privateBytes) - static_cast<double>(before.privateBytes)) / perRow,
              (static_cast<double>(after.heapInUse) - static_cast<double>(before.heapInUse)) / perRow);

  // Open the section row, as a click on it does, and select its first problem.
  const auto& roots = main.List().Tree().Roots();
  if (roots.empty() || roots[0]->children.empty()) {
    std::fprintf(stderr, "the scan listed nothing\n");
    return 1;
  }
  main.SelectRow(roots[0].get());
  main.SelectRow(roots[0]->children[0].get());
  Pump();
  const HWND list = main.vTree1.Handle();
  std::printf("list: %d rows shown, content %d px high\n", main.vTree1.RowCount(), main.vTree1.ContentHeight());

  const double fullPaint = PerStep(list, steps, [&](int) { InvalidateRect(list, nullptr, FALSE); });
  const double lineDown = PerStep(list, steps, [&](int) { SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0); });
  const double pageDown = PerStep(list, steps, [&](int) { SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0); });
  POINT centre{200, 150};
  ClientToScreen(list, &centre);
  const double wheel = PerStep(list, steps, [&](int) {
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(centre.x, centre.y));
  });
  // Jumps across the whole list: top, bottom and back, as a dragged thumb does.
  const double jump = PerStep(list, steps, [&](int i) {
    SendMessageW(list, WM_VSCROLL, i % 2 ? SB_TOP : SB_BOTTOM, 0);
  });
  std::printf("per step, with its repaint (ms): full repaint %.3f, line down %.3f, page down %.3f, wheel %.3f, "
              "jump top/bottom %.3f\n",
              fullPaint, lineDown, pageDown, wheel, jump);

  main.Close();
  Pump();
  found::TRegistry reg;
  if (reg.OpenKey(kRun, false)) {
    for (size_t i = 0; i < rows; ++i) (void)reg.DeleteValue(ValueName(i));
  }
  return 0;
}
