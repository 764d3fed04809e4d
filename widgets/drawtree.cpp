/*
 * Paints a scrolled list of rows of varying height, with optional tree lines, expand buttons,
 * check boxes and a one-column header, and takes its rows from a DrawTreeSource. Reload asks the
 * source for every row once and keeps running tops in tops_, where row i spans tops_[i] to
 * tops_[i+1]. The geometry methods map those content coordinates to client ones, below the header
 * and offset by scrollX_ and scrollY_, which ScrollTo keeps clamped. Clicks, keys and
 * accessibility actions go back to the source, whose selection is the tree's selection, and are
 * followed by Refresh or Reload. Announce compares row states with the last announced ones and
 * raises the matching accessibility events.
 */
#include "widgets/drawtree.h"

#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>

#include "foundation/backends/win32/wide.h"
#include "widgets/metrics.h"
#include "widgets/pictures.h"

namespace widgets {

namespace {

constexpr wchar_t kClassName[] = L"CobaltDrawTree";
constexpr int kLineStep = 16;  // one arrow click or wheel line, at 96 DPI
constexpr int kBoxSize = 13;
constexpr int kBoxMargin = 2;
constexpr int kGlyphSize = 9;

// ExtTextOutW with ETO_OPAQUE and no text fills the rectangle in the background colour without
// creating a brush. It leaves that colour selected in the DC.
void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  SetBkColor(dc, color);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

}  // namespace

DrawTree::~DrawTree() {
  // The window is destroyed first, because WM_DESTROY also closes the themes. CloseThemes nulls
  // its handles, so calling it a second time does nothing.
  DestroyHandle();
  CloseThemes();
}

bool DrawTree::Create(Window& parent, const Bounds& bounds, std::string_view caption, DrawTreeSource& source,
                      const DrawTreeOptions& options) {
  // A second Create, or a parent that has no window yet, is refused.
  if (IsCreated() || !parent.Handle()) return false;
  source_ = &source;
  options_ = options;
  // columnWidth_ is in device pixels. ColumnWidth() never reports less than the client width.
  columnWidth_ = Scale(options.columnWidth);
  const RECT rect{Scale(bounds.x), Scale(bounds.y), Scale(bounds.x + bounds.width), Scale(bounds.y + bounds.height)};
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN;
  if (!CreateOwnWindow(kClassName, WS_EX_CLIENTEDGE, style, caption, rect, parent.Handle(),
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(options.id)))) {
    return false;
  }
  if (options.header) {
    // The header starts with no size; LayoutHeader places it and sizes it to the column.
    header_ = CreateWindowExW(0, WC_HEADERW, nullptr, WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_FULLDRAG, 0, 0, 0, 0,
                              Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (header_) {
      SendMessageW(header_, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), FALSE);
      std::wstring text = found::Widen(options.headerCaption);
      HDITEMW item{};
      item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
      item.fmt = HDF_LEFT | HDF_STRING;
      item.pszText = text.data();
      item.cxy = ColumnWidth();
      SendMessageW(header_, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  // Reload builds tops_ and the scroll ranges that every geometry method reads, so it has to run
  // before anything is painted.
  Reload();
  return true;
}

void DrawTree::Reload() {
  // A negative count from the source counts as none. tops_ always has count + 1 entries and starts
  // at 0.
  const int count = source_ ? std::max(source_->RowCount(), 0) : 0;
  tops_.assign(static_cast<std::size_t>(count) + 1, 0);
  std::vector<AnnouncedRow> states;  // taken on the same pass: the rows are asked once
  states.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const DrawTreeRow row = source_->Row(i);
    // Each row is at least 1 pixel high, so tops_ strictly ascends and each content y falls in
    // exactly one row. Example: heights 20, 0 and 30 give tops 0, 20, 21 and 51.
    tops_[static_cast<std::size_t>(i) + 1] = tops_[static_cast<std::size_t>(i)] + std::max(row.height, 1);
    states.push_back(StateOf(row));
  }
  UpdateScrollBars();
  Repaint();
  // The states gathered above are compared with the last announced ones, so only rows that changed
  // raise events.
  Announce(std::move(states));
}

void DrawTree::Refresh() {
  Repaint();
  if (!source_) return;
  // The source may have gained or lost rows since the last Reload, so states are taken only for
  // rows that both still know.
  const int count = std::min(RowCount(), source_->RowCount());
  std::vector<AnnouncedRow> states;
  states.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) states.push_back(StateOf(source_->Row(i)));
  Announce(std::move(states));
}

void DrawTree::Repaint() {
  if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

int DrawTree::HeaderHeight() const {
  if (!header_) return 0;
  RECT rect{};
  GetWindowRect(header_, &rect);
  return rect.bottom - rect.top;
}

int DrawTree::PageHeight() const { return std::max(static_cast<int>(ClientSize().cy) - HeaderHeight(), 0); }

int DrawTree::ColumnWidth() const { return std::max(columnWidth_, static_cast<int>(ClientSize().cx)); }

void DrawTree::SetColumnWidth(int width) {
  columnWidth_ = std::max(width, 0);
  UpdateScrollBars();
  Repaint();
}

RECT DrawTree::RowRect(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  // Example: with a 24-pixel header, tops_[3] = 60 and scrollY_ = 40, row 3's top is at client y
  // 44.
  const int top = HeaderHeight() + tops_[static_cast<std::size_t>(row)] - scrollY_;
  const int bottom = HeaderHeight() + tops_[static_cast<std::size_t>(row) + 1] - scrollY_;
  return {-scrollX_, top, ColumnWidth() - scrollX_, bottom};
}

int DrawTree::RowAt(int clientY) const {
  const int y = clientY - HeaderHeight() + scrollY_;
  // Returns -1 for a y inside the header band, above the content or below the last row.
  if (clientY < HeaderHeight() || y < 0 || y >= ContentHeight()) return -1;
  // tops_ is ascending: the row is the last one starting at or above y.
  return static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()) - 1;
}

std::pair<int, int> DrawTree::VisibleRows() const {
  const int height = static_cast<int>(ClientSize().cy);
  // The first visible row is the one at the header's lower edge. When the content ends above the
  // client's bottom, the last row counts as the last visible one.
  const int first = RowAt(HeaderHeight());
  if (first < 0) return {-1, -1};
  const int last = RowAt(height - 1);
  return {first, last < 0 ? RowCount() - 1 : last};
}

void DrawTree::InvalidateRow(int row) {
  if (!Handle() || row < 0 || row >= RowCount()) return;
  const RECT rect = RowRect(row);
  RECT client{};
  GetClientRect(Handle(), &client);
  // Rows hidden under the header or below the client area are not invalidated.
  if (rect.bottom <= HeaderHeight() || rect.top >= client.bottom) return;
  InvalidateRect(Handle(), &rect, FALSE);
}

int DrawTree::RowLeft(const DrawTreeRow& row) const {
  const int indent = Scale(options_.indent);
  const bool buttonCell = options_.expandButtons || options_.treeLines;
  // One indent column is kept free for the expand button or the tree line's elbow. Example: with
  // an indent of 19 pixels, depth 2 and that column, the row's content starts at 57 - scrollX_.
  return -scrollX_ + row.depth * indent + (buttonCell ? indent : 0);
}

RECT DrawTree::CheckBoxRect(int row) const {
  if (!options_.checkBoxes || row < 0 || row >= RowCount()) return {};
  const DrawTreeRow info = source_->Row(row);
  if (!info.hasCheckBox) return {};
  const RECT rowRect = RowRect(row);
  const int size = Scale(kBoxSize);
  const int left = RowLeft(info) + Scale(kBoxMargin);
  // The box is centred vertically in the row's box band, not in the whole row.
  const int top = rowRect.top + (BoxBandHeight(info, rowRect) - size) / 2;
  return {left, top, left + size, top + size};
}

int DrawTree::BoxBandHeight(const DrawTreeRow& info, const RECT& rowRect) {
  const int height = rowRect.bottom - rowRect.top;
  // A band greater than 0 keeps the box in the top part of a tall row; otherwise the band is the
  // whole row.
  return info.checkBoxBand > 0 ? std::min(info.checkBoxBand, height) : height;
}

RECT DrawTree::ContentRect(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  RECT rect = RowRect(row);
  rect.left = RowLeft(source_->Row(row));
  // The box's width, its margins and one pixel are skipped whenever the list has check boxes, even
  // on rows without a box, so the texts line up.
  if (options_.checkBoxes) rect.left += Scale(kBoxSize + 2 * kBoxMargin + 1);
  return rect;
}

DrawTreeHit DrawTree::HitTest(POINT client) const {
  const int row = RowAt(client.y);
  if (row < 0 || client.x < 0) return {};
  const RECT rowRect = RowRect(row);
  if (client.x >= rowRect.right) return {};
  const DrawTreeRow info = source_->Row(row);
  const int left = RowLeft(info);
  // The expand button lies in the indent column just left of RowLeft, and only on rows that have
  // children.
  if (options_.expandButtons && info.hasChildren && client.x < left && client.x >= left - Scale(options_.indent)) {
    return {row, DrawTreePart::ExpandButton};
  }
  // The box's hit area includes its margins but only the box band, so a click lower down in a tall
  // row selects the row instead.
  if (options_.checkBoxes && info.hasCheckBox && client.x >= left &&
      client.x < left + Scale(kBoxSize + 2 * kBoxMargin) && client.y < rowRect.top + BoxBandHeight(info, rowRect)) {
    return {row, DrawTreePart::CheckBox};
  }
  return {row, DrawTreePart::Row};
}

void DrawTree::UpdateScrollBars() {
  // updatingBars_ blocks re-entry. Without it, showing a bar resizes the client, sends WM_SIZE and
  // would recurse.
  if (!Handle() || updatingBars_) return;
  // Showing or hiding a bar resizes the client area, which comes back here.
  updatingBars_ = true;
  // The header's height has to be current before PageHeight is read below.
  LayoutHeader();  // the page is what the header leaves
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE;
  // nMax is the last pixel and nPage the visible span. Example: 500 pixels of rows and a 200-pixel
  // page give a range of 0..499 and a top scroll position of 300.
  info.nMax = std::max(ContentHeight() - 1, 0);
  info.nPage = static_cast<UINT>(PageHeight());
  SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
  info.nMax = std::max(ColumnWidth() - 1, 0);
  info.nPage = static_cast<UINT>(ClientSize().cx);
  SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
  updatingBars_ = false;
  // The guard is already off here. ScrollTo returns early when the position did not change, so the
  // second LayoutHeader still sizes the header to the new column width.
  ScrollTo(scrollX_, scrollY_);  // clamps to the new ranges
  LayoutHeader();
}

void DrawTree::ScrollTo(int x, int y) {
  if (!Handle()) return;
  // Horizontal scrolling goes up to the column width minus the client width, and vertical
  // scrolling up to the content height minus the page. Both stop at 0 when everything fits.
  x = std::clamp(x, 0, std::max(ColumnWidth() - static_cast<int>(ClientSize().cx), 0));
  y = std::clamp(y, 0, std::max(ContentHeight() - PageHeight(), 0));
  if (x == scrollX_ && y == scrollY_) return;
  scrollX_ = x;
  scrollY_ = y;
  SetScrollPos(Handle(), SB_HORZ, x, TRUE);
  SetScrollPos(Handle(), SB_VERT, y, TRUE);
  LayoutHeader();
  Repaint();
  // OnScrolled runs only when the position actually moved.
  if (OnScrolled) OnScrolled();
}

void DrawTree::EnsureVisible(int row) {
  if (row < 0 || row >= RowCount()) return;
  const int top = tops_[static_cast<std::size_t>(row)];
  const int bottom = tops_[static_cast<std::size_t>(row) + 1];
  int y = scrollY_;
  // The bottom is fitted first and the top second, so the top wins when the row is taller than the
  // page.
  if (bottom > y + PageHeight()) y = bottom - PageHeight();
  if (top < y) y = top;  // a row taller than the page shows its top
  ScrollTo(scrollX_, y);
}

void DrawTree::SelectRow(int row) {
  // -1 clears the selection. The source is told only when the row really changes, but the row is
  // still scrolled into view and announced.
  if (!source_ || row < -1 || row >= RowCount()) return;
  if (row != source_->SelectedRow()) source_->SelectRow(row);
  EnsureVisible(row);
  Refresh();
}

void DrawTree::LayoutHeader() {
  if (!header_) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  HDLAYOUT layout{};
  WINDOWPOS pos{};
  layout.prc = &client;
  layout.pwpos = &pos;
  SendMessageW(header_, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  // The header is moved left with the horizontal scroll. It is one scroll bar wider than the
  // column, so it also covers the strip above the vertical bar.
  SetWindowPos(header_, nullptr, -scrollX_, 0, ColumnWidth() + scrollX_ + GetSystemMetrics(SM_CXVSCROLL), pos.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  SendMessageW(header_, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // When the width already matches, nothing is sent, so no change notification is raised.
  if (item.cxy == ColumnWidth()) return;
  item.cxy = ColumnWidth();
  // Our own change comes back as HDN_ITEMCHANGED; it is not the user's drag.
  settingHeader_ = true;
  SendMessageW(header_, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  settingHeader_ = false;
}

void DrawTree::Scroll(int bar, int code) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(Handle(), bar, &info);
  const int page = static_cast<int>(info.nPage);
  // The position comes from the tree's own fields rather than from the bar, so both always agree
  // with what is painted.
  int pos = bar == SB_VERT ? scrollY_ : scrollX_;
  switch (code) {
    case SB_LINEUP: pos -= Scale(kLineStep); break;
    case SB_LINEDOWN: pos += Scale(kLineStep); break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;  // 32 bits, unlike the message's HIWORD
    case SB_TOP: pos = 0; break;
    // SB_BOTTOM jumps to nMax; ScrollTo then clamps it to the last full page.
    case SB_BOTTOM: pos = info.nMax; break;
    default: return;
  }
  if (bar == SB_VERT) {
    ScrollTo(scrollX_, pos);
  } else {
    ScrollTo(pos, scrollY_);
  }
}

void DrawTree::CloseThemes() {
  if (buttonTheme_) CloseThemeData(buttonTheme_);
  if (treeTheme_) CloseThemeData(treeTheme_);
  buttonTheme_ = treeTheme_ = nullptr;
  themesOpened_ = false;
}

// A themed check box is drawn when the button theme opened, and the classic frame control
// otherwise.
void DrawTree::DrawCheckBox(HDC dc, const RECT& box, found::CheckState state) {
  if (buttonTheme_) {
    const int part = state == found::CheckState::Checked ? CBS_CHECKEDNORMAL
                     : state == found::CheckState::Mixed ? CBS_MIXEDNORMAL
                                                         : CBS_UNCHECKEDNORMAL;
    DrawThemeBackground(buttonTheme_, dc, BP_CHECKBOX, part, &box, nullptr);
    return;
  }
  UINT flags = DFCS_BUTTONCHECK;
  if (state == found::CheckState::Checked) flags |= DFCS_CHECKED;
  // In the classic style a mixed box replaces the flags, so it is drawn as a three-state box that
  // is checked.
  if (state == found::CheckState::Mixed) flags = DFCS_BUTTON3STATE | DFCS_CHECKED;
  RECT rect = box;
  DrawFrameControl(dc, &rect, DFC_BUTTON, flags);
}

void DrawTree::DrawExpandButton(HDC dc, const RECT& cell, bool expanded) {
  const int size = Scale(kGlyphSize);
  // The glyph is centred in the cell that DrawExpandButton is given.
  const int left = (cell.left + cell.right - size) / 2;
  const int top = (cell.top + cell.bottom - size) / 2;
  RECT glyph{left, top, left + size, top + size};
  if (treeTheme_) {
    DrawThemeBackground(treeTheme_, dc, TVP_GLYPH, expanded ? GLPS_OPENED : GLPS_CLOSED, &glyph, nullptr);
    return;
  }
  // Without a tree theme the glyph is a framed box with a minus sign; a closed row also gets the
  // vertical stroke that turns it into a plus.
  FillSolid(dc, glyph, GetSysColor(COLOR_WINDOW));
  FrameRect(dc, &glyph, GetSysColorBrush(COLOR_GRAYTEXT));
  const int midX = left + size / 2, midY = top + size / 2;
  FillSolid(dc, {left + 2, midY, left + size - 2, midY + 1}, GetSysColor(COLOR_WINDOWTEXT));
  if (!expanded) FillSolid(dc, {midX, top + 2, midX + 1, top + size - 2}, GetSysColor(COLOR_WINDOWTEXT));
}

void DrawTree::PaintRow(HDC dc, int row, const RECT& rect) {
  const DrawTreeRow info = source_->Row(row);
  const bool focused = GetFocus() == Handle();
  const bool selected = source_->SelectedRow() == row;
  COLORREF back = GetSysColor(COLOR_WINDOW);
  if (selected) {
    // A custom selection colour is used whether or not the tree has the focus; otherwise the
    // highlight colour is used when focused and the button face when not.
    back = options_.selectionColor != CLR_DEFAULT ? options_.selectionColor
                                                   : GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  }
  FillSolid(dc, rect, back);

  const int indent = Scale(options_.indent);
  const int left = RowLeft(info);
  if (options_.treeLines) {
    const COLORREF line = GetSysColor(COLOR_GRAYTEXT);
    const int midY = (rect.top + rect.bottom) / 2;
    // continuing is read as a bit mask with one bit per level, and 1u has 32 bits, so only the
    // first 32 levels get lines.
    for (int d = 0; d <= info.depth && d < 32; ++d) {
      const int x = -scrollX_ + d * indent + indent / 2;
      if (d < info.depth) {
        // For ancestor levels, a vertical line is drawn only where that level's bit says the line
        // goes on past this row.
        if (info.continuing & (1u << d)) FillSolid(dc, {x, rect.top, x + 1, rect.bottom}, line);
        continue;
      }
      const bool continues = (info.continuing & (1u << d)) != 0;
      // At the row's own level an elbow is drawn: a vertical line to the middle of the row, or
      // through it when the bit is set, then a horizontal line to the content.
      FillSolid(dc, {x, rect.top, x + 1, continues ? rect.bottom : midY}, line);
      FillSolid(dc, {x, midY, left, midY + 1}, line);
    }
  }
  if (options_.expandButtons && info.hasChildren) {
    DrawExpandButton(dc, {left - indent, rect.top, left, rect.bottom}, info.expanded);
  }
  if (options_.checkBoxes && info.hasCheckBox) DrawCheckBox(dc, CheckBoxRect(row), info.check);

  RECT content = rect;
  // The content starts at the same left edge that ContentRect reports.
  content.left = left + (options_.checkBoxes ? Scale(kBoxSize + 2 * kBoxMargin + 1) : 0);
  // The source paints inside a saved DC state, so its clip, font and colour changes are undone
  // afterwards.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
  SelectObject(dc, FormFont());
  SetBkMode(dc, TRANSPARENT);
  // Highlight text is used only over a highlight background: a selected row that has the focus, or
  // any selected row when a custom selection colour is set.
  const bool highlighted = selected && (focused || options_.selectionColor != CLR_DEFAULT);
  SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  source_->Paint(row, dc, content, selected, focused);
  RestoreDC(dc, saved);
}

void DrawTree::Paint(HDC dc, const RECT& clip) {
  // The themes are opened lazily on the first paint. WM_THEMECHANGED closes them, so the next
  // paint opens them again.
  if (!themesOpened_) {
    buttonTheme_ = OpenThemeData(Handle(), L"BUTTON");
    treeTheme_ = OpenThemeData(Handle(), L"TREEVIEW");
    themesOpened_ = true;
  }
  FillSolid(dc, clip, GetSysColor(COLOR_WINDOW));
  if (!source_) return;
  // Only the rows crossing the clip rectangle: a binary search finds the first.
  int row = RowAt(std::max(clip.top, static_cast<LONG>(HeaderHeight())));
  for (; row >= 0 && row < RowCount(); ++row) {
    const RECT rect = RowRect(row);
    // The rows ascend, so painting stops at the first row that starts below the clip.
    if (rect.top >= clip.bottom) break;
    PaintRow(dc, row, rect);
  }
}

void DrawTree::OnMouseDown(POINT client, bool doubleClick) {
  const DrawTreeHit hit = HitTest(client);
  switch (hit.part) {
    case DrawTreePart::CheckBox:
      // The second click of a double click on a box is one more click.
      source_->ClickCheck(hit.row);
      Refresh();
      break;
    case DrawTreePart::ExpandButton:
      ToggleRow(hit.row);
      break;
    case DrawTreePart::Row:
      SelectRow(hit.row);
      // The row is selected before DoubleClick, so the source sees the double-clicked row as the
      // selected one.
      if (doubleClick) source_->DoubleClick(hit.row);
      break;
    case DrawTreePart::Nowhere:
      break;
  }
}

bool DrawTree::OnKey(UINT key) {
  const int count = RowCount();
  const int selected = source_->SelectedRow();
  const int page = std::max(PageHeight(), 1);
  // Works like RowAt, but on content coordinates, clamped into the content so that it always names
  // a row.
  const auto rowAtContent = [&](int y) {
    y = std::clamp(y, 0, std::max(ContentHeight() - 1, 0));
    return static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()) - 1;
  };
  int target = selected;
  switch (key) {
    // Up with nothing selected goes to row 0. Up from row 0 gives -1, which the clamp at the end
    // turns back into 0.
    case VK_UP: target = selected < 0 ? 0 : selected - 1; break;
    case VK_DOWN: target = selected + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR:
      // PageUp picks the row a page above the selected row's top. Example: a top of 300 and a page
      // of 200 pick the row holding y 100. If that is the same row, because it is taller than the
      // page, the target moves one more row.
      target = selected < 0 ? 0 : rowAtContent(tops_[static_cast<std::size_t>(selected)] - page);
      if (target == selected) --target;
      break;
    case VK_NEXT:
      target = selected < 0 ? 0 : rowAtContent(tops_[static_cast<std::size_t>(selected)] + page);
      if (target == selected) ++target;
      break;
    case VK_SPACE:
      if (selected >= 0 && options_.checkBoxes && source_->Row(selected).hasCheckBox) {
        source_->ClickCheck(selected);
        Refresh();
      }
      // Space is taken even when there is no box to tick.
      return true;
    case VK_RETURN:
      source_->PressEnter(selected);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_SUBTRACT:
    case VK_ADD: {
      // As in the platform's tree: open or close the row, else Left goes to
      // the parent and Right to the first child; the keypad's - and + only
      // close and open.
      if (selected < 0) return true;
      const DrawTreeRow info = source_->Row(selected);
      const bool closing = key == VK_LEFT || key == VK_SUBTRACT;
      // Left or - on an open row with children closes it; Right or + on a closed one opens it.
      if (info.hasChildren && info.expanded == closing) {
        ToggleRow(selected);
        return true;
      }
      if (key == VK_LEFT && info.depth > 0) {
        // The parent is the nearest earlier row with a smaller depth; the walk stops at row 0.
        int parent = selected - 1;
        while (parent > 0 && source_->Row(parent).depth >= info.depth) --parent;
        SelectRow(parent);
      } else if (key == VK_RIGHT && info.hasChildren && selected + 1 < count &&
                 source_->Row(selected + 1).depth > info.depth) {
        SelectRow(selected + 1);
      }
      return true;
    }
    default:
      return false;
  }
  // The target is clamped to the rows, so Down on the last row and End stay in range. An empty
  // list selects nothing.
  if (count > 0) SelectRow(std::clamp(target, 0, count - 1));
  return true;
}

void DrawTree::ToggleRow(int row) {
  source_->ToggleExpanded(row);
  // Reload has to follow, because opening or closing a row changes the row count and every top
  // below it.
  Reload();
  // Rows came or went, so Reload could not match the row's state by index.
  if (IsAccessibleRow(row)) NotifyAccessibleEvent(Handle(), EVENT_OBJECT_STATECHANGE, row + 1);
}

void DrawTree::ShowContextMenu(POINT screen) {
  int row = source_->SelectedRow();
  // A point of {-1, -1} comes from the keyboard. Any other point is a mouse click, and the row
  // under it is used, or -1 below the last row.
  if (screen.x != -1 || screen.y != -1) {
    POINT client = screen;
    ScreenToClient(Handle(), &client);
    row = RowAt(client.y);
  } else {
    // From the keyboard: at the selected row's text, as the platform's lists do.
    POINT client{Scale(4), HeaderHeight() + Scale(4)};
    if (row >= 0 && row < RowCount()) {
      const RECT content = ContentRect(row);
      // The point is kept inside the client area even when the row has scrolled partly out of
      // view.
      client = {std::max(content.left, 0L) + Scale(8),
                std::clamp(content.top + Scale(8), 0L, static_cast<LONG>(ClientSize().cy))};
    }
    screen = client;
    ClientToScreen(Handle(), &screen);
  }
  source_->ContextMenu(row, screen);
}

// ---- Focus order of the floating controls

std::vector<HWND> DrawTree::FloatingTabStops() const {
  // Returns the tree's child windows that are tab stops, visible, enabled and at least partly
  // inside the client area, sorted from top to bottom and then left to right.
  std::vector<std::pair<RECT, HWND>> found;
  RECT client{};
  GetClientRect(Handle(), &client);
  // The client rectangle is mapped to screen coordinates so that it can be compared with
  // GetWindowRect.
  MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!(GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) || !IsWindowVisible(child) || !IsWindowEnabled(child)) {
      continue;
    }
    RECT rect{}, overlap{};
    GetWindowRect(child, &rect);
    if (IntersectRect(&overlap, &rect, &client)) found.emplace_back(rect, child);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
  });
  std::vector<HWND> stops;
  for (const auto& entry : found) stops.push_back(entry.second);
  return stops;
}

bool DrawTree::MoveFocusOnTab(HWND focus, bool backward) {
  const std::vector<HWND> stops = FloatingTabStops();
  if (focus == Handle()) {
    if (backward || stops.empty()) return false;  // the form's order goes on
    SetFocus(stops.front());
    return true;
  }
  HWND own = focus;  // the floating control holding the focus
  while (own && GetParent(own) != Handle()) own = GetParent(own);
  if (!own) return false;
  const auto it = std::find(stops.begin(), stops.end(), own);
  if (backward) {
    // Going back from the first floating control, or from one not in the list, returns the focus
    // to the tree itself.
    SetFocus(it == stops.end() || it == stops.begin() ? Handle() : *(it - 1));
    return true;
  }
  if (it != stops.end() && it + 1 != stops.end()) {
    SetFocus(*(it + 1));
    return true;
  }
  // After the last one: the form's next control after the tree.
  const HWND next = GetNextDlgTabItem(GetAncestor(Handle(), GA_ROOT), Handle(), FALSE);
  SetFocus(next ? next : Handle());
  return true;
}

void DrawTree::TakeFocusFromHiddenControls() {
  const HWND focus = GetFocus();
  // When the focus sits in a child that is hidden, disabled or scrolled out of view, the tree
  // takes it back, so keys do not go to an unseen control.
  if (!focus || focus == Handle() || !IsChild(Handle(), focus)) return;
  HWND own = focus;
  while (GetParent(own) != Handle()) own = GetParent(own);
  const std::vector<HWND> stops = FloatingTabStops();
  if (std::find(stops.begin(), stops.end(), own) == stops.end()) SetFocus(Handle());
}

// ---- Accessibility

DrawTree::AnnouncedRow DrawTree::StateOf(const DrawTreeRow& row) {
  // The box state counts only for rows that have a box.
  return {row.hasCheckBox ? row.check : found::CheckState::Unchecked, row.expanded};
}

void DrawTree::Announce(std::vector<AnnouncedRow> rows) {
  if (!Handle() || !source_) return;
  const int count = static_cast<int>(rows.size());
  // When the row count changed, the indices no longer match, so one reorder event replaces the
  // per-row state events.
  const bool sameRows = rows.size() == announced_.size();
  if (!sameRows) {
    NotifyAccessibleEvent(Handle(), EVENT_OBJECT_REORDER, CHILDID_SELF);
  } else {
    for (int i = 0; i < count; ++i) {
      if (!(rows[static_cast<std::size_t>(i)] == announced_[static_cast<std::size_t>(i)])) {
        // Child ids are row + 1, because 0 is CHILDID_SELF.
        NotifyAccessibleEvent(Handle(), EVENT_OBJECT_STATECHANGE, i + 1);
      }
    }
  }
  announced_ = std::move(rows);

  const int selected = IsAccessibleRow(source_->SelectedRow()) ? source_->SelectedRow() : -1;
  if (selected != announcedSelection_) {
    if (selected >= 0) {
      if (GetFocus() == Handle()) NotifyAccessibleEvent(Handle(), EVENT_OBJECT_FOCUS, selected + 1);
      NotifyAccessibleEvent(Handle(), EVENT_OBJECT_SELECTION, selected + 1);
    } else if (sameRows && announcedSelection_ >= 0 && announcedSelection_ < count) {
      NotifyAccessibleEvent(Handle(), EVENT_OBJECT_SELECTIONREMOVE, announcedSelection_ + 1);
    }
    announcedSelection_ = selected;
    // The name is kept so that a later Announce can tell when only the selected row's text
    // changed.
    announcedName_ = selected >= 0 ? source_->AccessibleName(selected) : std::string();
  } else if (selected >= 0) {
    // A text of the selected row arrived (a size, a count): it is read again.
    std::string name = source_->AccessibleName(selected);
    if (name != announcedName_) {
      announcedName_ = std::move(name);
      NotifyAccessibleEvent(Handle(), EVENT_OBJECT_NAMECHANGE, selected + 1);
    }
  }
}

bool DrawTree::IsAccessibleRow(int row) const {
  // Both counts are checked, because the source may have changed since the last Reload.
  return source_ && row >= 0 && row < RowCount() && row < source_->RowCount() && source_->HasRow(row);
}

int DrawTree::AccessibleChildCount() const { return source_ ? std::min(RowCount(), source_->RowCount()) : 0; }

bool DrawTree::DescribeAccessible(int child, AccessibleElement& element) const {
  const bool outline = options_.role == DrawTreeRole::Outline;
  if (child == CHILDID_SELF) {
    element.name = Text();
    element.role = outline ? ROLE_SYSTEM_OUTLINE : ROLE_SYSTEM_LIST;
    element.state = WindowAccessibleState(Handle());
    return true;
  }
  const int row = child - 1;
  if (!IsAccessibleRow(row)) return false;
  const DrawTreeRow info = source_->Row(row);
  const bool selected = source_->SelectedRow() == row;
  element.name = source_->AccessibleName(row);
  element.role = outline ? ROLE_SYSTEM_OUTLINEITEM : ROLE_SYSTEM_LISTITEM;
  // The platform's tree items tell their level as their value.
  if (outline) element.value = std::to_string(info.depth);
  long state = AcceptsInput(Handle()) ? STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE : STATE_SYSTEM_UNAVAILABLE;
  if (selected) state |= STATE_SYSTEM_SELECTED;
  if (selected && GetFocus() == Handle()) state |= STATE_SYSTEM_FOCUSED;
  const bool box = options_.checkBoxes && info.hasCheckBox;
  if (box && info.check == found::CheckState::Checked) state |= STATE_SYSTEM_CHECKED;
  if (box && info.check == found::CheckState::Mixed) state |= STATE_SYSTEM_MIXED;
  if (info.hasChildren) {
    state |= info.expanded ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
  } else if (info.expanded) {
    state |= STATE_SYSTEM_EXPANDED;  // a row opened to show its details
  }
  const RECT rect = RowRect(row);
  // A row hidden under the header or below the client area is marked offscreen.
  if (rect.bottom <= HeaderHeight() || rect.top >= static_cast<LONG>(ClientSize().cy)) state |= STATE_SYSTEM_OFFSCREEN;
  element.state = state;
  // Cleared and mixed boxes are ticked, as a click does.
  if (box) {
    element.defaultAction = info.check == found::CheckState::Checked ? "Uncheck" : "Check";
  } else if (info.hasChildren) {
    element.defaultAction = info.expanded ? "Collapse" : "Expand";
  } else if (!selected) {
    element.defaultAction = "Select";
  }
  return true;
}

bool DrawTree::AccessibleChildRect(int child, RECT& client) const {
  const int row = child - 1;
  if (!IsAccessibleRow(row)) return false;
  client = RowRect(row);
  // The part across the client area: the column may be wider than the list.
  client.left = std::max(client.left, 0L);
  client.right = std::min(client.right, static_cast<LONG>(ClientSize().cx));
  return true;
}

int DrawTree::AccessibleChildAt(POINT client) const {
  const int row = RowAt(client.y);
  return IsAccessibleRow(row) ? row + 1 : CHILDID_SELF;
}

int DrawTree::AccessibleFocus() const {
  const int selected = source_ ? source_->SelectedRow() : -1;
  return IsAccessibleRow(selected) ? selected + 1 : CHILDID_SELF;
}

// With a single selection that the focus follows, the selected child is also the focused one.
int DrawTree::AccessibleSelection() const { return AccessibleFocus(); }

HRESULT DrawTree::DoAccessibleDefaultAction(int child) {
  AccessibleElement element;
  if (child == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
  if (!DescribeAccessible(child, element)) return E_INVALIDARG;
  if (!AcceptsInput(Handle())) return E_FAIL;  // as a click would not reach it
  const int row = child - 1;
  const DrawTreeRow info = source_->Row(row);
  // Quick and modeless, so done before returning, as a click on the row would.
  if (options_.checkBoxes && info.hasCheckBox) {
    source_->ClickCheck(row);
    Refresh();
  } else if (info.hasChildren) {
    ToggleRow(row);
  } else if (!element.defaultAction.empty()) {
    SelectRow(row);
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }
  return S_OK;
}

HRESULT DrawTree::SelectAccessible(int child, long flags) {
  // Unknown flag bits are rejected before anything else is checked.
  if (flags & ~(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION |
                SELFLAG_EXTENDSELECTION)) {
    return E_INVALIDARG;
  }
  // One row at a time: nothing to extend, and a row cannot be added and removed.
  const bool select = flags & (SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION);
  if ((flags & SELFLAG_EXTENDSELECTION) || (select && (flags & SELFLAG_REMOVESELECTION))) return E_INVALIDARG;
  if (child != CHILDID_SELF && !IsAccessibleRow(child - 1)) return E_INVALIDARG;
  if (!AcceptsInput(Handle())) return E_FAIL;
  if (child == CHILDID_SELF) {
    // The tree itself cannot be selected; it can only take the focus.
    if (flags != SELFLAG_TAKEFOCUS) return E_INVALIDARG;
    SetFocus(Handle());
    return S_OK;
  }
  const int row = child - 1;
  if (flags & SELFLAG_TAKEFOCUS) SetFocus(Handle());
  // The focus follows the selection, so the focused row is the selected one.
  if (select || (flags & SELFLAG_TAKEFOCUS)) {
    SelectRow(row);
  } else if ((flags & SELFLAG_REMOVESELECTION) && source_->SelectedRow() == row) {
    SelectRow(-1);
  }
  return S_OK;
}

LRESULT DrawTree::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel; erasing first would flicker
    case WM_PAINT: {
      PaintDc paint(Handle());
      const RECT clip = paint.paint().rcPaint;
      const int width = clip.right - clip.left, height = clip.bottom - clip.top;
      if (width <= 0 || height <= 0) return 0;
      // Drawn off screen and copied in one go, so no half-painted row shows.
      UniqueMemoryDc memory(CreateCompatibleDC(paint.get()));
      UniqueHbitmap bitmap(CreateCompatibleBitmap(paint.get(), width, height));
      // When the off-screen DC or bitmap cannot be made, the tree paints straight to the screen.
      if (!memory || !bitmap) {
        Paint(paint.get(), clip);
        return 0;
      }
      SelectObjectGuard select(memory.get(), bitmap.get());
      // The viewport is moved by the clip's origin, so Paint draws in client coordinates into a
      // bitmap only the size of the clip.
      SetViewportOrgEx(memory.get(), -clip.left, -clip.top, nullptr);
      Paint(memory.get(), clip);
      BitBlt(paint.get(), clip.left, clip.top, width, height, memory.get(), clip.left, clip.top, SRCCOPY);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client{};
      GetClientRect(Handle(), &client);
      // WM_PRINTCLIENT paints the whole client area straight into the DC it is given, without the
      // off-screen copy.
      Paint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_SIZE:
      UpdateScrollBars();
      Repaint();
      return 0;
    case WM_VSCROLL:
      Scroll(SB_VERT, LOWORD(wParam));
      return 0;
    case WM_HSCROLL:
      Scroll(SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      // wheelRest_ keeps partial deltas from fine-grained wheels. Example: two deltas of 60 make
      // one notch of 120 and leave 0. A positive delta scrolls up.
      wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
      const int notches = wheelRest_ / WHEEL_DELTA;
      wheelRest_ -= notches * WHEEL_DELTA;
      // Example: 3 lines at 96 DPI scroll 48 pixels a notch. The page setting scrolls a whole page
      // instead.
      const int step = lines == WHEEL_PAGESCROLL ? PageHeight() : static_cast<int>(lines) * Scale(kLineStep);
      ScrollTo(scrollX_, scrollY_ - notches * step);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(Handle());
      // The focus is taken first, so the row's paint and accessibility state already show the tree
      // as focused.
      if (source_) OnMouseDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_RBUTTONDOWN:
      SetFocus(Handle());
      // A right click selects the row under the pointer, so the context menu then acts on it.
      if (const int row = RowAt(GET_Y_LPARAM(lParam)); source_ && row >= 0) SelectRow(row);
      return 0;
    case WM_CONTEXTMENU:
      if (!source_) break;
      ShowContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_KEYDOWN:
      if (source_ && OnKey(static_cast<UINT>(wParam))) return 0;
      break;
    case WM_CHAR:
      if (OnCharTyped) OnCharTyped(static_cast<wchar_t>(wParam));
      if (wParam == L' ' || wParam == L'\r') return 0;  // handled at WM_KEYDOWN; no beep
      break;
    case WM_GETDLGCODE: {
      // Arrows and characters stay with the tree. Tab is not requested, so the dialog's navigation
      // still handles it.
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      // With wantsEnter the tree asks for the Enter keydown, so the dialog does not click its
      // default button and OnKey passes the key to PressEnter.
      if (options_.wantsEnter && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_SETFOCUS:
      Repaint();  // the selection colour follows the focus
      // The focus is on the selected row, not just the tree.
      if (source_ && IsAccessibleRow(source_->SelectedRow())) {
        NotifyAccessibleEvent(Handle(), EVENT_OBJECT_FOCUS, source_->SelectedRow() + 1);
      }
      return 0;
    case WM_KILLFOCUS:
      Repaint();
      return 0;
    case WM_GETOBJECT:
      if (LRESULT result = 0; accessible_.Answer(wParam, lParam, result)) return result;
      break;
    case WM_THEMECHANGED:
      CloseThemes();
      Repaint();
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      // Changes the tree makes itself are ignored through settingHeader_. Both the wide and the
      // ANSI notification codes are accepted.
      if (header_ && header.hwndFrom == header_ && !settingHeader_ &&
          (header.code == HDN_ITEMCHANGEDW || header.code == HDN_ITEMCHANGEDA)) {
        const auto& change = *reinterpret_cast<const NMHEADERW*>(lParam);
        if (change.pitem && (change.pitem->mask & HDI_WIDTH)) {
          // The width the user dragged becomes the column width in pixels, and the scroll ranges
          // follow it.
          columnWidth_ = change.pitem->cxy;
          UpdateScrollBars();
          Repaint();
          if (OnColumnResized) OnColumnResized(columnWidth_);
        }
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      CloseThemes();
      // The header is a child window and is destroyed with the tree; clearing the handle stops
      // HeaderHeight and LayoutHeader from using it.
      header_ = nullptr;
      accessible_.Disconnect();
      break;
    default:
      break;
  }
  // Each message that was not answered above goes to the base window.
  return Window::HandleMessage(message, wParam, lParam);
}

}  // namespace widgets
