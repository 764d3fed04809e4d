// What both benchmark programs share: a clock, the command line, and the
// sandbox laid out as the machine the native tests use.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

// How often the stand-in GUI thread looks at its flag when no step comes. The
// workers' ends arrive as steps, so it need not wake at all: a real GUI
// thread idles in its message loop. Under Wine a thread that woke every 5 ms
// made the strict floor of a scan 3 to 40 % slower: each wake is a round trip
// to the server the worker's registry calls wait for.
constexpr std::chrono::milliseconds kIdleGui = std::chrono::seconds(1);

inline double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// "--name value" from the command line, else the fallback.
inline double Option(int argc, char** argv, const char* name, double fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atof(argv[i + 1]);
  }
  return fallback;
}

inline bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

}  // namespace bench
