// The video properties of an OpenFX source clip, as the effect base and the
// frame decoder keep them, and the media format of a clip's pixels.
#ifndef PLUGINS_OFX_VIDEO_PROPERTIES_H
#define PLUGINS_OFX_VIDEO_PROPERTIES_H

#include <windows.h>

#include <cstdint>

#include "ofx_support.h"
#include "tessark/time_code.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// Cleared to zero before it is filled and compared byte for byte: every gap
// stays zero.
struct VideoProperties {
  int64_t aspectNumerator;
  int64_t aspectDenominator;
  uint8_t interlaced;
  uint8_t upperFieldFirst;
  int32_t width;
  int32_t height;
  GUID packing;
  GUID format;
  int64_t rateNumerator;
  int64_t rateDenominator;
  int64_t rateFlag;
  TimeRange fxRange;
  TimeRange vidRange;
  int32_t processing;  // 0 CPU, 1 OpenCL
};

struct NonvolatileVideoProperties {
  uint32_t lastSyncTick;
  GUID videoClipId;
};

// Pixel depth numbers of a clip's depth text, and component numbers.
int PixelDepthNumber(const std::string& depth);
int ComponentsNumber(const std::string& components);
const char* PixelDepthName(int depth);
const char* ComponentsName(int components);

// Reads the source clip's properties (and the project's size and extent from
// the effect when one is given). Raises nothing: answers the HRESULT.
HRESULT ReadVideoPropertiesFromClip(const ofx_support::ImageEffect* effect, const ofx_support::Clip* clip,
                                    VideoProperties* properties);
HRESULT ReadNonvolatileVideoProperties(const ofx_support::Clip* clip, NonvolatileVideoProperties* properties);
void VerbosePrintVideoProperties(const VideoProperties& properties, const char* title);
void VerbosePrintNonvolatileVideoProperties(const NonvolatileVideoProperties& properties, const char* title);
// The media format of RGBA pixels of a depth (1 byte, 2 short, 3 float) and
// order (0 RGBA, 1 BGRA); 0x80500002 for any other.
HRESULT GetVideoFormatFrom(GUID* format, int components, int depth, int order);

// The media formats.
extern const GUID MediaFormat_RGBA_UNIT8;
extern const GUID MediaFormat_BGRA_UNIT8;
extern const GUID MediaFormat_RGBA_UNIT16;
extern const GUID MediaFormat_BGRA_UNIT16;
extern const GUID MediaFormat_RGBA_FLOAT32;
extern const GUID MediaFormat_BGRA_FLOAT32;

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_VIDEO_PROPERTIES_H
