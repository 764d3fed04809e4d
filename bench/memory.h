// What the benchmarks report of the process's memory: the peak working set
// (resident bytes at the most), the private bytes now (committed memory no
// other process shares), and the bytes the heap holds now, the figure that
// tells what one more row or entry costs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#include <malloc.h>
#else
#include <malloc.h>
#endif

namespace bench {

struct Memory {
  std::uint64_t peakWorkingSet = 0;
  std::uint64_t privateBytes = 0;
  std::uint64_t heapInUse = 0;
};

inline std::uint64_t HeapInUse() {
#ifdef _WIN32
  // The C runtime's heap, walked: what its blocks in use hold.
  _HEAPINFO info{};
  std::uint64_t used = 0;
  while (_heapwalk(&info) == _HEAPOK) {
    if (info._useflag == _USEDENTRY) used += info._size;
  }
  return used;
#else
  return mallinfo2().uordblks;
#endif
}

inline Memory ReadMemory() {
  Memory m;
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters)) {
    m.peakWorkingSet = counters.PeakWorkingSetSize;
    // Wine leaves PrivateUsage at 0; the commit charge it does fill in is
    // the same figure on Windows.
    m.privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
  }
#else
  // Peak resident set and the resident anonymous memory, from the kernel.
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned long long kb = 0;
      if (std::sscanf(line, "VmHWM: %llu kB", &kb) == 1) m.peakWorkingSet = kb * 1024;
      if (std::sscanf(line, "RssAnon: %llu kB", &kb) == 1) m.privateBytes = kb * 1024;
    }
    std::fclose(status);
  }
#endif
  m.heapInUse = HeapInUse();
  return m;
}

inline std::string Mib(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

inline void PrintMemory(const char* when, const Memory& m) {
  std::printf("memory %s: peak working set %s, private bytes %s, heap in use %s\n", when,
              Mib(m.peakWorkingSet).c_str(), Mib(m.privateBytes).c_str(), Mib(m.heapInUse).c_str());
}

}  // namespace bench
