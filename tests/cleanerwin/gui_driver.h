// Drives the program's windows from the test as a user would: menu items by
// caption, buttons by caption, and the modal boxes and file choosers that
// appear while a command runs (answered from a timer, which every modal
// loop keeps serving).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace guidriver {

// Opens the top-level menu `top` of `frame` (the program refreshes its items
// then), and chooses `item` if it is enabled. Returns false for a missing or
// greyed item. A command that shows a modal window returns only after that
// window closed.
bool ChooseMenu(HWND frame, const std::string& top, const std::string& item);
// The enabled state the menu shows for an item, after opening its menu.
bool MenuItemEnabled(HWND frame, const std::string& top, const std::string& item);

// Window text and class, UTF-8.
std::string TextOf(HWND window);
std::string ClassOf(HWND window);
// A child (at any depth) of a class, or with a caption; null when none.
HWND FindChild(HWND parent, const std::string& className, const std::string& caption = {});
// Clicks an enabled button as the mouse would (BM_CLICK).
bool ClickButton(HWND parent, const std::string& caption);

// One modal window expected while a command runs: the first visible window of
// this thread whose class and (if given) text match is handed to `act`.
struct Expected {
  std::string className;  // "#32770" for message boxes and file choosers
  std::string textPart;   // part of its caption or of a static text in it
  std::function<void(HWND)> act;
};

// Answers the windows in order while it lives. Seen() lists the texts of the
// message boxes it answered, for the test to compare.
class Answerer {
 public:
  explicit Answerer(std::vector<Expected> expected);
  ~Answerer();
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;

  bool AllAnswered() const { return next_ == expected_.size(); }
  const std::vector<std::string>& Seen() const { return seen_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Poll();

  std::vector<Expected> expected_;
  size_t next_ = 0;
  std::vector<std::string> seen_;
  UINT_PTR timer_ = 0;
  bool busy_ = false;
};

// Actions for Answerer: press a button of a box by its id (IDOK, IDYES...),
// and type a file name into a file chooser and press its Save/Open button.
std::function<void(HWND)> Press(int id);
std::function<void(HWND)> TypeFileName(const std::string& path);
// For an open pop-up menu (class "#32768"): chooses the item by the keyboard,
// Down to it and Enter, as a user does; Esc when it is not there. `shown`
// gets the captions the menu showed, "-" for a separator and " (grey)"
// after a greyed item.
std::function<void(HWND)> ChoosePopupItem(const std::string& caption, std::vector<std::string>* shown = nullptr);

// Serves the thread's messages until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 30000);

// The texts of the static controls of a message box, joined by new lines.
std::string BoxText(HWND box);

}  // namespace guidriver
