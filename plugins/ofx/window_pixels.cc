/*
 * Describes the window by its top row and a step downwards, over either the host's memory or a
 * private copy. Rows are stored upwards, so both paths start at the last row and negate the row
 * step. When nothing is copied, the image memory must outlive the object.
 */
#include "window_pixels.h"

#include <algorithm>
#include <cstring>

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

int BytesPerRgbaPixel(const std::string& depth) {
  if (depth == kOfxBitDepthByte) return 4;
  if (depth == kOfxBitDepthShort) return 8;
  if (depth == kOfxBitDepthFloat) return 16;
  return 0;
}

OfxRectI Intersection(const OfxRectI& a, const OfxRectI& b) {
  return OfxRectI{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

namespace {

bool Empty(const OfxRectI& r) { return r.x2 <= r.x1 || r.y2 <= r.y1; }

// The address of pixel (x, y) of an image that holds it.
uint8_t* PixelAt(const ImagePixels& image, int x, int y) {
  // Widened before subtracting, so that large coordinates and offsets do not overflow int.
  return image.data + (static_cast<int64_t>(y) - image.bounds.y1) * image.rowBytes +
         (static_cast<int64_t>(x) - image.bounds.x1) * image.bytesPerPixel;
}

}  // namespace

WindowPixels::WindowPixels(const ImagePixels& image, const OfxRectI& window) {
  if (image.data == nullptr || image.bytesPerPixel <= 0 || Empty(window)) return;
  width_ = window.x2 - window.x1;
  height_ = window.y2 - window.y1;
  const OfxRectI overlap = Intersection(image.bounds, window);
  const bool covers = overlap.x1 == window.x1 && overlap.y1 == window.y1 && overlap.x2 == window.x2 &&
                      overlap.y2 == window.y2;
  if (covers) {
    // y2 is exclusive: for a window from 0 to 1080 the top row is 1079.
    top_ = PixelAt(image, window.x1, window.y2 - 1);
    strideDown_ = -image.rowBytes;
    return;
  }
  const int64_t rowBytes = static_cast<int64_t>(width_) * image.bytesPerPixel;
  copy_.assign(static_cast<size_t>(rowBytes * height_), 0);
  // Without overlap the rectangle may be inverted, and its negative width would become a huge
  // size_t.
  if (!Empty(overlap)) {
    const size_t bytes = static_cast<size_t>(overlap.x2 - overlap.x1) * static_cast<size_t>(image.bytesPerPixel);
    for (int y = overlap.y1; y < overlap.y2; ++y) {
      // With overlap.x1 at 10, window.x1 at 0 and 4 bytes per pixel, each row is filled from byte
      // 40.
      uint8_t* to = copy_.data() + (static_cast<int64_t>(y) - window.y1) * rowBytes +
                    (static_cast<int64_t>(overlap.x1) - window.x1) * image.bytesPerPixel;
      memcpy(to, PixelAt(image, overlap.x1, y), bytes);
    }
  }
  top_ = copy_.data() + (height_ - 1) * rowBytes;
  strideDown_ = -rowBytes;
}

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
