// The registry text import on the sandbox registry: any file must import
// without a crash, ending at worst with the import's own conversion or
// registry error. What it imported must then survive the backup's round trip
// bit for bit: export, import into an empty registry, compare.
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
  found::SandboxMessages messages;
  found::SandboxLocale locale;
  found::Platform platform;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Env env;
  const std::string file = "C:\\input.reg";
  (void)env.files.WriteFileReplace(file, std::string(reinterpret_cast<const char*>(data), size));

  found::SandboxRegistry imported;
  found::Platform platform = env.platform;
  platform.registry = &imported;
  found::TIORegistry io(platform);
  try {
    if (!io.ImportRegistry(file)) std::abort();  // the file is there
  } catch (const found::EConvertError&) {
  } catch (const found::ERegistryException&) {
  }

  // The backup of each root, or of each of its keys when the root as a whole
  // holds something the text cannot carry.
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
    found::TIORegistry exporter(platform);
    exporter.ExportDestination = found::TExpImpSource::eiProperty;
    std::vector<std::string> compared;
    if (exporter.ExportKey(rootName, "", "", true)) {
      compared.push_back("");
    } else {
      std::vector<std::string> names;
      const auto key = imported.Open(root, "", found::RegAccess::Read, false);
      if (!key || !key->SubKeyNames(names)) continue;
      for (const std::string& name : names) {
        if (exporter.ExportKey(rootName, name, "", true)) compared.push_back(name);
      }
    }
    if (compared.empty()) continue;
    found::TIORegistry importer(restoredPlatform);
    importer.ImportSource = found::TExpImpSource::eiProperty;
    importer.RegistryData = exporter.RegistryData;
    try {
      importer.ImportRegistry("");
    } catch (const std::exception& e) {
      Fail(std::string("backup does not import: ") + e.what(), rootName);
    }
    for (const std::string& path : compared) CompareTrees(imported, restored, root, path);
  }
  return 0;
}
