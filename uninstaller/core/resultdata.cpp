#include "uninstaller/core/resultdata.h"

#include <atomic>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/textfile.h"
#include "uninstaller/core/lettercase.h"

namespace uninst {
namespace {


// Byte by byte with a-z folded, as unsigned bytes: "Zeta" < "alpha" is false,
// "_tool" sorts after "Z" as its byte does.
bool NameLess(const std::string& a, const std::string& b) {
  const std::string ua = UpperLatin(a);
  const std::string ub = UpperLatin(b);
  return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// The millisecond a moment falls in. Moments compare by it, so the rounding
// noise of two readings of one moment does not reorder rows; a tolerance of
// "less than a millisecond apart" would not be transitive, which sorting needs.
std::int64_t Millisecond(double moment) {
  return static_cast<std::int64_t>(std::floor(moment * 86400000.0 + 0.01));
}

// Newest first.
bool NewerThan(double a, double b) { return Millisecond(a) > Millisecond(b); }

}  // namespace

std::string EntryKeyPath(const std::string& keyName) { return std::string(kUninstallKey) + "\\" + keyName; }

const std::vector<UninstallPlace>& UninstallPlaces() {
  static const std::vector<UninstallPlace> places{{found::kHkeyLocalMachine, kUninstallKey},
                                                  {found::kHkeyLocalMachine, kUninstallKey32},
                                                  {found::kHkeyCurrentUser, kUninstallKey}};
  return places;
}

std::string EntryKey::Path() const { return place + "\\" + name; }

std::string EntryKey::RootName() const {
  return root == found::kHkeyCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::uint64_t NewEntryId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

int ProgramList::Append(std::unique_ptr<TResultData> entry) {
  if (!entry) return -1;
  if (entry->Id == 0) entry->Id = NewEntryId();
  entries_.push_back(std::move(entry));
  return Count() - 1;
}

TResultData* ProgramList::At(int position) const {
  if (position < 0 || position >= Count()) return nullptr;
  return entries_[static_cast<size_t>(position)].get();
}

int ProgramList::PositionOf(std::uint64_t id) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->Id == id) return static_cast<int>(i);
  }
  return -1;
}

void ProgramList::Remove(int position) { (void)Take(position); }

std::unique_ptr<TResultData> ProgramList::Take(int position) {
  if (position < 0 || position >= Count()) return nullptr;
  std::unique_ptr<TResultData> entry = std::move(entries_[static_cast<size_t>(position)]);
  entries_.erase(entries_.begin() + position);
  return entry;
}

void ProgramList::Clear() { entries_.clear(); }

void ProgramList::Sort(SortKey key) {
  using Entry = std::unique_ptr<TResultData>;
  if (key == SortKey::Name) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return NameLess(a->ProgramName, b->ProgramName); });
  } else {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return NewerThan(a->InstalledOn, b->InstalledOn); });
  }
  for (const Entry& e : entries_) e->Expanded = false;
}

std::string SnapshotPath() { return found::GlobalVars.AppDataDir + "Quorvell\\Tidewell\\Last.txt"; }

std::string ReadSnapshot() {
  std::vector<std::string> lines;
  if (!found::LoadTextLines(SnapshotPath(), lines)) return std::string();
  // The text of a string list: every line followed by CR LF.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool WriteSnapshot(const ProgramList& list, const ProgramList* notShown) {
  if (!found::ForceFolders(found::GlobalVars.AppDataDir + "Quorvell\\Tidewell")) return false;
  std::vector<std::string> lines;
  for (const ProgramList* part : {&list, notShown}) {
    for (int i = 0; part && i < part->Count(); ++i) lines.push_back(".." + part->At(i)->KeyName + "..");
  }
  return found::SaveTextLines(SnapshotPath(), lines);
}

bool IsNewEntry(const std::string& snapshot, const std::string& keyName, double installedOn, double today) {
  if (!snapshot.empty() && snapshot.find(keyName) == std::string::npos) return true;
  if (installedOn == 0) return false;
  const found::DateTimeParts installed = found::DecodeDateTime(installedOn);
  const found::DateTimeParts now = found::DecodeDateTime(today);
  return installed.year == now.year && installed.month == now.month && now.day - installed.day <= 2;
}

}  // namespace uninst
