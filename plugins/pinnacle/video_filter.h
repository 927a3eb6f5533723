// T_VideoFilter: the effect object the host creates, a filter or a
// transition, with its effect and custom-dialog interfaces.
#ifndef PINNACLE_VIDEO_FILTER_H
#define PINNACLE_VIDEO_FILTER_H

#include "ql_effect.h"
#include "rtfx/rtfx.h"

namespace pinnacle_ns {

class T_VideoFilter final : public RTFxV2::IRTFxEffect, public RTFxV2::IRTFxEffectDialog {
 public:
  // A new object with no references; counts itself among the live ones.
  explicit T_VideoFilter(bool filter);
  // Frees the session and the instance; the library stays loaded.
  ~T_VideoFilter();
  T_VideoFilter(const T_VideoFilter&) = delete;
  T_VideoFilter& operator=(const T_VideoFilter&) = delete;

  void set_filter(bool filter) { ql_.set_filter(filter); }

  // Shared by both interfaces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // The effect interface.
  HRESULT STDMETHODCALLTYPE Reserved1() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Create(RTFxV2::IRTFxParamSet* inParam) override;
  HRESULT STDMETHODCALLTYPE Reserved3() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ProcessBegin(RTFxV2::IRTFxResult** outResult, RTFxV2::IRTFxInputList* inInputs,
                                         RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore,
                                         RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) override;
  HRESULT STDMETHODCALLTYPE Process(RTFxV2::IRTFxResult* outResult, RTFxV2::IRTFxInputList* inInputs,
                                    RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore,
                                    RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) override;
  HRESULT STDMETHODCALLTYPE Reserved9() override { return S_OK; }

  // The dialog interface.
  HRESULT STDMETHODCALLTYPE GetProperty(void* outProp) override;
  HRESULT STDMETHODCALLTYPE SetProperty(const void* inProp) override;
  HRESULT STDMETHODCALLTYPE DisplayCustomDialog(RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
                                                RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost) override;

 private:
  HRESULT ProcessBeginWork(RTFxV2::IRTFxResult** outResult, RTFxV2::IRTFxInputList* inInputs,
                           RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore, RTFxV2::IRTFxSettings* inSettings,
                           RTFxV2::IRTFxHost* inHost);
  HRESULT ProcessWork(RTFxV2::IRTFxResult* outResult, RTFxV2::IRTFxInputList* inInputs,
                      RTFxV2::IRTFxParamSet* inParam, IUnknown* inDataStore, RTFxV2::IRTFxSettings* inSettings,
                      RTFxV2::IRTFxHost* inHost);
  HRESULT DisplayCustomDialogWork(RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
                                  RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost);

  // Born with the creator's reference (base/comref.h).
  volatile LONG references_ = 1;
  T_Ql ql_;
};

// The plug-in's exports.
HRESULT CreateEffectInstance(const GUID& iid, void** object, const GUID& category, const GUID& cls);
HRESULT Shutdown();

}  // namespace pinnacle_ns

#endif  // PINNACLE_VIDEO_FILTER_H
