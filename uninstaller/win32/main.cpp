/*
 * Builds and runs the main uninstaller window: a banner, a task pane of actions, an owner-drawn
 * sortable program list, a command-line strip and a status bar that hosts a progress bar. A
 * Refresh clears both lists and starts a TFindIcon worker. AddEntry, IconFound and ListingDone
 * take results, matched by entry Id where positions could have moved. Selecting a row opens it and
 * starts a TGetSize worker, whose result arrives through SizeFound. programList_ holds the shown
 * entries and hiddenList_ those the system filter hides. selected_ and expandedRow_ index
 * programList_ and are reset whenever it is sorted, cleared or shortened. The Remove and Change
 * buttons and the support link are children of the list, placed over the open row or parked far to
 * the left.
 */
#include "uninstaller/win32/main.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/backends/win32/wide.h"
#include "foundation/platform.h"
#include "foundation/textfile.h"
#include "uninstaller/core/entrybackup.h"
#include "uninstaller/core/listservices.h"
#include "uninstaller/core/programrow.h"
#include "uninstaller/core/systemfilter.h"
#include "uninstaller/win32/entrycommands.h"
#include "uninstaller/win32/find.h"
#include "uninstaller/win32/resources.h"
#include "uninstaller/win32/supportinfo.h"
#include "uninstaller/win32/uninstallcommands.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/metrics.h"

namespace uninst {

namespace {

constexpr const char* kHomePage = "https://www.quorvell.com/";
// Layout sizes in unscaled pixels; callers pass them through widgets::Scale.
constexpr int kBannerHeight = 60;
constexpr int kPaneWidth = 161;
constexpr int kGap = 8;
// Width of the right column (date, size, buttons), measured back from the row's right edge in both
// PaintRow and PlaceRowControls.
constexpr int kColumn1 = 160;
constexpr int kMargin = 4;  // the list's text margin, each side
constexpr int kCmdLineHeight = 22;
constexpr int kDefaultPicture = 0;  // the uninstall picture in the window's own list

// Round to the nearest integer, halves to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Keyed by ModifyMode: 1 means one combined Change/Remove button, 2 separate Change and Remove
// buttons, 3 Remove only. Any other mode draws no hint.
const char* HelpText(int mode) {
  switch (mode) {
    case 1: return "To change this program or remove it from your computer,click Change/Remove.";
    case 2: return "To change this program or remove it from your computer,click Change or Remove.";
    case 3: return "To remove this program from your computer,click Remove.";
    default: return "";
  }
}

// Same texts broken after the comma; PaintRow uses these when the one-line text is wider than its
// band.
const char* HelpTextTwoLines(int mode) {
  switch (mode) {
    case 1: return "To change this program or remove it from your computer,\r\nclick Change/Remove.";
    case 2: return "To change this program or remove it from your computer,\r\nclick Change or Remove.";
    case 3: return "To remove this program from your computer,\r\nclick Remove.";
    default: return "";
  }
}

// Built once and kept for the process. If CreateFontIndirectW fails, the bold form font is used
// instead, and every later call tries to create the font again.
HFONT NewMarkerFont() {
  static widgets::UniqueHfont font;
  if (!font) {
    LOGFONTW lf{};
    lf.lfHeight = -widgets::Scale(11);
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = TRUE;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"Tahoma");
    font.reset(CreateFontIndirectW(&lf));
  }
  return font ? font.get() : widgets::FormFont(widgets::FontStyle::Bold);
}

// Extent of text in the font currently selected into dc; a failed call leaves the size at zero.
SIZE TextSize(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// One line, vertically centred in band and cut with an ellipsis when too wide; extra adds further
// DrawText flags.
void DrawLine(HDC dc, const std::string& text, RECT band, UINT extra = 0) {
  const std::wstring wide = found::Widen(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &band,
            DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | extra);
}

}  // namespace

std::string ProgramFolder() {
  std::string path = found::CurrentPlatform().system ? found::CurrentPlatform().system->ProgramPath() : "";
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

TfrmUninstaller::TfrmUninstaller(found::GuiDispatcher& gui) : gui_(gui) {}

TfrmUninstaller::~TfrmUninstaller() {
  // The rows are painted from programList_, which dies before vTree1.
  DestroyWindowAndControls();
  // Workers still running must not reach a window that is gone: neither
  // through a hand-over nor through their end notification.
  if (findIcon_) {
    findIcon_->Detach();
    findIcon_->OnTerminate = nullptr;
  }
  // Each TGetSize frees itself on termination (set in vTree1Change), so the pointers here are only
  // detached, never deleted.
  for (TGetSize* sizer : sizers_) {
    sizer->Detach();
    sizer->OnTerminate = nullptr;
  }
}

// Order matters. The actions must exist before the menus and task pane that reference them, the
// status bar before pbar (its child), and the pane before its PreferredWidth is read.
bool TfrmUninstaller::Create() {
  widgets::FormOptions options;
  options.caption = "Uninstall Manager";
  options.clientWidth = 686;
  options.clientHeight = 500;
  options.position = widgets::Position::ScreenCenter;
  options.className = "TfrmUninstaller";
  // kIconMain is used only if FindResourceW finds it in the executable; otherwise the form gets no
  // icon id.
  options.iconId = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconMain), MAKEINTRESOURCEW(14))
                       ? kIconMain
                       : 0;
  if (!widgets::Form::Create(options)) return false;
  if (auto* app = widgets::Application::Instance()) app->SetTitle("Uninstall Manager");

  // The shell's small icons: the list that the shell gives for "c:\".
  SHFILEINFOW info{};
  // With SHGFI_SYSICONINDEX the call returns the system image list itself; PaintRow draws entry
  // IconIndex values from it.
  systemImages_ = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"c:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));

  {
    widgets::WindowDc screen(nullptr);
    widgets::SelectObjectGuard font(screen.get(), widgets::FormFont());
    // Row unit h_ is 1.7 times the height of "..." in the form font. For example, a 13-pixel text
    // height gives 22.1, rounded to 22. A closed row is h_ tall and the open one 4*h_.
    h_ = RoundEven(1.7 * TextSize(screen.get(), L"...").cy);
  }

  if (!CreateActions() || !CreateMenus() || !StatusBar1.Create(*this) || !CreateTaskPane() || !CreateListArea()) {
    return false;
  }
  // Panel 0 shows the total; panel 1 hosts the progress bar.
  StatusBar1.SetPanels({495, 50});
  if (!pbar.Create(StatusBar1, {0, 0, 10, 10})) return false;
  pbar.SetVisible(false);
  // The drawer paints nothing. Each time panel 1 is drawn it moves pbar over the panel, which
  // keeps the bar aligned after resizes.
  StatusBar1.SetPanelDrawer(1, [this](HDC dc, const RECT& rect) { DrawProgressPanel(dc, rect); });

  // A task pane that needs more room than designed widens the window.
  const int extra = std::max(0, RzGroupBar1.PreferredWidth() - widgets::Scale(kPaneWidth));
  // For example, a pane that prefers 200 against a scaled 161 adds 39 client pixels before the
  // window is re-centred.
  if (extra > 0) {
    const SIZE client = ClientSize();
    SetClientSize(client.cx + extra, client.cy);
    CenterOnScreen();
  }
  RECT window{};
  GetWindowRect(Handle(), &window);
  // This full window width becomes the minimum track width that HandleMessage enforces.
  minWidth_ = window.right - window.left;

  // The stored choice; the action's tick mirrors showSystem_ from here on.
  showSystem_ = ReadShowSystemComponents();
  actShowSystem->SetChecked(showSystem_);

  OnResize = [this] { LayoutControls(); };
  // Runs on show rather than in Create. actShowCmd flips its tick and relays out the window, and
  // actRefresh starts the first listing.
  OnShow = [this] {
    actShowCmd->Execute();
    actRefresh->Execute();
    RemovePendingFolder();  // a removal an earlier run could not finish
  };
  OnClose = [this](widgets::CloseAction&) { FormClose(); };
  LayoutControls();
  // The row controls stay parked until a row is selected.
  ParkRowControls();
  return true;
}

// Each pointer refers to an action held by ActionList1. The optional second lambda decides whether
// the action is enabled.
bool TfrmUninstaller::CreateActions() {
  actUninstall = &ActionList1.Add("Unistall this program", [this] { actUninstallExecute(); });
  actUninstallSelected = &ActionList1.Add("Uninstall selected", [this] { actUninstallSelectedExecute(); }, [this] {
    // Enabled only while at least one row's check box is ticked.
    for (int i = 0; i < programList_.Count(); ++i) {
      if (programList_.At(i)->Chosen) return true;
    }
    return false;
  });
  actModify = &ActionList1.Add("Modify properties", [this] {
    (void)ModifyCommand(*this, programList_.At(selected_));
  });
  actAutofix = &ActionList1.Add("AutoFix invalid entries", [this] {
    // Fixes may change the stored entries, so a success rereads the whole list.
    if (AutofixCommand(*this, programList_)) RequestRefresh();
  });
  actRestore = &ActionList1.Add("Restore Removed Entries", [this] {
    if (RestoreRemovedCommand(*this)) RequestRefresh();
  });
  actSearch = &ActionList1.Add("Search for programs", [this] { actSearchExecute(); });
  // Not while the programs are read; while their icons come, a Refresh
  // abandons those.
  actRefresh = &ActionList1.Add("Refresh", [this] { actRefreshExecute(); }, [this] { return !Listing(); });
  actShowCmd = &ActionList1.Add("Show Command Line", [this] { actShowCmdExecute(); });
  actShowSystem = &ActionList1.Add("Show system components and updates", [this] { actShowSystemExecute(); });
  actbackall = &ActionList1.Add("Backup Uninstall Info", [] { BackupAllCommand(); });
  actrestoreall = &ActionList1.Add("Restore Uninstall Info", [this] {
    if (RestoreAllCommand()) RequestRefresh();
  });
  actExportList = &ActionList1.Add("Export Application List", [this] { actExportListExecute(); });
  actbackup = &ActionList1.Add("Backup this entry", [this] { (void)BackupEntryCommand(programList_.At(selected_)); });
  actRemoveentry = &ActionList1.Add("Remove this entry", [this] {
    const TResultData* entry = programList_.At(selected_);
    if (!entry) return;
    // The question is modal: a listing may re-sort the list meanwhile.
    const std::uint64_t id = entry->Id;
    if (RemoveEntryCommand(entry)) DropEntryById(id);
  });
  // No caption; it is triggered by the support link in the open row.
  actSupportInfo = &ActionList1.Add("", [this] { actSupportInfoExecute(); });
  actHelp = &ActionList1.Add("Help Contents", [] { found::CurrentPlatform().shell->Open(ProgramFolder() + "help.chm"); });
  actHomepage = &ActionList1.Add("Quorvell Home Page", [] { found::CurrentPlatform().shell->Open(kHomePage); });
  actrecommend =
      &ActionList1.Add("Recommend to Friends", [] { found::CurrentPlatform().shell->Open("mailto:?subject=&body="); });
  return true;
}

bool TfrmUninstaller::CreateMenus() {
  widgets::Menu& file = MainMenu1.AddSubmenu("&File");
  file.AddItem(*actbackall);
  file.AddItem(*actrestoreall);
  file.AddItem(*actExportList);
  file.AddSeparator();
  file.AddItem("E&xit", [this] { Close(); });
  widgets::Menu& edit = MainMenu1.AddSubmenu("&Edit");
  edit.AddItem(*actUninstall);
  edit.AddItem(*actUninstallSelected);
  edit.AddItem(*actModify);
  edit.AddSeparator();
  edit.AddItem(*actRestore);
  widgets::Menu& view = MainMenu1.AddSubmenu("&View");
  view.AddItem(*actShowCmd);
  view.AddItem(*actShowSystem);
  view.AddSeparator();
  // F5 and F1 act as shortcuts for Refresh and Help.
  view.AddItem(*actRefresh, {VK_F5});
  widgets::Menu& help = MainMenu1.AddSubmenu("&Help");
  help.AddItem(*actHelp, {VK_F1});
  help.AddItem(*actHomepage);
  help.AddItem(*actrecommend);

  PopupMenu1.AddItem(*actUninstall);
  PopupMenu1.AddItem(*actUninstallSelected);
  PopupMenu1.AddSeparator();
  PopupMenu1.AddItem(*actModify);
  PopupMenu1.AddItem(*actbackup);
  PopupMenu1.AddSeparator();
  PopupMenu1.AddItem(*actRemoveentry);
  PopupMenu1.AddSeparator();
  PopupMenu1.AddItem(*actShowCmd);
  PopupMenu1.AddItem(*actRefresh);
  return MainMenu1.AttachTo(*this);
}

bool TfrmUninstaller::CreateTaskPane() {
  if (!Image1.Create(*this, {0, 0, 686, kBannerHeight}, "Uninstall Manager")) return false;
  if (auto banner = widgets::LoadPictureResource(kResBanner, true)) (void)Image1.SetImage(*banner);
  widgets::LabelOptions bold;
  bold.bold = true;
  if (!lblTitle.Create(Image1, {16, 22, 300, 16}, "Uninstall Manager", bold)) return false;
  lblTitle.SetColor(RGB(255, 255, 255));

  widgets::GroupBarOptions options;
  options.bounds = {0, kBannerHeight, kPaneWidth, 400};
  options.accent = RGB(0, 128, 127);
  if (!RzGroupBar1.Create(*this, options)) return false;
  grpTasks = RzGroupBar1.AddGroup("Tasks");
  std::vector<std::optional<imaging::Image>> loaded;
  std::vector<imaging::Image> pictures;
  // loaded keeps one slot per picture resource, empty when loading failed, so the task table can
  // index by picture number; pictures keeps only those that loaded.
  for (int i = 0; i < kTaskPictures; ++i) {
    loaded.push_back(widgets::LoadPictureResource(kResTaskFirst + i));
    if (loaded.back()) pictures.push_back(*loaded.back());
  }
  // Each task with its picture; "Uninstall selected" shares the uninstall one.
  const std::pair<widgets::Action*, int> tasks[] = {{actUninstall, 0}, {actUninstallSelected, 0}, {actModify, 1},
                                                    {actAutofix, 2},   {actRestore, 3},           {actSearch, 4},
                                                    {actRefresh, 5}};
  for (const auto& [action, picture] : tasks) {
    const std::optional<imaging::Image>& image = loaded[static_cast<size_t>(picture)];
    RzGroupBar1.AddItem(grpTasks, action->Caption(), image ? &*image : nullptr).SetAction(action);
  }
  // The own image list is built only when every picture loaded, so index kDefaultPicture is the
  // uninstall picture. Otherwise ownImages_ stays empty and PaintRow draws no fallback icon.
  if (static_cast<int>(pictures.size()) == kTaskPictures) {
    ownImages_ = widgets::ImageListFromImages(pictures, widgets::Scale(16), widgets::Scale(16));
  }
  return true;
}

bool TfrmUninstaller::CreateListArea() {
  if (!Label1.Create(*this, {170, kBannerHeight + 8, 200, 14}, "Current installed programs:") ||
      !Label2.Create(*this, {500, kBannerHeight + 8, 50, 14}, "Sort by:")) {
    return false;
  }
  widgets::ComboBoxOptions sort;
  if (!cboSort.Create(*this, {560, kBannerHeight + 4, 118, 21}, sort)) return false;
  cboSort.AddItem("Name");
  cboSort.AddItem("Install Date");
  cboSort.OnChange = [this] { cboSortClick(); };

  widgets::DrawTreeOptions tree;
  tree.checkBoxes = true;  // ticked for "Uninstall selected"
  tree.indent = 0;
  tree.selectionColor = widgets::kListSelectionColor;
  tree.role = widgets::DrawTreeRole::List;
  // source_ supplies rows on demand through Source. The tree sees only rowCount_ rows, whatever
  // programList_ holds.
  if (!vTree1.Create(*this, {170, kBannerHeight + 32, 508, 340}, "Programs", source_, tree)) return false;
  // Row controls sit in list coordinates, so every scroll moves them again.
  vTree1.OnScrolled = [this] { PlaceRowControls(); };
  vTree1.OnCharTyped = [this](wchar_t key) { vTree1KeyPress(key); };

  if (!Label3.Create(*this, {170, 440, 80, 14}, "Command Line: ")) return false;
  widgets::EditOptions cmd;
  cmd.readOnly = true;
  cmd.border = false;
  if (!Edit1.Create(*this, {250, 440, 420, 16}, "", cmd)) return false;

  // The row controls belong to the list, so they scroll with it.
  widgets::ButtonOptions button;
  // Created at x -1000, out of sight; PlaceRowControls brings them onto the open row.
  if (!RzURLLabel1.Create(vTree1, {-1000, 0, 185, 17}, "Click here for support information.") ||
      !btnUninstall.Create(vTree1, {-1000, 0, 57, 25}, "Remove", button) ||
      !btnChange.Create(vTree1, {-1000, 0, 57, 25}, "Change", button)) {
    return false;
  }
  RzURLLabel1.SetColor(RGB(255, 255, 255));
  RzURLLabel1.SetBackColor(widgets::kListSelectionColor);
  RzURLLabel1.OnClick = [this] { actSupportInfo->Execute(); };
  btnUninstall.OnClick = [this] { actUninstall->Execute(); };
  btnChange.OnClick = [this] { btnChangeClick(); };
  return true;
}

// Recomputes every bound from the client size and the status bar; runs on each resize and whenever
// the command line is shown or hidden.
void TfrmUninstaller::LayoutControls() {
  using widgets::Scale;
  const SIZE client = ClientSize();
  const RECT status = StatusBar1.BoundsRect();
  const int banner = Scale(kBannerHeight);
  // The list area ends at the status bar's top, and never above the banner's bottom.
  const int bottom = std::max<int>(status.top, banner);
  Image1.SetBounds(0, 0, client.cx, banner);

  const int pane = std::max(Scale(kPaneWidth), RzGroupBar1.PreferredWidth());
  RzGroupBar1.SetBounds(0, banner, pane, bottom - banner);

  // For example, a 686-wide client at normal scale with a 161 pane puts the list at 169, and it is
  // 678 - 169 = 509 wide.
  const int left = pane + Scale(kGap);
  const int right = client.cx - Scale(kGap);
  const int width = std::max(right - left, 10);
  Label1.SetBounds(left, banner + Scale(9), Scale(200), Scale(14));
  const int comboWidth = Scale(118);
  const int sortWidth = widgets::FormTextWidth("Sort by:") + Scale(6);
  cboSort.SetBounds(right - comboWidth, banner + Scale(5), comboWidth, Scale(21));
  Label2.SetBounds(right - comboWidth - sortWidth, banner + Scale(9), sortWidth, Scale(14));

  const bool cmdShown = CommandLineShown();
  const int cmdTop = bottom - Scale(kCmdLineHeight);
  const int listTop = banner + Scale(32);
  // Without the command line the list takes that strip too, ending 4 scaled pixels above the
  // status bar.
  const int listBottom = cmdShown ? cmdTop - Scale(2) : bottom - Scale(4);
  vTree1.SetBounds(left, listTop, width, std::max(listBottom - listTop, 10));
  // The single column fills the list's client width.
  vTree1.SetColumnWidth(vTree1.ClientSize().cx);
  const int labelWidth = widgets::FormTextWidth("Command Line: ") + Scale(2);
  Label3.SetBounds(left, cmdTop + Scale(4), labelWidth, Scale(14));
  Edit1.SetBounds(left + labelWidth, cmdTop + Scale(4), std::max(width - labelWidth, 10), Scale(16));
  PlaceRowControls();
}

bool TfrmUninstaller::CommandLineShown() const { return actShowCmd && actShowCmd->Checked(); }

LRESULT TfrmUninstaller::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // minWidth_ stays 0 until Create measures it, and until then the default minimum applies.
  if (message == WM_GETMINMAXINFO && minWidth_ > 0) {
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = minWidth_;
    return 0;
  }
  return widgets::Form::HandleMessage(message, wParam, lParam);
}

// ---- The list

widgets::DrawTreeRow TfrmUninstaller::Source::Row(int row) const {
  widgets::DrawTreeRow info;
  const TResultData* entry = owner_.programList_.At(row);
  // Only the open row is four units tall; positions without an entry get a one-unit row without a
  // check box.
  info.height = entry && entry->Expanded ? 4 * owner_.h_ : owner_.h_;
  info.expanded = entry && entry->Expanded;  // the open row, for accessibility clients
  info.hasCheckBox = entry != nullptr;
  info.check = entry && entry->Chosen ? found::CheckState::Checked : found::CheckState::Unchecked;
  info.checkBoxBand = owner_.h_;  // by the name, also on the open row
  return info;
}

bool TfrmUninstaller::Source::HasRow(int row) const {
  // A row at or past rowCount_ is absent even when programList_ holds it. During a listing only
  // the first kRowsWhileListing rows are counted.
  return row >= 0 && row < owner_.rowCount_ && owner_.programList_.At(row) != nullptr;
}

std::string TfrmUninstaller::Source::AccessibleName(int row) const {
  const TResultData* entry = owner_.programList_.At(row);
  return entry ? RowAccessibleName(*entry) : std::string();
}

void TfrmUninstaller::Source::Paint(int row, HDC dc, const RECT& content, bool selected, bool /*focused*/) {
  // The focused row is the selected one; the list's own focus does not matter.
  owner_.PaintRow(row, dc, content, selected);
}

void TfrmUninstaller::Source::ClickCheck(int row) {
  if (row >= owner_.rowCount_) return;
  // Toggles Chosen, which the enabler of actUninstallSelected reads.
  if (TResultData* entry = owner_.programList_.At(row)) entry->Chosen = !entry->Chosen;
}

void TfrmUninstaller::Source::ContextMenu(int /*row*/, POINT screen) { owner_.PopupMenu1.Popup(owner_, screen); }

void TfrmUninstaller::SetRowCount(int count) {
  rowCount_ = count;
  vTree1.Reload();
}

// In a row of width W, column 0 runs from the margin to W - kColumn1 and holds the icon, the name,
// the "new!" marker and, in the open row, the hint starting 2.5 units down. Column 1 holds the
// install date in the top 0.9 unit and the size in the second unit.
void TfrmUninstaller::PaintRow(int row, HDC dc, const RECT& content, bool highlighted) {
  const TResultData* entry = programList_.At(row);
  if (!entry) return;
  using widgets::Scale;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int h = h_;
  const int split = content.right - Scale(kColumn1);

  // Column 0.
  RECT r{content.left + Scale(kMargin), content.top, split - Scale(kMargin) - 1, content.bottom - 1};
  // A found system icon comes first, then the own uninstall picture, then no icon at all; the name
  // starts 20 scaled pixels in either way.
  if (entry->IconIndex >= 0 && systemImages_) {
    ImageList_Draw(systemImages_, entry->IconIndex, dc, r.left, r.top + 2, ILD_TRANSPARENT);
  } else if (ownImages_) {
    ImageList_Draw(ownImages_.get(), kDefaultPicture, dc, r.left, r.top + 2, ILD_TRANSPARENT);
  }
  r.left += Scale(20);
  {
    widgets::SelectObjectGuard font(
        dc, widgets::FormFont(entry->Expanded ? widgets::FontStyle::Bold : widgets::FontStyle::Normal));
    const RECT band{r.left, r.top, r.right, r.top + h};
    DrawLine(dc, entry->ProgramName, band);
    if (entry->IsNew) {
      // Measured in the font just selected (bold for the open row), so the marker starts 2 pixels
      // after wherever the name ends.
      const int nameWidth = TextSize(dc, found::Widen(entry->ProgramName)).cx;
      widgets::SelectObjectGuard marker(dc, NewMarkerFont());
      const COLORREF previous = SetTextColor(dc, RGB(255, 0, 0));
      DrawLine(dc, "new!", {band.left + nameWidth + 2, band.top, band.right, band.bottom});
      SetTextColor(dc, previous);
    }
  }
  {
    widgets::SelectObjectGuard font(dc, widgets::FormFont());
    RECT band{r.left, r.top + RoundEven(2.5 * h), r.right, r.bottom};
    // A closed row is one unit tall, so its band is empty and no hint is drawn. For example, with
    // h_ = 22 the band starts 55 pixels down inside an 88-pixel open row.
    if (band.bottom > band.top) {
      std::wstring text = found::Widen(HelpText(entry->ModifyMode));
      if (TextSize(dc, text).cx > band.right - band.left) text = found::Widen(HelpTextTwoLines(entry->ModifyMode));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &band, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    }
  }

  // Column 1.
  widgets::SelectObjectGuard font(dc, widgets::FormFont());
  const RECT c{split + Scale(kMargin), content.top, content.right - Scale(kMargin) - 1, content.bottom - 1};
  if (const std::string date = InstalledOnLine(*entry); !date.empty()) {
    DrawLine(dc, date, {c.left, c.top, c.right, c.top + RoundEven(0.9 * h)});
  }
  if (const std::string size = SizeLine(*entry); !size.empty()) DrawLine(dc, size, {c.left, c.top + h, c.right, c.top + 2 * h});
}

void TfrmUninstaller::DrawProgressPanel(HDC /*dc*/, const RECT& rect) {
  pbar.SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void TfrmUninstaller::SelectRow(int row) {
  // Any out-of-range row, -1 included, clears the selection but leaves expandedRow_ and its open
  // row as they are.
  if (row < 0 || row >= programList_.Count()) {
    selected_ = -1;
    vTree1.Refresh();
    PlaceRowControls();
    return;
  }
  selected_ = row;
  vTree1Change(row);
}

// Closes the old open row, opens this one and reloads the list because row heights change. Each
// call starts a new TGetSize that sizers_ tracks until it ends, so the destructor can detach it.
// Precondition: row indexes an entry.
void TfrmUninstaller::vTree1Change(int row) {
  // Checked against the count because removals may have shortened the list since the row was
  // opened.
  if (expandedRow_ >= 0 && expandedRow_ < programList_.Count()) programList_.At(expandedRow_)->Expanded = false;
  TResultData& entry = *programList_.At(row);
  entry.Expanded = true;
  expandedRow_ = row;
  vTree1.Reload();
  PlaceRowControls();
  auto* sizer = new TGetSize(gui_, this, entry);
  sizers_.push_back(sizer);
  sizer->FreeOnTerminate = true;
  sizer->OnTerminate = [this](found::TThread& t) {
    sizers_.erase(std::remove(sizers_.begin(), sizers_.end(), &t), sizers_.end());
  };
  Edit1.SetText(entry.UninstallCommand);
}

// Each control is moved to x -1000 with its size and top kept. The list then takes focus back so
// the keyboard is not left on a control out of sight.
void TfrmUninstaller::ParkRowControls() {
  for (widgets::Window* control : {static_cast<widgets::Window*>(&RzURLLabel1), static_cast<widgets::Window*>(&btnUninstall),
                                   static_cast<widgets::Window*>(&btnChange)}) {
    const RECT r = control->BoundsRect();
    control->SetBounds(-1000, r.top, r.right - r.left, r.bottom - r.top);
  }
  vTree1.TakeFocusFromHiddenControls();
}

void TfrmUninstaller::PlaceRowControls() {
  const TResultData* entry = programList_.At(selected_);
  // Also parked when the selected row lies past rowCount_, that is, not displayed yet during a
  // listing.
  if (!entry || selected_ >= rowCount_) {
    ParkRowControls();
    return;
  }
  using widgets::Scale;
  const RECT row = vTree1.ContentRect(selected_);
  const int split = row.right - Scale(kColumn1);
  if (entry->HasSupportInfo) {
    // As wide as designed, or as its text needs in the system's font.
    const int linkWidth =
        std::max(Scale(185), widgets::FormTextWidth("Click here for support information.", widgets::FontStyle::Underline) +
                                 Scale(6));
    // The link sits 28 scaled pixels in, just under the name line of the open row.
    RzURLLabel1.SetBounds(row.left + Scale(28), row.top + h_ + 5, linkWidth, Scale(17));
  } else {
    const RECT r = RzURLLabel1.BoundsRect();
    RzURLLabel1.SetBounds(-1000, r.top, r.right - r.left, r.bottom - r.top);
  }
  const RECT c{split, row.top, row.right, row.bottom};
  const int height = Scale(25);
  // The buttons end 5 pixels above the open row's bottom, 10 pixels into column 1.
  const int top = c.bottom - height - 5;
  switch (entry->ModifyMode) {
    case 1:
      btnUninstall.SetText("Change/Remove");
      btnUninstall.SetBounds(c.left + 10, top, Scale(110), height);
      btnChange.SetVisible(false);
      break;
    case 2:
    case 3: {
      btnChange.SetBounds(c.left + 10, top, Scale(57), height);
      // In mode 3 the hidden Change button keeps its bounds, so Remove lands where it does in mode
      // 2: column left + 10 + 57 + 5 (scaled widths).
      btnChange.SetVisible(entry->ModifyMode == 2);
      const RECT change = btnChange.BoundsRect();
      btnUninstall.SetText("Remove");
      btnUninstall.SetBounds(change.right + 5, top, Scale(57), height);
      break;
    }
    // Other modes leave both buttons as they were.
    default:
      break;
  }
  vTree1.TakeFocusFromHiddenControls();
}

// ---- Listing

void TfrmUninstaller::actRefreshExecute() {
  // A refresh asked for while a listing runs is ignored.
  if (Listing()) return;
  if (findIcon_) {
    // Still looking up the old list's icons: they are no longer wanted.
    findIcon_->Detach();
    findIcon_->OnTerminate = nullptr;
    findIcon_ = nullptr;
  }
  // Stays disabled until ListingDone enables it again.
  actRefresh->SetEnabled(false);
  listed_ = false;
  programList_.Clear();
  hiddenList_.Clear();
  Edit1.SetText("");
  selected_ = -1;
  expandedRow_ = -1;
  SetRowCount(0);
  ParkRowControls();
  pbar.SetPosition(0);
  pbar.SetVisible(true);
  // The worker deletes itself when done. findIcon_ is only a reference, cleared by OnTerminate or
  // when the worker is detached.
  auto* worker = new TFindIcon(gui_, this);
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [this](found::TThread&) {
    findIcon_ = nullptr;
    actRefresh->Update();
  };
  findIcon_ = worker;
}

void TfrmUninstaller::RequestRefresh() {
  if (findIcon_) {
    // It read the registry before the change; it ends on its own, unheard.
    findIcon_->Detach();
    findIcon_->OnTerminate = nullptr;
    findIcon_ = nullptr;
  }
  // If Listing() is true, actRefreshExecute returns early and the change is not reread then.
  actRefreshExecute();
}

void TfrmUninstaller::AddEntry(std::unique_ptr<TResultData> entry, int progress) {
  // progress is a percentage; larger values leave the bar as it is, and a null entry only reports
  // progress.
  if (progress <= 100) pbar.SetPosition(progress);
  if (!entry) return;
  // Entries the filter hides go to hiddenList_, so toggling the filter needs no rereading.
  if (!IsShown(*entry, showSystem_)) {
    hiddenList_.Append(std::move(entry));
    return;
  }
  programList_.Append(std::move(entry));
  // Only the first kRowsWhileListing entries are shown while listing. If it were 50, the 51st and
  // later entries would appear when ListingDone sorts and shows all rows.
  if (programList_.Count() < kRowsWhileListing + 1) SetRowCount(programList_.Count());
}

void TfrmUninstaller::ListingDone() {
  listed_ = true;
  pbar.SetVisible(false);
  ShowTotal();
  // The first listing sorts by Name; cboSortClick then sorts and shows every row.
  if (cboSort.ItemIndex() < 0) cboSort.SetItemIndex(0);
  cboSortClick();
  actRefresh->SetEnabled(true);
  if (OnListingDone) OnListingDone();
}

void TfrmUninstaller::ShowTotal() {
  StatusBar1.SetPanelText(0, "Total " + std::to_string(programList_.Count()) + " programs");
}

void TfrmUninstaller::IconFound(std::uint64_t entryId, int iconIndex) {
  // Looked up by Id, because sorting and removals move entries while the lookups run.
  const int position = programList_.PositionOf(entryId);
  if (position < 0) {
    // Not shown now, but it may be later; or removed meanwhile.
    if (TResultData* hidden = hiddenList_.At(hiddenList_.PositionOf(entryId))) hidden->IconIndex = iconIndex;
    return;
  }
  programList_.At(position)->IconIndex = iconIndex;
  vTree1.InvalidateRow(position);
}

void TfrmUninstaller::IconsDone() {
  if (OnIconsDone) OnIconsDone();
}

// Ids of the rows on screen, first to last; empty when first is negative.
std::vector<std::uint64_t> TfrmUninstaller::VisibleEntries() {
  std::vector<std::uint64_t> ids;
  const auto [first, last] = vTree1.VisibleRows();
  for (int row = first; row >= 0 && row <= last; ++row) {
    if (const TResultData* entry = programList_.At(row)) ids.push_back(entry->Id);
  }
  return ids;
}

void TfrmUninstaller::cboSortClick() {
  const int index = cboSort.ItemIndex();
  if (index < 0) return;
  // Index 1 sorts by install date; any other index sorts by name.
  programList_.Sort(index == 1 ? SortKey::InstallDate : SortKey::Name);
  // Positions change with the sort, so the selection and the open row are dropped before the rows
  // are reloaded.
  selected_ = -1;
  expandedRow_ = -1;
  SetRowCount(0);
  SetRowCount(programList_.Count());
  ParkRowControls();
}

void TfrmUninstaller::SizeFound(std::uint64_t entryId, const std::string& sizeText) {
  // Only shown entries take a size; one for an entry in hiddenList_ is dropped too.
  const int position = programList_.PositionOf(entryId);
  if (position < 0) return;  // refreshed or dropped meanwhile
  programList_.At(position)->SizeText = sizeText;
  vTree1.Refresh();
}

void TfrmUninstaller::DropEntryById(std::uint64_t entryId) {
  const int position = programList_.PositionOf(entryId);
  if (position >= 0) DropEntry(position);
}

// Every later position shifts after a removal, so the selection and open row are cleared rather
// than adjusted.
void TfrmUninstaller::DropEntry(int position) {
  ParkRowControls();
  Edit1.SetText("");  // the command of a program that is gone
  programList_.Remove(position);
  selected_ = -1;
  expandedRow_ = -1;
  SetRowCount(0);
  SetRowCount(programList_.Count());
}

// ---- Commands

void TfrmUninstaller::actShowCmdExecute() {
  // Toggle first, then show or hide the strip and relay out, so the list grows or shrinks into its
  // space.
  actShowCmd->SetChecked(!actShowCmd->Checked());
  Label3.SetVisible(actShowCmd->Checked());
  Edit1.SetVisible(actShowCmd->Checked());
  LayoutControls();
}

void TfrmUninstaller::vTree1KeyPress(wchar_t key) {
  // Only ASCII letters and digits open the search window with that key filled in; these fit a
  // single char unchanged.
  const bool alnum = (key >= L'0' && key <= L'9') || (key >= L'A' && key <= L'Z') || (key >= L'a' && key <= L'z');
  if (alnum) ShowFind(std::string(1, static_cast<char>(key)));
}

void TfrmUninstaller::actSearchExecute() { ShowFind(""); }

void TfrmUninstaller::ShowFind(const std::string& text) {
  // Assigning a new window destroys any earlier find window still open.
  find_ = std::make_unique<TfrmFind>(*this);
  if (!find_->Create()) {
    find_.reset();
    return;
  }
  // Centred over the lower part of the list.
  RECT frame{};
  GetWindowRect(Handle(), &frame);
  POINT listTop{0, 0};
  MapWindowPoints(vTree1.Handle(), Handle(), &listTop, 1);
  RECT clientOrigin{0, 0, 0, 0};
  MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&clientOrigin), 1);
  const RECT own = find_->BoundsRect();
  const int findWidth = own.right - own.left, findHeight = own.bottom - own.top;
  // Horizontally: frame left plus half the spare client width. For example, a 686 client and a
  // 300-wide window give frame left + 193.
  const int left = frame.left + RoundEven((ClientSize().cx - findWidth) / 2.0);
  // Vertically, the window's bottom meets the list's bottom, in screen coordinates: client origin
  // + list top + list height - own height.
  const int top = clientOrigin.top + listTop.y + vTree1.BoundsRect().bottom - vTree1.BoundsRect().top - findHeight;
  find_->SetBounds(left, top, findWidth, findHeight);
  find_->SetSearchText(text);
  find_->Show();
}

void TfrmUninstaller::actExportListExecute() {
  widgets::FileDialogOptions options;
  options.filter = "Text files(*.txt)|*.txt";
  options.overwritePrompt = true;
  options.fileName = exportName_;
  const std::optional<std::string> chosen = widgets::SaveFileDialog(options);
  if (!chosen) return;
  exportName_ = ExportFileName(*chosen);
  found::Locale& locale = *found::CurrentPlatform().locale;
  // Every shown entry is written together with today's date in the locale's short form.
  const std::vector<std::string> lines = ExportListLines(programList_, locale.ShortDate(locale.Now()));
  // A name the code page cannot hold must not cost the user the whole list.
  if (!found::SaveReportLines(exportName_, lines)) {
    widgets::ShowException(std::runtime_error("Cannot create file \"" + exportName_ + "\"."));
    return;
  }
  widgets::MessageDlg("The file has been saved to: " + exportName_, widgets::MsgDlgType::Information,
                      widgets::MsgDlgButtons::Ok);
}

void TfrmUninstaller::actSupportInfoExecute() {
  // Nothing opens without a selected entry. The window gets the row index, not the Id.
  if (selected_ < 0 || !programList_.At(selected_)) return;
  Tfrmsupportinfo window;
  window.EntryIndex = selected_;
  if (!window.Create(*this)) return;
  window.ShowModal();
}

UninstallWindow TfrmUninstaller::UninstallHost() {
  // BackupEntry is the backup step handed to the uninstall flow.
  return UninstallWindowOf(*this, gui_, [](const TResultData& entry) { return BackupEntry(entry); });
}

void TfrmUninstaller::actUninstallExecute() { UninstallSelected(UninstallHost()); }

void TfrmUninstaller::actUninstallSelectedExecute() { UninstallChosenPrograms(UninstallHost()); }

void TfrmUninstaller::actShowSystemExecute() {
  showSystem_ = !showSystem_;
  actShowSystem->SetChecked(showSystem_);
  // The open row is closed before the filter moves entries between the two lists.
  if (TResultData* open = programList_.At(expandedRow_)) open->Expanded = false;
  ApplySystemFilter(programList_, hiddenList_, showSystem_);
  ParkRowControls();
  Edit1.SetText("");
  selected_ = -1;
  expandedRow_ = -1;
  if (Listing()) {
    // As the listing shows them: the first rows, sorted when it ends.
    SetRowCount(std::min(programList_.Count(), kRowsWhileListing));
  } else {
    ShowTotal();
    // After a listing, re-sorting with the chosen key also resets the rows; with no key chosen,
    // all rows are simply shown.
    if (cboSort.ItemIndex() >= 0) {
      cboSortClick();
    } else {
      SetRowCount(programList_.Count());
    }
  }
  // The filter is already applied even if storing the choice fails; only a warning follows.
  if (!WriteShowSystemComponents(showSystem_)) {
    widgets::MessageDlg(ChoiceNotStoredText(), widgets::MsgDlgType::Warning, widgets::MsgDlgButtons::Ok);
  }
}

void TfrmUninstaller::btnChangeClick() { ChangeSelected(UninstallHost()); }

// On close both the shown and the hidden entries go to WriteSnapshot; its result is ignored.
void TfrmUninstaller::FormClose() { (void)WriteSnapshot(programList_, &hiddenList_); }

}  // namespace uninst
