/*
 * Gives the host one shared class object and, through it, new effects. GetClassObject makes the
 * object on first use, records the class asked for and adds a reference; CreateInstance later
 * compares that recorded class before it makes an effect. References to the class object and
 * LockServer calls both feed gServerLocks.
 */
#include "class_factory.h"

#include <new>

#include "base/export_boundary.h"
#include "effect.h"
#include "magix/magix_interfaces.h"
#include "plugin_state.h"

namespace magix_ns {
namespace {

// The count starts at 0 and its return to 0 deletes nothing: g_classObject owns the object until
// DestroyClassObject.
class T_ClassObject final : public IClassFactory {
 public:
  void set_requested(const GUID& cls) { requested_ = cls; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    return MagixEntry(E_FAIL, [&] {
      *object = nullptr;
      if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    });
  }
  // The server stays locked while anybody holds the class object.
  ULONG STDMETHODCALLTYPE AddRef() override {
    return seh_ns::CalledOperation(0UL, [&] {
      const LONG count = InterlockedIncrement(&references_);
      // Only the step from 0 to 1 takes a server lock, so three references still hold one.
      if (count == 1) InterlockedIncrement(&gServerLocks);
      return static_cast<ULONG>(count);
    });
  }
  ULONG STDMETHODCALLTYPE Release() override {
    return seh_ns::CalledOperation(0UL, [&] {
      const LONG count = InterlockedDecrement(&references_);
      if (count == 0) InterlockedDecrement(&gServerLocks);
      return static_cast<ULONG>(count);
    });
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    return MagixEntry(E_FAIL, [&] {
      *object = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      // A foreign class is refused here, not when the class object is handed out.
      if (requested_ != magix::kCLSID_Effect) return E_FAIL;
      // The creator's reference goes with the holder, so that a refusal frees the effect.
      const T_ComRef<T_MagixEffect> effect(new (std::nothrow) T_MagixEffect);
      if (!effect) return E_OUTOFMEMORY;
      // On success the effect's count goes from 1 to 2, and back to 1 when the holder leaves,
      // which is the host's reference.
      return effect->QueryInterface(iid, object);
    });
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    return seh_ns::CalledOperation(E_FAIL, [&] {
      if (lock) InterlockedIncrement(&gServerLocks);
      else InterlockedDecrement(&gServerLocks);
      return S_OK;
    });
  }

 private:
  volatile LONG references_ = 0;
  GUID requested_ = {};
};

T_ClassObject* g_classObject = nullptr;

}  // namespace

HRESULT GetClassObject(const GUID* cls, const GUID* iid, void** object) {
  return MagixEntry(E_FAIL, [&] {
    if (!g_classObject) g_classObject = new (std::nothrow) T_ClassObject;
    if (!g_classObject) return E_OUTOFMEMORY;
    if (!cls) {
      if (object) *object = nullptr;
      return E_FAIL;
    }
    // Recorded before the interface check, so even a request refused below changes the class that
    // CreateInstance compares.
    g_classObject->set_requested(*cls);
    if (!iid || (*iid != IID_IClassFactory && *iid != IID_IUnknown)) return E_NOINTERFACE;
    if (!object) return E_POINTER;
    *object = static_cast<IClassFactory*>(g_classObject);
    g_classObject->AddRef();
    return S_OK;
  });
}

// Deletes without looking at the reference count, so it must run only when nobody will use the
// class object again.
void DestroyClassObject() {
  delete g_classObject;
  g_classObject = nullptr;
}

}  // namespace magix_ns
