// The CPU frame decoder: one OpenFX source clip seen as a video stream. It
// keeps the clip's video properties, publishes them as read-only properties
// of a value set and fetches frames by time code.
#ifndef PLUGINS_OFX_FRAME_DECODER_H
#define PLUGINS_OFX_FRAME_DECODER_H

#include <windows.h>
#include <unknwn.h>

#include "ofx_support.h"
#include "tessark/value_set.h"
#include "video_frame.h"
#include "video_properties.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// {E557FD7B-F249-4C86-B277-A8C3D81ECB5C}, "OfxVideoCpuFrameDecoder"
constexpr GUID CLSID_OfxVideoCpuFrameDecoder = {
    0xE557FD7B, 0xF249, 0x4C86, {0xB2, 0x77, 0xA8, 0xC3, 0xD8, 0x1E, 0xCB, 0x5C}};

// The property keys of the decoder's value set; each key is also its type.
constexpr GUID VideoKey_Format = {0x456652B9, 0x2EB7, 0x462A, {0x84, 0xBB, 0x4F, 0x84, 0x46, 0x6B, 0x17, 0x37}};
constexpr GUID VideoKey_Size = {0xA89AAD30, 0xFBA8, 0x43AA, {0xB7, 0x22, 0xA4, 0x4B, 0xF6, 0x42, 0xD8, 0xE2}};
constexpr GUID VideoKey_PixelAspect = {0xACA98ACA, 0x4707, 0x4CC1, {0x90, 0x91, 0x03, 0xE0, 0x2E, 0x2D, 0xC3, 0xB2}};
constexpr GUID VideoKey_FieldInfo = {0xD9B7B3DA, 0xB191, 0x4209, {0xB0, 0x44, 0xF5, 0x47, 0xB6, 0x0F, 0x94, 0x61}};
constexpr GUID VideoKey_Packing = {0x644D47A5, 0x9A6F, 0x4D0A, {0xB7, 0xA9, 0x59, 0x55, 0x9E, 0xD8, 0x5A, 0x30}};
constexpr GUID VideoKey_FrameRate = {0xEB64E703, 0x24AB, 0x45F0, {0xB0, 0x87, 0xE8, 0xC9, 0x57, 0xA1, 0x29, 0x2D}};
constexpr GUID VideoKey_Range = {0x019A2C61, 0x2F03, 0x4F8A, {0x90, 0x12, 0x0F, 0x5B, 0x98, 0xDA, 0x6F, 0xB1}};
constexpr GUID VideoKey_Deinterlace = {0x2005AAEC, 0x2DDE, 0x4E0B, {0x84, 0x2E, 0x77, 0x7E, 0x5A, 0xD1, 0xCB, 0x1D}};
constexpr GUID VideoKey_TimeCode = {0x70227F94, 0x4F5E, 0x412D, {0x9C, 0xF5, 0x0C, 0xB5, 0x37, 0x1A, 0xC5, 0xDF}};

// {ABFC739B-402D-4ABD-B378-55B04BB34BA4}
struct IVideoFrameDecoder : public IUnknown {
  static constexpr GUID kIid = {0xABFC739B, 0x402D, 0x4ABD, {0xB3, 0x78, 0x55, 0xB0, 0x4B, 0xB3, 0x4B, 0xA4}};
  virtual HRESULT STDMETHODCALLTYPE GetObject(REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValueSet(IValueSet** valueSet) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrame(IValueSet* arguments, REFIID riid, void** frame) = 0;
  // The clip is not owned and must outlive the decoder's use of it.
  virtual HRESULT STDMETHODCALLTYPE Create(const ofx_support::Clip* clip, const VideoProperties* properties,
                                           bool single) = 0;
};

// {2146D096-446C-422F-B100-90625B6A8727}
struct IDisposable : public IUnknown {
  static constexpr GUID kIid = {0x2146D096, 0x446C, 0x422F, {0xB1, 0x00, 0x90, 0x62, 0x5B, 0x6A, 0x87, 0x27}};
  virtual HRESULT STDMETHODCALLTYPE Dispose() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDisposed() = 0;
};

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_FRAME_DECODER_H
