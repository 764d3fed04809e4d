#include "uninstaller/core/threadfindicon.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/platform.h"
#include "foundation/text.h"
#include "uninstaller/core/lettercase.h"

namespace uninst {
namespace {

// A value as text: empty when it is missing or not stored as text, so one odd
// value never ends the walk.
std::string ReadText(found::TRegistry& key, const std::string& name) {
  found::RegValue value;
  if (key.ReadRaw(name, value) != found::QueryStatus::Ok) return std::string();
  if (value.type != found::kRegSz && value.type != found::kRegExpandSz) return std::string();
  return found::DecodeRegText(value.data);
}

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

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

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

std::string InstallFolderRule(found::TRegistry& key) {
  std::string s = ReadText(key, "InstallLocation");
  if (s.empty()) s = ReadText(key, "Inno Setup: App Path");
  if (s.empty()) s = FolderFromUninstallCommand(ReadText(key, "UninstallString"));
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

std::string IconRule(found::TRegistry& key, const std::string& keyName, const std::string& installFolder) {
  std::string p = ReadText(key, "DisplayIcon");
  if (p.empty()) {
    found::FileSystem& files = *found::CurrentPlatform().files;
    if (key.ValueExists("WindowsInstaller")) {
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

double InstallDateRule(found::TRegistry& key, const std::string& installFolder) {
  const std::string t = ReadText(key, "InstallDate");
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

bool HasSupportInfoRule(found::TRegistry& key, const std::string& installFolder) {
  if (!installFolder.empty()) return true;
  for (const char* name : {"Publisher", "DisplayVersion", "Contact", "Helplink", "Readme", "UrlupdateInfo", "Comments",
                           "ProductId", "RegCompany", "RegOwner"}) {
    if (!ReadText(key, name).empty()) return true;
  }
  return false;
}

int ModifyModeRule(found::TRegistry& key) {
  found::RegValue noModify;
  if (key.ReadRaw("NoModify", noModify) == found::QueryStatus::Ok && noModify.type == found::kRegDword &&
      noModify.data == std::vector<std::uint8_t>{1, 0, 0, 0}) {
    return 3;
  }
  return ReadText(key, "ModifyPath").empty() ? 1 : 2;
}

std::optional<TResultData> ReadEntry(const EntryKey& where, std::string* iconFile) {
  const std::string& keyName = where.name;
  found::TRegistry key;
  key.SetRootKey(where.root);
  if (!key.OpenKeyReadOnly(where.Path())) return std::nullopt;
  // A name may be empty, but it must be there; the command must not be empty.
  if (!key.ValueExists("DisplayName")) return std::nullopt;
  const std::string command = ReadText(key, "UninstallString");
  if (command.empty()) return std::nullopt;

  TResultData entry;
  entry.KeyName = keyName;
  entry.Root = where.root;
  entry.Place = where.place;
  entry.ProgramName = ReadText(key, "DisplayName");
  entry.UninstallCommand = command;
  entry.InstallFolder = InstallFolderRule(key);
  const std::string icon = IconRule(key, keyName, entry.InstallFolder);
  if (iconFile) {
    *iconFile = icon;
  } else {
    entry.IconIndex = icon.empty() ? -1 : found::SystemIconIndex(icon);
  }
  entry.InstalledOn = InstallDateRule(key, entry.InstallFolder);
  entry.HasSupportInfo = HasSupportInfoRule(key, entry.InstallFolder);
  entry.ModifyCommand = ReadText(key, "ModifyPath");
  entry.ModifyMode = ModifyModeRule(key);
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
  std::exception_ptr error;
  try {
    Walk();
  } catch (const std::exception&) {
    error = std::current_exception();
  }
  Synchronize([this] {
    if (host_) host_->ListingDone();
  });
  if (error) std::rethrow_exception(error);
}

namespace {

// Asks the shell for icons on a thread of its own, in the order asked, while
// the walk reads the next entries: the shell takes about as long to find an
// icon as the walk takes to read an entry.
class IconLookup {
 public:
  IconLookup() : thread_([this] { Run(); }) {}
  ~IconLookup() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  IconLookup(const IconLookup&) = delete;
  IconLookup& operator=(const IconLookup&) = delete;

  std::future<int> Ask(const std::string& file) {
    std::promise<int> answer;
    std::future<int> result = answer.get_future();
    if (file.empty()) {
      answer.set_value(-1);
      return result;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({file, std::move(answer)});
    }
    wake_.notify_one();
    return result;
  }

 private:
  struct Request {
    std::string file;
    std::promise<int> answer;
  };

  void Run() {
    const std::shared_ptr<void> shellReady = found::CurrentPlatform().shell->PrepareThread();
    for (;;) {
      Request request;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;  // the walk has stopped waiting for answers
        request = std::move(queue_.front());
        queue_.pop_front();
      }
      int index = -1;
      try {
        index = found::SystemIconIndex(request.file);
      } catch (const std::exception&) {
        // No icon is no reason to lose the entry.
      }
      request.answer.set_value(index);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest exists
};

}  // namespace

std::atomic<size_t> TFindIcon::ReadAhead{8};

void TFindIcon::Walk() {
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
  struct Pending {
    TResultData entry;
    std::future<int> icon;
    int progress;
  };
  std::deque<Pending> pending;
  IconLookup icons;
  // Entries reach the window in walk order, each with its icon.
  const auto handOver = [&] {
    Pending& next = pending.front();
    next.entry.IconIndex = next.icon.get();
    Synchronize([&] {
      if (!host_) return;
      found::Locale& locale = *found::CurrentPlatform().locale;
      auto record = std::make_unique<TResultData>(std::move(next.entry));
      record->Expanded = false;
      if (record->InstalledOn != 0) record->InstalledOnText = locale.ShortDate(record->InstalledOn);
      record->IsNew = IsNewEntry(snapshot_, record->KeyName, record->InstalledOn, locale.Now());
      host_->AddEntry(std::move(record), next.progress);
    });
    pending.pop_front();
  };
  const size_t count = keys.size();
  const size_t readAhead = ReadAhead;
  for (size_t i = 0; i < count; ++i) {
    if (Terminated()) return;
    std::string iconFile;
    std::optional<TResultData> entry;
    try {
      entry = ReadEntry(keys[i], &iconFile);
    } catch (const std::exception&) {
      // The entries read before the error are still listed.
      while (!pending.empty() && !Terminated()) handOver();
      throw;
    }
    if (!entry) continue;
    const int progress = static_cast<int>(std::nearbyint(static_cast<double>(i) * 100 / static_cast<double>(count)));
    pending.push_back({std::move(*entry), icons.Ask(iconFile), progress});
    if (pending.size() > readAhead) handOver();
  }
  while (!pending.empty()) {
    if (Terminated()) return;
    handOver();
  }
}

}  // namespace uninst
