// Aggregatable objects: a nondelegating part that owns the reference count
// and answers IUnknown and the object's own interface, and the interface
// itself, whose IUnknown operations go to the controlling object (the outer
// object when aggregated, else the object's own nondelegating part).
#ifndef AVID_AVX_OBJECT_H
#define AVID_AVX_OBJECT_H

#include <windows.h>

#include "avx2/avx2_interfaces.h"
#include "base/comref.h"
#include "base/export_boundary.h"
#include "plugin_state.h"

namespace avid_ns {

template <class Interface>
class T_AvxObject : public Interface {
 public:
  T_AvxObject(const GUID& iid, IUnknown* outer) : inner_(this), iid_(iid), controlling_(outer ? outer : &inner_) {
    InterlockedIncrement(&gLiveObjects);
  }
  virtual ~T_AvxObject() { InterlockedDecrement(&gLiveObjects); }
  T_AvxObject(const T_AvxObject&) = delete;
  T_AvxObject& operator=(const T_AvxObject&) = delete;

  // The controlling object may be the host's aggregating object, and the
  // host calls these without a guard of ours around them: a raise there is
  // taken at the call. A QueryInterface that raised answered nothing; a
  // Release that raised leaves a count nobody knows, and 0 asks nothing more
  // of the caller.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return seh_ns::CalledOperation(static_cast<HRESULT>(avx2::kAvxUnexpected), [&] {
      return TryOutside([&] { return controlling_->QueryInterface(iid, out); }).value_or(avx2::kAvxUnexpected);
    });
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return seh_ns::CalledOperation(0UL, [&] { return controlling_->AddRef(); });
  }
  ULONG STDMETHODCALLTYPE Release() override {
    return seh_ns::CalledOperation(0UL, [&] { return TryOutside([&] { return controlling_->Release(); }).value_or(0); });
  }

  IUnknown* nondelegating() { return &inner_; }

 private:
  class Inner : public IUnknown {
   public:
    explicit Inner(T_AvxObject* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      if (!out) return avx2::kAvxBadArgument;
      // The identifier and the out pointer are the host's.
      return AvxGuarded(avx2::kAvxUnexpected, [&]() -> AvxResult {
        if (IsEqualGUID(iid, IID_IUnknown)) {
          *out = static_cast<IUnknown*>(this);
          AddRef();
          return S_OK;
        }
        if (IsEqualGUID(iid, owner_->iid_)) {
          *out = static_cast<Interface*>(owner_);
          owner_->AddRef();
          return S_OK;
        }
        *out = nullptr;
        return avx2::kAvxNoInterface;
      });
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
      return seh_ns::CalledOperation(0UL, [&] { return static_cast<ULONG>(InterlockedIncrement(&count_)); });
    }
    ULONG STDMETHODCALLTYPE Release() override {
      const LONG count = InterlockedDecrement(&count_);
      // The last release frees the library's instance: a fault in there
      // stays in the plug-in.
      if (count == 0) AvxGuarded(avx2::kAvxOk, [this] {
          delete owner_;
          return avx2::kAvxOk;
        });
      return static_cast<ULONG>(count);
    }

   private:
    T_AvxObject* owner_;
    // Born with the creator's reference (base/comref.h).
    volatile LONG count_ = 1;
  };

  Inner inner_;
  GUID iid_;
  IUnknown* controlling_;
};

}  // namespace avid_ns

#endif  // AVID_AVX_OBJECT_H
