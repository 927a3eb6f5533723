// The pixels of one image over the render window, as the support library
// reads them. Every image of a render is handed over at the window's size
// and place: an image that covers the window is read where it lies; one
// that does not (a source smaller than the output, or placed elsewhere) is
// copied into a buffer of the window's size, transparent black wherever the
// image has no pixels, as a clip is outside its bounds.
#ifndef PLUGINS_OFX_WINDOW_PIXELS_H
#define PLUGINS_OFX_WINDOW_PIXELS_H

#include <cstdint>
#include <string>
#include <vector>

#include "ofx/ofx_api.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// An image as the host hands it out: data is the pixel at (x1, y1), rows go
// up by rowBytes (which may be negative).
struct ImagePixels {
  OfxRectI bounds = {};
  uint8_t* data = nullptr;
  int64_t rowBytes = 0;
  int bytesPerPixel = 0;
};

// 4, 8 or 16 bytes for the RGBA depths; 0 for any other.
int BytesPerRgbaPixel(const std::string& depth);

// The overlap of two rectangles; empty (x2 <= x1 or y2 <= y1) when none.
OfxRectI Intersection(const OfxRectI& a, const OfxRectI& b);

class WindowPixels {
 public:
  // An image of unknown pixel size, or an empty window, has no pixels.
  WindowPixels(const ImagePixels& image, const OfxRectI& window);
  WindowPixels(const WindowPixels&) = delete;
  WindowPixels& operator=(const WindowPixels&) = delete;

  // The window's top row, and the step from one row to the next one down.
  uint8_t* TopRow() const { return top_; }
  int64_t StrideDown() const { return strideDown_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool copied() const { return !copy_.empty(); }

 private:
  std::vector<uint8_t> copy_;
  uint8_t* top_ = nullptr;
  int64_t strideDown_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_WINDOW_PIXELS_H
