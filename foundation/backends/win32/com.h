// COM for one call on the calling thread, and the owner of one interface.
//   ComScope com;
//   ComRef<IShellLinkW> link;  CoCreateInstance(..., IID_IShellLinkW, link.put());
#pragma once

#include <objbase.h>

#include <utility>

namespace found {

// A thread that already joined the other apartment kind keeps it, and COM
// still works there.
class ComScope {
 public:
  ComScope() : initialized_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (initialized_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialized_;
};

// A failed query leaves it empty; put() lets go of what it held first.
template <typename I>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  void** put() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }
  // Hands the reference to the caller.
  I* release() { return std::exchange(p_, nullptr); }
  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }

 private:
  I* p_ = nullptr;
};

}  // namespace found
