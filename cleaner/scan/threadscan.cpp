#include "cleaner/scan/threadscan.h"

#include "foundation/existencecache.h"
#include "foundation/fixeddrives.h"
#include "foundation/regviews.h"
#include "foundation/text.h"

#include <chrono>
#include <cmath>
#include <exception>

namespace cleaner {

TScan::TScan(found::GuiDispatcher& gui, ScanListHost& list, ScanDialogHost* dialog, IgnoreList ignored)
    : TThread(gui), list_(list), Dialog(dialog), ignored_(std::move(ignored)) {
  Start();
}

TScan::~TScan() = default;

int TScan::Position(double value) { return static_cast<int>(std::nearbyint(value)); }

std::optional<std::string> TScan::ReadText(found::TRegistry& reg, const std::string& name) {
  // One read: the type and the text come from the same query.
  found::RegValue value;
  if (reg.ReadRaw(name, value) != found::QueryStatus::Ok) return std::string();
  if (value.type != found::kRegSz && value.type != found::kRegExpandSz) return std::nullopt;
  return found::DecodeRegText(value.data);
}

std::optional<std::string> TScan::TextOf(const found::NamedValue& value) {
  if (value.status != found::QueryStatus::Ok) return std::string();
  if (value.value.type != found::kRegSz && value.value.type != found::kRegExpandSz) return std::nullopt;
  return found::DecodeRegText(value.value.data);
}

std::vector<std::string> TScan::SubKeysOf(found::TRegistry& reg, const std::string& keyPath) {
  std::vector<std::string> names;
  if (reg.OpenKey(keyPath, false)) {
    reg.GetKeyNames(names);
    reg.CloseKey();
  }
  return names;
}

bool TScan::ClassKeyRegistered(found::TRegistry& prober, const std::string& path) {
  if (!CacheExistence) return found::KeyExistsInEitherView(prober, path);
  const std::string id = found::UpperCase(!path.empty() && path[0] == '\\' ? path.substr(1) : path);
  const auto known = classKeys_.find(id);
  if (known != classKeys_.end()) return known->second;
  const bool registered = found::KeyExistsInEitherView(prober, path);
  classKeys_.emplace(id, registered);
  return registered;
}

void TScan::CheckValueList(std::uint32_t rootKey, const std::string& keyPath, int part, const ValueJudge& judge) {
  // On 64-bit Windows a list the views keep apart is read in each; they
  // share the part's stretch of the section bar.
  const std::vector<std::string> paths = found::ViewPathsOf(rootKey, keyPath);
  const double span = 50.0 / static_cast<double>(paths.size());
  for (size_t view = 0; view < paths.size(); ++view) {
    const std::string& path = paths[view];
    found::TRegistry registry;
    registry.SetRootKey(rootKey);
    if (!registry.OpenKey(path, false)) continue;
    std::vector<found::NamedValue> values;
    registry.GetValues(values);
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
      if (Terminated()) break;
      const auto text = TextOf(values[i]);
      ReportProgress(Position(span * (i + 1) / n + 50 * part + span * view), path, values[i].name);
      judge(path, values[i].name, text);
    }
    registry.CloseKey();
  }
}

std::atomic<bool> TScan::CacheExistence{true};
std::atomic<size_t> TScan::RowsPerStep{256};

void TScan::Execute() {
  // The same programs and folders are tested again and again across the
  // sections; within one scan their answers do not change.
  found::ExistenceCache cache(*found::CurrentPlatform().files);
  // Whether a file on a drive that is away is gone cannot be told: such a
  // path is not judged, and each drive is asked once per scan.
  found::FixedDrivesOnly drives(CacheExistence ? static_cast<found::FileSystem&>(cache)
                                               : *found::CurrentPlatform().files);
  const found::ThreadFileSystemScope files(&drives);
  // A registry object belongs to the thread that uses it.
  Registry = std::make_unique<found::TRegistry>();
  Synchronize([this] {
    if (detached_) return;
    list_.Problems().Clear();
    list_.RowsRemoved();
  });

  SelectedCount = 0;
  selection_.clear();
  std::vector<SectionTreeItem> items;
  Synchronize([&] {
    if (!detached_) items = list_.SectionItems();
  });
  for (const auto& item : items) {
    if (item.hasChildren || !item.checked) continue;
    selection_ += "." + std::to_string(item.id) + ".";
    ++SelectedCount;
  }
  try {
    Dispatch();
  } catch (const std::exception&) {
    // A registry error ends the scan; what it found before stays listed.
    FlushRows();
    throw;
  }
  FlushRows();
}

void TScan::Synchronize(const std::function<void()>& step) {
  FlushRows();
  found::TThread::Synchronize(step);
}

void TScan::FlushRows() {
  if (rows_.empty()) return;
  auto rows = std::make_shared<std::vector<PendingRow>>();
  rows->swap(rows_);
  const std::function<void()> addRows = [this, rows] {
    for (const PendingRow& row : *rows) AddRow(row);
  };
  // One row a step (the plain path) waits for each, as a test that stops the
  // scan when a row arrives needs.
  if (RowsPerStep > 1 && HandOver(addRows)) return;
  found::TThread::Synchronize(addRows);
}

bool TScan::HandOver(const std::function<void()>& step) {
  // A few steps at most are on their way, so the list and the dialog never
  // lag far and the rows in flight stay few; past that the worker waits.
  constexpr int kMostOnTheWay = 8;
  if (stepsOnTheWay_ >= kMostOnTheWay) return false;
  ++stepsOnTheWay_;
  if (Queue([this, step] {
        --stepsOnTheWay_;
        step();
      })) {
    return true;
  }
  --stepsOnTheWay_;
  return false;
}

void TScan::Dispatch() {
  int ordinal = 0;
  for (const auto& section : kSections) {
    if (selection_.find("." + std::to_string(section.id) + ".") == std::string::npos) continue;
    if (ordinal > 0 && Terminated()) return;
    ++ordinal;
    AnnounceSection(ordinal, section.announced);
    RunSection(section);
  }
}

void TScan::RunSection(const SectionInfo& section) {
  switch (section.id) {
    case 1: ScanRegistryIntegrity(); break;
    case 21: ScanFilesAndFolders(found::kHkeyLocalMachine); break;
    case 22: ScanFilesAndFolders(found::kHkeyCurrentUser); break;
    case 23: ScanFilesAndFolders(found::kHkeyUsers); break;
    case 100: ScanSpywareAndVirus(); break;
    case 3: ScanObsoleteSoftware(); break;
    case 4: ScanCustomControls(); break;
    case 5: ScanFileExtensions(); break;
    case 6: ScanFileAssociations(); break;
    case 7: ScanStartMenu(); break;
    case 8: ScanStartupPrograms(); break;
    case 9: ScanSharedPrograms(); break;
    case 10: ScanSoftwareLocations(); break;
    case 11: ScanAddRemovePrograms(); break;
    case 12: ScanWindowsFonts(); break;
    case 13: ScanHelpAndResources(); break;
    case 14: ScanSoundsAndAppevents(); break;
    case 15: ScanMruLists(); break;
    case 16: ScanDeviceDrivers(); break;
    case 17: ScanWindowsServices(); break;
    case 18: ScanVirtualDevices(); break;
    case 19: ScanShortCuts(); break;
    default: break;
  }
}

void TScan::PrepareRow(ProblemNode* parent, std::uint32_t rootKey, const std::string& caption, int imageIndex,
                       const std::string& keyPath, const std::string& valueName, const std::string& valueData,
                       const std::string& note, const std::string& reason, int correction, int kind) {
  CurrentHeader = parent;
  RootKey = rootKey;
  Caption = caption;
  ImageIndex = imageIndex;
  KeyPath = keyPath;
  ValueName = valueName;
  ValueData = valueData;
  Note = note;
  Reason = reason;
  Correction = correction;
  Kind = kind;
}

TScan::PendingRow TScan::Pending() const {
  return {CurrentHeader, RootKey, KeyPath, ValueName, ValueData, Reason, Caption, Note, Correction, Kind, ImageIndex};
}

void TScan::AddRow() { AddRow(Pending()); }

void TScan::AddRow(const PendingRow& row) {
  if (detached_) return;
  const int wanted = std::max(list_.TextWidth(row.keyPath), list_.TextWidth(row.reason)) + 100;
  if (list_.FirstColumnWidth() < wanted) list_.SetFirstColumnWidth(wanted);
  TRegData data;
  data.KeyPath = row.keyPath;
  data.ValueName = row.valueName;
  data.ValueData = row.valueData;
  data.RootKey = row.rootKey;
  data.Reason = row.reason;
  data.Kind = row.kind;
  data.Caption = row.caption;
  data.ProblemCount = 0;
  data.ImageIndex = row.imageIndex;
  data.Correction = row.correction;
  data.Note = row.note;
  ProblemNode* node = list_.Problems().Add(row.parent, std::move(data), found::CheckState::Checked);
  if (!row.parent) CurrentHeader = node;
}

void TScan::FinishSection() {
  if (detached_ || !CurrentHeader) return;
  CurrentHeader->data.ProblemCount = static_cast<int>(CurrentHeader->children.size());
  if (CurrentHeader->data.ProblemCount == 0) {
    list_.Problems().Delete(CurrentHeader);
    CurrentHeader = nullptr;
    list_.RowsRemoved();
  }
}

void TScan::AddHeaderRow(const SectionInfo& section) {
  PrepareRow(nullptr, section.headerRoot, section.headerCaption, section.headerImage, "", "", "", "", "", 1,
             kKindDeleteValue);
  Synchronize([this] { AddRow(); });
}

void TScan::AddHeaderRow(int sectionId) { AddHeaderRow(*FindSection(sectionId)); }

void TScan::AddProblem(std::uint32_t rootKey, const std::string& keyPath, const std::string& valueName,
                       const std::string& valueData, const std::string& reason, int kind) {
  // Every scanner's problems pass here, so one look covers every section.
  if (ignored_.Hides(rootKey, keyPath, valueName, kind)) {
    ++ignoredCount_;
    return;
  }
  PrepareRow(CurrentHeader, rootKey, "", -1, keyPath, valueName, valueData, "", reason, 1, kind);
  if (rows_.empty()) firstPending_ = std::chrono::steady_clock::now();
  rows_.push_back(Pending());
  // The list still fills while the scan runs: at least ten times a second.
  constexpr auto kLongestWait = std::chrono::milliseconds(100);
  if (rows_.size() >= RowsPerStep || std::chrono::steady_clock::now() - firstPending_ >= kLongestWait) FlushRows();
}

void TScan::EndSection() {
  Synchronize([this] { FinishSection(); });
}

void TScan::AnnounceSection(int ordinal, const std::string& caption) {
  OverallPosition = Position(ordinal * 100.0 / SelectedCount);
  SectionName = caption;
  Synchronize([this] { ShowSection(); });
}

void TScan::ShowSection() {
  if (Terminated() || !Dialog) return;
  Dialog->SetKeyText("");
  Dialog->SetSectionText("Scaning " + SectionName + "...");
  Dialog->SetOverallPosition(OverallPosition);
}

void TScan::Detach() {
  detached_ = true;
  Terminate();
}

bool TScan::ProgressDue() const { return ProgressCounter >= (SectionName == "ShortCuts" ? 0 : 50); }

void TScan::ReportProgress(int position, const std::string& keyText) {
  if (!ProgressDue()) {
    ++ProgressCounter;
    return;
  }
  SectionPosition = position;
  KeyText = keyText;
  FlushRows();
  // The worker need not wait while the dialog shows where it is: the step
  // carries its own copy and runs before any later one.
  if (!HandOver([this, position, keyText] { ShowProgress(position, keyText); })) {
    Synchronize([this] { ShowProgress(); });
  }
  ProgressCounter = 1;
}

void TScan::ReportProgress(int position, std::string_view keyPath, std::string_view name) {
  // Most values pass without a report: their text is put together only for one.
  if (!ProgressDue()) {
    ++ProgressCounter;
    return;
  }
  std::string keyText(keyPath.substr(1));
  keyText += '\\';
  keyText += name;
  ReportProgress(position, keyText);
}

void TScan::ShowProgress() { ShowProgress(SectionPosition, KeyText); }

void TScan::ShowProgress(int position, const std::string& keyText) {
  if (Terminated() || !Dialog) return;
  Dialog->SetKeyText(keyText);
  Dialog->SetSectionPosition(position);
}

bool TScan::IsKeyEmpty(std::uint32_t rootKey, const std::string& keyPath, bool recurse) {
  bool result = true;
  Registry->SetRootKey(rootKey);
  if (!Registry->OpenKey(keyPath, false)) return false;
  std::vector<std::string> names;
  Registry->GetValueNames(names);
  if (!names.empty()) {
    result = false;
  } else if (Registry->HasSubKeys()) {
    if (recurse) {
      std::vector<std::string> subkeys;
      Registry->GetKeyNames(subkeys);
      Registry->CloseKey();
      for (const auto& name : subkeys) {
        result = IsKeyEmpty(rootKey, keyPath + "\\" + name, true);
        if (!result) break;
      }
    } else {
      result = false;
    }
  }
  Registry->CloseKey();
  return result;
}

// "Adware and Spyware" and "Device Drivers" have no checks of their own.
void TScan::NoChecks(int sectionId) {
  AddHeaderRow(sectionId);
  for (int position = 1; position <= 101; ++position) {
    ReportProgress(position, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EndSection();
}

void TScan::ScanSpywareAndVirus() { NoChecks(100); }

void TScan::ScanDeviceDrivers() { NoChecks(16); }

}  // namespace cleaner
