#include "uninstaller/core/threadfindicon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/text.h"
#include "uninstaller/core/lettercase.h"

namespace uninst {
namespace {


// Characters `count` long from 1-based `position`, clipped to the text.
std::string Copy(const std::string& s, size_t position, size_t count) {
  if (position < 1) position = 1;
  if (position > s.size()) return std::string();
  return s.substr(position - 1, count);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Up to and including the last "\" or ":"; empty when there is neither.
std::string FolderPart(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool IsDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

// A DWORD holding exactly 1; any other type or value is no switch.
bool IsDwordOne(const found::RegValue* value) {
  return value && found::DwordOf(*value) == 1u;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

EntryValues::EntryValues(found::TRegistry& key) { (void)key.GetValues(values_); }

const found::RegValue* EntryValues::Find(const std::string& name) const {
  for (const found::NamedValue& v : values_) {
    if (found::SameText(v.name, name)) return v.status == found::QueryStatus::Ok ? &v.value : nullptr;
  }
  return nullptr;
}

// Empty when it is missing or not stored as text, so one odd value never
// ends the walk.
std::string EntryValues::Text(const std::string& name) const {
  const found::RegValue* value = Find(name);
  if (!value || (value->type != found::kRegSz && value->type != found::kRegExpandSz)) return std::string();
  return found::DecodeRegText(value->data);
}

std::string FolderFromUninstallCommand(const std::string& command) {
  std::string s = command;
  const size_t comma = s.find(',');
  if (comma != std::string::npos) s.erase(comma);
  s = ReplaceAll(s, "\\\\", "\\");
  s = ReplaceAll(s, "\"", "");

  // IsUninst.exe -f"C:\Program Files\Foo\Uninst.isu" names its log file,
  // which lies in the program's folder: keep the path from its drive letter.
  const std::string upper = UpperLatin(s);
  size_t found = std::string::npos;
  for (const char* uninstaller : {"ISUNINST.EXE", "UNVISE32.EXE", "UNVISE32QT.EXE"}) {
    found = upper.find(uninstaller);
    if (found != std::string::npos) break;
  }
  if (found != std::string::npos) {
    s.erase(0, found + 1);  // the first p characters, p counted from 1
    const size_t colon = s.find(':');
    if (colon != std::string::npos) s = Copy(s, colon, std::string::npos);  // from position q - 1
  }

  // A second path that starts with a drive letter is cut off.
  const size_t secondDrive = s.find(':', 2);
  if (secondDrive != std::string::npos) s.erase(secondDrive - 1);

  s = found::Trim(FolderPart(s));
  const std::string& windows = found::GlobalVars.WindowsDir;
  if (!windows.empty() && found::UpperCase(s).find(found::UpperCase(windows)) != std::string::npos) s.clear();
  return s;
}

std::string InstallFolderRule(const EntryValues& values) {
  std::string s = values.Text("InstallLocation");
  if (s.empty()) s = values.Text("Inno Setup: App Path");
  if (s.empty()) s = FolderFromUninstallCommand(values.Text("UninstallString"));
  return found::GetLongPath(found::AddBackslash(s));
}

std::string IconFileOfFolder(const std::string& folder) {
  const std::string prefix = found::AddBackslash(folder);
  if (prefix.empty()) return std::string();
  std::vector<found::DirEntry> entries;
  if (!found::CurrentPlatform().files->FindFiles(prefix + "*", entries)) return std::string();
  const found::DirEntry* best = nullptr;
  for (const found::DirEntry& e : entries) {
    if ((e.attributes & (found::kAttrDirectory | found::kAttrHidden)) != 0) continue;
    if (e.name == "." || e.name == "..") continue;
    const size_t dot = e.name.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string extension = UpperLatin(e.name.substr(dot));
    if (extension != ".EXE" && extension != ".ICO") continue;
    if (!best || e.size > best->size) best = &e;  // of equal sizes the first listed stays
  }
  return best ? prefix + best->name : std::string();
}

std::string IconRule(const EntryValues& values, const std::string& keyName, const std::string& installFolder) {
  std::string p = values.Text("DisplayIcon");
  if (p.empty()) {
    found::FileSystem& files = *found::CurrentPlatform().files;
    if (values.Has("WindowsInstaller")) {
      // Installer entries keep their icons in the Installer cache, never in the program's folder.
      const std::string cache = found::GlobalVars.WindowsDir + "Installer\\" + keyName;
      if (files.DirectoryExists(cache)) p = IconFileOfFolder(cache);
    } else if (!installFolder.empty() && files.DirectoryExists(installFolder)) {
      p = IconFileOfFolder(installFolder);
    }
  }
  const size_t comma = p.find(',');
  if (comma != std::string::npos) p.erase(comma);  // the file's first icon is shown
  return p;
}

double InstallDateRule(const EntryValues& values, const std::string& installFolder) {
  const std::string t = values.Text("InstallDate");
  if (t.empty()) return found::FolderCreationTime(installFolder);
  // Stored as YYYYMMDD; any other form gives no date.
  const std::string year = Copy(t, 1, 4), month = Copy(t, 5, 2), day = Copy(t, 7, 2);
  if (year.size() != 4 || month.size() != 2 || day.size() != 2) return 0;
  if (!IsDigits(year) || !IsDigits(month) || !IsDigits(day)) return 0;
  found::DateTimeParts parts;
  parts.year = std::stoi(year);
  parts.month = std::stoi(month);
  parts.day = std::stoi(day);
  if (parts.year < 1 || parts.month < 1 || parts.month > 12) return 0;
  if (parts.day < 1 || parts.day > DaysInMonth(parts.year, parts.month)) return 0;
  return found::EncodeDateTime(parts);
}

bool HasSupportInfoRule(const EntryValues& values, const std::string& installFolder) {
  if (!installFolder.empty()) return true;
  for (const char* name : {"Publisher", "DisplayVersion", "Contact", "Helplink", "Readme", "UrlupdateInfo", "Comments",
                           "ProductId", "RegCompany", "RegOwner"}) {
    if (!values.Text(name).empty()) return true;
  }
  return false;
}

int ModifyModeRule(const EntryValues& values) {
  if (IsDwordOne(values.Find("NoModify"))) return 3;
  return values.Text("ModifyPath").empty() ? 1 : 2;
}

bool IsProductCode(const std::string& keyName) {
  static constexpr const char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (keyName.size() != sizeof(kShape) - 1) return false;
  for (size_t i = 0; i < keyName.size(); ++i) {
    const char c = keyName[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (kShape[i] == 'X' ? !hex : c != kShape[i]) return false;
  }
  return true;
}

std::string QuietCommandRule(const EntryValues& values, const std::string& keyName) {
  std::string quiet = values.Text("QuietUninstallString");
  if (!found::Trim(quiet).empty()) return quiet;
  if (IsDwordOne(values.Find("WindowsInstaller")) && IsProductCode(keyName)) return "msiexec /x " + keyName + " /qn";
  return std::string();
}

bool SystemComponentRule(const EntryValues& values) {
  return IsDwordOne(values.Find("SystemComponent")) || !values.Text("ParentKeyName").empty() ||
         !values.Text("ParentDisplayName").empty();
}

std::optional<TResultData> ReadEntry(const EntryKey& where, std::string* iconFile) {
  const std::string& keyName = where.name;
  found::TRegistry key;
  key.SetRootKey(where.root);
  if (!key.OpenKeyReadOnly(where.Path())) return std::nullopt;
  const EntryValues values(key);
  // A name may be empty, but it must be there; the command must not be empty.
  if (!values.Has("DisplayName")) return std::nullopt;
  const std::string command = values.Text("UninstallString");
  if (command.empty()) return std::nullopt;

  TResultData entry;
  entry.KeyName = keyName;
  entry.Root = where.root;
  entry.Place = where.place;
  entry.ProgramName = values.Text("DisplayName");
  entry.UninstallCommand = command;
  entry.InstallFolder = InstallFolderRule(values);
  const std::string icon = IconRule(values, keyName, entry.InstallFolder);
  if (iconFile) {
    *iconFile = icon;
  } else {
    entry.IconIndex = icon.empty() ? -1 : found::SystemIconIndex(icon);
  }
  entry.InstalledOn = InstallDateRule(values, entry.InstallFolder);
  entry.HasSupportInfo = HasSupportInfoRule(values, entry.InstallFolder);
  entry.ModifyCommand = values.Text("ModifyPath");
  entry.ModifyMode = ModifyModeRule(values);
  entry.QuietUninstallCommand = QuietCommandRule(values, keyName);
  entry.IsSystemComponent = SystemComponentRule(values);
  return entry;
}

TFindIcon::TFindIcon(found::GuiDispatcher& gui, ListingHost* host)
    : TThread(gui), host_(host), snapshot_(ReadSnapshot()) {
  Start();
}

TFindIcon::~TFindIcon() = default;

void TFindIcon::Detach() {
  host_ = nullptr;
  Terminate();
}

void TFindIcon::Execute() {
  // Whatever ends the walk, the window still completes its listing with the
  // entries it got; the error then goes on to the thread's own handling.
  std::vector<IconRequest> icons;
  std::exception_ptr error;
  try {
    Walk(icons);
  } catch (const std::exception&) {
    error = std::current_exception();
  }
  Synchronize([this] {
    if (host_) host_->ListingDone();
  });
  if (error) std::rethrow_exception(error);
  FindIcons(icons);
}

std::atomic<size_t> TFindIcon::EntriesPerStep{64};

namespace {

// A GUI step holds this many entries, or what was read in this time.
constexpr auto kLongestStep = std::chrono::milliseconds(100);
// Icons looked up between two looks at what the window shows.
constexpr size_t kIconsPerStep = 16;

}  // namespace

void TFindIcon::Walk(std::vector<IconRequest>& icons) {
  // Every place's key names first, so the progress covers the whole walk.
  std::vector<EntryKey> keys;
  for (const UninstallPlace& place : UninstallPlaces()) {
    found::TRegistry registry;
    registry.SetRootKey(place.root);
    if (!registry.OpenKeyReadOnly(place.path)) continue;
    std::vector<std::string> names;
    registry.GetKeyNames(names);
    for (std::string& name : names) keys.emplace_back(place.root, place.path, std::move(name));
  }
  struct Ready {
    std::unique_ptr<TResultData> entry;
    int progress;
  };
  std::vector<Ready> ready;
  auto readySince = std::chrono::steady_clock::now();
  // Entries reach the window in walk order, several a step.
  const auto handOver = [&] {
    if (ready.empty()) return;
    Synchronize([&] {
      if (!host_) return;
      found::Locale& locale = *found::CurrentPlatform().locale;
      const double now = locale.Now();
      for (Ready& r : ready) {
        // A window that went during this step (its own doing) takes no more.
        if (!host_) return;
        TResultData& record = *r.entry;
        record.Expanded = false;
        if (record.InstalledOn != 0) record.InstalledOnText = locale.ShortDate(record.InstalledOn);
        record.IsNew = IsNewEntry(snapshot_, record.KeyName, record.InstalledOn, now);
        host_->AddEntry(std::move(r.entry), r.progress);
      }
    });
    ready.clear();
  };
  const size_t count = keys.size();
  const size_t perStep = std::max<size_t>(1, EntriesPerStep);
  for (size_t i = 0; i < count; ++i) {
    if (Terminated()) return;
    std::string iconFile;
    std::optional<TResultData> entry;
    try {
      entry = ReadEntry(keys[i], &iconFile);
    } catch (const std::exception&) {
      // The entries read before the error are still listed.
      if (!Terminated()) handOver();
      throw;
    }
    if (!entry) continue;
    entry->Id = NewEntryId();
    if (!iconFile.empty()) icons.push_back({entry->Id, std::move(iconFile)});
    const int progress = static_cast<int>(std::nearbyint(static_cast<double>(i) * 100 / static_cast<double>(count)));
    if (ready.empty()) readySince = std::chrono::steady_clock::now();
    ready.push_back({std::make_unique<TResultData>(std::move(*entry)), progress});
    if (ready.size() >= perStep || std::chrono::steady_clock::now() - readySince >= kLongestStep) handOver();
  }
  if (!Terminated()) handOver();
}

void TFindIcon::FindIcons(std::vector<IconRequest>& icons) {
  if (Terminated()) return;
  // The shell's lookups want COM on this thread; it is set up once.
  const std::shared_ptr<void> shellReady =
      icons.empty() ? nullptr : found::CurrentPlatform().shell->PrepareThread();
  size_t next = 0;
  while (next < icons.size() && !Terminated()) {
    // The entries the window shows now come first; the rest keep their order.
    std::vector<std::uint64_t> visible;
    Synchronize([&] {
      if (host_) visible = host_->VisibleEntries();
    });
    if (!visible.empty()) {
      std::sort(visible.begin(), visible.end());
      std::stable_partition(icons.begin() + static_cast<std::ptrdiff_t>(next), icons.end(),
                            [&](const IconRequest& r) { return std::binary_search(visible.begin(), visible.end(), r.entryId); });
    }
    std::vector<std::pair<std::uint64_t, int>> found;
    const auto start = std::chrono::steady_clock::now();
    while (next < icons.size() && found.size() < kIconsPerStep && !Terminated() &&
           std::chrono::steady_clock::now() - start < kLongestStep) {
      int index = -1;
      try {
        index = found::SystemIconIndex(icons[next].file);
      } catch (const std::exception&) {
        // No icon is no reason to lose the entry: it keeps the default picture.
      }
      found.emplace_back(icons[next].entryId, index);
      ++next;
    }
    Synchronize([&] {
      for (const auto& [id, index] : found) {
        if (host_) host_->IconFound(id, index);
      }
    });
  }
  if (next == icons.size() && !Terminated()) {
    Synchronize([this] {
      if (host_) host_->IconsDone();
    });
  }
}

}  // namespace uninst
