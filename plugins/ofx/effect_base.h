// The framework's base of an OpenFX image effect: the host's actions as
// operations that answer HRESULTs, a failure as an OpenFX failure status,
// re-entrant parameter changes ignored through a barrier section, and the
// source clip's video properties kept in step with a CPU frame decoder.
#ifndef PLUGINS_OFX_EFFECT_BASE_H
#define PLUGINS_OFX_EFFECT_BASE_H

#include <windows.h>

#include <memory>
#include <string>

#include "base/comref.h"
#include "frame_decoder.h"
#include "ofx_support.h"
#include "video_properties.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// Context numbers.
enum OfxContext : int32_t {
  kContextNone = 0,
  kContextGenerator = 1,
  kContextFilter = 2,
  kContextTransition = 3,
  kContextPaint = 4,
  kContextGeneral = 5,
  kContextRetimer = 6,
};
int32_t ContextNumber(const std::string& name);
const char* ContextName(int32_t context);

// A section that one caller at a time may enter; entering never waits.
struct TBarrier {
  volatile LONG limit = 1;
  volatile LONG count = -1;
  bool TryEnter() {
    if (InterlockedIncrement(&count) < limit) return true;
    InterlockedDecrement(&count);
    return false;
  }
  void Leave() { InterlockedDecrement(&count); }
  bool Held() const { return count >= 0; }
};

struct RenderArguments {
  double time = 0;
  double scaleX = 1.0;
  double scaleY = 1.0;
  OfxRectI window = {};
  bool openCL = false;
};

class OfxImageFilterEffectBase {
 public:
  OfxImageFilterEffectBase(OfxImageEffectHandle handle, int32_t context);
  virtual ~OfxImageFilterEffectBase();
  OfxImageFilterEffectBase(const OfxImageFilterEffectBase&) = delete;
  OfxImageFilterEffectBase& operator=(const OfxImageFilterEffectBase&) = delete;

  // The actions as the host sends them. A negative HRESULT of the own
  // operation throws ofx_support::SuiteError{kOfxStatFailed}.
  void render(const RenderArguments& arguments);
  void changedParam(const std::string& name, const std::string& reason);
  void changedClip(const std::string& name, const std::string& reason);
  void getClipPreferences(const ofx_support::PropertySet& out);
  bool invokeAbout();
  bool invokeHelp();
  void syncPrivateData() { SyncPrivateData(); }
  void beginSequenceRender() { BeginSequenceRender(); }
  void endSequenceRender() { EndSequenceRender(); }

  // Enters the barrier section for OnInitialize.
  HRESULT RunInBarrierSection();
  // 1 when the decoder was kept, 0 when it was (re)made, negative on failure.
  HRESULT UpdateProperties(const RenderArguments* arguments);

  int32_t context() const { return context_; }
  const ofx_support::ImageEffect& effect() const { return effect_; }
  IVideoFrameDecoder* decoder() const { return decoder_.get(); }
  const VideoProperties& storedProperties() const { return stored_; }

 protected:
  virtual HRESULT RenderFrame(const RenderArguments& arguments) = 0;
  virtual HRESULT ChangedParam(const std::string& name) {
    (void)name;
    return 0;
  }
  virtual HRESULT ChangedClip(const std::string& name) {
    (void)name;
    return 0;
  }
  virtual HRESULT GetClipPreferences(const ofx_support::PropertySet& out) {
    (void)out;
    return 0;
  }
  virtual HRESULT SyncPrivateData() { return 0; }
  virtual HRESULT BeginSequenceRender() { return 0; }
  virtual HRESULT EndSequenceRender() { return 0; }
  virtual HRESULT PerformAbout() { return 1; }
  virtual HRESULT PerformHelp() { return 1; }
  virtual HRESULT OnInitialize() { return 0; }

  ofx_support::ImageEffect effect_;
  std::unique_ptr<ofx_support::Clip> outputClip_;
  std::unique_ptr<ofx_support::Clip> sourceClip_;
  std::unique_ptr<ofx_support::Clip> secondClip_;
  int32_t context_;
  std::unique_ptr<ofx_support::Param> transition_;

 private:
  VideoProperties stored_;
  NonvolatileVideoProperties nonvolatile_;
  T_ComRef<IVideoFrameDecoder> decoder_;
  bool decoderWithArguments_ = false;
  bool singleFrameDecoding_ = true;
  TBarrier barrier_;
};

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_EFFECT_BASE_H
