// One held reference on an interface, released when the holder goes.
#ifndef TESSARK_COM_PTR_H_
#define TESSARK_COM_PTR_H_

#include <unknwn.h>

namespace Korval::Tessark {

template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  // Takes over a reference that the caller holds.
  explicit TComPtr(T* adopted) : p_(adopted) {}
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  TComPtr(TComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  TComPtr& operator=(TComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }

  void Reset() {
    if (p_ != nullptr) {
      T* held = p_;
      p_ = nullptr;
      held->Release();
    }
  }
  // For an out argument: drops what is held first.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  T* Detach() {
    T* held = p_;
    p_ = nullptr;
    return held;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A new reference of `object` under riid, into holder; the query's answer.
template <class T>
HRESULT QueryInto(IUnknown* object, TComPtr<T>& holder) {
  return object->QueryInterface(T::kIid, holder.OutVoid());
}

}  // namespace Korval::Tessark

#endif  // TESSARK_COM_PTR_H_
