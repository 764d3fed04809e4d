// Ticks, corrections, the summary, the end of a repair and what
// "Open in Regedit" opens.
#include <string>
#include <vector>

#include "list_fixture.h"

namespace apptest {
namespace {

using cleaner::kKindDeleteFile;
using cleaner::kKindDeleteKey;
using cleaner::kKindDeleteValue;
using cleaner::OpenTarget;
using cleaner::ProblemNode;
using found::CheckState;

// Backup written and no problem failed: the outcome that ends a repair with the success text, as
// the end-text table further down shows.
constexpr cleaner::RepairOutcome kAllRepaired{true, 0};

// One-letter aliases of the three check states keep the expectation tables short; M is what a
// section shows when its problems disagree.
constexpr auto C = CheckState::Checked;
constexpr auto U = CheckState::Unchecked;
constexpr auto M = CheckState::Mixed;

// A problem's tick and its correction move together: ticked means correction 1 and unticked means
// correction 2, and the box index is the correction minus one, so correction 2 shows item 1.
TEST_F(ListTest, ToggledProblemSwitchesItsCorrectionBothWays) {
  struct Case {
    const char* name;
    int kind;
    std::vector<std::string> items;
    std::string caption, hint;
  };
  // The box items, button caption and hint follow the row's kind alone; the registry case is given
  // a file path too and still gets the registry texts.
  const std::vector<Case> cases = {
      {"registry entry", kKindDeleteValue, {"Delete this entry", "Leave this entry without change"},
       "Open in Regedit", "Open this entry in Regedit"},
      {"shortcut", kKindDeleteFile, {"Delete this shortcut", "Leave this shortcut without change"}, "Properties",
       "Open this shortcut properties"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty tree, so rows from the previous case do not count in the
    // summary.
    list_.ClearForScan();
    ProblemNode* section = AddSection("S");
    ProblemNode* row = AddProblem(section, c.kind, "C:\\x\\y.lnk");
    // The second problem stays ticked, which shows that a toggle touches one row and makes the
    // section mixed rather than unticked.
    ProblemNode* other = AddProblem(section, c.kind, "C:\\x\\z.lnk");
    list_.Select(row);
    EXPECT_EQ(list_.Controls().items, c.items);
    EXPECT_EQ(list_.Controls().buttonCaption, c.caption);
    EXPECT_EQ(list_.Controls().buttonHint, c.hint);
    EXPECT_EQ(list_.Controls().itemIndex, 0);

    // Unticking the selected row sets its correction to 2, moves the box to item 1, turns the
    // section mixed and leaves only the other row counted.
    list_.ClickCheck(row);
    EXPECT_EQ(row->check, U);
    EXPECT_EQ(row->data.Correction, 2);
    EXPECT_EQ(list_.Controls().itemIndex, 1) << "the box shows the new correction";
    EXPECT_EQ(section->check, M);
    EXPECT_EQ(other->data.Correction, 1) << "only the toggled row";
    EXPECT_EQ(list_.CurrentSummary().selected, 1);

    // A second click undoes all of it; with both rows ticked again the section returns to checked
    // and the count to 2.
    list_.ClickCheck(row);
    EXPECT_EQ(row->check, C);
    EXPECT_EQ(row->data.Correction, 1);
    EXPECT_EQ(list_.Controls().itemIndex, 0);
    EXPECT_EQ(section->check, C);
    EXPECT_EQ(list_.CurrentSummary().selected, 2);
  }
}

// Clicking a section gives every one of its problems the section's new state and the matching
// correction, and leaves other sections alone.
TEST_F(ListTest, ToggledSectionCarriesTicksAndCorrectionsToItsProblemsOnly) {
  ProblemNode* a = AddSectionWith("A", 3);
  ProblemNode* b = AddSectionWith("B", 1);
  // A problem of A is selected so the box shows how the section click reaches the selected row.
  list_.Select(a->children[1].get());

  // A starts ticked, so the click unticks it: its three problems go to correction 2, the box to
  // item 1, and only B's single problem stays selected.
  list_.ClickCheck(a);
  EXPECT_EQ(a->check, U);
  for (const auto& p : a->children) {
    EXPECT_EQ(p->check, U);
    EXPECT_EQ(p->data.Correction, 2);
  }
  EXPECT_EQ(b->check, C);
  EXPECT_EQ(b->children[0]->data.Correction, 1);
  EXPECT_EQ(list_.Controls().itemIndex, 1);
  EXPECT_EQ(list_.CurrentSummary().selectedText, "1 problem selected for repairing");

  // A mixed section becomes ticked as a whole.
  list_.ClickCheck(a->children[0].get());
  // The rest of the test relies on A starting mixed, so it stops here if the single click did not
  // make it so.
  ASSERT_EQ(a->check, M);
  // Clicking a mixed section ticks all its problems rather than unticking them; the count is then
  // A's three plus B's one, which is 4.
  list_.ClickCheck(a);
  EXPECT_EQ(a->check, C);
  for (const auto& p : a->children) {
    EXPECT_EQ(p->check, C);
    EXPECT_EQ(p->data.Correction, 1);
  }
  EXPECT_EQ(list_.CurrentSummary().selected, 4);
}

// Ticking a row that is not selected must not move the selection, the expanded row or the box away
// from the selected row.
TEST_F(ListTest, ToggleOfAnotherRowKeepsTheSelectionAndItsExpandedRow) {
  ProblemNode* a = AddSectionWith("A", 2);
  ProblemNode* selected = a->children[0].get();
  ProblemNode* clicked = a->children[1].get();
  list_.Select(selected);
  list_.ClickCheck(clicked);
  EXPECT_EQ(list_.Selected(), selected);
  EXPECT_EQ(list_.ExpandedRow(), selected);
  EXPECT_EQ(list_.Controls().itemIndex, 0) << "the selected row's correction";
  EXPECT_EQ(clicked->data.Correction, 2);
  // The clicked row is expected at two units high even though it is not the expanded one.
  EXPECT_EQ(list_.RowHeight(*clicked), 2 * list_.UnitHeight());
}

// Picking an item sets the selected problem's correction to the item plus one and its tick to
// match (item 0 ticks, item 1 unticks); the section box is then recounted from its problems.
TEST_F(ListTest, PickedCorrectionSetsTheBoxAndTheSectionFollows) {
  ProblemNode* a = AddSectionWith("A", 2);
  ProblemNode* first = a->children[0].get();
  ProblemNode* second = a->children[1].get();
  list_.Select(first);

  struct Step {
    const char* name;
    ProblemNode* select;
    int item;
    std::vector<int> corrections;
    std::vector<CheckState> checks;  // first, second, section
    int selectedCount;
  };
  // Steps run in order on the same two rows, each from the state the previous one left; e.g. the
  // first picks item 1 on the first row, giving corrections {2, 1}, checks {U, C}, a mixed section
  // and 1 ticked; the fourth repeats the third and must change nothing.
  const std::vector<Step> steps = {
      {"leave one of two unchanged", first, 1, {2, 1}, {U, C, M}, 1},
      {"leave the other too", second, 1, {2, 2}, {U, U, U}, 0},
      {"delete it again", second, 0, {2, 1}, {U, C, M}, 1},
      {"picking the same item again", second, 0, {2, 1}, {U, C, M}, 1},
      {"back to delete everything", first, 0, {1, 1}, {C, C, C}, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    list_.Select(step.select);
    list_.PickCorrection(step.item);
    EXPECT_EQ(first->data.Correction, step.corrections[0]);
    EXPECT_EQ(second->data.Correction, step.corrections[1]);
    EXPECT_EQ(first->check, step.checks[0]);
    EXPECT_EQ(second->check, step.checks[1]);
    EXPECT_EQ(a->check, step.checks[2]);
    EXPECT_EQ(list_.Controls().itemIndex, step.item);
    EXPECT_EQ(list_.CurrentSummary().selected, step.selectedCount);
    // While a problem row is selected the box stays beside it and is never moved to the parked
    // position.
    EXPECT_NE(list_.Controls().comboLeft, cleaner::ProblemList::kParkedLeft);
  }
}

// Picking only acts on a selected problem row: with nothing or a section row selected, item 1 must
// leave every correction at 1 and every box ticked.
TEST_F(ListTest, PickedCorrectionWithoutASelectedProblemDoesNothing) {
  ProblemNode* a = AddSectionWith("A", 1);
  ProblemNode* row = a->children[0].get();
  // The cast gives the braced list one element type; nullptr alone next to a ProblemNode pointer
  // would not deduce a single initializer list type.
  for (ProblemNode* selected : {static_cast<ProblemNode*>(nullptr), a}) {
    SCOPED_TRACE(selected ? "section row" : "no row");
    list_.Select(selected);
    list_.PickCorrection(1);
    EXPECT_EQ(row->check, C);
    EXPECT_EQ(row->data.Correction, 1);
    EXPECT_EQ(a->data.Correction, 1);
    EXPECT_EQ(a->check, C);
  }
}

// Found counts every problem row and selected counts the ticked ones; both read "No problems" at
// zero and drop the plural at one.
TEST_F(ListTest, SummaryCountsFoundAndTickedProblems) {
  struct Case {
    const char* name;
    int problemsA, problemsB;
    int cleared;  // of A's problems, from the first
    std::string found, selected;
  };
  // In the case over two sections, A has two problems with its first cleared and B has one, so 3
  // are found and 2 selected.
  const std::vector<Case> cases = {
      {"empty list", 0, 0, 0, "No problems found", "No problems selected for repairing"},
      {"one ticked", 1, 0, 0, "1 problem found", "1 problem selected for repairing"},
      {"one cleared", 1, 0, 1, "1 problem found", "No problems selected for repairing"},
      {"over two sections", 2, 1, 1, "3 problems found", "2 problems selected for repairing"},
      {"two digits", 7, 5, 0, "12 problems found", "12 problems selected for repairing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list_.ClearForScan();
    if (c.problemsA) {
      ProblemNode* a = AddSectionWith("A", c.problemsA);
      // Clicking a row's box unticks it, so the first c.cleared problems of A drop out of the
      // selected count.
      for (int i = 0; i < c.cleared; ++i) list_.ClickCheck(a->children[i].get());
    }
    if (c.problemsB) AddSectionWith("B", c.problemsB);
    AddSection("Still scanning");  // a header without problems counts nothing

    RecordingDialog dialog;
    const cleaner::Summary& s = list_.UpdateSummary(&dialog);
    EXPECT_EQ(s.foundText, c.found);
    EXPECT_EQ(s.selectedText, c.selected);
    // The label puts two blanks before the parenthesis and joins the two texts with a comma and no
    // blank.
    EXPECT_EQ(s.label, "Summary of found problems:  (" + c.found + "," + c.selected + ")");
    // The dialog gets one call: both texts joined by a comma and ended with a full stop, with the
    // number found, which leaves out the empty header.
    EXPECT_EQ(dialog.calls, (std::vector<FinishedCall>{{c.found + "," + c.selected + ".", c.problemsA + c.problemsB}}));
    EXPECT_EQ(list_.CurrentSummary().label, s.label);
  }
}

// Before any update the label carries no counts and the found text is empty; a null dialog still
// lets UpdateSummary count the two problems.
TEST_F(ListTest, SummaryReachesNoDialogWhenNoneIsShownAndStartsAtTheInitialLabel) {
  EXPECT_EQ(list_.CurrentSummary().label, "Summary of found problems:");
  EXPECT_EQ(list_.CurrentSummary().foundText, "");
  AddSectionWith("A", 2);
  EXPECT_EQ(list_.UpdateSummary(nullptr).found, 2);
}

class RepairTest : public ListTest {
 protected:
  void SetUp() override { Build(); }
  // A: a0 repaired, a1 cleared, a2 ticked. B: both repaired. C: c0 cleared.
  void Build() {
    // Build starts from an empty tree, so a test may call it again to restore the layout after a
    // repair has removed rows.
    list_.ClearForScan();
    a_ = AddSectionWith("A", 3);
    b_ = AddSectionWith("B", 2);
    c_ = AddSectionWith("C", 1);
    // Clicking the boxes of a1 and c0 clears them; the repaired flags are set on the data
    // directly, as a finished repair would leave them.
    list_.ClickCheck(a_->children[1].get());
    list_.ClickCheck(c_->children[0].get());
    a_->children[0]->data.Repaired = true;
    for (const auto& p : b_->children) p->data.Repaired = true;
    a1_ = a_->children[1].get();
    a2_ = a_->children[2].get();
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& s : list_.Tree().Roots()) out.push_back(s->data.Caption);
    return out;
  }
  ProblemNode *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *a1_ = nullptr, *a2_ = nullptr;
};

TEST_F(RepairTest, RemovesRepairedRowsAndEmptiedSectionsAndRecounts) {
  list_.Select(a2_);
  RecordingDialog dialog;
  // B's two problems and a0 were repaired, so B is emptied and removed while A keeps a1 and a2 and
  // C keeps c0.
  const cleaner::Summary& s = list_.RepairFinished(&dialog, kAllRepaired);

  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "C"}));
  ASSERT_EQ(a_->children.size(), 2u);
  EXPECT_EQ(a_->children[0].get(), a1_);
  // The section counts come from the rows left, not from what was added: A 2, C 1.
  EXPECT_EQ(a_->data.ProblemCount, 2);
  EXPECT_EQ(a_->check, M) << "one cleared and one ticked problem left";
  EXPECT_EQ(c_->data.ProblemCount, 1);
  EXPECT_EQ(c_->check, U);
  // Five rows remain: A with a1 and a2, and C with c0.
  EXPECT_EQ(list_.Tree().TotalCount(), 5u);

  EXPECT_EQ(s.foundText, "3 problems found");
  EXPECT_EQ(s.selectedText, "1 problem selected for repairing");
  // The dialog first gets the refreshed summary with its 3 problems, then the repaired text with
  // 0.
  EXPECT_EQ(dialog.calls, (std::vector<FinishedCall>{{"3 problems found,1 problem selected for repairing.", 3},
                                                     {cleaner::kRepairedText, 0}}));
  EXPECT_EQ(list_.ExpandedRow(), a2_) << "a surviving row stays expanded";
  // The box follows the expanded row to its new place, 23 above the bottom of its display
  // rectangle.
  EXPECT_EQ(list_.Controls().comboTop, list_.DisplayRect(*a2_).bottom - 23) << "placed over its new position";
}

// When the selected row is removed, whether a repaired problem or a section the repair emptied,
// the list forgets selection and expansion and parks the box.
TEST_F(RepairTest, ForgetsRemovedExpandedAndSelectedRows) {
  struct Case {
    const char* name;
    bool selectRepairedProblem;  // else the section row of B
  };
  for (const Case& c : {Case{"repaired problem row", true}, Case{"removed section row", false}}) {
    SCOPED_TRACE(c.name);
    // Build runs per case because the previous case's repair removed B.
    Build();
    list_.Select(c.selectRepairedProblem ? b_->children[1].get() : b_);
    list_.RepairFinished(nullptr, kAllRepaired);
    EXPECT_EQ(list_.ExpandedRow(), nullptr);
    EXPECT_EQ(list_.Selected(), nullptr);
    EXPECT_EQ(list_.Controls().comboLeft, cleaner::ProblemList::kParkedLeft);
  }
}

// The repair end recounts every section: headers with no problem rows are dropped, and each
// section's box and count are set from its children.
TEST_F(ListTest, RepairDropsHeadersWithoutProblemsAndMendsSectionBoxes) {
  ProblemNode* a = AddSectionWith("A", 2);
  AddSection("Stopped while scanning");  // a header that never got problem rows
  // Boxes set out of step with their problems, as only the recount mends them.
  a->check = U;
  a->data.ProblemCount = 9;
  RecordingDialog dialog;
  list_.RepairFinished(&dialog, kAllRepaired);
  ASSERT_EQ(list_.Tree().Roots().size(), 1u);
  EXPECT_EQ(list_.Tree().Roots()[0].get(), a);
  // With both problems still ticked, A is checked again and its count is 2, not the stale 9.
  EXPECT_EQ(a->check, C);
  EXPECT_EQ(a->data.ProblemCount, 2);
  // The summary comes first, so the end text is the second call.
  ASSERT_EQ(dialog.calls.size(), 2u);
  EXPECT_EQ(dialog.calls[1], (FinishedCall{"Your selected problems have been successfully repaired.", 0}));
}

TEST_F(ListTest, RepairEndTextTellsWhatWasNotRepaired) {
  struct Case {
    const char* name;
    cleaner::RepairOutcome outcome;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"all repaired", {true, 0}, "Your selected problems have been successfully repaired."},
      {"two left", {true, 2}, "2 of the selected problems could not be repaired."},
      {"no backup", {false, 0}, "The backup could not be written. Nothing was repaired."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list_.ClearForScan();
    ProblemNode* a = AddSectionWith("A", 2);
    // A row is marked repaired only when the outcome says all were, keeping the tree in step with
    // the outcome.
    a->children[0]->data.Repaired = c.outcome.backupWritten && c.outcome.failed == 0;
    RecordingDialog dialog;
    list_.RepairFinished(&dialog, c.outcome);
    ASSERT_FALSE(dialog.calls.empty());
    // Whatever the outcome, the last dialog call carries the end text and a count of 0.
    EXPECT_EQ(dialog.calls.back(), (FinishedCall{c.text, 0}));
  }
}

TEST_F(ListTest, OpenTargetFollowsTheKindOfTheSelectedRow) {
  ProblemNode* section = AddSection("S", found::kHkeyCurrentUser);
  struct Case {
    const char* name;
    int kind;
    std::string keyPath, valueName;
    OpenTarget::Kind target;
    std::string path, jumpValue;
  };
  // Registry rows expect HKEY_LOCAL_MACHINE in their path though the section is under
  // HKEY_CURRENT_USER, so the root comes from the row; an unnamed value jumps to "(Default)" and a
  // shortcut with no folder gives nothing to open.
  const std::vector<Case> cases = {
      {"key", kKindDeleteKey, "\\Software\\Gone", "", OpenTarget::Kind::RegistryKey,
       "HKEY_LOCAL_MACHINE\\Software\\Gone", ""},
      {"named value", kKindDeleteValue, "\\Software\\Run", "Tool", OpenTarget::Kind::RegistryKey,
       "HKEY_LOCAL_MACHINE\\Software\\Run", "Tool"},
      {"default value", kKindDeleteValue, "\\Software\\Run", "", OpenTarget::Kind::RegistryKey,
       "HKEY_LOCAL_MACHINE\\Software\\Run", "(Default)"},
      {"shortcut", kKindDeleteFile, "C:\\Links\\Old.lnk", "", OpenTarget::Kind::FileProperties,
       "C:\\Links\\Old.lnk", ""},
      {"shortcut without a folder", kKindDeleteFile, "Old.lnk", "", OpenTarget::Kind::None, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case adds its row to the same section and selects it, so earlier rows do not affect the
    // target.
    ProblemNode* row = AddProblem(section, c.kind, c.keyPath, c.valueName);
    list_.Select(row);
    const OpenTarget t = list_.SelectedTarget();
    EXPECT_EQ(t.kind, c.target);
    EXPECT_EQ(t.path, c.path);
    EXPECT_EQ(t.valueName, c.jumpValue);
  }

  // A section row names a bare root, which the registry jump rejects.
  list_.Select(section);
  // A section row gives a key target whose path is only the section's root name.
  const OpenTarget header = list_.SelectedTarget();
  EXPECT_EQ(header.kind, OpenTarget::Kind::RegistryKey);
  EXPECT_EQ(header.path, "HKEY_CURRENT_USER");
  list_.Select(nullptr);
  EXPECT_EQ(list_.SelectedTarget().kind, OpenTarget::Kind::None);
}

}  // namespace
}  // namespace apptest
