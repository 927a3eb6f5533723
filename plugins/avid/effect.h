// The effect component: renders frames of a transition or a filter through
// the support library, with the project the host stores in its parameters.
#ifndef AVID_EFFECT_H
#define AVID_EFFECT_H

#include <cstdint>

#include "avx_object.h"
#include "effect_project.h"

namespace avid_ns {

class T_AvxEffect : public T_AvxObject<avx2::IEffect> {
 public:
  T_AvxEffect(IUnknown* outer, int32_t effectKind);
  ~T_AvxEffect() override;

  // The host object the factory was asked with; an earlier one is released.
  void SetHost(IUnknown* host);

  AvxResult STDMETHODCALLTYPE Operation3(avx2::IEffectContext*) override { return avx2::kAvxNotSupported; }
  AvxResult STDMETHODCALLTYPE ResetEffect(avx2::IEffectContext* context) override;
  AvxResult STDMETHODCALLTYPE Operation5(avx2::IEffectContext*) override { return avx2::kAvxOk; }
  AvxResult STDMETHODCALLTYPE InitializeEffect(avx2::IEffectContext* context) override;
  AvxResult STDMETHODCALLTYPE Operation7(avx2::IEffectContext*) override { return avx2::kAvxOk; }
  AvxResult STDMETHODCALLTYPE RenderFrame(avx2::IEffectContext* context, void* unused1, void* unused2,
                                          avx2::IFrameObject* frame, void* unused3, avx2::ITimeObject* time,
                                          avx2::IOutputHolder* output) override;
  AvxResult STDMETHODCALLTYPE Operation9(avx2::IEffectContext*) override { return avx2::kAvxOk; }

 private:
  AvxResult Render(avx2::IEffectContext* context, avx2::IFrameObject* frame,
                   avx2::ITimeObject* time, avx2::IOutputHolder* output);
  void LogFieldMode(int32_t mode);

  T_ComRef<IUnknown> host_;
  T_ComRef<avx2::ILogger> logger_;
  uint8_t bound_ = 0;
  QlInstanceHandle instance_ = nullptr;
  T_ProjectCache cache_;
  QlPrjInfo projectInfo_ = {};  // a mask of 0: not valid
  int32_t effectKind_;
};

}  // namespace avid_ns

#endif  // AVID_EFFECT_H
