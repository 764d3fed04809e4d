#include "cleaner/app/win32/regmain.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cleaner/app/report.h"
#include "cleaner/app/threadclean.h"
#include "cleaner/app/win32/ignoredialog.h"
#include "cleaner/app/win32/restoredeleted.h"
#include "cleaner/app/win32/regjump_win32.h"
#include "cleaner/scan/threadscan.h"
#include "foundation/backends/win32/wide.h"
#include "foundation/platform.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/metrics.h"
#include "widgets/pictures.h"

namespace cleaner {

namespace {

constexpr const char* kHomePage = "https://www.quorvell.com/";
constexpr int kBannerHeight = 60;
constexpr int kGap = 8;

COLORREF ColorOf(TextColor color) {
  switch (color) {
    case TextColor::HighlightText: return GetSysColor(COLOR_HIGHLIGHTTEXT);
    case TextColor::Grey: return RGB(128, 128, 128);
    case TextColor::WindowText: break;
  }
  return GetSysColor(COLOR_WINDOWTEXT);
}

}  // namespace

std::string ProgramFolder() {
  std::string path = found::CurrentPlatform().system ? found::CurrentPlatform().system->ProgramPath() : "";
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The list's font is the forms' font (Tahoma, 11 pixels at 96 DPI).
int TfrmRegMain::Canvas::TextWidth(const std::string& text) { return widgets::FormTextExtent(text).cx; }
int TfrmRegMain::Canvas::TextHeight(const std::string& text) { return widgets::FormTextExtent(text).cy; }

TfrmRegMain::TfrmRegMain(found::GuiDispatcher& gui) : gui_(gui), list_(canvas_) {}

TfrmRegMain::~TfrmRegMain() {
  // The lists are painted from sections_ and source_, which die before them.
  // A worker still running is detached by workers_: it reaches no window
  // that is gone.
  DestroyWindowAndControls();
  if (idleToken_) widgets::RemoveIdleHandler(idleToken_);
}

bool TfrmRegMain::Create() {
  widgets::FormOptions options;
  options.caption = "Cobaltine";
  options.clientWidth = 686;
  options.clientHeight = 500;
  options.border = widgets::BorderStyle::Sizeable;
  options.position = widgets::Position::ScreenCenter;
  options.className = "TfrmRegMain";
  options.iconId = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconMain), MAKEINTRESOURCEW(14))
                       ? kIconMain
                       : 0;
  if (!widgets::Form::Create(options)) return false;
  if (auto* app = widgets::Application::Instance()) app->SetTitle("Cobaltine");

  std::vector<imaging::Image> pictures;
  for (int i = 0; i < kSectionPictures; ++i) {
    auto picture = widgets::LoadPictureResource(kResSectionFirst + i);
    if (!picture) break;
    pictures.push_back(std::move(*picture));
  }
  if (pictures.size() == kSectionPictures) {
    ImageList2 = widgets::ImageListFromImages(pictures, widgets::Scale(16), widgets::Scale(16));
  }

  if (!CreateActions() || !CreateMenus() || !StatusBar1.Create(*this) || !CreateBanner() || !CreateTaskPane() ||
      !CreateList()) {
    return false;
  }
  StatusBar1.SetPanels({200, 50});
  BuildSectionTree();
  actRepair->SetEnabled(false);
  OnResize = [this] { LayoutControls(); };
  // A wider system font widens the window: the task pane shows its tasks
  // whole and the list keeps room for a long summary line.
  const int paneExtra = std::max(0, PaneWidth() - widgets::Scale(widgets::GroupBar::kDesignWidth));
  const int summaryExtra = std::max(
      0, widgets::FormTextWidth("Summary of found problems:  (9999 problems found,9999 problems selected for "
                                "repairing)") -
             widgets::Scale(options.clientWidth - widgets::GroupBar::kDesignWidth - 2 * kGap));
  const int extra = paneExtra + summaryExtra;
  if (extra > 0) {
    const SIZE client = ClientSize();
    SetClientSize(client.cx + extra, client.cy);
    CenterOnScreen();
  }
  LayoutControls();
  idleToken_ = widgets::AddIdleHandler([this] { ScanIdle(); });
  return true;
}

bool TfrmRegMain::CreateActions() {
  // One worker at a time: while a stopped one ends, neither starts.
  actscan = &ActionList1.Add("Scan registry for problems", [this] { actscanExecute(); },
                             [this] { return workers_.Idle(); });
  const auto hasRows = [this] { return list_.HasRows(); };
  actRepair = &ActionList1.Add("Repair your registry", [this] { actRepairExecute(); },
                               [this] { return workers_.Idle() && list_.HasRows(); });
  actRestore = &ActionList1.Add("Restore previous repairs", [this] { actRestoreExecute(); });
  actOpeninregedit = &ActionList1.Add("Open in Regedit", [this] { actOpeninregeditExecute(); });
  actExport = &ActionList1.Add("Export ...", [this] { actExportExecute(); }, hasRows);
  actHelp = &ActionList1.Add("Help Contents", [this] { actHelpExecute(); });
  actHomepage = &ActionList1.Add("Quorvell Home Page", [this] { actHomepageExecute(); });
  actrecommend = &ActionList1.Add("Recommend to Friends", [this] { actrecommendExecute(); });
  const auto problemSelected = [this](bool shortcut) {
    return [this, shortcut] { return workers_.Idle() && SelectedIsProblem(shortcut); };
  };
  actIgnoreEntry = &ActionList1.Add("Ignore this entry", [this] { IgnoreSelected(false); }, problemSelected(false));
  actIgnoreKey = &ActionList1.Add("Ignore this key and everything below it", [this] { IgnoreSelected(true); },
                                  problemSelected(false));
  actIgnoreShortcut =
      &ActionList1.Add("Ignore this shortcut", [this] { IgnoreSelected(false); }, problemSelected(true));
  actIgnoreList = &ActionList1.Add("Ignore list...", [this] { actIgnoreListExecute(); });
  return true;
}

bool TfrmRegMain::CreateMenus() {
  widgets::Menu& file = MainMenu1.AddSubmenu("&File");
  file.AddItem(*actExport);
  file.AddSeparator();
  file.AddItem("E&xit", [this] { Close(); });  // Exit1Click
  widgets::Menu& action = MainMenu1.AddSubmenu("&Action");
  action.AddItem(*actscan);
  action.AddItem(*actRepair);
  action.AddSeparator();
  action.AddItem(*actRestore);
  action.AddItem(*actIgnoreList);
  widgets::Menu& help = MainMenu1.AddSubmenu("&Help");
  help.AddItem(*actHelp, {VK_F1});
  help.AddItem(*actHomepage);
  help.AddItem(*actrecommend);
  PopupMenu1.AddItem(*actOpeninregedit);
  PopupMenu1.AddSeparator();
  PopupMenu1.AddItem(*actIgnoreEntry);
  PopupMenu1.AddItem(*actIgnoreKey);
  PopupMenu1.AddItem(*actIgnoreShortcut);
  ShowIgnoreCommands();
  return MainMenu1.AttachTo(*this);
}

bool TfrmRegMain::CreateBanner() {
  if (!Image1.Create(*this, {0, 0, 686, kBannerHeight}, "Cobaltine")) return false;
  if (auto banner = widgets::LoadPictureResource(kResBanner, true)) (void)Image1.SetImage(*banner);
  // The labels sit on the banner picture, so they are its children and
  // paint over it.
  widgets::LabelOptions bold;
  bold.bold = true;
  if (!Label1.Create(Image1, {16, 12, 300, 16}, "Cobaltine", bold) ||
      !Label7.Create(Image1, {16, 34, 420, 14}, "Scan and clean up your registry to improve your system's performance.") ||
      !Image2.Create(Image1, {600, 22, 16, 16}, "Help") || !Label3.Create(Image1, {620, 23, 40, 14}, "Help")) {
    return false;
  }
  Label1.SetColor(RGB(255, 255, 255));
  Label7.SetColor(RGB(255, 255, 255));
  if (auto help = widgets::LoadPictureResource(kResHelp)) (void)Image2.SetImage(*help);
  Label3.OnClick = [this] { actHelp->Execute(); };
  Image2.OnClick = [this] { actHelp->Execute(); };
  Label3.SetColor(RGB(255, 255, 255));
  return true;
}

bool TfrmRegMain::CreateTaskPane() {
  widgets::GroupBarOptions options;
  options.bounds = {0, kBannerHeight, widgets::GroupBar::kDesignWidth, 400};
  if (!RzGroupBar1.Create(*this, options)) return false;
  grpTasks = RzGroupBar1.AddGroup("Tasks");
  const std::pair<widgets::Action*, int> tasks[] = {{actscan, kResScan}, {actRepair, kResRepair},
                                                    {actRestore, kResRestore}};
  for (const auto& [action, picture] : tasks) {
    const auto image = widgets::LoadPictureResource(picture);
    RzGroupBar1.AddItem(grpTasks, action->Caption(), image ? &*image : nullptr).SetAction(action);
  }
  grpSections = RzGroupBar1.AddGroup("Select the sections to scan");
  widgets::CheckTreeOptions tree;
  tree.rootLines = false;
  if (!ctSections.Create(RzGroupBar1, {0, 0, 150, 100}, "Sections", tree)) return false;
  if (ImageList2) ctSections.SetImageList(ImageList2.get());
  RzGroupBar1.HostChild(grpSections, ctSections);
  grpTools = RzGroupBar1.AddGroup("Miscellaneous Tools");
  const auto uninstall = widgets::LoadPictureResource(kResUninstall);
  RzGroupBar1.AddItem(grpTools, "Uninstall Manager", uninstall ? &*uninstall : nullptr).OnClick = [this] {
    grpToolsItems0Click();
  };

  ctSections.OnCheckClick = [this](HTREEITEM item) {
    sections_.ClickCheck(sections_.Find(static_cast<int>(ctSections.ItemData(item))));
    ShowSectionChecks();
  };
  ctSections.OnDoubleClick = [this](HTREEITEM) { ctSections.ExpandAll(); };  // ctSectionsDblClick
  ctSections.OnSelectionChanged = [this](HTREEITEM item) {
    sections_.Select(item ? sections_.Find(static_cast<int>(ctSections.ItemData(item))) : nullptr);
  };
  return true;
}

bool TfrmRegMain::CreateList() {
  widgets::LabelOptions summary;
  if (!Label6.Create(*this, {201, kBannerHeight + 6, 470, 14}, "Summary of found problems:", summary)) return false;
  source_ = std::make_unique<ListSource>(list_.Tree());
  source_->OnPaint = [this](ProblemNode& node, HDC dc, const RECT& content, bool, bool) {
    PaintRow(node, dc, content);
  };
  source_->OnSelect = [this](ProblemNode* node) {
    list_.Select(node);
    ReloadList();
  };
  source_->OnCheckClick = [this](ProblemNode& node) {
    list_.ClickCheck(&node);
    ShowSummary(list_.CurrentSummary());
    PlaceControls();
  };
  source_->OnDoubleClick = [this](ProblemNode& node) {
    list_.ToggleExpansion(&node);
    ReloadList();
  };
  source_->OnExpandedChanged = [this] {
    list_.Scroll(list_.Scrolled());  // vTree1Expanded / vTree1Collapsed place the controls again
    PlaceControls();
  };
  // The menu acts on the row it was opened on, which becomes the selected one.
  source_->OnContextMenu = [this](ProblemNode* node, POINT screen) {
    if (node && node != list_.Selected()) SelectRow(node);
    ShowIgnoreCommands();
    PopupMenu1.Popup(vTree1, screen);
  };
  // Enter opens a problem as its row's button does; on a section row it
  // opens or closes the section.
  source_->OnEnter = [this](ProblemNode* node) {
    if (!node) return;
    if (node->parent) {
      actOpeninregedit->Execute();
    } else {
      list_.ToggleExpansion(node);
      ReloadList();
    }
  };
  source_->AccessibleNameOf = [](const ProblemNode& node) { return RowAccessibleName(node); };

  widgets::DrawTreeOptions options;
  options.checkBoxes = true;
  options.expandButtons = true;
  options.treeLines = true;
  options.wantsEnter = true;
  options.role = widgets::DrawTreeRole::Outline;
  options.columnWidth = ProblemList::kInitialColumnWidth;
  // The selection keeps its colour while the correction box has the focus.
  options.selectionColor = widgets::kListSelectionColor;
  if (!vTree1.Create(*this, {201, kBannerHeight + 26, 470, 300}, "Problems", *source_, options)) return false;
  vTree1.OnScrolled = [this] {
    const POINT offset = vTree1.ScrollOffset();
    list_.Scroll({offset.x, offset.y});
    PlaceControls();
  };

  widgets::ComboBoxOptions combo;
  if (!cbofix.Create(vTree1, {ProblemList::kParkedLeft, 0, ProblemList::kComboWidth, 80}, combo) ||
      !btnRegedit.Create(vTree1,
                         {ProblemList::kParkedLeft, 0, ProblemList::kButtonWidth, ProblemList::kButtonHeight},
                         "Open in Regedit")) {
    return false;
  }
  SendMessageW(cbofix.Handle(), CB_SETITEMHEIGHT, 0, widgets::Scale(ProblemList::kComboItemHeight));
  // Every correction shows whole, also in a font wider than the design's.
  int comboWidth = widgets::Scale(ProblemList::kComboWidth);
  for (const std::string& text : ProblemList::CorrectionTexts()) {
    comboWidth = std::max(comboWidth, widgets::FormTextWidth(text.c_str()) + GetSystemMetrics(SM_CXVSCROLL) +
                                          widgets::Scale(10));
  }
  list_.SetComboWidth(comboWidth);
  // The hand over this button only: the class cursor would reach every
  // button of the process.
  btnRegedit.SetCursor(LoadCursorW(nullptr, IDC_HAND));
  cbofix.OnChange = [this] {
    list_.PickCorrection(cbofix.ItemIndex());  // cbofixClick
    vTree1.Refresh();
    ShowSummary(list_.CurrentSummary());
    PlaceControls();
  };
  btnRegedit.OnClick = [this] { actOpeninregedit->Execute(); };
  return true;
}

void TfrmRegMain::BuildSectionTree() {
  std::vector<std::pair<const SectionTree::Node*, HTREEITEM>> added;
  sections_.Model().ForEach([&](SectionTree::Node& node) {
    HTREEITEM parent = nullptr;
    for (const auto& [n, item] : added) {
      if (n == node.parent) parent = item;
    }
    HTREEITEM item = ctSections.AddItem(parent, node.data.record.Caption, ImageList2 ? node.data.picture : -1,
                                        node.data.record.SectionId, node.check);
    added.emplace_back(&node, item);
  });
  ctSections.ExpandAll();
  if (!added.empty()) ctSections.Select(added.front().second);
  sections_.Select(sections_.Find(0));
}

void TfrmRegMain::ShowSectionChecks() {
  for (HTREEITEM item : ctSections.Items()) {
    if (const SectionTree::Node* node = sections_.Find(static_cast<int>(ctSections.ItemData(item)))) {
      ctSections.SetCheck(item, node->check);
    }
  }
}

HTREEITEM TfrmRegMain::SectionItem(int sectionId) const { return ctSections.FindByData(sectionId); }

void TfrmRegMain::ClickSectionCheck(int sectionId) {
  if (HTREEITEM item = SectionItem(sectionId); item && ctSections.OnCheckClick) ctSections.OnCheckClick(item);
}

int TfrmRegMain::PaneWidth() const {
  // Wider than designed when the system's font needs it: no task and no
  // section is cut.
  return std::max({widgets::Scale(widgets::GroupBar::kDesignWidth), RzGroupBar1.PreferredWidth(),
                   RzGroupBar1.WidthForBody(ctSections.PreferredWidth())});
}

void TfrmRegMain::LayoutControls() {
  using widgets::Scale;
  const SIZE client = ClientSize();
  const RECT status = StatusBar1.BoundsRect();
  const int bottom = std::max<int>(status.top, Scale(kBannerHeight));
  const int bannerHeight = Scale(kBannerHeight);
  Image1.SetBounds(0, 0, client.cx, bannerHeight);
  // The help link stays at the banner's right end.
  Label3.SetBounds(client.cx - Scale(44), Scale(23), Scale(36), Scale(14));
  Image2.SetBounds(client.cx - Scale(64), Scale(22), Scale(16), Scale(16));

  const int paneWidth = PaneWidth();
  RzGroupBar1.SetBounds(0, bannerHeight, paneWidth, bottom - bannerHeight);
  RzGroupBar1Resize();

  const int left = paneWidth + Scale(kGap);
  const int width = std::max(client.cx - left - Scale(kGap), 10L);
  Label6.SetBounds(left, bannerHeight + Scale(6), width, Scale(14));
  const int listTop = bannerHeight + Scale(26);
  vTree1.SetBounds(left, listTop, width, std::max(bottom - listTop - Scale(6), 10));
  list_.Resize(vTree1.ClientSize().cx);  // vTree1Resize
  vTree1.SetColumnWidth(list_.FirstColumnWidth());
  PlaceControls();
}

void TfrmRegMain::RzGroupBar1Resize() {
  // The sections group fills the pane between the tasks and the tools.
  const SIZE bar = RzGroupBar1.ClientSize();
  const int sectionsTop = RzGroupBar1.GroupRect(grpSections).top;
  const int tools = RzGroupBar1.GroupHeight(grpTools);
  const int height = bar.cy - widgets::Scale(10) - tools - RzGroupBar1.GroupGap() - sectionsTop;
  RzGroupBar1.SetGroupHeight(grpSections, std::max(height, 0));
}

void TfrmRegMain::ReloadList() {
  list_.Tree().ForEach([this](ProblemNode& node) {
    if (node.height <= 0) list_.InitNode(node);
  });
  shownVersion_ = list_.Tree().Version();
  source_->Rebuild();
  vTree1.Reload();
  PlaceControls();
}

void TfrmRegMain::PlaceControls() {
  const FloatingControls& c = list_.Controls();
  std::vector<std::string> items;
  for (int i = 0; i < cbofix.Count(); ++i) items.push_back(cbofix.ItemText(i));
  if (items != c.items) {
    cbofix.Clear();
    for (const std::string& item : c.items) cbofix.AddItem(item);
  }
  if (cbofix.ItemIndex() != c.itemIndex) cbofix.SetItemIndex(c.itemIndex);
  if (btnRegedit.Text() != c.buttonCaption) btnRegedit.SetText(c.buttonCaption);
  btnRegedit.SetHint(c.buttonHint);
  using widgets::Scale;
  const RECT combo = cbofix.BoundsRect();
  cbofix.SetBounds(c.comboLeft, c.comboTop, list_.ComboWidth(), combo.bottom - combo.top);
  // Wide enough for its caption in the system's font.
  const int buttonWidth =
      std::max(Scale(ProblemList::kButtonWidth), widgets::FormTextWidth(c.buttonCaption.c_str()) + Scale(16));
  btnRegedit.SetBounds(c.buttonLeft, c.buttonTop, buttonWidth, Scale(ProblemList::kButtonHeight));
  vTree1.TakeFocusFromHiddenControls();
}

void TfrmRegMain::SelectRow(ProblemNode* node) {
  int row = -1;
  for (int i = 0; i < source_->RowCount(); ++i) {
    if (source_->NodeAt(i) == node) row = i;
  }
  vTree1.SelectRow(row);
}

void TfrmRegMain::PaintRow(ProblemNode& node, HDC dc, const RECT& content) {
  // The model lays a row out from its column's left edge and its own top.
  const POINT scroll = vTree1.ScrollOffset();
  const Rect cell{content.left + scroll.x, 0, content.right + scroll.x, content.bottom - content.top};
  const RowLayout layout = list_.Layout(node, cell);
  const int dx = -scroll.x;
  const int dy = content.top;
  if (layout.imageIndex >= 0 && ImageList2) {
    ImageList_Draw(ImageList2.get(), layout.imageIndex, dc, layout.imageLeft + dx, layout.imageTop + dy,
                   ILD_TRANSPARENT);
  }
  SetBkMode(dc, TRANSPARENT);
  for (const RowText& text : layout.texts) {
    widgets::SelectObjectGuard font(dc, widgets::FormFont(text.bold ? widgets::FontStyle::Bold
                                                                    : widgets::FontStyle::Normal));
    SetTextColor(dc, ColorOf(text.color));
    RECT r{text.rect.left + dx, text.rect.top + dy, text.rect.right + dx, text.rect.bottom + dy};
    std::wstring wide = found::Widen(text.text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

void TfrmRegMain::UpdateSummary() { ShowSummary(list_.UpdateSummary(ProgressDialog)); }

void TfrmRegMain::ShowSummary(const Summary& summary) {
  Label6.SetText(summary.label);
  StatusBar1.SetPanelText(0, summary.foundText);
  StatusBar1.SetPanelText(1, summary.selectedText);
}

int TfrmRegMain::TextWidth(const std::string& text) { return canvas_.TextWidth(text); }

void TfrmRegMain::SetFirstColumnWidth(int width) {
  list_.SetFirstColumnWidth(width);
  vTree1.SetColumnWidth(width);
}

void TfrmRegMain::ScanIdle() {
  // The worker adds rows through GUI steps; show them as they come. Added
  // rows leave the shown ones valid; deletions reload at once (RowsRemoved).
  if (ScanThread() && list_.Tree().Version() != shownVersion_) ReloadList();
}

void TfrmRegMain::ShowStopping() {
  const std::string text = workers_.StoppingText();
  if (text.empty()) return;
  StatusBar1.SetPanelText(0, text);
  StatusBar1.SetPanelText(1, "");
  widgets::Action::UpdateAll();
}

void TfrmRegMain::actscanExecute() {
  // Reached through a task item or from outside while a stopped worker ends.
  if (!workers_.Idle()) return;
  scanItems_.reset();
  Scan();
}

void TfrmRegMain::ScanAgain() {
  if (!workers_.Idle() || lastSelection_.empty()) return;
  scanItems_ = ItemsOfSelection(lastSelection_);
  Scan();
}

void TfrmRegMain::Scan() {
  IgnoreList ignored;
  const std::string file = IgnoreListFile();
  if (const IgnoreFileResult read = LoadIgnoreList(file, ignored); !read.ok()) {
    // Scanning on would list what the user chose to keep out; the file is
    // left as it is either way.
    const std::string question = IgnoreFileErrorText(file, read) +
                                 "\r\n\r\nScan without it? The entries you chose to ignore will then be listed.";
    if (widgets::MessageDlg(question, widgets::MsgDlgType::Confirmation, widgets::MsgDlgButtons::YesNo) !=
        widgets::ModalResult::Yes) {
      scanItems_.reset();
      return;
    }
  }
  actRepair->SetEnabled(false);
  list_.ClearForScan();
  ReloadList();
  TfrmScan dialog;
  if (!dialog.Create(this)) {
    scanItems_.reset();
    return;
  }
  dialog.Mode = kModeScan;
  dialog.OnStopWorker = [this] { workers_.Stop(); };
  dialog.OnRepair = [this] { actRepair->Execute(); };
  ProgressDialog = &dialog;
  // The sections a scan again repeats stay until the worker has read them:
  // its end handler lets them go.
  if (!workers_.StartScan(*this, &dialog, [this](TScan& scan) { ScanFinished(scan); }, std::move(ignored))) {
    ProgressDialog = nullptr;
    scanItems_.reset();
    return;
  }
  dialog.ShowModal();
  ProgressDialog = nullptr;
  ShowStopping();
}

void TfrmRegMain::ScanFinished(TScan& scan) {
  lastSelection_ = scan.SelectionText();
  scanItems_.reset();
  actRepair->SetEnabled(list_.HasRows());
  ShowSummary(list_.ScanFinished(ProgressDialog, scan.IgnoredCount()));
  ReloadList();
  if (OnScanFinished) OnScanFinished();
}

void TfrmRegMain::actRepairExecute() {
  if (!workers_.Idle()) return;
  PlaceControls();
  TfrmScan dialog;
  if (!dialog.Create(this)) return;
  dialog.Mode = kModeRepair;
  dialog.OnStopWorker = [this] { workers_.Stop(); };
  if (!lastSelection_.empty()) dialog.OnScanAgain = [this] { ScanAgain(); };
  ProgressDialog = &dialog;
  const bool started = workers_.StartRepair(list_.Tree(), &dialog, [this](TCleaning& worker) {
    RepairFinished(worker.Outcome());
    if (!worker.FatalException().empty()) widgets::ShowException(std::runtime_error(worker.FatalException()));
  });
  if (!started) return;
  dialog.ShowModal();
  ProgressDialog = nullptr;
  ShowStopping();
}

void TfrmRegMain::RepairFinished(const RepairOutcome& outcome) {
  ShowSummary(list_.RepairFinished(ProgressDialog, outcome));
  ReloadList();
  vTree1.Invalidate();
  if (OnRepairFinished) OnRepairFinished();
}

void TfrmRegMain::actRestoreExecute() {
  TfrmRestore dialog;
  if (!dialog.Create(this)) return;
  dialog.ShowModal();
}

void TfrmRegMain::actExportExecute() {
  widgets::FileDialogOptions options;
  options.filter = "Text files(*.txt)|*.txt";
  options.overwritePrompt = true;
  options.fileName = exportName_;
  const std::optional<std::string> chosen = widgets::SaveFileDialog(options);
  if (!chosen) return;
  exportName_ = ReportFileName(*chosen);
  found::Locale& locale = *found::CurrentPlatform().locale;
  const std::vector<std::string> lines = ReportLines(list_.Tree(), locale.ShortDate(locale.Now()));
  std::string error;
  if (!WriteReport(exportName_, lines, error)) {
    widgets::ShowException(std::runtime_error(error));
    return;
  }
  widgets::MessageDlg("The file has been saved to: " + exportName_, widgets::MsgDlgType::Information,
                      widgets::MsgDlgButtons::Ok);
}

bool TfrmRegMain::SelectedIsProblem(bool shortcut) const {
  const ProblemNode* row = list_.Selected();
  return row && row->parent && (row->data.Kind == kKindDeleteFile) == shortcut;
}

void TfrmRegMain::ShowIgnoreCommands() {
  const bool shortcut = SelectedIsProblem(true);
  actIgnoreEntry->SetVisible(!shortcut);
  actIgnoreKey->SetVisible(!shortcut);
  actIgnoreShortcut->SetVisible(shortcut);
}

void TfrmRegMain::IgnoreSelected(bool withSubtree) {
  const ProblemNode* row = list_.Selected();
  if (!row || !row->parent) return;
  const double now = found::CurrentPlatform().locale->Now();
  const IgnoredEntry entry = withSubtree ? KeyAndBelowOf(row->data, now) : EntryOf(row->data, now);
  const std::string file = IgnoreListFile();
  IgnoreList saved;
  if (const IgnoreFileResult result = AddToIgnoreList(file, entry, saved); !result.ok()) {
    widgets::MessageDlg(IgnoreFileErrorText(file, result) + " Nothing was added to it.", widgets::MsgDlgType::Warning,
                        widgets::MsgDlgButtons::Ok);
    return;
  }
  // The list then shows what a scan would: nothing the ignore list covers.
  ShowSummary(list_.RemoveIgnored(saved));
  ReloadList();
}

void TfrmRegMain::actIgnoreListExecute() {
  const std::string file = IgnoreListFile();
  TfrmIgnoreList dialog;
  if (!dialog.Create(this, file)) return;
  if (const IgnoreFileResult read = dialog.Load(); !read.ok()) {
    widgets::MessageDlg(IgnoreFileErrorText(file, read) + " It is left as it is.", widgets::MsgDlgType::Warning,
                        widgets::MsgDlgButtons::Ok);
    return;
  }
  dialog.ShowModal();
}

void TfrmRegMain::actOpeninregeditExecute() {
  const OpenTarget target = list_.SelectedTarget();
  switch (target.kind) {
    case OpenTarget::Kind::RegistryKey:
      JumpToRegistryKey(target.path, target.valueName);
      break;
    case OpenTarget::Kind::FileProperties:
      (void)found::CurrentPlatform().shell->ShowProperties(target.path);
      break;
    case OpenTarget::Kind::None:
      break;
  }
}

void TfrmRegMain::actHelpExecute() { found::CurrentPlatform().shell->Open(ProgramFolder() + "help.chm"); }
void TfrmRegMain::actHomepageExecute() { found::CurrentPlatform().shell->Open(kHomePage); }
void TfrmRegMain::actrecommendExecute() { found::CurrentPlatform().shell->Open("mailto:?subject= &body="); }
void TfrmRegMain::grpToolsItems0Click() {
  found::CurrentPlatform().shell->Open(ProgramFolder() + "uninstaller.exe");
}

}  // namespace cleaner
