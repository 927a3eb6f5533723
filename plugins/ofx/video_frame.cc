/*
 * Implements the frame as a COM object that is filled once: Create takes the image and stores its
 * description, and the getters then copy the stored values out or lend the image pointer. The
 * class stays private to this file and is reached through its registered class identifier.
 */
#include "video_frame.h"

#include <cstring>
#include <memory>

#include "tessark/object.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

namespace {

class T_OfxMediaVideoCpuFrame final : public TComObject<T_OfxMediaVideoCpuFrame, IVideoFrame> {
 public:
  // The struct has no initialisers of its own, so it is cleared here and reads as zeros until
  // Create succeeds.
  T_OfxMediaVideoCpuFrame() : TComObject(CLSID_OfxMediaVideoCpuFrame) { memset(&properties_, 0, sizeof properties_); }

  const ofx_support::Image* STDMETHODCALLTYPE GetImage() override { return image_.get(); }
  HRESULT STDMETHODCALLTYPE GetTimeCode(TimeCode* timeCode) override {
    if (timeCode == nullptr) return E_POINTER;
    *timeCode = timeCode_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetProperties(VideoProperties* properties) override {
    if (properties == nullptr) return E_POINTER;
    *properties = properties_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOrders(int32_t* pixelOrder, int32_t* fieldOrder) override {
    if (pixelOrder == nullptr || fieldOrder == nullptr) return E_POINTER;
    *pixelOrder = pixelOrder_;
    *fieldOrder = fieldOrder_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Create(int32_t processing, ofx_support::Image* image, const TimeCode* timeCode,
                                   const VideoProperties* properties, int32_t pixelOrder, int32_t fieldOrder,
                                   [[maybe_unused]] int32_t flags) override {
    // Owned before the first check, so every failing return below frees the image.
    std::unique_ptr<ofx_support::Image> taken(image);
    // A held image marks the frame as filled.
    if (image_ != nullptr) return E_ACCESSDENIED;
    // Tested before any member changes, so after E_POINTER the frame is still empty and Create may
    // be called again.
    if (taken == nullptr || timeCode == nullptr || properties == nullptr) return E_POINTER;
    image_ = std::move(taken);
    timeCode_ = *timeCode;
    properties_ = *properties;
    // The argument replaces the value copied in with the properties, so it must follow that copy.
    properties_.processing = processing;
    pixelOrder_ = pixelOrder;
    fieldOrder_ = fieldOrder;
    return S_OK;
  }

 private:
  std::unique_ptr<ofx_support::Image> image_;
  TimeCode timeCode_ = {};
  VideoProperties properties_;
  int32_t pixelOrder_ = kPixelOrderRGBA;
  int32_t fieldOrder_ = kFieldOrderNone;
};

}  // namespace

TESSARK_REGISTER_CLASS(OfxMediaVideoCpuFrame, T_OfxMediaVideoCpuFrame, CLSID_OfxMediaVideoCpuFrame,
                       "OfxMediaVideoCpuFrame")

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
