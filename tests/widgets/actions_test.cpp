/*
 * Tests how an Action's update, caption, checked state, visibility and lifetime reach the buttons
 * and menu items bound to it. RepairForm builds a form with one File menu item bound to an action
 * whose update simply returns a flag the test toggles. Tests simulate menu opening, commands, idle
 * passes and keystrokes with Win32 messages, then read the resulting state back through Win32 menu
 * and window queries. Modal loops are driven from idle handlers or posted callbacks, which close
 * the form when done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "widgets/actions.h"
#include "widgets/controls.h"
#include "widgets/gui_dispatcher.h"
#include "widgets/menus.h"
#include "widgets/window.h"

namespace {

using widgets::Action;
using widgets::Button;
using widgets::Form;
using widgets::MainMenu;
using widgets::Menu;

bool IsGrayed(const Menu& menu, int id) { return (GetMenuState(menu.Handle(), id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Menu text longer than 127 characters comes back cut.
std::wstring MenuText(const Menu& menu, int id) {
  wchar_t text[128] = {};
  GetMenuStringW(menu.Handle(), id, text, 128, MF_BYCOMMAND);
  return text;
}

// A form with File > Repair bound to an action whose update returns `allowed`.
struct RepairForm {
  bool allowed = false;
  int executed = 0;
  // The update returns allowed and the execute counts runs in executed, so tests can steer and
  // observe the action.
  Action actRepair{"&Repair", [this] { ++executed; }, [this] { return allowed; }};
  Form form;
  MainMenu menu;
  Menu* file = nullptr;
  int repairId = 0;

  RepairForm() {
    // ADD_FAILURE records the problem and lets construction finish, where a fatal assertion would
    // only leave the constructor early.
    if (!form.Create({.caption = "Cleaner"})) ADD_FAILURE() << "no form";
    file = &menu.AddSubmenu("&File");
    // The key pair gives the item Ctrl+R, which shows up in the menu text checked below.
    repairId = file->AddItem(actRepair, {'R', true});
    if (!menu.AttachTo(form)) ADD_FAILURE() << "no menu bar";
  }
  void OpenFileMenu() {
    // Sent as Windows sends it when a popup opens: the menu handle in wParam, and position 0 with
    // the not-a-system-menu flag in lParam.
    SendMessageW(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file->Handle()), MAKELPARAM(0, FALSE));
  }
};

TEST(Actions, OpeningAMenuAppliesTheUpdateToItsItems) {
  RepairForm f;
  for (const bool allowed : {true, false, true}) {
    SCOPED_TRACE(allowed ? "update allows" : "update refuses");
    f.allowed = allowed;
    f.OpenFileMenu();
    EXPECT_EQ(IsGrayed(*f.file, f.repairId), !allowed);
  }
}

TEST(Actions, MenuCommandOfAnActionThatBecameDisabledDoesNotRun) {
  RepairForm f;
  f.allowed = true;
  f.OpenFileMenu();  // the item shows enabled...
  f.allowed = false;  // ...but the selection changed since
  // A menu command with notification code 0 runs the update again before executing, so the stale
  // enabled item does nothing.
  SendMessageW(f.form.Handle(), WM_COMMAND, MAKEWPARAM(f.repairId, 0), 0);
  EXPECT_EQ(f.executed, 0);
  f.allowed = true;
  SendMessageW(f.form.Handle(), WM_COMMAND, MAKEWPARAM(f.repairId, 1), 0);  // as an accelerator sends it
  EXPECT_EQ(f.executed, 1);
}

TEST(Actions, BoundButtonFollowsTheUpdateOnEachIdlePass) {
  RepairForm f;
  Button btnRepair;
  ASSERT_TRUE(btnRepair.Create(f.form, {8, 8, 120, 25}, "placeholder"));
  btnRepair.SetAction(&f.actRepair);
  std::vector<bool> seen;
  // Each pass records the button's state, then flips allowed. Starting from false, the recorded
  // false, true, false shows the update was applied from allowed before this handler ran in each
  // pass. A posted WM_NULL forces another pass until three states are recorded.
  const int idle = widgets::AddIdleHandler([&] {
    seen.push_back(IsWindowEnabled(btnRepair.Handle()) != FALSE);
    f.allowed = !f.allowed;
    if (seen.size() == 3) {
      f.form.Close();
    } else {
      PostMessageW(f.form.Handle(), WM_NULL, 0, 0);  // one more message, so one more idle pass
    }
  });
  f.form.ShowModal();
  widgets::RemoveIdleHandler(idle);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST(Actions, CaptionFollowsTheActionOnButtonAndMenu) {
  RepairForm f;
  Button btnRepair;
  ASSERT_TRUE(btnRepair.Create(f.form, {8, 8, 120, 25}, "placeholder"));
  btnRepair.SetAction(&f.actRepair);
  EXPECT_EQ(widgets_test::WindowText(btnRepair.Handle()), L"&Repair");
  f.actRepair.SetCaption("&Repair selected");
  EXPECT_EQ(widgets_test::WindowText(btnRepair.Handle()), L"&Repair selected");
  EXPECT_EQ(MenuText(*f.file, f.repairId), L"&Repair selected\tCtrl+R");
}

TEST(Actions, CheckedStateShowsAsTheMenuItemsTick) {
  RepairForm f;
  const auto ticked = [&] { return (GetMenuState(f.file->Handle(), f.repairId, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  EXPECT_FALSE(ticked());
  f.actRepair.SetChecked(true);
  EXPECT_TRUE(ticked());
  f.actRepair.SetChecked(false);
  EXPECT_FALSE(ticked());
}

// What a menu shows, in order: captions, "-" for a separator, and "(grey)"
// after a greyed item.
std::vector<std::wstring> Shown(const Menu& menu) {
  std::vector<std::wstring> items;
  for (int i = 0; i < GetMenuItemCount(menu.Handle()); ++i) {
    const UINT state = GetMenuState(menu.Handle(), static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      items.push_back(L"-");
      continue;
    }
    wchar_t text[128] = {};
    GetMenuStringW(menu.Handle(), static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    items.push_back(std::wstring(text) + ((state & MF_GRAYED) ? L" (grey)" : L""));
  }
  return items;
}

TEST(Actions, AnInvisibleActionsItemLeavesTheMenuAndComesBackInItsPlace) {
  int ran = 0;
  Action open{"Open", [&] { ++ran; }};
  Action entry{"Ignore this entry", [&] { ++ran; }};
  Action shortcut{"Ignore this shortcut", [&] { ++ran; }};
  widgets::PopupMenu menu;
  menu.AddItem(open);
  menu.AddSeparator();
  menu.AddItem(entry);
  const int shortcutId = menu.AddItem(shortcut);
  // Invoke finds the item by its command id and reports true after running the action.
  EXPECT_EQ(Shown(menu), (std::vector<std::wstring>{L"Open", L"-", L"Ignore this entry", L"Ignore this shortcut"}));

  entry.SetVisible(false);
  EXPECT_EQ(Shown(menu), (std::vector<std::wstring>{L"Open", L"-", L"Ignore this shortcut"}));
  // A hidden item still follows its action, and shows that when it comes back.
  shortcut.SetVisible(false);
  shortcut.SetEnabled(false);
  entry.SetCaption("Ignore this value");
  entry.SetVisible(true);
  EXPECT_EQ(Shown(menu), (std::vector<std::wstring>{L"Open", L"-", L"Ignore this value"}));
  shortcut.SetVisible(true);
  EXPECT_EQ(Shown(menu),
            (std::vector<std::wstring>{L"Open", L"-", L"Ignore this value", L"Ignore this shortcut (grey)"}));
  shortcut.SetEnabled(true);
  EXPECT_TRUE(menu.Invoke(shortcutId));
  EXPECT_EQ(ran, 1);
}

TEST(Actions, ButtonClickRunsTheActionOnlyWhileItIsEnabled) {
  RepairForm f;
  Button btnRepair;
  ASSERT_TRUE(btnRepair.Create(f.form, {8, 8, 120, 25}, "placeholder"));
  btnRepair.SetAction(&f.actRepair);
  f.allowed = false;
  btnRepair.Click();
  EXPECT_EQ(f.executed, 0);
  EXPECT_FALSE(btnRepair.Enabled());  // the click's update showed the state too
  f.allowed = true;
  btnRepair.Click();
  EXPECT_EQ(f.executed, 1);
}

// The action is destroyed at the end of the inner block. The button must drop its pointer, and the
// menu id still resolves but runs nothing.
TEST(Actions, ControlsOutliveTheirActionSafely) {
  Form form;
  ASSERT_TRUE(form.Create({.caption = "Lifetimes"}));
  Button button;
  ASSERT_TRUE(button.Create(form, {8, 8, 120, 25}, "x"));
  MainMenu menu;
  int id = 0;
  {
    Action action("&Go", [] {});
    button.SetAction(&action);
    id = menu.AddSubmenu("&File").AddItem(action);
  }
  EXPECT_EQ(button.GetAction(), nullptr);
  EXPECT_TRUE(menu.Invoke(id));  // found, and nothing to run
}

TEST(Actions, ShortcutOfAMainMenuItemRunsItFromAControlOfTheForm) {
  RepairForm f;
  f.allowed = true;
  widgets::Edit edit;
  ASSERT_TRUE(edit.Create(f.form, {8, 8, 200, 21}, ""));
  // Ctrl is faked in this thread's key state for the duration of one posted callback. A second
  // callback, queued behind the key message, restores the saved state and closes the form after
  // that message has been handled.
  BYTE saved[256] = {};
  ASSERT_TRUE(GetKeyboardState(saved));
  BYTE ctrlDown[256];
  std::copy(std::begin(saved), std::end(saved), ctrlDown);
  ctrlDown[VK_CONTROL] = 0x80;
  widgets::MessageWindowDispatcher gui;
  ASSERT_TRUE(gui.Post([&] {
    SetKeyboardState(ctrlDown);  // what the loop's TranslateAccelerator reads for Ctrl
    PostMessageW(edit.Handle(), WM_KEYDOWN, 'R', 1);
    ASSERT_TRUE(gui.Post([&] {
      SetKeyboardState(saved);
      f.form.Close();
    }));
  }));
  f.form.ShowModal();
  EXPECT_EQ(f.executed, 1);
  // The edit stays empty because the accelerator consumed the key.
  EXPECT_EQ(widgets_test::WindowText(edit.Handle()), L"");  // the key went to the menu, not into the text
}

}  // namespace
