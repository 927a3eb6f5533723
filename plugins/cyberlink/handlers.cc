#include "handlers.h"

#include "base/outside_call.h"

#include "param_bin.h"
#include "plugin_state.h"
#include "support.h"

namespace cyberlink_ns {
namespace {

using cyberlink::DspInstance;

// Runs a handler's work in the entry frame: a fault answers E_FAIL and leaves
// what the handler held of the lock, and the edit flag when the handler set
// it and did not get to clear it (`uiOpened`). A host operation that raised
// its C++ exception (taken at the call by seh_ns::CallOutside) answers E_FAIL
// too, logged as a failed step; it is no fault: the handler's frames
// unwound, giving back the lock and what they held.
template <class Kind, class Work>
HRESULT Guarded(Work&& work, const bool* uiOpened = nullptr) {
  const HRESULT result = GuardedEntry(gDspLock, E_FAIL, [&]() -> HRESULT {
    try {
      return work();
    } catch (const seh_ns::T_OutsideException&) {
      return LogFailed("host C++ exception", E_FAIL, Kind::kUnit, __LINE__);
    }
  });
  if (uiOpened && *uiOpened) gbUiOpen = 0;
  return result;
}

// The checks every handler begins with: the record, the plug-in's data, and
// (where the handler refuses) an open edit.
template <class Kind>
HRESULT CheckHandler(DspInstance* fData, int line, const char* dataName = "CDspData", bool refuse = true) {
  if (!fData) return LogWrongPointer("fData", Kind::kUnit, line);
  if (!fData->instData) return LogWrongPointer(dataName, Kind::kUnit, line);
  if (refuse && gbUiOpen) return LogFailed("Not Allowed while UI is opened", E_ACCESSDENIED, Kind::kUnit, line);
  return S_OK;
}

template <class Kind>
struct Handlers {
  static HRESULT Create(DspInstance* fData) {
    return Guarded<Kind>([&] {
      HRESULT hr = CheckHandler<Kind>(fData, __LINE__, "fData->m_pInstData");
      if (FAILED(hr)) return hr;
      hr = InitializeBin(fData);
      if (FAILED(hr)) return hr;
      return CreateFX(DataOf(fData));
    });
  }

  static HRESULT Destroy(DspInstance* fData) {
    return Guarded<Kind>([&] {
      if (!fData) return LogWrongPointer("fData", Kind::kUnit, __LINE__);
      if (gbUiOpen) return LogFailed("Not Allowed while UI is opened", E_ACCESSDENIED, Kind::kUnit, __LINE__);
      return fData->instData ? FreeFX(DataOf(fData)) : S_OK;
    });
  }

  static HRESULT SetSource(int32_t index, DspInstance* fData) {
    return Guarded<Kind>([&] {
      const HRESULT hr = CheckHandler<Kind>(fData, __LINE__);
      if (FAILED(hr)) return hr;
      (index == 0 ? DataOf(fData)->source0 : DataOf(fData)->source1) = fData->buffer;
      return S_OK;
    });
  }

  static HRESULT Render(DspInstance* fData) {
    return Guarded<Kind>([&] {
      HRESULT hr = CheckHandler<Kind>(fData, __LINE__, "CDspData", false);
      if (FAILED(hr)) return hr;
      // The thumbnail is answered even while an edit is open.
      if (fData->thumbnail) return RenderThumbnail(fData);
      hr = CheckHandler<Kind>(fData, __LINE__);
      if (FAILED(hr)) return hr;
      return RenderVideoFrame(fData);
    });
  }

  static HRESULT Edit(DspInstance* fData, HWND parent) {
    bool opened = false;
    return Guarded<Kind>(
        [&] {
          HRESULT hr = CheckHandler<Kind>(fData, __LINE__, "CDspData", false);
          if (FAILED(hr)) return hr;
          if (gbUiOpen) return LogFailed("UI already opened", E_ACCESSDENIED, Kind::kUnit, __LINE__);
          gbUiOpen = 1;
          opened = true;
          DataOf(fData)->filter = Kind::kFilter;
          hr = EditEffect(fData, parent);
          gbUiOpen = 0;
          opened = false;
          return hr;
        },
        &opened);
  }

  static HRESULT Open(DspInstance* fData) {
    return Guarded<Kind>([&] {
      const HRESULT hr = CheckHandler<Kind>(fData, __LINE__);
      if (FAILED(hr)) return hr;
      DataOf(fData)->filter = Kind::kFilter;
      return CreateFX(DataOf(fData));
    });
  }

  static HRESULT Close(DspInstance* fData) {
    return Guarded<Kind>([&] {
      const HRESULT hr = CheckHandler<Kind>(fData, __LINE__);
      if (FAILED(hr)) return hr;
      return FreeFX(DataOf(fData));
    });
  }

  static HRESULT Check(DspInstance* fData) {
    return Guarded<Kind>([&] { return CheckHandler<Kind>(fData, __LINE__, "CDspData", false); });
  }

  static constexpr cyberlink::DspHandlers kTable = {&Create, &Destroy, &SetSource, &Render, &Edit,
                                                    &Open,   &Close,   nullptr,    &Check};
};

struct FilterKind {
  static constexpr const char* kUnit = kUnitFilter;
  static constexpr uint8_t kFilter = 1;
};
struct TransitionKind {
  static constexpr const char* kUnit = kUnitTransition;
  static constexpr uint8_t kFilter = 0;
};

}  // namespace

const cyberlink::DspHandlers kFilterHandlers = Handlers<FilterKind>::kTable;
const cyberlink::DspHandlers kTransitionHandlers = Handlers<TransitionKind>::kTable;

}  // namespace cyberlink_ns
