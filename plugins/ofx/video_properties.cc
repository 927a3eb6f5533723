/*
 * Turns the properties a host reports for a clip into one fixed record and can write that record
 * to the trace. Texts become small numbers through two tables, the numbers select a media format,
 * and the frame rate becomes a fraction that also scales the frame range. Failures inside the clip
 * reader are thrown and come out of its guard as an HRESULT. The last usable frame rate is shared
 * by all clips, so a read can depend on the reads before it.
 */
#include "video_properties.h"

#include <cstring>
#include <string>

#include "tessark/exception.h"
#include "tessark/guid.h"
#include "tessark/result.h"
#include "tessark/trace.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

const GUID MediaFormat_RGBA_UNIT8 = {0xAF56939E, 0xAD17, 0x4FA3, {0xB7, 0x36, 0xEE, 0x21, 0x29, 0x73, 0x30, 0xF6}};
const GUID MediaFormat_BGRA_UNIT8 = {0x292FC1B3, 0x3C60, 0x4481, {0xB3, 0xEB, 0x0E, 0xDD, 0x8A, 0xD4, 0x40, 0xA7}};
const GUID MediaFormat_RGBA_UNIT16 = {0xB602A602, 0xA740, 0x4604, {0x9E, 0xAE, 0x07, 0xC5, 0x23, 0xF1, 0x06, 0x7E}};
const GUID MediaFormat_BGRA_UNIT16 = {0x004FD9DF, 0x9B1F, 0x40B5, {0x97, 0x41, 0xD7, 0xAF, 0x40, 0x0E, 0x3B, 0xD4}};
const GUID MediaFormat_RGBA_FLOAT32 = {0x79E7035B, 0x5CC1, 0x4093, {0xB1, 0xD3, 0x5D, 0x91, 0xCB, 0x75, 0x7F, 0x29}};
const GUID MediaFormat_BGRA_FLOAT32 = {0x9F6DC92E, 0x23DE, 0x4DF6, {0xBC, 0x94, 0xD6, 0x5C, 0xAA, 0xC0, 0x3E, 0xE8}};

namespace {

constexpr char kFile[] = "..\\..\\src\\RudoviVideoProperties";
constexpr char kRead[] = "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::ReadVideoPropertiesFromClip";

// The last frame rate a clip reported above 0, for clips that report none.
double gLastGoodFrameRate = 0.0;

struct Named {
  int number;
  const char* name;
};
// Number 4 is left out because PixelDepthNumber gives it for a text that is not listed;
// PixelDepthName(4) therefore finds nothing and gives "?".
constexpr Named kDepths[] = {{0, kOfxBitDepthNone},    {1, kOfxBitDepthByte},     {2, kOfxBitDepthShort},
                             {3, kOfxBitDepthFloat},   {5, kOfxBitDepthByteBGR},  {6, kOfxBitDepthShortBGR},
                             {7, kOfxBitDepthFloatBGR}};
// Number 3 is kept free in the same way, for components that are not listed.
constexpr Named kComponents[] = {
    {0, kOfxImageComponentNone}, {1, kOfxImageComponentRGBA}, {2, kOfxImageComponentAlpha}};

}  // namespace

int PixelDepthNumber(const std::string& depth) {
  for (const Named& n : kDepths)
    if (depth == n.name) return n.number;
  return 4;
}
int ComponentsNumber(const std::string& components) {
  for (const Named& n : kComponents)
    if (components == n.name) return n.number;
  return 3;
}
// The result is a constant text and never null, so it can be passed straight to a %s.
const char* PixelDepthName(int depth) {
  for (const Named& n : kDepths)
    if (depth == n.number) return n.name;
  return "?";
}
const char* ComponentsName(int components) {
  for (const Named& n : kComponents)
    if (components == n.number) return n.name;
  return "?";
}

// Writes *format only on success. Components 1, depth 2 and order 1 give MediaFormat_BGRA_UNIT16,
// while the BGR depths 5 to 7 are refused whatever the order, as are none (0) and unlisted (4).
HRESULT GetVideoFormatFrom(GUID* format, int components, int depth, int order) {
  if (format == nullptr) return E_POINTER;
  if (components != 1 || (order != 0 && order != 1)) return E_TESSARK_NOT_SUPPORTED;
  switch (depth) {
    case 1: *format = order == 1 ? MediaFormat_BGRA_UNIT8 : MediaFormat_RGBA_UNIT8; return S_OK;
    case 2: *format = order == 1 ? MediaFormat_BGRA_UNIT16 : MediaFormat_RGBA_UNIT16; return S_OK;
    case 3: *format = order == 1 ? MediaFormat_BGRA_FLOAT32 : MediaFormat_RGBA_FLOAT32; return S_OK;
    default: return E_TESSARK_NOT_SUPPORTED;
  }
}

HRESULT ReadVideoPropertiesFromClip(const ofx_support::ImageEffect* effect, const ofx_support::Clip* clip,
                                    VideoProperties* p) {
  const SourceLocation here = TESSARK_HERE(kFile, kRead);
  return Guarded(here, [&] {
    if (clip == nullptr) ThrowHResult(E_POINTER, here, "pClip");
    if (p == nullptr) ThrowHResult(E_POINTER, here, "pP");
    // Fields not set below, such as packing and rateFlag, keep this zero, and so do the gaps that
    // a byte comparison would see. A failure further down leaves the record partly filled.
    memset(p, 0, sizeof *p);
    const ofx_support::PropertySet& c = clip->properties();
    const int depth = PixelDepthNumber(c.TryString(kOfxImageEffectPropPixelDepth));
    const int components = ComponentsNumber(c.TryString(kOfxImageEffectPropComponents));
    // Any text other than BGRA counts as RGBA, so order is always one that GetVideoFormatFrom
    // accepts.
    const int order = c.TryString(kOfxImageEffectPropPixelOrder) == kOfxImagePixelOrderBGRA ? 1 : 0;
    const std::string field = c.TryString(kOfxImageClipPropFieldOrder, 0, kOfxImageFieldNone);
    const double first = c.TryDouble(kOfxImageEffectPropFrameRange, 0);
    const double last = c.TryDouble(kOfxImageEffectPropFrameRange, 1);
    double rate = c.TryDouble(kOfxImageEffectPropFrameRate);
    if (rate <= 0) rate = gLastGoodFrameRate;
    // Written as a negation so that NaN, which passes the test above, is refused too. It also
    // stops a clip without a rate when no earlier clip has supplied one.
    if (!(rate > 0)) ThrowHResult(E_INVALIDARG, here, "Frame Rate");
    // Stored ahead of the format check, so a clip with a refused format still supplies its rate to
    // later reads.
    gLastGoodFrameRate = rate;
    const HRESULT hr = GetVideoFormatFrom(&p->format, components, depth, order);
    if (FAILED(hr)) ThrowHResult(hr, here, "GetVideoFormatFrom");
    const Rational fraction = RationalFromRate(rate);
    p->rateNumerator = fraction.numerator;
    p->rateDenominator = fraction.denominator;
    const int64_t den = p->rateDenominator;
    // Frame numbers are multiplied by the rate's denominator so that value / numerator is in
    // seconds. At 30000/1001, frame 10 is stored as 10 * 1001 = 10010, and 10010 / 30000 is about
    // 0.334 s.
    p->fxRange.start = TimeCode{static_cast<int64_t>(first) * den, den, p->rateNumerator};
    p->fxRange.duration = TimeCode{static_cast<int64_t>(last + 0.5) * den, den, p->rateNumerator};
    // Marked undefined because the cleared zeros would read as a real time; a freshly read record
    // is therefore traced as "relative".
    p->vidRange.start = kUndefinedTimeCode;
    p->vidRange.duration = kUndefinedTimeCode;
    // Every field order except none counts as interlaced, and only the upper one sets the second
    // flag, so lower gives 1 and 0.
    p->interlaced = field != kOfxImageFieldNone ? 1 : 0;
    p->upperFieldFirst = field == kOfxImageFieldUpper ? 1 : 0;
    p->processing = 0;
    // Without an effect, the size and the aspect stay zero.
    if (effect != nullptr) {
      const ofx_support::PropertySet& e = effect->properties();
      const double sizeX = e.TryDouble(kOfxImageEffectPropProjectSize, 0);
      const double sizeY = e.TryDouble(kOfxImageEffectPropProjectSize, 1);
      const double extentX = e.TryDouble(kOfxImageEffectPropProjectExtent, 0);
      const double extentY = e.TryDouble(kOfxImageEffectPropProjectExtent, 1);
      p->width = static_cast<int32_t>(sizeX + 0.5);
      p->height = static_cast<int32_t>(sizeY + 0.5);
      // Pixel aspect is (extentX / sizeX) / (extentY / sizeY), cross-multiplied to stay a
      // fraction. Size 1440x1080 with extent 1920x1080 gives 2073600 / 1555200, which the divisor
      // 518400 reduces to 4 / 3.
      p->aspectNumerator = static_cast<int64_t>(sizeY * extentX);
      p->aspectDenominator = static_cast<int64_t>(sizeX * extentY);
      // With both terms zero the divisor would be zero as well, so the reduction is skipped.
      if (p->aspectNumerator != 0 && p->aspectDenominator != 0) {
        const int64_t divisor = gcd(p->aspectNumerator, p->aspectDenominator);
        p->aspectNumerator /= divisor;
        p->aspectDenominator /= divisor;
      }
    }
    return S_OK;
  });
}

HRESULT ReadNonvolatileVideoProperties([[maybe_unused]] const ofx_support::Clip* clip,
                                       NonvolatileVideoProperties* p) {
  if (p == nullptr) {
    const SourceLocation here =
        TESSARK_HERE(kFile, "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::ReadNonvolatileVideoProperties");
    return Guarded(here, [&]() -> HRESULT { ThrowHResult(E_POINTER, here, "pProp"); });
  }
  memset(p, 0, sizeof *p);
  // Milliseconds since system start, wrapping to zero after about 49.7 days. The clip identifier
  // stays zero here.
  p->lastSyncTick = GetTickCount();
  return S_OK;
}

namespace {
// Zero or undefined terms give 0.0, so an unfilled record can be traced without dividing by zero.
double Quotient(int64_t a, int64_t b) {
  if (a == 0 || b == 0 || a == kUndefinedTimeValue || b == kUndefinedTimeValue) return 0.0;
  return static_cast<double>(a) / static_cast<double>(b);
}
const char* NameOf(const GUID& id) {
  const char* name = GuidToName(id);
  return name != nullptr ? name : "?";
}
}  // namespace

void VerbosePrintVideoProperties(const VideoProperties& p, const char* title) {
  // Leaves before any text is formatted, so a disabled trace level costs only this test.
  if ((GetGlobalObserverLevel() & kTraceInfo) == 0) return;
  char fx[kTimeRangeTextSize];
  char vid[kTimeRangeTextSize];
  FormatTimeRange(fx, p.fxRange);
  FormatTimeRange(vid, p.vidRange);
  // Both ends must be defined and have a rate, and the duration must not be negative; otherwise
  // the range is labelled relative.
  const bool absolute = !IsUndefined(p.vidRange.start) && !IsUndefined(p.vidRange.duration) &&
                        p.vidRange.start.rateNum != 0 && p.vidRange.duration.rateNum != 0 &&
                        p.vidRange.duration.value >= 0;
  const SourceLocation here =
      TESSARK_HERE(kFile, "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::VerbosePrintVideoProperties");
  TracePrint(kTraceInfo, &here,
             "%s:\n  Size:      %dx%d\n  Format:    %s\n  PAR:       %lld / %lld  (%0.3f)\n  Rate:      %lld / %lld  "
             "(%0.3f)\n  FxRange:   %s\n  VidRange:  %s %s\n  Interlace: %s\n  Packing:   %s\n  Procssing: %s\n",
             title, p.width, p.height, NameOf(p.format), static_cast<long long>(p.aspectNumerator),
             static_cast<long long>(p.aspectDenominator), Quotient(p.aspectNumerator, p.aspectDenominator),
             static_cast<long long>(p.rateNumerator), static_cast<long long>(p.rateDenominator),
             Quotient(p.rateNumerator, p.rateDenominator), fx, vid, absolute ? "absolute" : "relative",
             !p.interlaced ? "Progressive" : p.upperFieldFirst ? "TopFieldFirst" : "BottomFieldFirst",
             NameOf(p.packing), p.processing == 1 ? "CL" : "CPU");
}

void VerbosePrintNonvolatileVideoProperties(const NonvolatileVideoProperties& p, const char* title) {
  if ((GetGlobalObserverLevel() & kTraceInfo) == 0) return;
  const SourceLocation here = TESSARK_HERE(
      kFile, "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::VerbosePrintNonvolatileVideoProperties");
  // The temporary identifier text lives until the whole call ends, so its c_str() stays valid
  // while printing.
  TracePrint(kTraceInfo, &here, "%s:\n  LastSynTick: %d\n  VideoClipID: %s\n", title,
             static_cast<int>(p.lastSyncTick), GuidToString(p.videoClipId).c_str());
}

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
