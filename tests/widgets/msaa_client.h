// The client side of accessibility, as a screen reader meets our windows:
// a window's client object through AccessibleObjectFromWindow, read and
// operated through IAccessible, and the WinEvents a client hears, caught by
// an out-of-context hook while the thread pumps its messages.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <string>
#include <vector>

namespace msaatest {

inline VARIANT ChildId(long child) {
  VARIANT id;
  VariantInit(&id);
  id.vt = VT_I4;
  id.lVal = child;
  return id;
}

// UTF-8 of a BSTR the call returned (and frees); empty for none.
inline std::string TakeText(BSTR text) {
  if (!text) return {};
  const int wide = static_cast<int>(SysStringLen(text));
  std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, wide, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  SysFreeString(text);
  return utf8;
}

// The client object of one window. Joins the thread to COM for its life,
// as a client must.
class AccessibleClient {
 public:
  explicit AccessibleClient(HWND hwnd) : com_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    result_ = AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&acc_));
  }
  ~AccessibleClient() {
    if (acc_) acc_->Release();
    if (com_) CoUninitialize();
  }
  AccessibleClient(const AccessibleClient&) = delete;
  AccessibleClient& operator=(const AccessibleClient&) = delete;

  HRESULT Result() const { return result_; }
  IAccessible* get() const { return acc_; }

  long ChildCount() const {
    long count = -1;
    return SUCCEEDED(acc_->get_accChildCount(&count)) ? count : -1;
  }
  std::string Name(long child) const {
    BSTR text = nullptr;
    acc_->get_accName(ChildId(child), &text);
    return TakeText(text);
  }
  std::string Value(long child) const {
    BSTR text = nullptr;
    acc_->get_accValue(ChildId(child), &text);
    return TakeText(text);
  }
  std::string DefaultAction(long child) const {
    BSTR text = nullptr;
    acc_->get_accDefaultAction(ChildId(child), &text);
    return TakeText(text);
  }
  long Role(long child) const { return Number(&IAccessible::get_accRole, child); }
  // -1 when the call fails.
  long State(long child) const { return Number(&IAccessible::get_accState, child); }
  HRESULT NameResult(long child) const {
    BSTR text = nullptr;
    const HRESULT hr = acc_->get_accName(ChildId(child), &text);
    TakeText(text);
    return hr;
  }
  HRESULT DoDefaultAction(long child) const { return acc_->accDoDefaultAction(ChildId(child)); }
  HRESULT Select(long child, long flags) const { return acc_->accSelect(flags, ChildId(child)); }
  // Screen coordinates; empty when the call fails.
  RECT Location(long child) const {
    long left = 0, top = 0, width = 0, height = 0;
    if (FAILED(acc_->accLocation(&left, &top, &width, &height, ChildId(child)))) return {};
    return {left, top, left + width, top + height};
  }
  // The child a VARIANT result names: its id, -1 for VT_EMPTY, -2 for an object.
  static long ChildOf(VARIANT& v) {
    const long child = v.vt == VT_I4 ? v.lVal : v.vt == VT_EMPTY ? -1 : -2;
    VariantClear(&v);
    return child;
  }
  long Focus() const {
    VARIANT v;
    VariantInit(&v);
    acc_->get_accFocus(&v);
    return ChildOf(v);
  }
  long Selection() const {
    VARIANT v;
    VariantInit(&v);
    acc_->get_accSelection(&v);
    return ChildOf(v);
  }
  long HitTest(POINT screen) const {
    VARIANT v;
    VariantInit(&v);
    acc_->accHitTest(screen.x, screen.y, &v);
    return ChildOf(v);
  }
  long Navigate(long direction, long start) const {
    VARIANT v;
    VariantInit(&v);
    acc_->accNavigate(direction, ChildId(start), &v);
    return ChildOf(v);
  }

 private:
  long Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), long child) const {
    VARIANT v;
    VariantInit(&v);
    if (FAILED((acc_->*get)(ChildId(child), &v)) || v.vt != VT_I4) return -1;
    return v.lVal;
  }

  bool com_;
  HRESULT result_ = E_FAIL;
  IAccessible* acc_ = nullptr;
};

struct HeardEvent {
  DWORD event;
  HWND hwnd;
  LONG object;
  LONG child;
};

// Records the events of this process from `first` to `last` while it lives
// (one recorder at a time). They arrive while the thread pumps messages.
class EventRecorder {
 public:
  EventRecorder(DWORD first, DWORD last) {
    Current() = this;
    hook_ = SetWinEventHook(first, last, nullptr, &OnEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~EventRecorder() {
    if (hook_) UnhookWinEvent(hook_);
    Current() = nullptr;
  }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  bool Hooked() const { return hook_ != nullptr; }
  void Clear() { events_.clear(); }
  // Pumps the thread's messages for up to `ms` or until `done` holds.
  bool Pump(const std::function<bool()>& done, DWORD ms = 2000) {
    const DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (done && done()) return true;
      if (GetTickCount() - start >= ms) return done ? done() : true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  // Whether an event of this kind for this window and child has been heard,
  // pumping until it is or the time is up.
  bool Heard(DWORD event, HWND hwnd, LONG child, DWORD ms = 2000) {
    return Pump([&] { return Count(event, hwnd, child) > 0; }, ms);
  }
  int Count(DWORD event, HWND hwnd, LONG child) const {
    int n = 0;
    for (const HeardEvent& e : events_) {
      n += e.event == event && e.hwnd == hwnd && e.object == OBJID_CLIENT && e.child == child;
    }
    return n;
  }
  const std::vector<HeardEvent>& Events() const { return events_; }

 private:
  static EventRecorder*& Current() {
    static EventRecorder* current = nullptr;
    return current;
  }
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (EventRecorder* recorder = Current()) recorder->events_.push_back({event, hwnd, object, child});
  }

  HWINEVENTHOOK hook_ = nullptr;
  std::vector<HeardEvent> events_;
};

}  // namespace msaatest
