// The registry file import on the sandbox registry, in both of its grammars
// (the editor's header first, or the simple lines of older backups): any file
// must import without a crash. A file the import refuses must leave the
// registry untouched; what it imported must survive the backup's round trip
// bit for bit: export to a file, import that into an empty registry, compare.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/ioregistry.h"
#include "foundation/registry.h"
#include "fuzz/fuzz_support.h"

namespace {

using found::RootHandle;

// HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE and is compared there.
constexpr RootHandle kRoots[] = {found::kHkeyCurrentUser, found::kHkeyLocalMachine, found::kHkeyUsers,
                                 found::kHkeyCurrentConfig, found::kHkeyDynData};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "round trip lost data: %s at \"%s\"\n", what.c_str(), path.c_str());
  std::abort();
}

std::string Join(const std::string& path, const std::string& name) { return path.empty() ? name : path + "\\" + name; }

// Every key name, value name, type and byte of the tree below `path` in `a`
// must be in `b` alike, in the same order.
void CompareTrees(found::RegistryStore& a, found::RegistryStore& b, RootHandle root, const std::string& path) {
  const auto ka = a.Open(root, path, found::RegAccess::Read, false);
  const auto kb = b.Open(root, path, found::RegAccess::Read, false);
  if (!ka) return;
  if (!kb) Fail("key missing", path);
  std::vector<std::string> va, vb, sa, sb;
  if (!ka->ValueNames(va) || !kb->ValueNames(vb)) Fail("values not listed", path);
  if (va != vb) Fail("value names differ", path);
  for (const std::string& name : va) {
    found::RegValue x, y;
    if (ka->Query(name, x) != found::QueryStatus::Ok || kb->Query(name, y) != found::QueryStatus::Ok) {
      Fail("value unreadable: " + name, path);
    }
    if (!(x == y)) Fail("value differs: " + name, path);
  }
  if (!ka->SubKeyNames(sa) || !kb->SubKeyNames(sb)) Fail("subkeys not listed", path);
  if (sa != sb) Fail("subkey names differ", path);
  for (const std::string& name : sa) CompareTrees(a, b, root, Join(path, name));
}

// Most inputs are refused with a message; keeping them all would grow
// without end over millions of runs.
class DroppedMessages : public found::UserMessages {
 public:
  void ShowMessage(const std::string&) override {}
};

struct Env {
  Env() {
    files.CreateFolder("C:");
    platform.files = &files;
    platform.codePage = &codePage;
    platform.messages = &messages;
    platform.locale = &locale;
  }
  fuzz::MemoryFiles files;
  found::SandboxCodePage codePage;
  DroppedMessages messages;
  found::SandboxLocale locale;
  found::Platform platform;
};

// Exports `path` of the root to a file and imports it into `restored`; false
// when the export refuses it.
bool RoundTrip(Env& env, const found::Platform& from, const found::Platform& to, const std::string& rootName,
               const std::string& path) {
  const std::string backup = "C:\\backup.reg";
  found::TIORegistry exporter(from);
  if (!exporter.ExportKey(rootName, path, backup, true)) return false;
  found::TIORegistry importer(to);
  try {
    if (!importer.ImportRegistry(backup)) Fail("backup does not read at line " + std::to_string(importer.ErrorLine), path);
  } catch (const std::exception& e) {
    Fail(std::string("backup does not import: ") + e.what(), rootName + "\\" + path);
  }
  if (importer.SkippedDeletions != 0) Fail("backup holds deletions", path);
  (void)env.files.DeleteOneFile(backup);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Env env;
  const std::string file = "C:\\input.reg";
  (void)env.files.WriteFileReplace(file, std::string(reinterpret_cast<const char*>(data), size));

  found::SandboxRegistry imported;
  found::Platform platform = env.platform;
  platform.registry = &imported;
  found::TIORegistry io(platform);
  bool read = false;
  try {
    read = io.ImportRegistry(file);
  } catch (const found::ERegistryException&) {
    read = true;  // refused while writing: what came before stays
  }
  if (!read) {
    if (io.ErrorLine <= 0) std::abort();  // the file is there
    // Read whole before anything is written: nothing may have changed.
    found::SandboxRegistry untouched;
    for (const RootHandle root : kRoots) CompareTrees(imported, untouched, root, "");
    return 0;
  }

  // The backup of each root, or of each of its keys when the root as a whole
  // holds something the file cannot carry.
  found::SandboxRegistry restored;
  found::Platform restoredPlatform = env.platform;
  restoredPlatform.registry = &restored;
  for (const RootHandle root : kRoots) {
    {
      // A root the file did not touch has nothing to carry.
      std::vector<std::string> values;
      const auto top = imported.Open(root, "", found::RegAccess::Read, false);
      if (!top || (!top->HasSubKeys() && (!top->ValueNames(values) || values.empty()))) continue;
    }
    const std::string rootName = found::RootKeyToName(root);
    std::vector<std::string> compared;
    if (RoundTrip(env, platform, restoredPlatform, rootName, "")) {
      compared.push_back("");
    } else {
      std::vector<std::string> names;
      const auto key = imported.Open(root, "", found::RegAccess::Read, false);
      if (!key || !key->SubKeyNames(names)) continue;
      for (const std::string& name : names) {
        if (RoundTrip(env, platform, restoredPlatform, rootName, name)) compared.push_back(name);
      }
    }
    for (const std::string& path : compared) CompareTrees(imported, restored, root, path);
  }
  return 0;
}
