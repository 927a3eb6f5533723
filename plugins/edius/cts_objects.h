// CCtsSampleFilter and CCtsSampleTransition: the host's interfaces over the
// shared CCtsSample, in the order the host reads them (info, video, renderer,
// then the shared part). Every operation runs under the entry guard.
#ifndef EDIUS_CTS_OBJECTS_H
#define EDIUS_CTS_OBJECTS_H

#include "base/export_boundary.h"
#include "edius/edius_interfaces.h"
#include "effect.h"

namespace edius_ns {

// Turns the host's calls into calls on the shared CCtsSample: a guarded operation hands over to a
// method there, and the guard is given the answer to return if that method raises. Video is the
// one interface in which filter and transition differ. Render is left to the two final classes
// because the host passes each of them a different argument list.
template <class Video>
class T_CtsObject : public edius::ICtsPlugInInfo,
                    public Video,
                    public edius::ICtsPlugInRenderer,
                    public CCtsSample {
 public:
  explicit T_CtsObject(EffectKind kind) : CCtsSample(kind) {}

  edius::ICtsPlugInRenderer* RendererInterface() override { return this; }
  // The object reaches IUnknown through more than one of its host interfaces, so a plain
  // conversion would be ambiguous. The info interface is chosen here, and it is also the first
  // pointer QueryInterface hands on.
  IUnknown* Self() override { return static_cast<edius::ICtsPlugInInfo*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return NamedEntry("QueryInterface", E_UNEXPECTED, [&] {
      // The shared part does not know this template's interfaces, so the casts are made here,
      // where the compiler knows the offset of each one in the object.
      return QueryInterfaceImpl(iid, out, static_cast<edius::ICtsPlugInInfo*>(this), static_cast<Video*>(this),
                                static_cast<edius::ICtsPlugInRenderer*>(this));
    });
  }
  // A count cannot fail: 0 only answers an exception nothing here raises.
  ULONG STDMETHODCALLTYPE AddRef() override { return seh_ns::CalledOperation(0UL, [&] { return AddRefImpl(); }); }
  // ReleaseImpl may end the object's life, so nothing here touches a member after it.
  ULONG STDMETHODCALLTYPE Release() override { return seh_ns::CalledOperation(0UL, [&] { return ReleaseImpl(); }); }

  // Info.
  int32_t STDMETHODCALLTYPE GetEffectType() override {
    // Only kVideoFilter is answered as a filter; any other kind counts as a transition. A raise
    // answers 0.
    return seh_ns::CalledOperation(int32_t{0}, [&] {
      return kind() == kVideoFilter ? edius::kEffectTypeFilter : edius::kEffectTypeTransition;
    });
  }
  const wchar_t* STDMETHODCALLTYPE GetLongName() override {
    return seh_ns::CalledOperation(static_cast<const wchar_t*>(nullptr), [&] { return LongName(); });
  }
  const wchar_t* STDMETHODCALLTYPE GetShortName() override {
    return seh_ns::CalledOperation(static_cast<const wchar_t*>(nullptr), [&] { return ShortName(); });
  }
  // This text and the two below are literals that live as long as the module is loaded, so the
  // host has nothing to free. They read no state and go out without the guard.
  const wchar_t* STDMETHODCALLTYPE GetCategory() override { return L"\\Korval"; }
  const wchar_t* STDMETHODCALLTYPE GetDescription() override { return L"High Quality GPU Effects - Korval Mirelanta"; }
  const wchar_t* STDMETHODCALLTYPE GetVendor() override { return L"Korval GmbH"; }
  int32_t STDMETHODCALLTYPE GetValue7() override { return 0x20000; }
  HRESULT STDMETHODCALLTYPE GetIcon(edius::IHostImage** out) override {
    return NamedEntry("GetIcon", E_UNEXPECTED, [&] { return GetIconImpl(out); });
  }
  int32_t STDMETHODCALLTYPE GetValue9() override { return 45; }
  HRESULT STDMETHODCALLTYPE CreateInstance(edius::IHostMemory* settings, uint64_t context, void** out) override {
    return NamedEntry("CreateInstance", E_UNEXPECTED, [&] { return CreateInstanceImpl(settings, context, out); });
  }

  // Video.
  HRESULT STDMETHODCALLTYPE AcquireRenderSlot(int32_t* slot) override {
    // The guarded video operations, Render included, answer a raise with E_FAIL, while the guarded
    // HRESULT operations of the other two parts answer E_UNEXPECTED.
    return NamedEntry("AcquireRenderSlot", E_FAIL, [&] { return AcquireRenderSlotImpl(slot); });
  }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReleaseRenderSlot(int32_t slot, int64_t, int64_t) override {
    // The slot number alone tells what is given back; the host's other two values are dropped.
    return NamedEntry("ReleaseRenderSlot", E_FAIL, [&] { return ReleaseRenderSlotImpl(slot); });
  }

  // Renderer.
  HRESULT STDMETHODCALLTYPE OpenEdit(HWND parent) override {
    // The edit operations build on each other: OpenEdit makes the dialog object, StartEdit sets it
    // going and fails with E_FAIL if there is none, and CloseEdit destroys it.
    return NamedEntry("OpenEdit", E_UNEXPECTED, [&] { return OpenEditImpl(parent); });
  }
  HRESULT STDMETHODCALLTYPE StartEdit(int32_t flag) override {
    return NamedEntry("StartEdit", E_UNEXPECTED, [&] { return StartEditImpl(flag); });
  }
  HRESULT STDMETHODCALLTYPE CloseEdit() override {
    return NamedEntry("CloseEdit", E_UNEXPECTED, [&] { return CloseEditImpl(); });
  }
  HRESULT STDMETHODCALLTYPE HasEdit() override {
    return NamedEntry("HasEdit", E_UNEXPECTED, [&] { return HasEditImpl(); });
  }
  HRESULT STDMETHODCALLTYPE SaveSettingsBlock(edius::IHostMemory** out) override {
    return NamedEntry("SaveSettingsBlock", E_UNEXPECTED, [&] { return SaveSettingsBlockImpl(out); });
  }
  // The top bit of 0x9001 is clear, so SUCCEEDED accepts it although it is not S_OK.
  HRESULT STDMETHODCALLTYPE GetValue6() override { return static_cast<HRESULT>(0x9001); }
  HRESULT STDMETHODCALLTYPE EditStarted() override {
    return NamedEntry("EditStarted", E_UNEXPECTED, [&] { return EditStartedImpl(); });
  }
};

class CCtsSampleFilter final : public T_CtsObject<edius::ICtsPlugInVideoFilter> {
 public:
  CCtsSampleFilter() : T_CtsObject(kVideoFilter) {}
  // The filter renders its one source as both inputs.
  HRESULT STDMETHODCALLTYPE Render(edius::IHostImage* source, edius::IHostImage* destination, int64_t copyArgument,
                                   int32_t length, int32_t frame, int64_t order, int64_t, int32_t slot) override {
    return NamedEntry("Render", E_FAIL, [&] {
      // The list is filled by position. Length and frame are both int32_t, so swapping them would
      // still compile and render the wrong frame.
      return RenderImpl({source, source, destination, copyArgument, length, frame, order, slot});
    });
  }
};

// Unlike the filter, it passes two separate sources, and the host sends one more 64-bit value
// ahead of the length, which is dropped.
class CCtsSampleTransition final : public T_CtsObject<edius::ICtsPlugInVideoMixer> {
 public:
  CCtsSampleTransition() : T_CtsObject(kVideoTransition) {}
  HRESULT STDMETHODCALLTYPE Render(edius::IHostImage* sourceA, edius::IHostImage* sourceB,
                                   edius::IHostImage* destination, int64_t copyArgument, int64_t, int32_t length,
                                   int32_t frame, int64_t order, int64_t, int32_t slot) override {
    return NamedEntry("Render", E_FAIL, [&] {
      return RenderImpl({sourceA, sourceB, destination, copyArgument, length, frame, order, slot});
    });
  }
};

}  // namespace edius_ns

#endif  // EDIUS_CTS_OBJECTS_H
