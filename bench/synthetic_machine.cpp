/*
 * Generates a synthetic Windows-style registry and a matching file tree, for benchmarks.
 * Machine::Build first fills pools of candidate file paths, each flagged as existing or not. It
 * then writes class, vendor, system-list, service and per-user keys through a RegWriter, with
 * values that name pool files in several textual styles. Last, it creates on disk only the flagged
 * files, plus their folders and some shortcuts. Counts scale through N. Nearly all random choices
 * come from one rng_ stream, so reordering the steps changes what every later step draws.
 * SandboxTarget aims all of this at a sandbox, and BuildMachine is the entry point.
 */
#include "bench/synthetic_machine.h"

#include <algorithm>
#include <set>

#include "foundation/globals.h"

namespace bench {
namespace {

using found::kHkeyClassesRoot;
using found::kHkeyCurrentUser;
using found::kHkeyLocalMachine;
using found::kHkeyUsers;

// A path that registry values may name; exists decides whether MakeFiles writes it. Values naming
// files whose exists is false stay in the registry anyway.
struct PoolFile {
  std::string path;
  bool exists = false;
};

// Twenty words for key and value names; every lookup uses rng_.Below(20), so its size must stay at
// 20.
const char* const kWords[] = {"Settings", "Options", "Cache",   "Components", "Plugins", "Profiles", "Recent",
                              "Config",   "Modules", "License", "Updates",    "Paths",   "Install",  "Data",
                              "Filters",  "Codecs",  "Layout",  "Toolbars",   "Help",    "Locale"};

// Builds one machine in a single Build call. It holds the pools and id lists that later steps read
// from earlier ones.
class Machine {
 public:
  // target.registry must be non-null because the RegWriter is built from *target.registry. The
  // initializers follow the field declaration order.
  Machine(const MachineTarget& target, const MachineOptions& o)
      : target_(target), w_(*target.registry), o_(o), rng_(o.seed) {}

  // The order is required: pools come before anything that picks files, and class ids, type
  // libraries and program ids come before the lists that reference them. BuildUsers swaps rng_
  // internally and restores it, so MakeFiles draws the same values whether or not separateUserHive
  // is set.
  MachineStats Build() {
    MakePools();
    BuildClasses();
    // WOW6432Node gets N(120) vendors with 120 keys each. Its names reuse the first vendor
    // indices, so they collide with the 64-bit vendor names.
    BuildVendors(kHkeyLocalMachine, "SOFTWARE", hklmVendors_, 250);
    BuildVendors(kHkeyLocalMachine, "SOFTWARE\\WOW6432Node", N(120), 120);
    BuildVendors(kHkeyCurrentUser, "Software", hkcuVendors_, 150);
    // The 32-bit view's own Microsoft tree is not under SOFTWARE\Microsoft.
    FillTree(kHkeyLocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft", N(30000), 1.6, 0.04, 4);
    FillTree(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Office\\16.0", N(60000), 2.0, 0.05, 5);
    FillTree(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData", N(60000), 2.0,
             0.05, 6);
    FillTree(kHkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Enum", N(50000), 2.2, 0.0, 7);
    FillTree(kHkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Control", N(25000), 2.5, 0.02, 8);
    FillTree(kHkeyCurrentUser, "Software\\Microsoft\\Office\\16.0", N(40000), 2.2, 0.04, 9);
    BuildLists();
    BuildServices();
    BuildUserLists();
    BuildUsers();
    MakeFiles();
    return stats_;
  }

 private:
  // Scales a full-size count by options.scale and rounds, never returning less than 1. That floor
  // keeps clsids_, progids_, typelibs_ and docs_ non-empty for the indexing later on. For example,
  // with scale 0.1, N(400) = 40 and N(4) = llround(0.4) = 0, which becomes 1.
  size_t N(double full) const { return std::max<size_t>(1, static_cast<size_t>(std::llround(full * o_.scale))); }

  // ---- files the registry may name ------------------------------------------------
  void AddPool(std::vector<PoolFile>& pool, const std::string& path) {
    // The exists flag is drawn when the path is added, using options.existingShare.
    pool.push_back({path, rng_.Chance(o_.existingShare)});
  }

  // Builds the pools. Vendor pools hold exactly 30 files each, because VendorFile draws Below(30).
  void MakePools() {
    hklmVendors_ = N(400);
    hkcuVendors_ = N(300);
    static const char* const kExts[] = {"exe", "dll", "dll", "ocx", "ico", "dat"};
    vendorFiles_.resize(hklmVendors_);
    for (size_t v = 0; v < hklmVendors_; ++v) {
      const std::string folder = "C:\\Program Files\\" + VendorName(v) + "\\";
      for (size_t k = 0; k < 30; ++k) {
        AddPool(vendorFiles_[v], folder + (k % 2 ? "bin\\" : "") + "file" + std::to_string(k) + "." + kExts[k % 6]);
      }
    }
    static const char* const kSysExts[] = {"dll", "dll", "dll", "exe", "ocx", "sys"};
    for (size_t k = 0; k < N(1500); ++k) {
      AddPool(system_, "C:\\WINDOWS\\system32\\sys" + std::to_string(k) + "." + kSysExts[k % 6]);
    }
    for (size_t k = 0; k < N(400); ++k) AddPool(fonts_, "C:\\WINDOWS\\Fonts\\font" + std::to_string(k) + ".ttf");
    for (size_t k = 0; k < N(80); ++k) AddPool(media_, "C:\\WINDOWS\\Media\\sound" + std::to_string(k) + ".wav");
    for (size_t k = 0; k < N(300); ++k) AddPool(help_, "C:\\WINDOWS\\Help\\help" + std::to_string(k) + ".hlp");
    for (size_t k = 0; k < N(500); ++k) {
      // The profile is concatenated with no separator, so it must end in a backslash.
      AddPool(docs_, target_.profile + "My Documents\\doc" + std::to_string(k) + ".docx");
    }
  }

  static std::string VendorName(size_t v) { return "Vendor" + std::to_string(v); }

  // v is taken modulo the number of vendor pools, so any index is accepted.
  const PoolFile& VendorFile(size_t v) { return vendorFiles_[v % vendorFiles_.size()][rng_.Below(30)]; }
  const PoolFile& AnyProgramFile() {
    // Draws from the system pool or a random vendor pool. It never draws from fonts, media, help,
    // docs or uninstallers.
    return rng_.Chance(0.3) ? system_[rng_.Below(system_.size())] : VendorFile(rng_.Below(vendorFiles_.size()));
  }
  // A file of the given extensions, for COM servers and commands.
  const PoolFile& ProgramFileWith(std::initializer_list<const char*> exts) {
    // Keeps drawing until a path's last three characters match one of exts. Every extension given
    // here is three letters long.
    for (;;) {
      const PoolFile& f = AnyProgramFile();
      for (const char* e : exts) {
        if (f.path.size() > 4 && f.path.compare(f.path.size() - 3, 3, e) == 0) return f;
      }
    }
  }

  // The ways programs write a file into a value.
  std::string Styled(const std::string& path, bool& expand) {
    expand = false;
    switch (rng_.Below(6)) {
      case 0: return "\"" + path + "\" /background";
      case 1: return path + ",0";
      case 2:
        // The 11 characters removed are the prefix C:\WINDOWS\. For example,
        // "C:\WINDOWS\system32\sys5.dll" becomes "%SystemRoot%\system32\sys5.dll".
        if (path.rfind("C:\\WINDOWS\\", 0) == 0) {
          expand = true;
          return "%SystemRoot%\\" + path.substr(11);
        }
        return path;
      // Draws 3 to 5 leave the path plain, so a bare path is the most common style.
      default: return path;
    }
  }

  // ---- HKEY_CLASSES_ROOT ------------------------------------------------------------
  void BuildClasses() {
    // Class ids first, so the other keys can name them.
    const size_t nClsid = N(20000);
    // Each class gets a description and an AppID. Most also get an in-process or local server
    // naming a pool file, and some get an icon, a ProgID and categories.
    for (size_t i = 0; i < nClsid; ++i) {
      const std::string id = Guid(rng_);
      clsids_.push_back(id);
      const std::string base = "CLSID\\" + id;
      auto key = w_.Key(kHkeyClassesRoot, base);
      w_.Text(*key, "", "Component " + std::to_string(i));
      w_.Text(*key, "AppID", Guid(rng_));
      const bool inproc = rng_.Chance(0.72);
      if (inproc) {
        auto s = w_.Key(kHkeyClassesRoot, base + "\\InprocServer32");
        const PoolFile& f = ProgramFileWith({"dll", "ocx"});
        bool expand = false;
        std::string text = f.path;
        // Only system paths can be rewritten to %SystemRoot% form; vendor DLLs always stay
        // literal.
        if (rng_.Chance(0.3) && text.rfind("C:\\WINDOWS\\", 0) == 0) {
          text = "%SystemRoot%\\" + text.substr(11);
          expand = true;
        }
        w_.Text(*s, "", text, expand);
        w_.Text(*s, "ThreadingModel", rng_.Chance(0.5) ? "Apartment" : "Both");
      } else if (rng_.Chance(0.85)) {
        auto s = w_.Key(kHkeyClassesRoot, base + "\\LocalServer32");
        w_.Text(*s, "", "\"" + ProgramFileWith({"exe"}).path + "\" /automation");
      }
      if (rng_.Chance(0.2)) {
        auto s = w_.Key(kHkeyClassesRoot, base + "\\DefaultIcon");
        w_.Text(*s, "", ProgramFileWith({"exe", "dll", "ico"}).path + "," + std::to_string(rng_.Below(8)));
      }
      if (rng_.Chance(0.4)) w_.Text(kHkeyClassesRoot, base + "\\ProgID", "", "Vendor.Object." + std::to_string(i));
      if (rng_.Chance(0.25)) {
        (void)w_.Key(kHkeyClassesRoot, base + "\\Implemented Categories\\" + Guid(rng_));
      }
    }
    const size_t nTypelib = N(4000);
    for (size_t i = 0; i < nTypelib; ++i) {
      const std::string id = Guid(rng_);
      typelibs_.push_back(id);
      // The string starts with a backslash, which the substr(1) calls below remove before it is
      // used as a key path.
      const std::string version = "\\TypeLib\\" + id + "\\" + std::to_string(1 + rng_.Below(3)) + ".0";
      auto v = w_.Key(kHkeyClassesRoot, version.substr(1));
      w_.Text(*v, "", "Type Library " + std::to_string(i));
      w_.Text(kHkeyClassesRoot, version.substr(1) + "\\0\\win32", "", ProgramFileWith({"dll", "ocx", "exe"}).path);
      w_.Text(kHkeyClassesRoot, version.substr(1) + "\\FLAGS", "", "0");
      const PoolFile& f = VendorFile(rng_.Below(hklmVendors_));
      // HELPDIR is the folder of a vendor file, found by cutting at the last backslash.
      w_.Text(kHkeyClassesRoot, version.substr(1) + "\\HELPDIR", "", f.path.substr(0, f.path.rfind('\\')));
    }
    const size_t nInterface = N(25000);
    for (size_t i = 0; i < nInterface; ++i) {
      const std::string base = "Interface\\" + Guid(rng_);
      auto key = w_.Key(kHkeyClassesRoot, base);
      w_.Text(*key, "", "IInterface" + std::to_string(i));
      // The proxy is mostly a class id written above. Otherwise it is a newly drawn Guid instead
      // of one from clsids_.
      const std::string proxy = rng_.Chance(0.97) ? clsids_[rng_.Below(clsids_.size())] : Guid(rng_);
      w_.Text(kHkeyClassesRoot, base + "\\ProxyStubClsid32", "", proxy);
      w_.Text(kHkeyClassesRoot, base + "\\NumMethods", "", std::to_string(3 + rng_.Below(40)));
      if (rng_.Chance(0.3)) {
        auto t = w_.Key(kHkeyClassesRoot, base + "\\TypeLib");
        w_.Text(*t, "", rng_.Chance(0.95) ? typelibs_[rng_.Below(typelibs_.size())] : Guid(rng_));
        w_.Text(*t, "Version", "1.0");
      }
    }
    // Program ids with their verbs, icons and handlers.
    const size_t nProgid = N(6000);
    for (size_t i = 0; i < nProgid; ++i) {
      // Each program id uses one exe for its icon, its open command and its print command.
      const size_t v = rng_.Below(hklmVendors_);
      const std::string name = VendorName(v) + ".Document." + std::to_string(i);
      progids_.push_back(name);
      auto key = w_.Key(kHkeyClassesRoot, name);
      w_.Text(*key, "", "Document of " + VendorName(v));
      if (rng_.Chance(0.5)) {
        w_.Text(kHkeyClassesRoot, name + "\\CLSID", "",
                rng_.Chance(0.95) ? clsids_[rng_.Below(clsids_.size())] : Guid(rng_));
      }
      const PoolFile& exe = ProgramFileWith({"exe"});
      w_.Text(kHkeyClassesRoot, name + "\\DefaultIcon", "", exe.path + "," + std::to_string(rng_.Below(5)));
      w_.Text(kHkeyClassesRoot, name + "\\shell\\open\\command", "", "\"" + exe.path + "\" \"%1\"");
      if (rng_.Chance(0.3)) w_.Text(kHkeyClassesRoot, name + "\\shell\\print\\command", "", "\"" + exe.path + "\" /p \"%1\"");
      if (rng_.Chance(0.2)) {
        (void)w_.Key(kHkeyClassesRoot, name + "\\shellex\\ContextMenuHandlers\\" +
                                           (rng_.Chance(0.95) ? clsids_[rng_.Below(clsids_.size())] : Guid(rng_)));
      }
    }
    const size_t nExt = N(5000);
    for (size_t i = 0; i < nExt; ++i) {
      const std::string ext = ".x" + std::to_string(i);
      auto key = w_.Key(kHkeyClassesRoot, ext);
      // r below 90 names a real program id, 90 to 94 names a Missing.Class id, and 95 or above
      // leaves the default value unset. OpenWithProgids still lists the program id in all three
      // cases.
      const double r = static_cast<double>(rng_.Below(100));
      const std::string progid = progids_[rng_.Below(progids_.size())];
      if (r < 90) w_.Text(*key, "", progid);
      else if (r < 95) w_.Text(*key, "", "Missing.Class." + std::to_string(i));
      w_.Text(*key, "Content Type", "application/x-" + std::to_string(i));
      auto owp = w_.Key(kHkeyClassesRoot, ext + "\\OpenWithProgids");
      (void)owp->Set(progid, {found::kRegNone, {}});
    }
    // What applies to every file.
    w_.Text(kHkeyClassesRoot, "*\\shellex\\ContextMenuHandlers\\Archiver", "", clsids_[0]);
  }

  // ---- vendor trees -------------------------------------------------------------------
  // A tree of about `keys` keys below base with `valuesPerKey` values on average,
  // `pathShare` of them naming files.
  void FillTree(found::RootHandle root, const std::string& base, size_t keys, double valuesPerKey, double pathShare,
                size_t vendor) {
    // made records each key path with its depth below base, and made[0] is base itself.
    std::vector<std::pair<std::string, int>> made = {{base, 0}};
    (void)w_.Key(root, base);
    for (size_t i = 1; i < keys; ++i) {
      // Parents drawn from the recent keys give deep, bushy trees.
      const size_t window = std::min<size_t>(made.size(), 40);
      const auto& parent = made[made.size() - 1 - rng_.Below(window)];
      // A parent at depth 7 or more is replaced by base, so new keys go at most 7 levels down
      // before the tree restarts at the top.
      const bool deepEnough = parent.second >= 7;
      const auto& p = deepEnough ? made[0] : parent;
      // The index i is appended, so sibling names never collide even when the same word is drawn
      // twice.
      const std::string path = p.first + "\\" + kWords[rng_.Below(20)] + std::to_string(i);
      made.push_back({path, p.second + 1});
      auto key = w_.Key(root, path);
      // A draw d in Below(1000) gives valuesPerKey*2*d/1000 rounded to the nearest whole number.
      // For example, with valuesPerKey 2.0 and d = 750, that is 3.0 + 0.5, truncated to 3 values.
      const size_t nValues = static_cast<size_t>(valuesPerKey * 2 * static_cast<double>(rng_.Below(1000)) / 1000.0 + 0.5);
      for (size_t k = 0; k < nValues; ++k) {
        const std::string name = std::string(kWords[rng_.Below(20)]) + std::to_string(k);
        if (rng_.Chance(pathShare)) {
          // Path values mostly name files of this tree's own vendor, and otherwise any program
          // file.
          const PoolFile& f = rng_.Chance(0.7) ? VendorFile(vendor) : AnyProgramFile();
          bool expand = false;
          const std::string text = Styled(f.path, expand);
          w_.Text(*key, name, text, expand);
        } else {
          switch (rng_.Below(4)) {
            case 0: w_.Dword(*key, name, static_cast<std::uint32_t>(rng_.Next())); break;
            case 1: w_.Binary(*key, name, 16 + rng_.Below(48)); break;
            case 2: w_.Text(*key, name, "en-US"); break;
            default: w_.Text(*key, name, std::to_string(rng_.Below(100)) + ".0." + std::to_string(rng_.Below(9999)));
          }
        }
      }
    }
  }

  void BuildVendors(found::RootHandle root, const std::string& software, size_t count, size_t keysEach) {
    for (size_t v = 0; v < count; ++v) {
      const std::string base = software + "\\" + VendorName(v);
      // A few vendors left nothing but empty keys behind.
      if (rng_.Chance(0.05)) {
        (void)w_.Key(root, base + "\\Product\\1.0");
        continue;
      }
      // The key count is half of keysEach plus a draw below keysEach, with a minimum of 3. For
      // example, keysEach 250 and a draw of 100 gives 225 keys.
      const size_t keys = std::max<size_t>(3, keysEach / 2 + rng_.Below(keysEach));
      FillTree(root, base, keys, 2.0, 0.25, v);
    }
  }

  // ---- the well-known lists --------------------------------------------------------------
  void BuildLists() {
    const std::string cv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    {
      auto run = w_.Key(kHkeyLocalMachine, cv + "\\Run");
      // The Run key gets at least 5 entries, even at small scales.
      for (size_t i = 0; i < std::max<size_t>(5, N(20)); ++i) {
        w_.Text(*run, "Startup" + std::to_string(i), "\"" + ProgramFileWith({"exe"}).path + "\" /tray");
      }
    }
    {
      auto shared = w_.Key(kHkeyLocalMachine, cv + "\\SharedDLLs");
      std::set<std::string> seen;
      for (size_t i = 0; i < N(2000); ++i) {
        const PoolFile& f = AnyProgramFile();
        // The values are named by path within one key, so a repeated draw is skipped rather than
        // overwriting. As a result, fewer than N(2000) values can appear.
        if (!seen.insert(f.path).second) continue;
        // Most reference counts are 1 to 5, and a few are 0.
        w_.Dword(*shared, f.path, rng_.Chance(0.05) ? 0 : 1 + static_cast<std::uint32_t>(rng_.Below(5)));
      }
    }
    for (size_t i = 0; i < N(150); ++i) {
      const PoolFile& f = ProgramFileWith({"exe"});
      const std::string name = f.path.substr(f.path.rfind('\\') + 1);
      // i is appended because the same exe can be drawn more than once and the key names must
      // differ.
      auto key = w_.Key(kHkeyLocalMachine, cv + "\\App Paths\\" + name + std::to_string(i));
      w_.Text(*key, "", f.path);
      w_.Text(*key, "Path", f.path.substr(0, f.path.rfind('\\')));
    }
    for (size_t i = 0; i < N(400); ++i) {
      const size_t v = rng_.Below(hklmVendors_);
      const bool msi = rng_.Chance(0.4);
      const std::string name = msi ? Guid(rng_) : VendorName(v) + " Product " + std::to_string(i);
      auto key = w_.Key(kHkeyLocalMachine, cv + "\\Uninstall\\" + name);
      // The Uninstall key already exists at this point, so it stays with no values.
      if (rng_.Chance(0.04)) continue;  // left empty
      const PoolFile& f = VendorFile(v);
      const std::string folder = f.path.substr(0, f.path.rfind('\\') + 1);
      w_.Text(*key, "DisplayName", VendorName(v) + " Product " + std::to_string(i));
      w_.Text(*key, "UninstallString",
              msi ? "MsiExec.exe /X" + name : "\"" + folder + "unins000.exe\"");
      w_.Text(*key, "InstallLocation", folder);
      w_.Text(*key, "DisplayIcon", VendorFile(v).path + ",0");
      w_.Text(*key, "Publisher", VendorName(v));
      w_.Text(*key, "DisplayVersion", "1." + std::to_string(i));
      w_.Text(*key, "InstallDate", "20240" + std::to_string(1 + i % 9) + "15");
      w_.Dword(*key, "EstimatedSize", static_cast<std::uint32_t>(rng_.Below(900000)));
      w_.Dword(*key, "NoModify", 1);
      // Non-MSI uninstallers are kept with their own exists draw, so MakeFiles may create
      // unins000.exe.
      if (!msi) uninstallers_.push_back({folder + "unins000.exe", rng_.Chance(o_.existingShare)});
    }
    {
      auto fonts = w_.Key(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
      for (size_t i = 0; i < fonts_.size(); ++i) {
        const std::string& p = fonts_[i].path;
        // The font values hold bare file names; the folder is left implied.
        w_.Text(*fonts, "Font " + std::to_string(i) + " (TrueType)", p.substr(p.rfind('\\') + 1));
      }
    }
    {
      auto helpKey = w_.Key(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows\\Help");
      auto html = w_.Key(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows\\Html Help");
      for (size_t i = 0; i < help_.size(); ++i) {
        const std::string& p = help_[i].path;
        // Entries with i % 3 nonzero go under Help and every third goes under Html Help. Each
        // value's data is the Help folder.
        w_.Text(i % 3 ? *helpKey : *html, p.substr(p.rfind('\\') + 1), "C:\\WINDOWS\\Help");
      }
    }
    auto vxd = w_.Key(kHkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers");
    w_.Text(*vxd, "VDD", AnyProgramFile().path);
  }

  void BuildServices() {
    for (size_t i = 0; i < N(800); ++i) {
      const std::string base = "SYSTEM\\CurrentControlSet\\Services\\Svc" + std::to_string(i);
      auto key = w_.Key(kHkeyLocalMachine, base);
      const bool driver = rng_.Chance(0.6);
      // Drivers are written with Type 1 and a relative system32\drivers path. The drv*.sys files
      // are in no pool, so they are never created on disk. Other services are written with Type
      // 16, a quoted exe and a Parameters ServiceDll.
      if (driver) {
        w_.Text(*key, "ImagePath", "system32\\drivers\\drv" + std::to_string(i) + ".sys", true);
      } else {
        w_.Text(*key, "ImagePath", "\"" + ProgramFileWith({"exe"}).path + "\" -k netsvcs", true);
      }
      w_.Text(*key, "DisplayName", "Service " + std::to_string(i));
      w_.Dword(*key, "Type", driver ? 1 : 16);
      w_.Dword(*key, "Start", static_cast<std::uint32_t>(rng_.Below(5)));
      w_.Dword(*key, "ErrorControl", 1);
      if (!driver) w_.Text(kHkeyLocalMachine, base + "\\Parameters", "ServiceDll", ProgramFileWith({"dll"}).path);
      auto e = w_.Key(kHkeyLocalMachine, base + "\\Enum");
      w_.Dword(*e, "Count", 1);
    }
  }

  // The root and prefix choose where the user lists go. With the defaults, they are written to
  // HKEY_CURRENT_USER.
  void BuildUserLists(found::RootHandle root = kHkeyCurrentUser, const std::string& prefix = "") {
    const std::string cv = prefix + "Software\\Microsoft\\Windows\\CurrentVersion";
    {
      auto run = w_.Key(root, cv + "\\Run");
      for (size_t i = 0; i < std::max<size_t>(5, N(15)); ++i) {
        w_.Text(*run, "UserStartup" + std::to_string(i), "\"" + ProgramFileWith({"exe"}).path + "\" -minimized");
      }
    }
    for (const char* list : {"\\Explorer\\User Shell Folders", "\\Explorer\\Shell Folders"}) {
      auto key = w_.Key(root, cv + list);
      for (const char* f : {"Desktop", "Personal", "Recent", "Start Menu", "Programs", "Startup", "Favorites",
                            "My Music", "My Pictures", "Templates", "SendTo", "NetHood", "PrintHood", "Cookies"}) {
        // Both shell-folder keys map each folder name to the profile plus that name.
        w_.Text(*key, f, target_.profile + f);
      }
    }
    for (size_t i = 0; i < N(1500); ++i) {
      const std::string key = cv + "\\Explorer\\FileExts\\.x" + std::to_string(i);
      (void)w_.Key(root, key);
      // Some extensions keep only the bare FileExts key, with no OpenWith subkeys.
      if (rng_.Chance(0.05)) continue;
      auto list = w_.Key(root, key + "\\OpenWithList");
      w_.Text(*list, "a", "app" + std::to_string(i) + ".exe");
      w_.Text(*list, "MRUList", "a");
      auto progids = w_.Key(root, key + "\\OpenWithProgids");
      (void)progids->Set(progids_[rng_.Below(progids_.size())], {found::kRegNone, {}});
    }
    const std::string mru = cv + "\\Explorer\\ComDlg32\\OpenSaveMRU";
    for (size_t i = 0; i < std::max<size_t>(3, N(30)); ++i) {
      auto key = w_.Key(root, mru + "\\ext" + std::to_string(i));
      std::string order;
      // Ten values, a through j, each name a document. MRUList becomes "abcdefghij".
      for (int k = 0; k < 10; ++k) {
        const std::string letter(1, static_cast<char>('a' + k));
        w_.Text(*key, letter, docs_[rng_.Below(docs_.size())].path);
        order += letter;
      }
      w_.Text(*key, "MRUList", order);
    }
    const std::string menu = cv + "\\Explorer\\MenuOrder\\Start Menu2\\Programs";
    for (size_t v = 0; v < std::min<size_t>(hklmVendors_, N(60)); ++v) {
      auto key = w_.Key(root, menu + "\\" + VendorName(v));
      w_.Binary(*key, "Order", 64);
      // Only vendors whose Start-menu folder is chosen to exist get recorded, so MakeFiles creates
      // folders for those alone.
      if (rng_.Chance(o_.existingShare)) startFolders_.push_back(VendorName(v));
    }
    for (size_t a = 0; a < N(50); ++a) {
      for (int e = 0; e < 8; ++e) {
        // There are N(50) applications with 8 events each, and every event gets a .Current and a
        // .Default sound from the media pool.
        const std::string ev = prefix + "AppEvents\\Schemes\\Apps\\App" + std::to_string(a) + "\\Event" +
                               std::to_string(e);
        w_.Text(root, ev + "\\.Current", "", media_[rng_.Below(media_.size())].path);
        w_.Text(root, ev + "\\.Default", "", media_[rng_.Below(media_.size())].path);
      }
    }
  }

  // HKEY_USERS: the logged-on user's hive shows there a second time.
  void BuildUsers() {
    FillTree(kHkeyUsers, ".DEFAULT\\Software", N(2000), 1.5, 0.02, 10);
    FillTree(kHkeyUsers, "S-1-5-18\\Software", N(1000), 1.5, 0.02, 11);
    if (!target_.separateUserHive) return;
    // The per-user hive uses its own stream seeded with seed+3, and rng_ is restored afterwards.
    // This leaves the later MakeFiles draws unchanged by this block.
    Rng saved = rng_;
    rng_ = Rng(o_.seed + 3);
    const std::string sid = "S-1-5-21-1004336348-1177238915-682003330-1001\\";
    for (size_t v = 0; v < hkcuVendors_; ++v) {
      // Unlike BuildVendors, these key counts are not scaled by N; they range from 75 up to 75
      // plus a draw below 150.
      const size_t keys = std::max<size_t>(3, 75 + rng_.Below(150));
      FillTree(kHkeyUsers, sid + "Software\\" + VendorName(v), keys, 2.0, 0.25, v);
    }
    FillTree(kHkeyUsers, sid + "Software\\Microsoft\\Office\\16.0", N(40000), 2.2, 0.04, 9);
    rng_ = saved;
  }

  // ---- the file tree ----------------------------------------------------------------------
  void MakeFile(const std::string& path) {
    // The parent folders are made first, so the write never targets a missing folder. A failed
    // write aborts the whole build.
    const std::string folder = path.substr(0, path.rfind('\\'));
    MakeFolders(folder);
    if (!target_.files->WriteFileReplace(path, "x")) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::abort();
    }
  }
  void MakeFolders(const std::string& folder) {
    // madeFolders_ stops repeat work, and it also keeps stats_.folders counting each folder once.
    if (!madeFolders_.insert(folder).second) return;
    const size_t cut = folder.rfind('\\');
    // The recursion runs before CreateFolder, so parents are created first. It stops when the only
    // separator is at index 2, so the drive root is never created. For example, "C:\WINDOWS\Fonts"
    // recurses to "C:\WINDOWS" and stops there.
    if (cut != std::string::npos && cut > 2) MakeFolders(folder.substr(0, cut));
    (void)target_.files->CreateFolder(folder);
    ++stats_.folders;
  }

  void MakeFiles() {
    // poolFiles counts every pool entry, and existingFiles counts only those written to disk.
    std::vector<std::vector<PoolFile>*> pools = {&system_, &fonts_, &media_, &help_, &docs_, &uninstallers_};
    for (auto& v : vendorFiles_) pools.push_back(&v);
    for (auto* pool : pools) {
      for (const PoolFile& f : *pool) {
        ++stats_.poolFiles;
        if (!f.exists) continue;
        MakeFile(f.path);
        ++stats_.existingFiles;
      }
    }
    const std::string& user = target_.profile;
    for (const std::string& name : startFolders_) MakeFolders(user + "Start Menu\\Programs\\" + name);
    // Shortcuts on the desktops, in Recent and in the Start menus.
    const std::vector<std::string> places = {user + "Desktop", user + "Recent", target_.allUsers + "Desktop",
                                             user + "Start Menu\\Programs",
                                             target_.allUsers + "Start Menu\\Programs"};
    for (size_t i = 0; i < N(600); ++i) {
      std::string folder = places[rng_.Below(places.size())];
      // A Start-menu Programs folder gets a vendor subfolder. That subfolder is created here even
      // if BuildUserLists did not record it.
      if (folder.ends_with("Programs")) folder += "\\" + VendorName(rng_.Below(hklmVendors_));
      const std::string lnk = folder + "\\Shortcut " + std::to_string(i) + ".lnk";
      MakeFolders(folder);
      // A shortcut target can be a pool file whose exists is false.
      const PoolFile& target = rng_.Chance(0.3) ? docs_[rng_.Below(docs_.size())] : ProgramFileWith({"exe"});
      target_.makeShortcut(lnk, target.path);
      ++stats_.shortcuts;
    }
  }

  // This is a reference, so the caller's MachineTarget must outlive this Machine.
  const MachineTarget& target_;
  RegWriter w_;
  MachineOptions o_;
  Rng rng_;
  MachineStats stats_;
  // These are vendor counts set in MakePools. They are read by nearly every later step.
  size_t hklmVendors_ = 0, hkcuVendors_ = 0;
  // One pool per 64-bit vendor, each holding exactly 30 files.
  std::vector<std::vector<PoolFile>> vendorFiles_;
  std::vector<PoolFile> system_, fonts_, media_, help_, docs_, uninstallers_;
  // These lists fill during BuildClasses and BuildUserLists, and later steps pick from them.
  std::vector<std::string> clsids_, typelibs_, progids_, startFolders_;
  std::set<std::string> madeFolders_;
};

}  // namespace

// The returned target holds pointers into sandbox and registry, and its shortcut lambda captures
// sandbox by reference, so both must outlive its use.
MachineTarget SandboxTarget(found::SandboxPlatform& sandbox, found::SandboxRegistry& registry) {
  MachineTarget target;
  target.registry = &registry;
  target.files = &sandbox.files;
  // Writes a placeholder file before registering the shortcut, aborting if the write fails.
  target.makeShortcut = [&sandbox](const std::string& lnk, const std::string& to) {
    if (!sandbox.files.WriteFileReplace(lnk, "x")) {
      std::fprintf(stderr, "cannot write %s\n", lnk.c_str());
      std::abort();
    }
    sandbox.shell.SetShortcut(lnk, to);
  };
  // The profile path is used as a prefix with no separator added, so it has to end in a backslash.
  target.profile = found::GlobalVars.UserProfileDir;
  target.allUsers = found::GlobalVars.AllUsersDir;
  return target;
}

MachineStats BuildMachine(const MachineTarget& target, const MachineOptions& options) {
  // Builds and discards a temporary Machine; only the statistics are returned.
  return Machine(target, options).Build();
}

}  // namespace bench
