#include "widgets/accessible.h"

#include <utility>

#include "foundation/backends/win32/com.h"
#include "foundation/backends/win32/wide.h"

namespace widgets {

namespace {

// Null for empty text: "no name" rather than an empty one.
HRESULT ReturnText(const std::string& text, BSTR* out) {
  if (text.empty()) return S_FALSE;
  const std::wstring wide = found::Widen(text);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

void SetChild(VARIANT* out, int child) {
  out->vt = VT_I4;
  out->lVal = child;
}

// The accessible object of a window of ours or another's, as a child or the focus.
bool SetWindowObject(VARIANT* out, HWND hwnd) {
  IDispatch* dispatch = nullptr;
  if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                        reinterpret_cast<void**>(&dispatch))) ||
      !dispatch) {
    return false;
  }
  out->vt = VT_DISPATCH;
  out->pdispVal = dispatch;
  return true;
}

UINT PressMessage() {
  static const UINT message = RegisterWindowMessageW(L"CobaltAccessiblePress");
  return message;
}

}  // namespace

bool AcceptsInput(HWND hwnd) {
  for (HWND window = hwnd; window; window = GetAncestor(window, GA_PARENT)) {
    if (!IsWindowEnabled(window)) return false;
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) break;
  }
  return hwnd != nullptr;
}

long WindowAccessibleState(HWND hwnd) {
  long state = 0;
  if (!IsWindowVisible(hwnd)) state |= STATE_SYSTEM_INVISIBLE;
  if (AcceptsInput(hwnd)) {
    state |= STATE_SYSTEM_FOCUSABLE;
  } else {
    state |= STATE_SYSTEM_UNAVAILABLE;
  }
  if (GetFocus() == hwnd) state |= STATE_SYSTEM_FOCUSED;
  // A control parked outside its parent's client area is out of sight.
  const HWND parent = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
  if (parent) {
    RECT own{}, client{}, overlap{};
    GetWindowRect(hwnd, &own);
    GetClientRect(parent, &client);
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (!IntersectRect(&overlap, &own, &client)) state |= STATE_SYSTEM_OFFSCREEN;
  }
  return state;
}

void NotifyAccessibleEvent(HWND hwnd, DWORD event, int child) {
  if (hwnd) NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
}

// ---- The COM object

class AccessibleServer::Object final : public IAccessible {
 public:
  Object(const Window& control, AccessibleHost& host) : control_(&control), host_(&host) {}

  void Disconnect() {
    control_ = nullptr;
    host_ = nullptr;
    standard_.reset();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: clients call IAccessible directly; no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    IAccessible* standard = Standard();
    if (!standard) return Connected() ? E_FAIL : RPC_E_DISCONNECTED;
    return standard->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!Connected()) return RPC_E_DISCONNECTED;
    *count = host_->AccessibleChildCount();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    int index = 0;
    if (const HRESULT hr = Child(id, index); FAILED(hr)) return hr;
    // The rows are simple elements: the client asks this object about them.
    return index == CHILDID_SELF ? E_INVALIDARG : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
    return Text(id, name, [](const AccessibleElement& e) { return e.name; });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override {
    return Text(id, value, [](const AccessibleElement& e) { return e.value; });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override { return NoText(id, text); }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* text) override { return NoText(id, text); }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* text) override { return NoText(id, text); }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
    return Text(id, action, [](const AccessibleElement& e) { return e.defaultAction; });
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, long* topic) override {
    if (!file || !topic) return E_POINTER;
    *file = nullptr;
    *topic = -1;
    int index = 0;
    if (const HRESULT hr = Child(id, index); FAILED(hr)) return hr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
    return Number(id, role, [](const AccessibleElement& e) { return e.role; });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
    return Number(id, state, [](const AccessibleElement& e) { return e.state; });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    if (!Connected()) return RPC_E_DISCONNECTED;
    const HWND hwnd = control_->Handle();
    const HWND focused = GetFocus();
    if (focused == hwnd) {
      SetChild(focus, host_->AccessibleFocus());
      return S_OK;
    }
    if (focused && IsChild(hwnd, focused) && SetWindowObject(focus, focused)) return S_OK;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    VariantInit(selection);
    if (!Connected()) return RPC_E_DISCONNECTED;
    const int selected = host_->AccessibleSelection();
    if (selected <= 0) return S_FALSE;
    SetChild(selection, selected);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT id) override {
    int index = 0;
    if (const HRESULT hr = Child(id, index); FAILED(hr)) return hr;
    return host_->SelectAccessible(index, flags);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT id) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    int index = 0;
    if (const HRESULT hr = Child(id, index); FAILED(hr)) return hr;
    const HWND hwnd = control_->Handle();
    RECT rect{};
    if (index == CHILDID_SELF) {
      GetClientRect(hwnd, &rect);
    } else if (!host_->AccessibleChildRect(index, rect)) {
      return E_INVALIDARG;
    }
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    VariantInit(end);
    int index = 0;
    if (const HRESULT hr = Child(start, index); FAILED(hr)) return hr;
    const int count = host_->AccessibleChildCount();
    int target = 0;
    if (index == CHILDID_SELF) {
      switch (direction) {
        case NAVDIR_FIRSTCHILD: target = count > 0 ? 1 : 0; break;
        case NAVDIR_LASTCHILD: target = count; break;
        default: {
          // Siblings of the control are windows: the platform's object knows them.
          IAccessible* standard = Standard();
          return standard ? standard->accNavigate(direction, start, end) : S_FALSE;
        }
      }
    } else {
      switch (direction) {
        case NAVDIR_NEXT:
        case NAVDIR_DOWN: target = index < count ? index + 1 : 0; break;
        case NAVDIR_PREVIOUS:
        case NAVDIR_UP: target = index > 1 ? index - 1 : 0; break;
        case NAVDIR_LEFT:
        case NAVDIR_RIGHT: target = 0; break;
        default: return E_INVALIDARG;  // a simple element has no children
      }
    }
    if (target <= 0) return S_FALSE;
    SetChild(end, target);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    VariantInit(hit);
    if (!Connected()) return RPC_E_DISCONNECTED;
    const HWND hwnd = control_->Handle();
    POINT point{x, y};
    ScreenToClient(hwnd, &point);
    RECT client{};
    GetClientRect(hwnd, &client);
    if (!PtInRect(&client, point)) return S_FALSE;
    // A control floating over the rows is a window with an object of its own.
    const HWND child = ChildWindowFromPointEx(hwnd, point, CWP_SKIPINVISIBLE);
    if (child && child != hwnd && SetWindowObject(hit, child)) return S_OK;
    SetChild(hit, host_->AccessibleChildAt(point));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
    int index = 0;
    if (const HRESULT hr = Child(id, index); FAILED(hr)) return hr;
    return host_->DoAccessibleDefaultAction(index);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~Object() = default;

  bool Connected() const { return host_ && control_ && control_->Handle(); }

  // The platform's object of the same client area, for what lies outside it.
  IAccessible* Standard() {
    if (!Connected()) return nullptr;
    if (!standard_.get()) {
      (void)CreateStdAccessibleObject(control_->Handle(), OBJID_CLIENT, IID_IAccessible, standard_.put());
    }
    return standard_.get();
  }

  HRESULT Child(const VARIANT& id, int& index) const {
    if (!Connected()) return RPC_E_DISCONNECTED;
    if (id.vt != VT_I4 || id.lVal < 0 || id.lVal > host_->AccessibleChildCount()) return E_INVALIDARG;
    index = static_cast<int>(id.lVal);
    return S_OK;
  }

  HRESULT Describe(const VARIANT& id, AccessibleElement& element) const {
    int index = 0;
    if (const HRESULT hr = Child(id, index); FAILED(hr)) return hr;
    return host_->DescribeAccessible(index, element) ? S_OK : E_INVALIDARG;
  }

  template <typename Get>
  HRESULT Text(const VARIANT& id, BSTR* out, Get get) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    AccessibleElement element;
    if (const HRESULT hr = Describe(id, element); FAILED(hr)) return hr;
    return ReturnText(get(element), out);
  }

  HRESULT NoText(const VARIANT& id, BSTR* out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    int index = 0;
    if (const HRESULT hr = Child(id, index); FAILED(hr)) return hr;
    return S_FALSE;
  }

  template <typename Get>
  HRESULT Number(const VARIANT& id, VARIANT* out, Get get) const {
    if (!out) return E_POINTER;
    VariantInit(out);
    AccessibleElement element;
    if (const HRESULT hr = Describe(id, element); FAILED(hr)) return hr;
    out->vt = VT_I4;
    out->lVal = get(element);
    return S_OK;
  }

  LONG refs_ = 1;
  const Window* control_;
  AccessibleHost* host_;
  found::ComRef<IAccessible> standard_;
};

// ---- AccessibleServer

AccessibleServer::~AccessibleServer() { Disconnect(); }

bool AccessibleServer::Answer(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !control_.Handle()) return false;
  if (!object_) object_ = new Object(control_, host_);
  const LRESULT reference = LresultFromObject(IID_IAccessible, wParam, object_);
  if (reference <= 0) return false;  // an error code: the platform's object answers instead
  result = reference;
  return true;
}

void AccessibleServer::Disconnect() {
  Object* object = std::exchange(object_, nullptr);
  if (!object) return;
  object->Disconnect();
  // Proxies in other processes are told at once rather than at their next call.
  (void)CoDisconnectObject(object, 0);
  object->Release();
}

// ---- PressableAccessible

PressableAccessible::PressableAccessible(const Window& control, long role, std::string action,
                                         std::function<void()> press)
    : control_(control), role_(role), action_(std::move(action)), press_(std::move(press)), server_(control, *this) {}

bool PressableAccessible::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_GETOBJECT) return server_.Answer(wParam, lParam, result);
  if (message == PressMessage()) {
    // Checked again: the control may have been disabled since the request.
    if (AcceptsInput(control_.Handle()) && control_.Visible() && press_) press_();
    result = 0;
    return true;
  }
  if (message == WM_ENABLE) NotifyAccessibleEvent(control_.Handle(), EVENT_OBJECT_STATECHANGE, CHILDID_SELF);
  if (message == WM_DESTROY) server_.Disconnect();
  return false;
}

bool PressableAccessible::DescribeAccessible(int child, AccessibleElement& element) const {
  if (child != CHILDID_SELF) return false;
  element.name = control_.Text();
  element.role = role_;
  element.state = WindowAccessibleState(control_.Handle());
  element.defaultAction = action_;
  return true;
}

HRESULT PressableAccessible::DoAccessibleDefaultAction(int child) {
  if (child != CHILDID_SELF) return E_INVALIDARG;
  // A disabled or hidden control cannot be pressed; its state says so.
  if (!AcceptsInput(control_.Handle()) || !control_.Visible()) return E_FAIL;
  return PostMessageW(control_.Handle(), PressMessage(), 0, 0) ? S_OK : E_FAIL;
}

}  // namespace widgets
