// TfrmUninstaller: the uninstall manager's main window. It owns the program
// list, shows it as an owner-drawn list whose selected row opens up with its
// details and buttons, and runs the listing and size workers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/thread.h"
#include "uninstaller/core/resultdata.h"
#include "uninstaller/core/threadfindicon.h"
#include "uninstaller/core/threadgetsize.h"
#include "widgets/actions.h"
#include "widgets/controls.h"
#include "widgets/drawtree.h"
#include "widgets/groupbar.h"
#include "widgets/menus.h"
#include "widgets/pictures.h"
#include "widgets/window.h"

namespace uninst {

class TfrmFind;
struct UninstallWindow;

// Rows shown while a listing runs; the rest appear when it completes.
inline constexpr int kRowsWhileListing = 49;

class TfrmUninstaller : public widgets::Form, public ListingHost, public SizeHost {
 public:
  explicit TfrmUninstaller(found::GuiDispatcher& gui);
  ~TfrmUninstaller() override;

  [[nodiscard]] bool Create();

  widgets::ActionList ActionList1;
  widgets::Action *actUninstall = nullptr, *actModify = nullptr, *actAutofix = nullptr, *actRestore = nullptr,
                  *actSearch = nullptr, *actRefresh = nullptr, *actShowCmd = nullptr, *actbackall = nullptr,
                  *actrestoreall = nullptr, *actExportList = nullptr, *actbackup = nullptr,
                  *actRemoveentry = nullptr, *actSupportInfo = nullptr, *actHelp = nullptr,
                  *actHomepage = nullptr, *actrecommend = nullptr;
  // "Uninstall selected" (the programs ticked in the list) and View > "Show
  // system components and updates".
  widgets::Action *actUninstallSelected = nullptr, *actShowSystem = nullptr;

  widgets::Picture Image1;  // the banner
  widgets::Label lblTitle;
  widgets::GroupBar RzGroupBar1;
  int grpTasks = -1;
  widgets::Label Label1, Label2;  // "Current installed programs:", "Sort by:"
  widgets::ComboBox cboSort;
  widgets::DrawTree vTree1;
  widgets::Label Label3;  // "Command Line: "
  widgets::Edit Edit1;
  widgets::StatusBar StatusBar1;
  widgets::ProgressBar pbar;
  widgets::LinkLabel RzURLLabel1;  // lbsupport: the support link on the selected row
  widgets::Button btnUninstall, btnChange;
  widgets::MainMenu MainMenu1;
  widgets::PopupMenu PopupMenu1;

  // The programs the list shows, row by row.
  ProgramList& Programs() { return programList_; }
  // The programs listed but not shown: system components and updates, while
  // they are hidden.
  const ProgramList& HiddenPrograms() const { return hiddenList_; }
  bool ShowsSystemComponents() const { return showSystem_; }
  int RowHeight() const { return h_; }  // H
  int ExpandedRow() const { return expandedRow_; }
  // The programs are being read (their icons may still come afterwards).
  bool Listing() const { return findIcon_ != nullptr && !listed_; }
  bool CommandLineShown() const;

  void actRefreshExecute();
  // Lists the programs again after a command changed the registry. A listing
  // still running is abandoned first, so two never hand over into one list.
  void RequestRefresh();
  void actUninstallExecute();
  void actUninstallSelectedExecute();
  // Shows or hides the system components and updates, and keeps the choice.
  void actShowSystemExecute();
  void btnChangeClick();
  void cboSortClick();
  void actShowCmdExecute();
  void actSearchExecute();
  void actExportListExecute();
  void actSupportInfoExecute();
  // Drops the entry at a position (its key is gone); the count stays.
  void DropEntry(int position);
  // Drops the entry with this identity wherever it is now; nothing when a
  // listing has replaced it meanwhile.
  void DropEntryById(std::uint64_t entryId);
  // Selects a row as a click does (-1 clears).
  void SelectRow(int row);
  // The first selected row, -1 for none.
  int SelectedRow() const { return selected_; }
  // The rows the list shows: while a listing runs, only the first ones.
  int ShownRowCount() const { return rowCount_; }
  // Moves the support link and the buttons onto the selected row.
  void PlaceRowControls();
  void ParkRowControls();

  // Run at the end of every listing, and when its icons are all there
  // (tests wait for them).
  std::function<void()> OnListingDone;
  std::function<void()> OnIconsDone;

  // ListingHost
  void AddEntry(std::unique_ptr<TResultData> entry, int progress) override;
  void ListingDone() override;
  void IconFound(std::uint64_t entryId, int iconIndex) override;
  void IconsDone() override;
  std::vector<std::uint64_t> VisibleEntries() override;
  // SizeHost
  void SizeFound(std::uint64_t entryId, const std::string& sizeText) override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class Source : public widgets::DrawTreeSource {
   public:
    explicit Source(TfrmUninstaller& owner) : owner_(owner) {}
    int RowCount() const override { return owner_.rowCount_; }
    widgets::DrawTreeRow Row(int row) const override;
    void Paint(int row, HDC dc, const RECT& content, bool selected, bool focused) override;
    int SelectedRow() const override { return owner_.selected_; }
    void SelectRow(int row) override { owner_.SelectRow(row); }
    bool HasRow(int row) const override;
    std::string AccessibleName(int row) const override;
    void ClickCheck(int row) override;
    void ContextMenu(int row, POINT screen) override;

   private:
    TfrmUninstaller& owner_;
  };

  bool CreateActions();
  bool CreateMenus();
  bool CreateTaskPane();
  bool CreateListArea();
  void LayoutControls();
  void SetRowCount(int count);
  // "Total N programs": the programs the list shows.
  void ShowTotal();
  void PaintRow(int row, HDC dc, const RECT& content, bool highlighted);
  void DrawProgressPanel(HDC dc, const RECT& rect);
  void vTree1Change(int row);
  void vTree1KeyPress(wchar_t key);
  void ShowFind(const std::string& text);
  void FormClose();
  UninstallWindow UninstallHost();

  found::GuiDispatcher& gui_;
  ProgramList programList_;
  ProgramList hiddenList_;
  bool showSystem_ = true;
  Source source_{*this};
  HIMAGELIST systemImages_ = nullptr;  // the shell's, shared: never destroyed
  widgets::UniqueHimagelist ownImages_;
  int h_ = 0;
  int rowCount_ = 0;
  int selected_ = -1;
  int expandedRow_ = -1;
  int minWidth_ = 0;
  TFindIcon* findIcon_ = nullptr;
  bool listed_ = false;  // the running listing worker has listed every program
  std::vector<TGetSize*> sizers_;  // running size workers
  std::unique_ptr<TfrmFind> find_;
  std::string exportName_;
};

// The folder of the running program, ending with "\".
std::string ProgramFolder();

}  // namespace uninst
