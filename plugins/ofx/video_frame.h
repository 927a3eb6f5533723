// The CPU video frame that the frame decoder hands out: one fetched image of
// a source clip with its time code, the clip's video properties and the
// pixel and field order it was fetched with.
#ifndef PLUGINS_OFX_VIDEO_FRAME_H
#define PLUGINS_OFX_VIDEO_FRAME_H

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "ofx_support.h"
#include "tessark/time_code.h"
#include "video_properties.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// {25D954B5-F1D9-4693-BCFC-AF749FD879E5}, "OfxMediaVideoCpuFrame"
constexpr GUID CLSID_OfxMediaVideoCpuFrame = {
    0x25D954B5, 0xF1D9, 0x4693, {0xBC, 0xFC, 0xAF, 0x74, 0x9F, 0xD8, 0x79, 0xE5}};

// The orders a frame was fetched with.
enum : int32_t { kPixelOrderRGBA = 0, kPixelOrderBGRA = 1 };
enum : int32_t { kFieldOrderNone = 0, kFieldOrderLower = 1, kFieldOrderUpper = 2 };

// {EF310C87-A8AF-4238-8D20-7308855BED5D}. Create is the fifth operation
// after IUnknown's; the four before it read what Create was given.
struct IVideoFrame : public IUnknown {
  static constexpr GUID kIid = {0xEF310C87, 0xA8AF, 0x4238, {0x8D, 0x20, 0x73, 0x08, 0x85, 0x5B, 0xED, 0x5D}};
  // Named again (the same first place of the table): a frame is always this
  // module's own object, made by class identifier, so a query on it is the
  // frame's own and not a host's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override = 0;
  // The frame's image (the frame keeps it); null before Create.
  virtual const ofx_support::Image* STDMETHODCALLTYPE GetImage() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeCode(TimeCode* timeCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperties(VideoProperties* properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOrders(int32_t* pixelOrder, int32_t* fieldOrder) = 0;
  // Takes the image over, also when it fails; once only (E_ACCESSDENIED
  // after).
  virtual HRESULT STDMETHODCALLTYPE Create(int32_t processing, ofx_support::Image* image, const TimeCode* timeCode,
                                           const VideoProperties* properties, int32_t pixelOrder, int32_t fieldOrder,
                                           int32_t flags) = 0;
};
constexpr GUID IID_IVideoFrame = IVideoFrame::kIid;

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_VIDEO_FRAME_H
