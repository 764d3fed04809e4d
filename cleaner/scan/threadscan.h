// TScan: the scan worker. It runs the scanner of every ticked section in the
// order of the section table, adds a header row per section and a row per
// problem to the problem list, and keeps the progress dialog up to date; all
// of it through GUI-thread steps, as the worker never touches a window.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cleaner/scan/ignorelist.h"
#include "cleaner/scan/regdata.h"
#include "cleaner/scan/scanhost.h"
#include "cleaner/scan/sections.h"
#include "foundation/registry.h"
#include "foundation/thread.h"

namespace cleaner {

class TScan : public found::TThread {
 public:
  // Starts at once. `dialog` is not owned; it is touched only while no stop
  // request is set, since a closed dialog may already be gone. No problem
  // that `ignored` covers is listed.
  TScan(found::GuiDispatcher& gui, ScanListHost& list, ScanDialogHost* dialog, IgnoreList ignored = {});
  ~TScan() override;

  // The problems the ignore list kept out of the list; read once the worker
  // has ended (in its end handler).
  int IgnoredCount() const { return ignoredCount_; }

  // Whether a scan remembers the answers of its existence tests, of files and
  // of class keys (on; the tests switch it off to compare with the plain path).
  static std::atomic<bool> CacheExistence;
  // How many problem rows at most go to the list in one GUI step (1: each as
  // it is found, as tests that stop a scan when a row arrives need).
  static std::atomic<size_t> RowsPerStep;

  // GUI thread: the list and the dialog are going away (the program is
  // closing) while the worker may still run. Asks it to stop, which already
  // keeps the dialog's steps away; its later list steps leave the list alone
  // too. A scan merely stopped still lists what it found.
  void Detach();

  // The selection text the scan ran with (".1..21." for sections 1 and 21).
  const std::string& SelectionText() const { return selection_; }

  // The pending row, then the GUI step that adds it (under CurrentHeader).
  void PrepareRow(ProblemNode* parent, std::uint32_t rootKey, const std::string& caption, int imageIndex,
                  const std::string& keyPath, const std::string& valueName, const std::string& valueData,
                  const std::string& note, const std::string& reason, int correction, int kind);
  void AddRow();
  void FinishSection();
  void AnnounceSection(int ordinal, const std::string& caption);
  void ShowSection();
  void ReportProgress(int position, const std::string& keyText);
  // The same with the key text "keyPath without its leading backslash,
  // backslash, name".
  void ReportProgress(int position, std::string_view keyPath, std::string_view name);
  void ShowProgress();
  void ShowProgress(int position, const std::string& keyText);
  [[nodiscard]] bool IsKeyEmpty(std::uint32_t rootKey, const std::string& keyPath, bool recurse);

  // What the scanners call: header, problem rows and the section's end, each
  // through its GUI-thread step. A problem on the ignore list is only counted.
  void AddHeaderRow(const SectionInfo& section);
  void AddHeaderRow(int sectionId);
  void AddProblem(std::uint32_t rootKey, const std::string& keyPath, const std::string& valueName,
                  const std::string& valueData, const std::string& reason, int kind);
  void EndSection();

  // A percentage, rounded to the nearest integer, a half to the even neighbour.
  static int Position(double value);
  // The text of a value for a check: nullopt when the value holds neither
  // text nor expandable text (such a value is not judged); empty when missing.
  static std::optional<std::string> ReadText(found::TRegistry& reg, const std::string& name);
  // The same for a value as an enumeration gave it (one whose data could not
  // be read counts as empty, as it does for ReadText).
  static std::optional<std::string> TextOf(const found::NamedValue& value);
  // The subkey names of keyPath (none when it cannot be opened); leaves no key open.
  static std::vector<std::string> SubKeysOf(found::TRegistry& reg, const std::string& keyPath);
  // Whether the key at path (a class, interface or type library below
  // HKEY_CLASSES_ROOT) exists in either view. Most interfaces name the same
  // few proxy classes, so the answer is remembered for the rest of the scan,
  // as file answers are.
  bool ClassKeyRegistered(found::TRegistry& prober, const std::string& path);

  // The scanners, one per section.
  void ScanRegistryIntegrity();
  void ScanFilesAndFolders(std::uint32_t rootKey);
  void ScanSpywareAndVirus();
  void ScanObsoleteSoftware();
  void ScanCustomControls();
  void ScanFileExtensions();
  void ScanFileAssociations();
  void ScanStartMenu();
  void ScanStartupPrograms();
  void ScanSharedPrograms();
  void ScanSoftwareLocations();
  void ScanAddRemovePrograms();
  void ScanWindowsFonts();
  void ScanHelpAndResources();
  void ScanSoundsAndAppevents();
  void ScanMruLists();
  void ScanDeviceDrivers();
  void ScanWindowsServices();
  void ScanVirtualDevices();
  void ScanShortCuts();

  // What CheckValueList asks of a section for each value: the key it lies in
  // (the list's own, or its 32-bit copy), its name, and its text (nullopt when
  // the value holds no text).
  using ValueJudge = std::function<void(const std::string& keyPath, const std::string& name,
                                        const std::optional<std::string>& text)>;
  // One of a section's two value lists: for each value of keyPath (while no
  // stop request is set) reads its text, reports the position
  // 50 x (i + 1) / n + 50 x part with the value's key text, then judges it.
  // A list 64-bit Windows keeps per view is read in both, each taking half
  // of the part's stretch of the bar.
  void CheckValueList(std::uint32_t rootKey, const std::string& keyPath, int part, const ValueJudge& judge);

  // Walks keyPath and every key below it for text values that name missing
  // files; shared by several scanners. A key whose path holds one of the
  // exclusions (in upper case) is left out with everything below it.
  void WalkKeyValues(found::TRegistry& registry, std::uint32_t rootKey, double fraction,
                     const std::vector<std::string>& exclusions, const std::string& keyPath);

 protected:
  void Execute() override;
  // Every GUI step of the scan first hands over the problem rows found since
  // the last one, so the list and the dialog see everything in the order it
  // happened. Hides the thread's own, which hands over rows one by one.
  void Synchronize(const std::function<void()>& step);

 private:
  struct PendingRow {
    ProblemNode* parent = nullptr;
    std::uint32_t rootKey = 0;
    std::string keyPath, valueName, valueData, reason, caption, note;
    int correction = 1, kind = 0, imageIndex = -1;
  };
  PendingRow Pending() const;
  void AddRow(const PendingRow& row);
  // Hands the rows found so far to the list in one GUI step.
  void FlushRows();
  // Whether the next progress report goes to the dialog.
  bool ProgressDue() const;
  // Queues a GUI step unless too many are on their way or the GUI took none;
  // false when the caller must send it instead.
  bool HandOver(const std::function<void()>& step);

  void Dispatch();
  void RunSection(const SectionInfo& section);
  void NoChecks(int sectionId);
  void CheckFolderValues(const std::string& keyPath, int part);
  void FindEmptyVendorKeys(std::uint32_t rootKey, int part);
  void CheckUninstallEntry(found::TRegistry& registry, const std::string& entry);

  ScanListHost& list_;
  ScanDialogHost* Dialog;

  ProblemNode* CurrentHeader = nullptr;
  // The pending row.
  std::uint32_t RootKey = 0;
  std::string KeyPath, ValueName, ValueData, Reason, Caption, Note;
  int Correction = 1, Kind = 0, ImageIndex = -1;

  std::unique_ptr<found::TRegistry> Registry;  // IsKeyEmpty's, made on the worker
  std::string SectionName;
  std::string KeyText;
  int OverallPosition = 0;
  int SectionPosition = 0;
  int SelectedCount = 0;
  int ProgressCounter = 0;
  std::string selection_;
  const IgnoreList ignored_;
  int ignoredCount_ = 0;
  bool detached_ = false;  // GUI thread only
  std::atomic<int> stepsOnTheWay_{0};  // GUI steps handed over without waiting, not yet run
  std::unordered_map<std::string, bool> classKeys_;  // upper-cased path from the root: registered
  // Problems found and not yet in the list; they go together, since each GUI
  // step costs a round trip to the GUI thread.
  std::vector<PendingRow> rows_;
  std::chrono::steady_clock::time_point firstPending_;
};

}  // namespace cleaner
