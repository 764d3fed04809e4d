// The draw tree as accessibility clients and keyboard users meet it: its rows
// as the children of its client object, read and operated through
// IAccessible; the events a screen reader hears; the keys of the platform's
// tree; Tab through the controls the owner floats over the rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "msaa_client.h"
#include "widgets/controls.h"
#include "widgets/drawtree.h"
#include "widgets/metrics.h"
#include "widgets/window.h"

namespace {

using found::CheckState;
using msaatest::AccessibleClient;
using msaatest::EventRecorder;
using widgets::DrawTree;
using Model = found::TreeModel<std::string>;

constexpr long kShownStates =
    STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED | STATE_SYSTEM_EXPANDED | STATE_SYSTEM_COLLAPSED |
    STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED;

RECT ScreenRect(HWND hwnd, RECT rect) {
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// "Section" (open) with "first" (ticked) and "second" (cleared), then "Other"
// (cleared); each row is named by its record.
class AccessibleTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    widgets_test::FlushMessages();
    section = model.Add(nullptr, "Section", CheckState::Checked);
    section->expanded = true;
    first = model.Add(section, "first", CheckState::Checked);
    second = model.Add(section, "second", CheckState::Unchecked);
    other = model.Add(nullptr, "Other", CheckState::Unchecked);
    model.SetCheck(second, CheckState::Unchecked);  // the section becomes mixed
    source = std::make_unique<widgets::TreeModelSource<std::string>>(model);
    source->rowHeight = 20;
    source->AccessibleNameOf = [](const Model::Node& node) { return node.data; };
    ASSERT_TRUE(form.Create({.caption = "Accessible tree", .clientWidth = 400, .clientHeight = 300}));
    ASSERT_TRUE(tree.Create(form, {8, 8, 300, 200}, "Rows", *source, {.expandButtons = true, .treeLines = true}));
    form.Show();
  }
  void Key(UINT key) { SendMessageW(tree.Handle(), WM_KEYDOWN, key, 0); }

  widgets::Form form;
  Model model;
  Model::Node *section = nullptr, *first = nullptr, *second = nullptr, *other = nullptr;
  std::unique_ptr<widgets::TreeModelSource<std::string>> source;
  DrawTree tree;
};

TEST_F(AccessibleTreeTest, RowsAreOutlineItemsWithTheirNameLevelStateActionAndPlace) {
  AccessibleClient client(tree.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  EXPECT_EQ(client.Name(CHILDID_SELF), "Rows");
  EXPECT_EQ(client.Role(CHILDID_SELF), ROLE_SYSTEM_OUTLINE);
  ASSERT_EQ(client.ChildCount(), 4);

  const struct {
    const char* name;
    long child;
    std::string level;
    long states;
    std::string action;
  } cases[] = {
      {"section, its problems differ", 1, "0", STATE_SYSTEM_MIXED | STATE_SYSTEM_EXPANDED, "Check"},
      {"ticked child", 2, "1", STATE_SYSTEM_CHECKED, "Uncheck"},
      {"cleared child", 3, "1", 0, "Check"},
      {"cleared top row without children", 4, "0", 0, "Check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client.Name(c.child), source->NodeAt(static_cast<int>(c.child) - 1)->data);
    EXPECT_EQ(client.Role(c.child), ROLE_SYSTEM_OUTLINEITEM);
    EXPECT_EQ(client.Value(c.child), c.level);
    EXPECT_EQ(client.State(c.child) & kShownStates, c.states);
    EXPECT_NE(client.State(c.child) & STATE_SYSTEM_SELECTABLE, 0);
    EXPECT_EQ(client.DefaultAction(c.child), c.action);
    RECT row = tree.RowRect(static_cast<int>(c.child) - 1);
    row.right = std::min(row.right, static_cast<LONG>(tree.ClientSize().cx));
    const RECT place = client.Location(c.child);
    const RECT expected = ScreenRect(tree.Handle(), row);
    EXPECT_TRUE(EqualRect(&place, &expected));
    EXPECT_EQ(client.HitTest(Centre(expected)), c.child);
  }
  EXPECT_EQ(client.Navigate(NAVDIR_FIRSTCHILD, CHILDID_SELF), 1);
  EXPECT_EQ(client.Navigate(NAVDIR_NEXT, 2), 3);
  EXPECT_EQ(client.Navigate(NAVDIR_NEXT, 4), -1) << "nothing after the last row";
  EXPECT_EQ(client.NameResult(5), E_INVALIDARG) << "no fifth row";
  EXPECT_EQ(client.NameResult(-1), E_INVALIDARG);
  EXPECT_EQ(client.Selection(), -1) << "nothing selected";
}

// The default action is what a click on the box does, cascade included, and
// every row whose box changed is announced.
TEST_F(AccessibleTreeTest, DefaultActionTicksThroughTheModelAndEveryChangedRowIsAnnounced) {
  AccessibleClient client(tree.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  EventRecorder events(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE);
  ASSERT_TRUE(events.Hooked());

  ASSERT_EQ(client.DoDefaultAction(3), S_OK);
  EXPECT_EQ(second->check, CheckState::Checked);
  EXPECT_EQ(section->check, CheckState::Checked);
  EXPECT_NE(client.State(3) & STATE_SYSTEM_CHECKED, 0);
  EXPECT_EQ(client.State(1) & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED), STATE_SYSTEM_CHECKED);
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_STATECHANGE, tree.Handle(), 3));
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_STATECHANGE, tree.Handle(), 1)) << "the section followed";
  EXPECT_EQ(events.Count(EVENT_OBJECT_STATECHANGE, tree.Handle(), 4), 0) << "an unchanged row is not announced";

  events.Clear();
  ASSERT_EQ(client.DoDefaultAction(1), S_OK);
  for (const Model::Node* node : {section, first, second}) EXPECT_EQ(node->check, CheckState::Unchecked);
  for (long child : {1, 2, 3}) {
    SCOPED_TRACE(child);
    EXPECT_TRUE(events.Heard(EVENT_OBJECT_STATECHANGE, tree.Handle(), child));
    EXPECT_EQ(client.DefaultAction(child), "Check");
  }
}

// A form behind a modal dialog takes no input, and no client acts on its
// rows either: a worker may be reading them.
TEST_F(AccessibleTreeTest, BehindAModalDialogTheRowsAreUnavailableAndNotActedOn) {
  AccessibleClient client(tree.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  EnableWindow(form.Handle(), FALSE);
  EXPECT_NE(client.State(3) & STATE_SYSTEM_UNAVAILABLE, 0);
  EXPECT_EQ(client.DoDefaultAction(3), E_FAIL);
  EXPECT_EQ(client.Select(3, SELFLAG_TAKESELECTION), E_FAIL);
  EXPECT_EQ(second->check, CheckState::Unchecked);
  EXPECT_EQ(source->Selected(), nullptr);
  EXPECT_EQ(client.Name(3), "second") << "still read";
  EnableWindow(form.Handle(), TRUE);
  EXPECT_EQ(client.State(3) & STATE_SYSTEM_UNAVAILABLE, 0);
  EXPECT_EQ(client.DoDefaultAction(3), S_OK);
  EXPECT_EQ(second->check, CheckState::Checked);
}

// Rows without boxes: a parent opens and closes, a plain row is selected.
TEST_F(AccessibleTreeTest, WithoutBoxesTheDefaultActionOpensOrSelects) {
  DrawTree plain;
  ASSERT_TRUE(plain.Create(form, {8, 210, 300, 80}, "Plain", *source, {.checkBoxes = false, .expandButtons = true}));
  AccessibleClient client(plain.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  EXPECT_EQ(client.DefaultAction(1), "Collapse");
  EXPECT_EQ(client.DefaultAction(2), "Select");
  EXPECT_EQ(client.State(2) & STATE_SYSTEM_CHECKED, 0) << "no box, no tick";

  ASSERT_EQ(client.DoDefaultAction(2), S_OK);
  EXPECT_EQ(source->Selected(), first);
  EXPECT_EQ(client.DefaultAction(2), "") << "the selected row has nothing more to do";
  EXPECT_EQ(client.DoDefaultAction(2), DISP_E_MEMBERNOTFOUND);

  ASSERT_EQ(client.DoDefaultAction(1), S_OK);
  EXPECT_FALSE(section->expanded);
  EXPECT_EQ(client.ChildCount(), 2);
  EXPECT_EQ(client.Name(2), "Other");
  EXPECT_NE(client.State(1) & STATE_SYSTEM_COLLAPSED, 0);
  EXPECT_EQ(client.DefaultAction(1), "Expand");
}

// A screen reader follows the focus events: each move of the selection by
// the keys, or by a client, is heard with the row it reached.
TEST_F(AccessibleTreeTest, FocusAndSelectionEventsFollowTheKeysAndTheClientsSelect) {
  AccessibleClient client(tree.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  EventRecorder events(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION);
  ASSERT_TRUE(events.Hooked());
  tree.Focus();
  ASSERT_EQ(GetFocus(), tree.Handle());

  Key(VK_DOWN);
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, tree.Handle(), 1));
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_SELECTION, tree.Handle(), 1));
  Key(VK_DOWN);
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, tree.Handle(), 2));
  EXPECT_EQ(client.Focus(), 2);
  EXPECT_EQ(client.Selection(), 2);
  EXPECT_EQ(client.State(2) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED),
            STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED);
  EXPECT_EQ(client.State(1) & STATE_SYSTEM_SELECTED, 0);

  events.Clear();
  ASSERT_EQ(client.Select(4, SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION), S_OK);
  EXPECT_EQ(source->Selected(), other);
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, tree.Handle(), 4));
  EXPECT_EQ(client.Select(4, SELFLAG_REMOVESELECTION), S_OK);
  EXPECT_EQ(source->Selected(), nullptr);
  EXPECT_EQ(client.Selection(), -1);
  EXPECT_EQ(client.Select(1, SELFLAG_EXTENDSELECTION), E_INVALIDARG) << "one row at a time";
  EXPECT_EQ(client.Select(7, SELFLAG_TAKESELECTION), E_INVALIDARG);

  // Coming back to the list puts the screen reader on its selected row.
  SetFocus(form.Handle());
  tree.SelectRow(2);
  events.Pump(nullptr, 200);
  EXPECT_EQ(events.Count(EVENT_OBJECT_FOCUS, tree.Handle(), 3), 0) << "the list has no focus";
  events.Clear();
  tree.Focus();
  EXPECT_TRUE(events.Heard(EVENT_OBJECT_FOCUS, tree.Handle(), 3));
}

// Child ids are rows of the moment: a row whose record is gone is never
// read, and a client holding the object of a destroyed tree is told so.
TEST_F(AccessibleTreeTest, AGoneRowIsNeverReadAndAGoneTreeDisconnects) {
  AccessibleClient client(tree.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  ASSERT_EQ(client.Name(2), "first");

  model.Delete(first);  // the owner has not rebuilt the rows yet
  EXPECT_EQ(client.NameResult(2), E_INVALIDARG);
  EXPECT_EQ(client.State(2), -1);
  EXPECT_EQ(client.DoDefaultAction(3), E_INVALIDARG);
  EXPECT_EQ(second->check, CheckState::Unchecked) << "nothing was ticked through a stale row";
  source->Rebuild();
  tree.Reload();
  EXPECT_EQ(client.ChildCount(), 3);
  EXPECT_EQ(client.Name(2), "second");

  auto gone = std::make_unique<DrawTree>();
  ASSERT_TRUE(gone->Create(form, {8, 210, 300, 80}, "Gone", *source, {}));
  AccessibleClient held(gone->Handle());
  ASSERT_EQ(held.Result(), S_OK);
  ASSERT_EQ(held.ChildCount(), 3);
  gone.reset();
  long count = 0;
  EXPECT_EQ(held.get()->get_accChildCount(&count), RPC_E_DISCONNECTED);
  EXPECT_EQ(held.DoDefaultAction(1), RPC_E_DISCONNECTED);
}

// A control floating over the rows is a window with its own object.
TEST_F(AccessibleTreeTest, HitTestFindsAFloatingControlsOwnObject) {
  widgets::Button button;
  ASSERT_TRUE(button.Create(tree, {40, 2, 80, 16}, "Open"));
  AccessibleClient client(tree.Handle());
  ASSERT_EQ(client.Result(), S_OK);
  const RECT shown = ScreenRect(tree.Handle(), button.BoundsRect());
  EXPECT_EQ(client.HitTest(Centre(shown)), -2) << "an object, not a row";
  RECT window{};
  GetWindowRect(tree.Handle(), &window);
  EXPECT_EQ(client.HitTest({window.right + 20, window.top}), -1) << "outside";
}

// The keys of the platform's tree.
TEST_F(AccessibleTreeTest, LeftGoesToTheParentRightToTheFirstChildMinusAndPlusCloseAndOpen) {
  other->expanded = false;
  const struct {
    const char* name;
    Model::Node* start;
    UINT key;
    Model::Node* selected;
    bool sectionOpen;
  } cases[] = {
      {"left on a child: its parent", second, VK_LEFT, section, true},
      {"left on an open parent: closes it", section, VK_LEFT, section, false},
      {"right on a closed parent: opens it", section, VK_RIGHT, section, true},
      {"right on an open parent: its first child", section, VK_RIGHT, first, true},
      {"right on a row without children: nothing", first, VK_RIGHT, first, true},
      {"left on a top row without children: nothing", other, VK_LEFT, other, true},
      {"keypad minus closes", section, VK_SUBTRACT, section, false},
      {"keypad minus on a closed row: nothing", section, VK_SUBTRACT, section, false},
      {"keypad plus opens", section, VK_ADD, section, true},
      {"keypad plus on an open row stays", section, VK_ADD, section, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int row = -1;
    for (int i = 0; i < source->RowCount(); ++i) {
      if (source->NodeAt(i) == c.start) row = i;
    }
    ASSERT_GE(row, 0);
    tree.SelectRow(row);
    Key(c.key);
    EXPECT_EQ(source->Selected(), c.selected);
    EXPECT_EQ(section->expanded, c.sectionOpen);
    EXPECT_EQ(tree.RowCount(), c.sectionOpen ? 4 : 2);
  }
}

class FloatingTabTest : public AccessibleTreeTest {
 protected:
  void SetUp() override {
    AccessibleTreeTest::SetUp();
    ASSERT_TRUE(before.Create(form, {320, 8, 60, 22}, "Before"));
    // Created lower row first: the order is the reading order, not the creation order.
    ASSERT_TRUE(lower.Create(tree, {20, 60, 60, 22}, "Lower"));
    ASSERT_TRUE(upperRight.Create(tree, {120, 20, 60, 22}, "Upper right"));
    ASSERT_TRUE(upperLeft.Create(tree, {20, 20, 60, 22}, "Upper left"));
    ASSERT_TRUE(parked.Create(tree, {-1000, 20, 60, 22}, "Parked"));
    ASSERT_TRUE(hidden.Create(tree, {20, 100, 60, 22}, "Hidden"));
    hidden.SetVisible(false);
    ASSERT_TRUE(after.Create(form, {320, 40, 60, 22}, "After"));
    // The form's order (creation order) becomes: before, tree, after.
    SetWindowPos(before.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  void TearDown() override { Shift(false); }

  // Tab as the user presses it: through the form's message loop.
  void Tab() {
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    widgets::ProcessMessages();
  }
  static void Shift(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }

  widgets::Button before, after, lower, upperRight, upperLeft, parked, hidden;
};

TEST_F(FloatingTabTest, TabGoesFromTheTreeThroughItsShownControlsInReadingOrderAndOn) {
  const std::vector<HWND> stops = tree.FloatingTabStops();
  EXPECT_EQ(stops, (std::vector<HWND>{upperLeft.Handle(), upperRight.Handle(), lower.Handle()}));

  before.Focus();
  const std::vector<std::pair<const char*, HWND>> forward = {
      {"into the tree", tree.Handle()},          {"its first control", upperLeft.Handle()},
      {"the next on that line", upperRight.Handle()}, {"the line below", lower.Handle()},
      {"on to the form", after.Handle()},
  };
  for (const auto& [name, expected] : forward) {
    SCOPED_TRACE(name);
    Tab();
    EXPECT_EQ(GetFocus(), expected);
  }

  lower.Focus();
  Shift(true);
  const std::vector<std::pair<const char*, HWND>> backward = {
      {"back one", upperRight.Handle()}, {"back to the first", upperLeft.Handle()},
      {"back to the tree", tree.Handle()}, {"out before the tree", before.Handle()},
  };
  for (const auto& [name, expected] : backward) {
    SCOPED_TRACE(name);
    Tab();
    EXPECT_EQ(GetFocus(), expected);
  }
}

TEST_F(FloatingTabTest, AControlParkedWhileFocusedGivesTheFocusToTheTree) {
  upperRight.Focus();
  tree.TakeFocusFromHiddenControls();
  EXPECT_EQ(GetFocus(), upperRight.Handle()) << "still in sight: it keeps the focus";
  upperRight.SetBounds(-1000, 20, 60, 22);
  tree.TakeFocusFromHiddenControls();
  EXPECT_EQ(GetFocus(), tree.Handle());
}

// The context-menu key opens the menu at the selected row, not wherever the
// mouse happens to be.
TEST_F(AccessibleTreeTest, ContextMenuKeyOpensTheMenuAtTheSelectedRow) {
  POINT at{-1, -1};
  Model::Node* row = nullptr;
  source->OnContextMenu = [&](Model::Node* node, POINT screen) {
    row = node;
    at = screen;
  };
  tree.SelectRow(2);
  SendMessageW(tree.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree.Handle()), MAKELPARAM(-1, -1));
  EXPECT_EQ(row, second);
  const RECT shown = ScreenRect(tree.Handle(), tree.RowRect(2));
  EXPECT_TRUE(PtInRect(&shown, at)) << at.x << "," << at.y;
}

}  // namespace
