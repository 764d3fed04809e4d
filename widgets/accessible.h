// Accessibility (MSAA) for the controls we draw ourselves. A control
// describes itself, and the simple children it draws (rows), through an
// AccessibleHost; its AccessibleServer answers WM_GETOBJECT with an
// IAccessible over that host, so screen readers and automation read and
// operate it as they do the platform's own controls.
//   case WM_GETOBJECT:
//     if (LRESULT result = 0; accessible_.Answer(wParam, lParam, result)) return result;
//     break;
// Child 0 is the control itself, children 1..n its rows.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <string>

#include "widgets/window.h"

namespace widgets {

// What a client is told about the control or one of its children.
struct AccessibleElement {
  std::string name;
  std::string value;          // empty: none
  long role = ROLE_SYSTEM_CLIENT;
  long state = 0;             // STATE_SYSTEM_* flags
  std::string defaultAction;  // empty: none
};

class AccessibleHost {
 public:
  virtual ~AccessibleHost() = default;
  virtual int AccessibleChildCount() const { return 0; }
  // False for a child that is not there (any more); the client then gets
  // E_INVALIDARG, never another row's data.
  virtual bool DescribeAccessible(int child, AccessibleElement& element) const = 0;
  // A child's rectangle in the control's client coordinates.
  virtual bool AccessibleChildRect(int /*child*/, RECT& /*client*/) const { return false; }
  // The child under a client point: 0 for the control itself.
  virtual int AccessibleChildAt(POINT /*client*/) const { return 0; }
  // The child that has the keyboard focus while the control has it (0: the control).
  virtual int AccessibleFocus() const { return 0; }
  // The selected child, 0 for none.
  virtual int AccessibleSelection() const { return 0; }
  // Results as IAccessible gives them (DISP_E_MEMBERNOTFOUND: no such action).
  virtual HRESULT DoAccessibleDefaultAction(int child) = 0;
  virtual HRESULT SelectAccessible(int /*child*/, long /*flags*/) { return DISP_E_MEMBERNOTFOUND; }
};

// Whether the window takes input: it and every window around it are enabled.
// A form behind a modal dialog is disabled, and so is all it holds; a client
// must not act on it then (a worker may be reading the list).
bool AcceptsInput(HWND hwnd);

// The state flags every window-backed element shares: invisible, unavailable
// (also behind a modal dialog), focusable, focused, offscreen.
long WindowAccessibleState(HWND hwnd);

// Tells clients that something of the control's client object changed
// (EVENT_OBJECT_FOCUS, _SELECTION, _STATECHANGE, ...); child 0 is the control.
void NotifyAccessibleEvent(HWND hwnd, DWORD event, int child);

// The IAccessible of one control's client area. Made on the first request;
// when the control goes, the object is cut loose from it, and a client that
// still holds it gets "disconnected" from every call.
class AccessibleServer {
 public:
  AccessibleServer(const Window& control, AccessibleHost& host) : control_(control), host_(host) {}
  ~AccessibleServer();
  AccessibleServer(const AccessibleServer&) = delete;
  AccessibleServer& operator=(const AccessibleServer&) = delete;

  // WM_GETOBJECT: true with the reference for OBJID_CLIENT; false lets the
  // default handler answer (other objects, or COM not available).
  bool Answer(WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Cuts the object loose now (the window is being destroyed).
  void Disconnect();

 private:
  class Object;
  const Window& control_;
  AccessibleHost& host_;
  Object* object_ = nullptr;
};

// A control with one action, as a button or a link: named by its window
// text, pressed by its default action. The action runs from a posted message,
// because it may open a modal window and a client's call must not wait for it.
class PressableAccessible : private AccessibleHost {
 public:
  PressableAccessible(const Window& control, long role, std::string action, std::function<void()> press);
  // True when it handled the message (WM_GETOBJECT or its posted press).
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  bool DescribeAccessible(int child, AccessibleElement& element) const override;
  HRESULT DoAccessibleDefaultAction(int child) override;

  const Window& control_;
  long role_;
  std::string action_;
  std::function<void()> press_;
  AccessibleServer server_;
};

}  // namespace widgets
