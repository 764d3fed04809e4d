#include "cleaner/app/threadclean.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "cleaner/scan/sections.h"
#include "foundation/backupstamp.h"
#include "foundation/functions.h"
#include "foundation/globals.h"
#include "foundation/inifile.h"
#include "foundation/platform.h"
#include "foundation/text.h"

namespace cleaner {

namespace {

constexpr int kStartMenuSection = 7;
constexpr int kMruSection = 15;

bool IsSection(const ProblemNode& section, int id) {
  const SectionInfo* info = FindSection(id);
  return info && section.data.Caption == info->headerCaption;
}

// A file path the repair may hand to the shell: a drive or a share, never a
// name the current folder would complete.
bool IsFullPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return true;
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
}

std::string WithoutLeadingBackslash(const std::string& path) {
  return !path.empty() && path[0] == '\\' ? path.substr(1) : path;
}

// True only when the key is known to be gone: a key that cannot be read may
// still be there, and then it is not repaired.
bool KeyAbsent(found::TRegistry& reg, const std::string& path) {
  const std::string p = WithoutLeadingBackslash(path);
  if (p.empty()) return false;  // the root itself
  if (reg.KeyExists("\\" + p)) return false;
  const size_t cut = p.find_last_of('\\');
  const std::string parent = cut == std::string::npos ? std::string() : p.substr(0, cut);
  const std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
  if (!reg.OpenKeyReadOnly("\\" + parent)) return KeyAbsent(reg, parent);
  std::vector<std::string> names;
  const bool listed = reg.GetKeyNames(names);
  reg.CloseKey();
  if (!listed) return false;
  return std::none_of(names.begin(), names.end(),
                      [&](const std::string& n) { return found::SameText(n, name); });
}

}  // namespace

std::string BackupFolder() { return found::GlobalVars.AppDataDir + "Quorvell\\Cobaltine\\Backups\\"; }

TCleaning::TCleaning(found::GuiDispatcher& gui, ProblemTree& list, ScanDialogHost* dialog)
    : TThread(gui), Dialog(dialog), Exporter(std::make_unique<found::TIORegistry>()), list_(list) {
  Start();
}

TCleaning::~TCleaning() = default;

void TCleaning::ShowSectionStatus() {
  if (Terminated() || !Dialog) return;
  Dialog->SetSectionText(SectionText);
  Dialog->SetKeyText("");
  Dialog->SetOverallPosition(Progress);
}

void TCleaning::ShowItemStatus() {
  if (Terminated()) return;
  if (Dialog) {
    Dialog->SetKeyText(ItemText);
    Dialog->SetSectionPosition(Progress);
  }
  if (CurrentRow && currentGone_) CurrentRow->data.Repaired = true;
}

void TCleaning::Execute() {
  found::TRegistry reg;
  total_ = static_cast<int>(list_.TotalCount() - list_.Roots().size());

  std::vector<const ProblemNode*> notBackedUp;
  outcome_.backupWritten = Backup(notBackedUp);
  if (!outcome_.backupWritten) return;

  done_ = 0;
  for (const auto& section : list_.Roots()) {
    if (Terminated()) break;
    if (section->check == found::CheckState::Checked) {
      SectionText = "Repairing " + section->data.Caption + "...";
      Synchronize([this] { ShowSectionStatus(); });
    }
    for (const auto& problem : section->children) {
      if (Terminated()) break;
      if (problem->check != found::CheckState::Checked) continue;
      const bool backedUp =
          std::find(notBackedUp.begin(), notBackedUp.end(), problem.get()) == notBackedUp.end();
      CurrentRow = problem.get();
      ItemText.clear();
      // A key or value that the backup could not hold is left alone.
      currentGone_ = backedUp && Repair(*problem, *section, reg);
      if (!currentGone_) ++outcome_.failed;
      Progress = static_cast<int>((done_ + 1) * 100LL / std::max(total_, 1));
      Synchronize([this] { ShowItemStatus(); });
      ++done_;
    }
  }
}

bool TCleaning::Backup(std::vector<const ProblemNode*>& notBackedUp) {
  SectionText = "Backup ...";
  Progress = 0;
  Synchronize([this] { ShowSectionStatus(); });

  found::Locale& locale = *found::CurrentPlatform().locale;
  const std::string folder = BackupFolder();
  if (found::GlobalVars.AppDataDir.empty() || !found::ForceFolders(folder)) return false;
  // A stamp of its own, even for two repairs within one clock tick.
  const found::Stamp stamp = found::UnusedStamp(folder);
  const double now = stamp.moment;
  const std::string& name = stamp.text;
  backupFile_ = folder + name;
  found::TIniFile index(folder + "index.ini");
  if (!index.WriteString(name, "Date", locale.ShortDate(now))) return false;

  Exporter->ExportDestination = found::TExpImpSource::eiProperty;
  Exporter->RegistryData.clear();
  int ticked = 0;
  for (const auto& section : list_.Roots()) {
    for (const auto& problem : section->children) ticked += problem->check == found::CheckState::Checked;
  }
  found::TRegistry reg;
  std::set<std::string> mruListsSaved;
  int step = 0;
  for (const auto& section : list_.Roots()) {
    for (const auto& problem : section->children) {
      if (problem->check != found::CheckState::Checked) continue;
      ItemText.clear();
      Progress = static_cast<int>(++step * 100LL / ticked);
      Synchronize([this] { ShowItemStatus(); });
      const TRegData& d = problem->data;
      const std::string root = found::RootKeyToName(d.RootKey);
      bool exported = true;
      if (d.Kind == kKindDeleteValue) {
        exported = Exporter->ExportValue(root, d.KeyPath, d.ValueName, "");
        // The repair rewrites the list's "MRUList" without the deleted letter;
        // its old text goes into the backup too, once a key, so a restore
        // gives the list back its order.
        if (exported && IsSection(*section, kMruSection) &&
            mruListsSaved.insert(root + "\\" + found::UpperCase(d.KeyPath)).second && HasMruList(reg, d)) {
          exported = Exporter->ExportValue(root, d.KeyPath, "MRUList", "");
        }
      } else if (d.Kind == kKindDeleteKey) {
        exported = Exporter->ExportKey(root, d.KeyPath, "", true);
      }
      // What is already gone needs no backup; what is there and could not
      // be written must not be deleted.
      if (!exported && StillPresent(d, reg)) notBackedUp.push_back(problem.get());
    }
  }

  if (!Exporter->SaveRegistryData(backupFile_)) {
    // Nothing will be deleted, so no index entry may point at a missing file.
    (void)index.EraseSection(name);
    return false;
  }
  return true;
}

bool TCleaning::HasMruList(found::TRegistry& reg, const TRegData& d) {
  reg.SetRootKey(d.RootKey);
  if (!reg.OpenKeyReadOnly(d.KeyPath)) return false;
  const bool has = reg.ValueExists("MRUList");
  reg.CloseKey();
  return has;
}

bool TCleaning::StillPresent(const TRegData& d, found::TRegistry& reg) {
  switch (d.Kind) {
    case kKindDeleteKey:
      reg.SetRootKey(d.RootKey);
      return !KeyAbsent(reg, d.KeyPath);
    case kKindDeleteValue: {
      reg.SetRootKey(d.RootKey);
      if (KeyAbsent(reg, d.KeyPath)) return false;
      if (!reg.OpenKeyReadOnly(d.KeyPath)) return true;
      found::RegValue value;
      const found::QueryStatus status = reg.ReadRaw(d.ValueName, value);
      reg.CloseKey();
      return status != found::QueryStatus::Missing;
    }
    case kKindDeleteFile: {
      found::FileSystem& files = *found::CurrentPlatform().files;
      return files.FileExists(d.KeyPath) || files.DirectoryExists(d.KeyPath);
    }
    default:
      return true;
  }
}

bool TCleaning::Repair(ProblemNode& row, const ProblemNode& section, found::TRegistry& reg) {
  const TRegData& d = row.data;
  switch (d.Kind) {
    case kKindDeleteKey:
      reg.SetRootKey(d.RootKey);
      ItemText = "Delete key : " + d.KeyPath;
      (void)reg.DeleteKey(d.KeyPath);
      if (IsSection(section, kStartMenuSection)) PruneMenuOrder(reg, d.KeyPath);
      break;
    case kKindDeleteValue:
      reg.SetRootKey(d.RootKey);
      if (reg.OpenKey(d.KeyPath, false)) {
        ItemText = "Delete value : " + d.KeyPath + " - " + d.ValueName;
        (void)reg.DeleteValue(d.ValueName);
        if (IsSection(section, kMruSection) && reg.ValueExists("MRUList")) RebuildMruList(reg);
        reg.CloseKey();
      }
      break;
    case kKindDeleteFile: {
      ItemText = "Delete file : " + d.KeyPath;
      found::FileSystem& files = *found::CurrentPlatform().files;
      // Only a file goes, and to the recycle bin: the backup cannot hold it.
      if (IsFullPath(d.KeyPath) && files.FileExists(d.KeyPath) && !files.DirectoryExists(d.KeyPath)) {
        (void)found::CurrentPlatform().shell->DeleteItem(d.KeyPath, true);
      }
      break;
    }
    default:
      return false;
  }
  return !StillPresent(d, reg);
}

void TCleaning::PruneMenuOrder(found::TRegistry& reg, std::string path) {
  for (;;) {
    path = found::Trim(path);
    if (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.find("Start Menu2\\Programs\\") == std::string::npos) return;
    // Reading is enough to see what is inside; a key the user may read but
    // not open for full access still holds what it holds.
    if (reg.OpenKeyReadOnly(path)) {
      std::vector<std::string> values;
      reg.GetValueNames(values);
      const bool keep = reg.HasSubKeys() || !values.empty();
      reg.CloseKey();
      // A key that still holds a menu order is data the backup does not have.
      if (keep) return;
    }
    (void)reg.DeleteKey(path);
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos) return;
    path.resize(cut);
  }
}

void TCleaning::RebuildMruList(found::TRegistry& reg) {
  std::vector<std::string> names;
  reg.GetValueNames(names);
  std::string list;
  for (const auto& name : names) {
    if (found::UpperCase(name) != "MRULIST") list += name;
  }
  try {
    reg.WriteString("MRUList", list);
  } catch (const found::ERegistryException&) {
    // The entry itself is gone; an old list only names one letter too many.
  }
}

}  // namespace cleaner
