// A synthetic machine for the benchmarks: a registry shaped
// like a Windows machine with an office suite and a few hundred programs, and
// a file tree holding a known share of the files the registry names.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/registry.h"

namespace bench {

// Deterministic across compilers and libraries, unlike std distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
  bool Chance(double p) { return static_cast<double>(Next() % 1000000) < p * 1000000.0; }

 private:
  std::uint64_t s_;
};

inline std::string Guid(Rng& rng) {
  char buf[40];
  const std::uint64_t a = rng.Next(), b = rng.Next();
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return buf;
}

// Writes straight to the store: the generator is not what is measured.
class RegWriter {
 public:
  explicit RegWriter(found::RegistryStore& reg) : reg_(reg) {}
  std::unique_ptr<found::RegKey> Key(found::RootHandle root, const std::string& path) {
    auto key = reg_.Open(root, path, found::RegAccess::Full, true);
    if (!key) {
      std::fprintf(stderr, "cannot create key %s\n", path.c_str());
      std::abort();
    }
    return key;
  }
  void Text(found::RegKey& key, const std::string& name, const std::string& text, bool expand = false) {
    (void)key.Set(name, {expand ? found::kRegExpandSz : found::kRegSz, found::EncodeRegText(text)});
  }
  void Dword(found::RegKey& key, const std::string& name, std::uint32_t v) {
    (void)key.Set(name, {found::kRegDword,
                         {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}});
  }
  void Binary(found::RegKey& key, const std::string& name, size_t size) {
    (void)key.Set(name, {found::kRegBinary, std::vector<std::uint8_t>(size, 0x5A)});
  }
  void Text(found::RootHandle root, const std::string& path, const std::string& name, const std::string& text) {
    auto key = Key(root, path);
    Text(*key, name, text);
  }

 private:
  found::RegistryStore& reg_;
};

struct MachineStats {
  size_t poolFiles = 0;      // distinct files the registry may name
  size_t existingFiles = 0;  // of those, made on disk
  size_t folders = 0;
  size_t shortcuts = 0;
};

struct MachineOptions {
  double scale = 1.0;
  double existingShare = 0.8;
  std::uint64_t seed = 20261211;
};

// Where the machine is built: the sandbox natively, the real registry and
// file system of a (throwaway) Wine prefix in the Windows build.
struct MachineTarget {
  found::RegistryStore* registry = nullptr;
  found::FileSystem* files = nullptr;
  // Writes a shortcut file to a target; its folder exists.
  std::function<void(const std::string& lnk, const std::string& target)> makeShortcut;
  std::string profile;   // the user's profile folder, ending with "\"
  std::string allUsers;  // the all-users profile, ending with "\"
  // The sandbox keeps HKEY_USERS apart, so the user's hive is written there
  // a second time; on Windows HKEY_CURRENT_USER already shows there.
  bool separateUserHive = true;
};

// The sandbox of the native tests' XP machine as a target: the sandbox must
// be installed with drive C: and that machine's profile folders.
MachineTarget SandboxTarget(found::SandboxPlatform& sandbox, found::SandboxRegistry& registry);

MachineStats BuildMachine(const MachineTarget& target, const MachineOptions& options);

}  // namespace bench
