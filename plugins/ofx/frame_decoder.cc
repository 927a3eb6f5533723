/*
 * Serves one clip as a stream of video frames. Create must succeed once before GetFrame, which
 * takes a time code from the caller's value set, brings it into the clip's range, converts it to a
 * clip time and wraps the fetched image in a frame object. The same stored properties steer that
 * conversion and answer the value-set queries. Dispose ends both uses for good, though the object
 * lives on until its last reference goes.
 */
#include "frame_decoder.h"

#include <cstring>
#include <string>

#include "tessark/object_name.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/exception.h"
#include "tessark/guards.h"
#include "tessark/guid.h"
#include "tessark/object.h"
#include "tessark/result.h"
#include "tessark/trace.h"
#include "tessark/value.h"
#include "tessark/value_set_controller.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

namespace {

using Building::CPropertyValueSetController;

constexpr char kFile[] = "..\\..\\src\\ObjectOfxVideoCpuFrameDecoder";
#define DECODER_HERE(op)                                                                                     \
  TESSARK_HERE(kFile, "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::`anonymous-namespace'::"             \
                      "T_OfxVideoCpuFrameDecoder::" op)

// The further identifiers under which the decoder's table answers.
constexpr GUID kDecoderAliases[] = {
    {0xB2266C35, 0x1FBB, 0x45B1, {0xBE, 0x16, 0x6D, 0xBD, 0xE2, 0x06, 0xC2, 0x35}},
    {0xEA02E10F, 0x565F, 0x4D21, {0x82, 0x93, 0x03, 0x57, 0xFE, 0x45, 0x96, 0xB4}},
    {0xE4D07E3F, 0x88D6, 0x4E36, {0x85, 0xC4, 0x48, 0xF7, 0x0E, 0x84, 0x00, 0x7C}},
    {0xB4AF728D, 0x2152, 0x455E, {0x87, 0x24, 0x6A, 0xF7, 0x14, 0x2F, 0x41, 0x68}},
};

// The size is in bytes, and Value_GetData accepts a buffer of exactly this size.
struct KeyEntry {
  const GUID* key;
  int32_t size;
};
constexpr KeyEntry kKeyTable[] = {
    {&VideoKey_Format, 16},    {&VideoKey_Size, 8},      {&VideoKey_PixelAspect, 16}, {&VideoKey_FieldInfo, 2},
    {&VideoKey_Packing, 16},   {&VideoKey_FrameRate, 24}, {&VideoKey_Range, 48},      {&VideoKey_Deinterlace, 2},
};
constexpr int32_t kKeyCount = 8;
// Holds the same keys as kKeyTable. A new key needs an entry in both, a higher kKeyCount and its
// own branch in Value_GetData, where the final else would otherwise answer with the deinterlace
// mode.
const GUID* const kKeys[kKeyCount] = {&VideoKey_Format, &VideoKey_Size,      &VideoKey_PixelAspect,
                                      &VideoKey_FieldInfo, &VideoKey_Packing, &VideoKey_FrameRate,
                                      &VideoKey_Range,  &VideoKey_Deinterlace};

// Null means that the key is not one of the decoder's; the callers turn that into
// E_TESSARK_NOT_FOUND.
const KeyEntry* FindKey(REFGUID key) {
  for (int i = kKeyCount - 1; i >= 0; --i)
    if (*kKeyTable[i].key == key) return &kKeyTable[i];
  return nullptr;
}

class T_OfxVideoCpuFrameDecoder final
    : public TComObject<T_OfxVideoCpuFrameDecoder, IVideoFrameDecoder, INamedObject, IObjectIdentity, IDisposable>,
      public CPropertyValueSetController {
  using Root = TComObject<T_OfxVideoCpuFrameDecoder, IVideoFrameDecoder, INamedObject, IObjectIdentity, IDisposable>;

 public:
  // The zeroed properties can be queried before Create, since Value_GetData does not ask for a
  // clip. The pixel aspect then reads as 1:1 and the other values as zero.
  T_OfxVideoCpuFrameDecoder() : Root(CLSID_OfxVideoCpuFrameDecoder) {
    memset(&properties_, 0, sizeof properties_);
    SetStaticKeys(kKeys, kKeyCount);
  }

  // The value-set face is reached through GetValueSet, not QueryInterface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return Root::QueryInterface(riid, ppv); }
  // AddRef and Release go to the one count in Root, so a reference held through the value set
  // keeps the whole decoder alive.
  ULONG STDMETHODCALLTYPE AddRef() override { return Root::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Root::Release(); }
  // Returns the decoder's interface pointer without adding a reference.
  IUnknown* FindExtraInterface(REFIID riid) {
    for (const GUID& alias : kDecoderAliases)
      if (riid == alias) return static_cast<IVideoFrameDecoder*>(this);
    return nullptr;
  }

  // Answers no request: a null ppv is reported as E_POINTER, anything else as E_NOTIMPL, and ppv
  // is not written.
  HRESULT STDMETHODCALLTYPE GetObject([[maybe_unused]] REFIID riid, void** ppv) override {
    const SourceLocation here = DECODER_HERE("GetObject");
    return Guarded(here, [&]() -> HRESULT {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      ThrowHResult(E_NOTIMPL, here, "GetObject");
    });
  }
  HRESULT STDMETHODCALLTYPE GetValueSet(IValueSet** valueSet) override {
    const SourceLocation here = DECODER_HERE("GetValueSet");
    return Guarded(here, [&] {
      if (valueSet == nullptr) ThrowHResult(E_POINTER, here, "valueSet");
      // The value set is this same object, so the caller receives a counted reference and must
      // release it.
      AddRef();
      *valueSet = static_cast<IValueSet*>(this);
      return S_OK;
    });
  }

  // Works once per object: a second call after success is refused, and so is a call after Dispose.
  // With null properties the clip itself is read.
  HRESULT STDMETHODCALLTYPE Create(const ofx_support::Clip* clip, const VideoProperties* properties,
                                   bool single) override {
    const SourceLocation here = DECODER_HERE("Create");
    return Guarded(here, [&] {
      if (disposed_ || disposing_) ThrowHResult(E_TESSARK_DISPOSED, here, "Create0");
      if (clip == nullptr) ThrowHResult(E_POINTER, here, "pClip");
      if (clip_ != nullptr) ThrowHResult(E_ACCESSDENIED, here, "Already created");
      if (properties != nullptr) {
        properties_ = *properties;
      } else {
        const HRESULT hr = ReadVideoPropertiesFromClip(nullptr, clip, &properties_);
        if (FAILED(hr)) ThrowHResult(hr, here, "ReadVideoPropertiesFromClip");
      }
      // Splitting an interlaced clip into single fields doubles the frame rate, so 25/1 becomes
      // 50/1, and the range is rescaled to match. These changed values are the ones GetFrame
      // counts in and the value set publishes.
      deinterlacing_ = single && properties_.interlaced != 0;
      if (deinterlacing_) {
        deinterlaceMode_ = 2;
        properties_.rateNumerator *= 2;
        properties_.fxRange = TimeRangeRescale(properties_.fxRange, properties_.rateDenominator,
                                               properties_.rateNumerator);
      }
      VerbosePrintVideoProperties(properties_, "Create OfxVideoCpuFrameDecoder");
      // A non-null clip_ marks the decoder as created. It is set last, so a failed reading of the
      // properties leaves Create open to another try.
      clip_ = clip;
      return S_OK;
    });
  }

  // The time code is required, the format optional. On success the caller owns a reference to the
  // frame under the requested interface.
  HRESULT STDMETHODCALLTYPE GetFrame(IValueSet* arguments, REFIID riid, void** frame) override {
    const SourceLocation here = DECODER_HERE("GetFrame");
    return Guarded(here, [&]() -> HRESULT {
      if (disposed_ || disposing_) ThrowHResult(E_TESSARK_DISPOSED, here, "GetFrame");
      if (clip_ == nullptr) ThrowHResult(E_ACCESSDENIED, here, "Not created, see Create()");
      if (frame == nullptr) ThrowHResult(E_POINTER, here, "ppFrame");
      TimeCode tc = {};
      HRESULT hr = arguments == nullptr ? E_POINTER
                                        : arguments->GetValueData(VideoKey_TimeCode, VideoKey_TimeCode, &tc, sizeof tc);
      if (FAILED(hr)) ThrowHResult(hr, here, "TC required");
      // The wanted format is used only in the trace text; the frame is not converted to it.
      GUID targetFormat = {};
      if (FAILED(arguments->GetValueData(VideoKey_Format, VideoKey_Format, &targetFormat, sizeof targetFormat)))
        targetFormat = GUID{};
      // The clock is read only when the info trace is on, and the same flag decides whether
      // TraceFrame uses the start time.
      const bool timed = (GetGlobalObserverLevel() & kTraceInfo) != 0;
      const double started = timed ? PerfCounterSeconds() : 0.0;
      const int32_t pixelOrder =
          clip_->properties().TryString(kOfxImageEffectPropPixelOrder) == kOfxImagePixelOrderBGRA ? kPixelOrderBGRA
                                                                                                  : kPixelOrderRGBA;
      const std::string fieldText = clip_->properties().TryString(kOfxImageClipPropFieldOrder, 0, kOfxImageFieldNone);
      // Any text other than lower or upper, such as the one for both fields, counts as no field
      // order.
      int32_t fieldOrder = fieldText == kOfxImageFieldLower   ? kFieldOrderLower
                           : fieldText == kOfxImageFieldUpper ? kFieldOrderUpper
                                                              : kFieldOrderNone;
      const bool fieldPairs = deinterlaceMode_ == 2 && fieldOrder != kFieldOrderNone;
      tc = TimeCodeRescale(tc, properties_.rateDenominator, properties_.rateNumerator, kRoundTruncate);
      const TimeCode start = properties_.fxRange.start;
      const TimeCode end = TimeCodeAdd(start, properties_.fxRange.duration);
      // Time values count in units of 1/rateNumerator second, so one frame lasts rateDenominator
      // units: 1001 units of 1/30000 second at 30000/1001.
      const TimeCode oneFrame = {properties_.rateDenominator, properties_.rateDenominator, properties_.rateNumerator};
      // The whole frame must fit in the range. With 100 frames from 0 at 25/1, frame 99 ends at
      // 100 and passes, while frame 100 would end at 101 and is replaced by 99. A request outside
      // the range is thus moved to the nearest end, not failed.
      if (TimeCodeCompare(tc, start) < 0 || TimeCodeCompare(TimeCodeAdd(tc, oneFrame), end) > 0) {
        if ((GetGlobalObserverLevel() & kTraceWarning) != 0) {
          char range[kTimeRangeTextSize];
          char text[kTimeCodeTextSize];
          TracePrint(kTraceWarning, &here,
                     "OfxVideoCpuFrameDecoder::GetFrame TimeCode out of Range\n  Range: %s\n  TC:    %s\n",
                     FormatTimeRange(range, properties_.fxRange), FormatTimeCode(text, tc));
        }
        tc = TimeCodeCompare(tc, start) < 0 ? start : TimeCodeSub(end, oneFrame);
      }
      const double fps = properties_.rateDenominator != 0
                             ? static_cast<double>(properties_.rateNumerator) / properties_.rateDenominator
                             : 0.0;
      // OpenFX counts clip time in frames, so seconds are multiplied by the rate: a value of 5005
      // at 30000/1001 gives frame 5.
      double frameTime = fps * (tc.rateNum != 0 ? static_cast<double>(tc.value) / tc.rateNum : 0.0);
      // Two output frames share one clip frame, which undoes the doubled rate. Output frame 6 asks
      // for clip time 3.0 with the clip's own field order, frame 7 for 3.5 with the opposite one.
      if (fieldPairs) {
        // An odd frame of a field pair is the clip's other field.
        const int64_t frameNumber = tc.rateDen != 0 ? tc.value / tc.rateDen : 0;
        if (frameNumber % 2 != 0) fieldOrder = fieldOrder == kFieldOrderLower ? kFieldOrderUpper : kFieldOrderLower;
        frameTime /= 2;
      }
      std::unique_ptr<ofx_support::Image> image = clip_->FetchImage(frameTime);
      if (!image) ThrowHResult(E_FAIL, here, "fetchImage");
      TComPtr<IVideoFrame> made;
      hr = CreateClassObject(CLSID_OfxMediaVideoCpuFrame, IID_IVideoFrame, made.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "CreateOfxMediaVideoCpuFrame");
      // release() ends this method's ownership, so nothing here frees the image after the call,
      // whatever Create answers.
      hr = made->Create(properties_.processing, image.release(), &tc, &properties_, pixelOrder, fieldOrder,
                        kFrameCreateFlags);
      if (FAILED(hr)) ThrowHResult(hr, here, "Create");
      if (timed) TraceFrame(here, started, tc, frameTime, targetFormat);
      // The query adds the caller's reference; the one in made goes when the method returns. If
      // the interface is not supported, the call fails and the caller gets no frame.
      hr = made->QueryInterface(riid, frame);
      if (FAILED(hr)) ThrowHResult(hr, here, "qury");
      return S_OK;
    });
  }

  // The clip belongs to the caller, so it is only forgotten. disposed_ is set before disposing_ is
  // cleared, so checks that test both flags find at least one set throughout. Calling it again
  // gives S_OK once more.
  HRESULT STDMETHODCALLTYPE Dispose() override {
    disposing_ = true;
    clip_ = nullptr;
    disposed_ = true;
    disposing_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDisposed() override { return disposed_ ? S_OK : S_FALSE; }

  HRESULT STDMETHODCALLTYPE SetName(const char* name) override { return name_.Set(name); }
  HRESULT STDMETHODCALLTYPE GetName(char* buffer, int32_t capacity) override { return name_.Get(buffer, capacity); }
  HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = CLSID_OfxVideoCpuFrameDecoder;
    return S_OK;
  }
  // Gives the fixed class name, whatever SetName has stored. The length passed is 23, without the
  // terminating zero.
  HRESULT STDMETHODCALLTYPE GetObjectName(char* buffer, int32_t capacity) override {
    static constexpr char kName[] = "OfxVideoCpuFrameDecoder";
    return CopyNameText(kName, sizeof kName - 1, buffer, capacity, false);
  }

  // The size travels as a positive HRESULT, so callers must test with FAILED and not compare with
  // S_OK.
  HRESULT Value_GetDataSize(REFGUID key) override {
    const KeyEntry* entry = FindKey(key);
    return entry != nullptr ? entry->size : E_TESSARK_NOT_FOUND;
  }
  // Echoes the key without looking it up, so success here does not prove that the key exists.
  HRESULT Value_GetDataType(REFGUID key, GUID* type) override {
    *type = key;
    return S_OK;
  }
  // An unknown key is returned as a plain result, while a wrong type or buffer is thrown as an
  // error with its location. The buffer is written only after these checks pass.
  HRESULT Value_GetData(REFGUID key, REFGUID type, void* data, int32_t size) override {
    const SourceLocation here = DECODER_HERE("Value_GetData");
    return Guarded(here, [&] {
      if (disposed_ || disposing_) ThrowHResult(E_TESSARK_DISPOSED, here, "Value_GetData");
      const KeyEntry* entry = FindKey(key);
      if (entry == nullptr) return E_TESSARK_NOT_FOUND;
      if (type != key) ThrowHResult(E_UNEXPECTED, here, "Property only supports: type == key");
      if (size != entry->size || data == nullptr) {
        ThrowHResult(E_INVALIDARG, here, "Get Property data-value with wrong arguments");
      }
      memset(data, 0, static_cast<size_t>(size));
      auto* out = static_cast<unsigned char*>(data);
      const VideoProperties& p = properties_;
      if (key == VideoKey_Format) {
        memcpy(out, &p.format, 16);
      } else if (key == VideoKey_Size) {
        memcpy(out, &p.width, 4);
        memcpy(out + 4, &p.height, 4);
      } else if (key == VideoKey_PixelAspect) {
        // An aspect with a zero in either part is given out as 1:1, so a reader can divide by it.
        const bool defined = p.aspectNumerator != 0 && p.aspectDenominator != 0;
        const int64_t pair[2] = {defined ? p.aspectNumerator : 1, defined ? p.aspectDenominator : 1};
        memcpy(out, pair, 16);
      } else if (key == VideoKey_FieldInfo) {
        out[0] = p.interlaced;
        out[1] = p.upperFieldFirst;
      } else if (key == VideoKey_Packing) {
        memcpy(out, &p.packing, 16);
      } else if (key == VideoKey_FrameRate) {
        // The third number is a constant zero that fills the 24 bytes the key table promises.
        const int64_t rate[3] = {p.rateNumerator, p.rateDenominator, 0};
        memcpy(out, rate, 24);
      } else if (key == VideoKey_Range) {
        memcpy(out, &p.fxRange, 48);
      } else {
        // Only VideoKey_Deinterlace is left here, as FindKey has already turned unknown keys away.
        // The value is 2 while fields are split and 0 otherwise.
        memcpy(out, &deinterlaceMode_, 2);
      }
      return S_OK;
    });
  }

 private:
  // What every frame's Create is given beside the frame's own values.
  static constexpr int32_t kFrameCreateFlags = 17;

  // The time covers the whole request from reading the arguments to the finished frame. 0.02
  // seconds prints as 50.00 c/s, and a reading of zero prints 0.00 and avoids the division.
  void TraceFrame(const SourceLocation& here, double started, const TimeCode& tc, double frameTime,
                  const GUID& targetFormat) const {
    const double elapsed = PerfCounterSeconds() - started;
    char text[kTimeCodeTextSize];
    const char* source = GuidToName(properties_.format);
    const char* target = GuidToName(targetFormat);
    TracePrint(kTraceInfo, &here,
               "OfxVideoCpuFrameDecoder::GetFrame %s:[%fs %0.2f c/s]\n  Size:          %dx%d\n  TC:            %s "
               "(relative)\n  FrameTime:     %f\n  Src Format:    %s\n  Tar Format:    %s\n  Deinterlacing: %s\n",
               "", elapsed, elapsed > 0 ? 1.0 / elapsed : 0.0, properties_.width, properties_.height,
               FormatTimeCode(text, tc), frameTime, source != nullptr ? source : "?", target != nullptr ? target : "?",
               deinterlacing_ ? "True" : "False");
  }

  TObjectName name_;
  bool disposed_ = false;
  bool disposing_ = false;
  // Not owned. Null both before Create and after Dispose; disposed_ tells the two apart.
  const ofx_support::Clip* clip_ = nullptr;
  // The decoder's own copy, which differs from what Create was given once the rate has been
  // doubled.
  VideoProperties properties_;
  // Kept at 16 bits because Value_GetData copies exactly two bytes from it.
  int16_t deinterlaceMode_ = 0;
  bool deinterlacing_ = false;
};

// Value_GetData copies 48 bytes straight out of fxRange, so a change to TimeRange's layout must
// stop the build here.
static_assert(sizeof(TimeRange) == 48, "VideoKey_Range is one TimeRange");

}  // namespace

// The class is local to this source, so other code makes it by its class identifier, as
// UpdateProperties does through CreateClassObject.
TESSARK_REGISTER_CLASS(OfxVideoCpuFrameDecoder, T_OfxVideoCpuFrameDecoder, CLSID_OfxVideoCpuFrameDecoder,
                       "OfxVideoCpuFrameDecoder")

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
