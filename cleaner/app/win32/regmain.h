// TfrmRegMain: the cleaner's main window. The section tree and the problem
// list live in their models (SectionTree, ProblemList); this window shows
// them, turns clicks into model calls and moves its controls to what the
// models computed. It is also the host through which the scan worker reads
// the ticked sections and fills the list.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleaner/app/problemlist.h"
#include "cleaner/app/sectiontree.h"
#include "cleaner/app/workers.h"
#include "cleaner/app/win32/resources.h"
#include "cleaner/app/win32/startscan.h"
#include "cleaner/scan/scanhost.h"
#include "foundation/thread.h"
#include "widgets/actions.h"
#include "widgets/checktree.h"
#include "widgets/controls.h"
#include "widgets/drawtree.h"
#include "widgets/groupbar.h"
#include "widgets/menus.h"
#include "widgets/pictures.h"
#include "widgets/window.h"

namespace cleaner {

class TScan;
class TCleaning;


class TfrmRegMain : public widgets::Form, public ScanListHost {
 public:
  explicit TfrmRegMain(found::GuiDispatcher& gui);
  ~TfrmRegMain() override;

  [[nodiscard]] bool Create();

  // The actions (ActionList1).
  widgets::ActionList ActionList1;
  widgets::Action* actscan = nullptr;
  widgets::Action* actRepair = nullptr;
  widgets::Action* actRestore = nullptr;
  widgets::Action* actOpeninregedit = nullptr;
  widgets::Action* actExport = nullptr;
  widgets::Action* actHelp = nullptr;
  widgets::Action* actHomepage = nullptr;
  widgets::Action* actrecommend = nullptr;
  // The problem list's pop-up menu: the selected problem stays out of every
  // later scan (a shortcut row shows only "Ignore this shortcut").
  widgets::Action* actIgnoreEntry = nullptr;
  widgets::Action* actIgnoreKey = nullptr;
  widgets::Action* actIgnoreShortcut = nullptr;
  widgets::Action* actIgnoreList = nullptr;

  // Controls.
  widgets::Picture Image1;  // the banner
  // White text over the banner picture.
  widgets::Label Label1, Label7;
  widgets::LinkLabel Label3;
  widgets::Picture Image2;
  widgets::GroupBar RzGroupBar1;
  int grpTasks = -1, grpSections = -1, grpTools = -1;
  widgets::CheckTree ctSections;
  widgets::Label Label6;
  widgets::DrawTree vTree1;
  widgets::ComboBox cbofix;
  widgets::Button btnRegedit;
  widgets::StatusBar StatusBar1;
  widgets::MainMenu MainMenu1;
  widgets::PopupMenu PopupMenu1;

  SectionTree& Sections() { return sections_; }
  ProblemList& List() { return list_; }
  TfrmScan* ProgressDialog = nullptr;
  // The workers while they run; a scan or a repair starts only when none does.
  TScan* ScanThread() const { return workers_.ScanThread(); }
  TCleaning* RepairThread() const { return workers_.RepairThread(); }

  // Handlers other parts and tests run.
  void actscanExecute();
  void ScanFinished(TScan& scan);
  // The repair dialog's "Scan again": the sections of the last scan.
  void ScanAgain();
  void actRepairExecute();
  void RepairFinished(const RepairOutcome& outcome);
  void actRestoreExecute();
  void actExportExecute();
  // The selected problem, or its key with everything below it, joins the
  // ignore list and leaves the list with every row the entry covers.
  void IgnoreSelected(bool withSubtree);
  void actIgnoreListExecute();
  void UpdateSummary();
  // Shows the list's rows again after the model changed.
  void ReloadList();
  // vTree1Scroll: moves cbofix and btnRegedit where the list model put them.
  void PlaceControls();
  // Selects a row of the list as a click would (null clears).
  void SelectRow(ProblemNode* node);
  // The ctSections item of a section.
  HTREEITEM SectionItem(int sectionId) const;
  // Clicks the box of a section tree item, as the user does.
  void ClickSectionCheck(int sectionId);

  // Run right after ScanFinished and RepairFinished (a test closes the dialog
  // from here).
  std::function<void()> OnScanFinished;
  std::function<void()> OnRepairFinished;

  // ScanListHost: the boxes of the tree, or the sections a scan again repeats.
  std::vector<SectionTreeItem> SectionItems() override { return scanItems_ ? *scanItems_ : sections_.Items(); }
  ProblemTree& Problems() override { return list_.Tree(); }
  void RowsRemoved() override { ReloadList(); }
  int TextWidth(const std::string& text) override;
  int FirstColumnWidth() override { return list_.FirstColumnWidth(); }
  void SetFirstColumnWidth(int width) override;

 private:
  class Canvas : public ListCanvas {
   public:
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
  };
  class ListSource : public widgets::TreeModelSource<TRegData> {
   public:
    using TreeModelSource::TreeModelSource;
    std::function<void()> OnExpandedChanged;
    void ToggleExpanded(int row) override {
      TreeModelSource::ToggleExpanded(row);
      if (OnExpandedChanged) OnExpandedChanged();
    }
  };

  bool CreateActions();
  bool CreateMenus();
  bool CreateBanner();
  bool CreateTaskPane();
  bool CreateList();
  void BuildSectionTree();
  void ShowSectionChecks();
  int PaneWidth() const;
  void LayoutControls();
  void RzGroupBar1Resize();
  void PaintRow(ProblemNode& node, HDC dc, const RECT& content);
  void ShowSummary(const Summary& summary);
  // Runs a scan in its modal dialog, with the ignore list as it is stored.
  void Scan();
  // Which ignore commands the pop-up menu shows for the selected row.
  void ShowIgnoreCommands();
  bool SelectedIsProblem(bool shortcut) const;
  void ScanIdle();
  // The status bar says why nothing can start while a stopped worker ends.
  void ShowStopping();

  void actOpeninregeditExecute();
  void actHelpExecute();
  void actHomepageExecute();
  void actrecommendExecute();
  void grpToolsItems0Click();

  found::GuiDispatcher& gui_;
  CleanerWorkers workers_{gui_};
  Canvas canvas_;
  SectionTree sections_;
  ProblemList list_;
  std::unique_ptr<ListSource> source_;
  widgets::UniqueHimagelist ImageList2;
  std::string exportName_;  // the last report's name, offered again
  std::string lastSelection_;  // the sections of the last scan (".4..8.")
  std::optional<std::vector<SectionTreeItem>> scanItems_;  // while a scan again starts
  std::uint64_t shownVersion_ = 0;  // the list's version the view shows
  int idleToken_ = 0;
};

// The folder of the running program, ending with "\".
std::string ProgramFolder();

}  // namespace cleaner
