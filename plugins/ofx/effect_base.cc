/*
 * Turns the host's actions into calls of the effect's virtual operations and a negative HRESULT
 * from most of them into a thrown OpenFX status. The constructor fetches the clips that the
 * context calls for, and UpdateProperties later reads the source clip to decide whether the
 * current frame decoder still fits. Parameter changes and initialisation share one barrier, so a
 * change reported while either holds it is dropped.
 */
#include "effect_base.h"

#include <cstring>

#include "base/number_text.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/exception.h"
#include "tessark/time_code.h"
#include "tessark/trace.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

namespace {

constexpr char kFile[] = "..\\..\\src\\OfxImageFilterEffectBase";
#define BASE_HERE(op) \
  TESSARK_HERE(kFile, "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::OfxImageFilterEffectBase::" op)

// The position in this table is the context number, so the order must follow OfxContext.
constexpr const char* kContextNames[] = {
    nullptr,
    kOfxImageEffectContextGenerator,
    kOfxImageEffectContextFilter,
    kOfxImageEffectContextTransition,
    kOfxImageEffectContextPaint,
    kOfxImageEffectContextGeneral,
    kOfxImageEffectContextRetimer,
};

void Verbose(const SourceLocation& here, const char* format, const char* a = nullptr, const char* b = nullptr) {
  if ((GetGlobalObserverLevel() & kTraceVerbose) == 0) return;
  TracePrint(kTraceVerbose, &here, format, a, b);
}

void FailOnNegative(HRESULT hr) {
  if (FAILED(hr)) throw ofx_support::SuiteError{kOfxStatFailed};
}

}  // namespace

// The search starts at 1 because entry 0 is null and must not be compared with a string. An
// unknown name gives kContextNone.
int32_t ContextNumber(const std::string& name) {
  for (int32_t i = 1; i <= kContextRetimer; ++i)
    if (name == kContextNames[i]) return i;
  return kContextNone;
}

const char* ContextName(int32_t context) {
  return context >= 1 && context <= kContextRetimer ? kContextNames[context] : "?";
}

// A transition uses "SourceFrom" as its source clip, so UpdateProperties describes that clip and
// not "SourceTo". Paint and retimer contexts fetch nothing here.
OfxImageFilterEffectBase::OfxImageFilterEffectBase(OfxImageEffectHandle handle, int32_t context)
    : effect_(handle), context_(context) {
  memset(&stored_, 0, sizeof stored_);
  // A lastSyncTick of zero makes the first UpdateProperties read these values without waiting.
  memset(&nonvolatile_, 0, sizeof nonvolatile_);
  if (context == kContextFilter || context == kContextGeneral) sourceClip_ = effect_.FetchClip("Source");
  if (context == kContextTransition) {
    sourceClip_ = effect_.FetchClip("SourceFrom");
    secondClip_ = effect_.FetchClip("SourceTo");
    transition_ = effect_.FetchParam("Transition");
  }
  if (context == kContextGenerator || context == kContextFilter || context == kContextTransition ||
      context == kContextGeneral) {
    outputClip_ = effect_.FetchClip("Output");
  }
}

OfxImageFilterEffectBase::~OfxImageFilterEffectBase() = default;

void OfxImageFilterEffectBase::render(const RenderArguments& arguments) {
  char time[32];
  FormatNumberC(time, sizeof time, "%f", arguments.time);
  Verbose(BASE_HERE("render"), "render: ofxtime:%s\n", time);
  FailOnNegative(RenderFrame(arguments));
}

// A refused change returns normally, so the host sees success and ChangedParam is not called.
void OfxImageFilterEffectBase::changedParam(const std::string& name, const std::string& reason) {
  const SourceLocation here = BASE_HERE("changedParam");
  if (!barrier_.TryEnter()) {
    Verbose(here, "Ignored by BarrierSection: changedParam \"%s\"\n", name.c_str());
    return;
  }
  // FailOnNegative may throw, so a destructor leaves the section on that path too.
  struct Leave {
    TBarrier& barrier;
    ~Leave() { barrier.Leave(); }
  } leave{barrier_};
  Verbose(here, "changedParam \"%s\"  reason:%s\n", name.c_str(), reason.c_str());
  FailOnNegative(ChangedParam(name));
}

void OfxImageFilterEffectBase::changedClip(const std::string& name, const std::string& reason) {
  Verbose(BASE_HERE("changedClip"), "changedClip \"%s\"  reason:%s\n", name.c_str(), reason.c_str());
  FailOnNegative(ChangedClip(name));
}

void OfxImageFilterEffectBase::getClipPreferences(const ofx_support::PropertySet& out) {
  Verbose(BASE_HERE("getClipPreferences"), "getClipPreferences\n");
  FailOnNegative(GetClipPreferences(out));
}

// Only an answer of exactly 0 counts as handled. The base's 1 and a failure both give false, and a
// failure answer is not turned into an exception.
bool OfxImageFilterEffectBase::invokeAbout() {
  Verbose(BASE_HERE("invokeAbout"), "invokeAbout\n");
  return PerformAbout() == 0;
}

bool OfxImageFilterEffectBase::invokeHelp() {
  Verbose(BASE_HERE("invokeHelp"), "invokeHelp\n");
  return PerformHelp() == 0;
}

// OnInitialize runs even if the section is already taken. Leave is called only after a successful
// entry, as the count would otherwise drop below its resting value of -1.
HRESULT OfxImageFilterEffectBase::RunInBarrierSection() {
  const bool entered = barrier_.TryEnter();
  const HRESULT hr = OnInitialize();
  if (entered) barrier_.Leave();
  return hr;
}

HRESULT OfxImageFilterEffectBase::UpdateProperties(const RenderArguments* arguments) {
  const SourceLocation here = BASE_HERE("UpdateProperties");
  return Guarded(here, [&] {
    VideoProperties local;
    HRESULT hr = ReadVideoPropertiesFromClip(&effect_, sourceClip_.get(), &local);
    if (FAILED(hr)) ThrowHResult(hr, here, "ReadVideoPropertiesFromClip");
    bool scaled = false;
    if (arguments != nullptr) {
      const int32_t width = arguments->window.x2 - arguments->window.x1;
      const int32_t height = arguments->window.y2 - arguments->window.y1;
      if (width < 8 || height < 8) ThrowHResult(E_INVALIDARG, here, "args.renderWindow");
      const bool defined = local.aspectNumerator != 0 && local.aspectDenominator != 0 &&
                           local.aspectNumerator != kUndefinedTimeValue &&
                           local.aspectDenominator != kUndefinedTimeValue;
      if (defined) {
        // Keeps the picture's shape when the window differs from the clip, so it needs the clip's
        // size before it is overwritten below. A 1920x1080 clip with aspect 1/1 in a 960x1080
        // window gives 2073600/1036800, reduced to 2/1.
        local.aspectNumerator *= static_cast<int64_t>(local.width) * height;
        local.aspectDenominator *= static_cast<int64_t>(local.height) * width;
        if (local.aspectNumerator != 0 && local.aspectDenominator != 0) {
          const int64_t divisor = gcd(local.aspectNumerator, local.aspectDenominator);
          local.aspectNumerator /= divisor;
          local.aspectDenominator /= divisor;
        }
      }
      local.width = width;
      local.height = height;
      scaled = arguments->scaleY != 1.0;
      local.processing = arguments->openCL ? 1 : 0;
    }
    const bool withArguments = arguments != nullptr;
    // Without render arguments the decoder is made anew on each call; with them it is kept while
    // the properties match byte for byte.
    const bool remake = !decoder_ || memcmp(&local, &stored_, sizeof local) != 0 || !withArguments ||
                        decoderWithArguments_ != withArguments;
    if (remake) {
      if (decoder_) {
        TComPtr<IDisposable> disposable;
        // Others may still hold references to the old decoder. Disposing it makes it forget the
        // clip and refuse further frames.
        if (SUCCEEDED(QueryInto(decoder_.get(), disposable))) disposable->Dispose();
        decoder_.reset();
      }
      stored_ = local;
      // Cleared only after the copy to stored_, so the next call's fresh reading of an interlaced
      // clip still matches and does not force a new decoder.
      if (scaled) local.interlaced = 0;
      TComPtr<IVideoFrameDecoder> made;
      hr = CreateClassObject(CLSID_OfxVideoCpuFrameDecoder, IVideoFrameDecoder::kIid, made.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "CreateOfxVideoCpuFrameDecoder");
      hr = made->Create(sourceClip_.get(), &local, singleFrameDecoding_ && !withArguments);
      if (FAILED(hr)) ThrowHResult(hr, here, "Create");
      decoder_.reset(made.Detach());
      decoderWithArguments_ = withArguments;
      VerbosePrintVideoProperties(stored_, "Source-VideoClip");
    }
    const DWORD now = GetTickCount();
    const DWORD since = now - nonvolatile_.lastSyncTick;
    // Reads again only when the ticks lie more than 1000 ms apart in either direction. From 5000
    // to 5400 nothing is read, at 6500 it is; a stored tick 100 ahead of now gives -since = 100
    // and also waits.
    if (nonvolatile_.lastSyncTick == 0 || (since > 1000 && static_cast<DWORD>(-since) > 1000)) {
      hr = ReadNonvolatileVideoProperties(sourceClip_.get(), &nonvolatile_);
      if (FAILED(hr)) ThrowHResult(hr, here, "ReadNonvolatileVideoProperties");
      VerbosePrintNonvolatileVideoProperties(nonvolatile_, "Source-VideoClip");
    }
    return remake ? S_OK : S_FALSE;
  });
}

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
