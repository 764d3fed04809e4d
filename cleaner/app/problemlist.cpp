/*
 * Holds the model behind the main window's problem list: a tree of section rows with problem rows
 * beneath, the selected row, the one row shown expanded with its correction line, and the position
 * and items of the floating correction box and button. Input calls update that state and then
 * re-place the controls through PlaceControls, which uses the TextLeft stored by the last Layout
 * of a problem row. Summaries are recounted from the tree after each change and passed to the
 * progress dialog when one is given. RemoveRows deletes rows while the list is in use and clears
 * the selection and expanded pointers before each delete.
 */
#include "cleaner/app/problemlist.h"

#include "cleaner/app/report.h"
#include "foundation/ioregistry.h"

namespace cleaner {

using found::CheckState;

namespace {

// A section row is a top-level row; a problem row is its child.
bool IsProblemRow(const ProblemNode& node) { return node.parent != nullptr; }

std::string FoundText(int n) {
  if (n == 0) return "No problems found";
  if (n == 1) return "1 problem found";
  return std::to_string(n) + " problems found";
}

std::string SelectedText(int n) {
  if (n == 0) return "No problems selected for repairing";
  if (n == 1) return "1 problem selected for repairing";
  return std::to_string(n) + " problems selected for repairing";
}

// The width of the word before the correction box, blanks included.
constexpr const char* kCorrectionGap = "Correction:    ";

// The bold line of a section row: its caption with " - Analyzing..." while
// its section is scanned, then with its count.
std::string SectionRowText(const TRegData& section) {
  // A count below 1 is read as a section still being scanned. A count of 4 gives the caption
  // followed by "  (4 problems found)".
  return section.ProblemCount < 1 ? section.Caption + " - Analyzing..."
                                  : section.Caption + "  (" + std::to_string(section.ProblemCount) + " problems found)";
}

// The first line of a problem row: where the problem is.
std::string ProblemLocationText(const TRegData& problem) {
  return "Section: " + ProblemLocation(problem);
}

}  // namespace

// A problem with an empty reason is named by its location alone, with no trailing ", ".
std::string RowAccessibleName(const ProblemNode& node) {
  if (!IsProblemRow(node)) return SectionRowText(node.data);
  std::string name = ProblemLocationText(node.data);
  if (!node.data.Reason.empty()) name += ", " + node.data.Reason;
  return name;
}

// Integer rounding with ties to even. 187 gives 18 with rest 7, so 19. 185 stays 18 because 18 is
// even. 175 becomes 18 because 17 is odd.
int RoundTenths(int tenths) {
  int whole = tenths / 10;
  const int rest = tenths % 10;
  if (rest > 5 || (rest == 5 && whole % 2 != 0)) ++whole;
  return whole;
}

// A text height of 11 gives RoundTenths(187) = 19 pixels per unit.
int UnitHeightFor(int textHeight) { return RoundTenths(17 * textHeight); }

ProblemList::ProblemList(ListCanvas& canvas) : canvas_(canvas) {
  // The unit height is measured once, here, from the height of "..." on the canvas.
  unitHeight_ = UnitHeightFor(canvas_.TextHeight("..."));
  Park();
}

// ---- Geometry -------------------------------------------------------------

int ProblemList::HeightFor(const ProblemNode& node) const {
  // A section row is 1 unit, a problem row 2 and the expanded problem row 3. With a unit of 19
  // that is 19, 38 or 57 pixels.
  const int units = !IsProblemRow(node) ? 1 : node.data.Expanded ? 3 : 2;
  return units * unitHeight_;
}

void ProblemList::InitNode(ProblemNode& node) const { node.height = HeightFor(node); }

// A stored height of 0 or less means InitNode has not run; the height is then computed without
// being stored, which keeps this method const.
int ProblemList::RowHeight(const ProblemNode& node) const {
  // A row the worker added is initialised on first use, as the list does.
  return node.height > 0 ? node.height : HeightFor(node);
}

// Problem rows of collapsed sections are left out, so positions summed over this list match what
// is on screen.
std::vector<ProblemNode*> ProblemList::VisibleRows() const {
  std::vector<ProblemNode*> rows;
  for (const auto& section : tree_.Roots()) {
    rows.push_back(section.get());
    if (!section->expanded) continue;
    for (const auto& problem : section->children) rows.push_back(problem.get());
  }
  return rows;
}

Rect ProblemList::DisplayRect(const ProblemNode& node) const {
  // Tops are summed from the first visible row down, starting above the client area by the
  // vertical scroll; each call walks the rows again.
  int top = -scroll_.y;
  for (const ProblemNode* row : VisibleRows()) {
    const int height = RowHeight(*row);
    // The cell runs from the column's left edge to its width, both moved left by the horizontal
    // scroll.
    if (row == &node) return {-scroll_.x, top, columnWidth_ - scroll_.x, top + height};
    top += height;
  }
  return {};  // hidden in a collapsed section, as the list reports it
}

ProblemNode* ProblemList::RowAt(int clientY) const {
  int top = -scroll_.y;
  for (ProblemNode* row : VisibleRows()) {
    const int bottom = top + RowHeight(*row);
    // The ranges are half-open: a y on a row's bottom edge belongs to the next row.
    if (clientY >= top && clientY < bottom) return row;
    top = bottom;
  }
  return nullptr;
}

RowLayout ProblemList::Layout(const ProblemNode& node, const Rect& content) {
  // The text area is inset by kTextMargin on both sides and ends one pixel short of the right and
  // bottom edges.
  const Rect r{content.left + kTextMargin, content.top, content.right - kTextMargin - 1, content.bottom - 1};
  const bool selected = &node == selected_;
  // The focus follows the selection, so the selected row is the focused one.
  TextColor color = selected ? TextColor::HighlightText : TextColor::WindowText;
  const TRegData& d = node.data;
  RowLayout layout;

  if (!IsProblemRow(node)) {
    layout.imageIndex = d.ImageIndex;
    layout.imageLeft = r.left;
    layout.imageTop = r.top + 2;
    layout.texts.push_back({SectionRowText(d), {r.left + 20, r.top, r.right, r.top + unitHeight_}, true, color});
    return layout;
  }

  layout.texts.push_back({ProblemLocationText(d), {r.left, r.top, r.right, r.top + unitHeight_}, false, color});
  // The location line stays in the row's colour; the reason and the correction label are grey
  // unless the row is selected.
  if (!selected) color = TextColor::Grey;
  // The reason starts 0.9 units down. With a unit of 19, RoundTenths(171) = 17, so the reason
  // spans 17 to 34 pixels from the row's top.
  const int reasonStep = RoundTenths(9 * unitHeight_);
  layout.texts.push_back({d.Reason, {r.left, r.top + reasonStep, r.right, r.top + 2 * reasonStep}, false, color});
  // Only the selected row gets the "Correction: " label, kComboHeight tall at the row's bottom,
  // beside where the floating box is placed.
  if (selected) {
    layout.texts.push_back({"Correction: ", {r.left, r.bottom - kComboHeight, r.right, r.bottom}, false, color});
  }
  // PlaceControls offsets the correction box from this left edge.
  textLeft_ = r.left;
  return layout;
}

// ---- Input ----------------------------------------------------------------

void ProblemList::Select(ProblemNode* node) {
  selected_ = node;
  if (!node) return;  // vTree1Change does nothing without a selected row
  // Selecting a collapsed row that has children, such as a section, opens it before the change
  // handling runs.
  if (!node->children.empty() && !node->expanded) ToggleExpansion(node);
  Change(node);
}

void ProblemList::ClickCheck(ProblemNode* node) {
  // Only Checked becomes Unchecked; Unchecked and Mixed both become Checked. Checked then keeps
  // the corrections in step with the new state.
  tree_.SetCheck(node, node->check == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked);
  Checked(node);
}

void ProblemList::PickCorrection(int index) {
  if (!selected_ || !IsProblemRow(*selected_)) return;
  // Corrections are 1-based: item 0 is correction 1 (delete) and item 1 is correction 2 (leave).
  selected_->data.Correction = index + 1;
  controls_.itemIndex = index;
  // Set directly: the check handling must not turn the correction back.
  tree_.SetCheck(selected_, index == 1 ? CheckState::Unchecked : CheckState::Checked);
  PlaceControls();
  UpdateSummary(nullptr);
}

void ProblemList::ToggleExpansion(ProblemNode* node) {
  if (node->children.empty()) return;
  node->expanded = !node->expanded;
  PlaceControls();  // vTree1Expanded / vTree1Collapsed
}

void ProblemList::Scroll(ScrollPos pos) {
  scroll_ = pos;
  PlaceControls();
}

void ProblemList::Resize(int listWidth) {
  // The column only grows. A narrower list keeps the wider column and scrolls it.
  if (columnWidth_ < listWidth) columnWidth_ = listWidth;
}

void ProblemList::Change(ProblemNode* node) {
  // Only one row shows its correction line at a time. The previous row loses Expanded and a
  // problem row is re-measured back to 2 units before the new one grows to 3. Section heights do
  // not depend on Expanded, so sections are not re-measured.
  if (expandedRow_) {
    expandedRow_->data.Expanded = false;
    if (IsProblemRow(*expandedRow_)) InitNode(*expandedRow_);
  }
  node->data.Expanded = true;
  if (IsProblemRow(*node)) InitNode(*node);
  expandedRow_ = node;

  const std::vector<std::string>& texts = CorrectionTexts();
  // Shortcut problems get the shortcut wordings (texts 2 and 3) and a Properties button; every
  // other kind gets the registry wordings.
  if (node->data.Kind == kKindDeleteFile) {
    controls_.buttonHint = "Open this shortcut properties";
    controls_.buttonCaption = "Properties";
    controls_.items = {texts[2], texts[3]};
  } else {
    controls_.buttonHint = "Open this entry in Regedit";
    controls_.buttonCaption = "Open in Regedit";
    controls_.items = {texts[0], texts[1]};
  }
  // A correction outside the two items selects nothing. Correction 0 gives index -1, and
  // correction 3 gives index 2, which is out of range, so itemIndex is -1.
  const int index = node->data.Correction - 1;
  controls_.itemIndex = index >= 0 && index < static_cast<int>(controls_.items.size()) ? index : -1;
  PlaceControls();
}

void ProblemList::Checked(ProblemNode* node) {
  // A problem row is handled alone; a section row hands over each of its problems.
  std::vector<ProblemNode*> rows;
  if (IsProblemRow(*node)) {
    rows.push_back(node);
  } else {
    for (auto& child : node->children) rows.push_back(child.get());
  }
  for (ProblemNode* row : rows) {
    // Correction 1 (delete) becomes 2 (leave) when the box is cleared, and back to 1 when it is
    // ticked. Other correction values are left alone.
    if (row->check == CheckState::Unchecked && row->data.Correction == 1) row->data.Correction = 2;
    if (row->check == CheckState::Checked && row->data.Correction == 2) row->data.Correction = 1;
  }
  // Change runs again on the selection so the box shows any correction remapped above.
  if (selected_) Change(selected_);
  UpdateSummary(nullptr);
}

const std::vector<std::string>& ProblemList::CorrectionTexts() {
  static const std::vector<std::string> texts = {"Delete this entry", "Leave this entry without change",
                                                 "Delete this shortcut", "Leave this shortcut without change"};
  return texts;
}

void ProblemList::PlaceControls() {
  // Section rows and an empty selection have no correction line, so both controls move off screen.
  if (!selected_ || !IsProblemRow(*selected_)) {
    Park();
    return;
  }
  // For a selected row inside a collapsed section DisplayRect is empty, so the box's top comes out
  // as 0 - 22 - 1 = -23.
  const Rect r = DisplayRect(*selected_);
  // The box starts after the measured width of "Correction:    ", which includes its trailing
  // blanks.
  controls_.comboLeft = r.left + textLeft_ + canvas_.TextWidth(kCorrectionGap);
  controls_.comboTop = r.bottom - kComboHeight - 1;
  // The button sits 10 pixels right of the box, using the box's current width, on the same top.
  controls_.buttonLeft = controls_.comboLeft + comboWidth_ + 10;
  controls_.buttonTop = controls_.comboTop;
}

void ProblemList::Park() {
  controls_.comboLeft = kParkedLeft;
  controls_.buttonLeft = kParkedLeft;
}

// ---- Main window steps -----------------------------------------------------

void ProblemList::ClearForScan() {
  tree_.Clear();
  ignored_ = 0;
  // The pointers are cleared together with the tree, whose rows they pointed into.
  expandedRow_ = nullptr;
  selected_ = nullptr;
  PlaceControls();
}

const Summary& ProblemList::UpdateSummary(FinishDialogHost* dialog) {
  // Only problem rows are counted; section rows' boxes add nothing.
  Summary s;
  for (const auto& section : tree_.Roots()) {
    for (const auto& problem : section->children) {
      ++s.found;
      if (problem->check == CheckState::Checked) ++s.selected;
    }
  }
  s.foundText = FoundText(s.found);
  s.selectedText = SelectedText(s.selected);
  // With 3 problems found and 1 ticked, finishedText is "3 problems found,1 problem selected for
  // repairing."
  s.label = std::string("Summary of found problems: ") + " (" + s.foundText + "," + s.selectedText + ")";
  s.finishedText = s.foundText + "," + s.selectedText + ".";
  s.ignored = ignored_;
  // The ignored count from the last scan is added to every later summary, including those from
  // ticks and corrections, until ClearForScan resets it.
  if (ignored_ > 0) s.finishedText += "\r\n" + IgnoredText(ignored_);
  summary_ = s;
  if (dialog) dialog->ShowFinished(s.finishedText, s.found);
  return summary_;
}

const Summary& ProblemList::ScanFinished(FinishDialogHost* dialog, int ignored) {
  ignored_ = ignored;
  return UpdateSummary(dialog);
}

std::string IgnoredText(int count) {
  if (count == 1) return "1 problem on your ignore list was not listed.";
  return std::to_string(count) + " problems on your ignore list were not listed.";
}

std::string RepairFinishedText(const RepairOutcome& outcome) {
  // A failed backup takes precedence, since nothing was repaired then. Otherwise 2 failures give
  // "2 of the selected problems could not be repaired."
  if (!outcome.backupWritten) return kBackupFailedText;
  if (outcome.failed > 0) return std::to_string(outcome.failed) + kNotRepairedSuffix;
  return kRepairedText;
}

void ProblemList::RemoveRows(const std::function<bool(const ProblemNode&)>& gone) {
  // Sections, and below them the leaving problems, are collected before any delete, so the tree is
  // not changed while its lists are walked.
  std::vector<ProblemNode*> sections;
  for (const auto& section : tree_.Roots()) sections.push_back(section.get());
  const auto forget = [this](const ProblemNode* row) {
    // Each pointer is cleared before its row is deleted, so neither is left pointing at a freed
    // row.
    if (expandedRow_ == row) expandedRow_ = nullptr;
    if (selected_ == row) selected_ = nullptr;  // the list drops a deleted row from its selection
  };

  for (ProblemNode* section : sections) {
    std::vector<ProblemNode*> leaving;
    for (const auto& problem : section->children) {
      if (gone(*problem)) leaving.push_back(problem.get());
    }
    for (ProblemNode* problem : leaving) {
      forget(problem);
      tree_.Delete(problem);
    }
    // A section left without problems is deleted, including one that had none before this call.
    if (section->children.empty()) {
      forget(section);
      tree_.Delete(section);
    }
  }

  // Every section still in the tree has at least one problem, so front() is a row. The box takes
  // the shared state of its problems, or Mixed if any differs, and the count becomes the number of
  // rows left.
  for (const auto& section : tree_.Roots()) {
    const auto& problems = section->children;
    CheckState state = problems.front()->check;
    for (const auto& problem : problems) {
      if (problem->check != state) state = CheckState::Mixed;
    }
    section->check = state;
    section->data.ProblemCount = static_cast<std::int32_t>(problems.size());
  }
}

const Summary& ProblemList::RepairFinished(FinishDialogHost* dialog, const RepairOutcome& outcome) {
  RemoveRows([](const ProblemNode& row) { return row.data.Repaired; });
  UpdateSummary(dialog);
  PlaceControls();
  // UpdateSummary has already passed the summary to the dialog; the repair text is passed after
  // it, so it is the last text the dialog receives.
  if (dialog) dialog->ShowFinished(RepairFinishedText(outcome), 0);
  return summary_;
}

const Summary& ProblemList::RemoveIgnored(const IgnoreList& ignored) {
  RemoveRows([&](const ProblemNode& row) { return ignored.Hides(row.data); });
  UpdateSummary(nullptr);
  PlaceControls();
  return summary_;
}

OpenTarget ProblemList::SelectedTarget() const {
  if (!selected_) return {};
  const TRegData& d = selected_->data;
  // The root's name is joined straight to the key path.
  const std::string registryPath = found::RootKeyToName(d.RootKey) + d.KeyPath;
  switch (d.Kind) {
    case kKindDeleteKey:
      return {OpenTarget::Kind::RegistryKey, registryPath, ""};
    case kKindDeleteValue:
      return {OpenTarget::Kind::RegistryKey, registryPath, d.ValueName.empty() ? "(Default)" : d.ValueName};
    case kKindDeleteFile:
      // A shortcut path with no backslash or colon has no folder part, so nothing is opened.
      if (d.KeyPath.find_last_of("\\:") == std::string::npos) return {};
      return {OpenTarget::Kind::FileProperties, d.KeyPath, ""};
    default:
      return {};
  }
}

}  // namespace cleaner
