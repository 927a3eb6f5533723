// An image's pixels over a render window: in place where the image covers
// it, else a window-sized copy that is transparent black where the image has
// no pixels.
#include "window_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {
namespace {

// A 4 x 3 image of one-byte pixels at (10, 20): pixel (x, y) holds
// 10 * (y - 20) + (x - 10) + 1, so no pixel is 0.
struct Picture {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(12);
  Picture() {
    for (int i = 0; i < 12; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 4) * 10 + i % 4 + 1);
  }
  ImagePixels Pixels(bool upsideDown) {
    ImagePixels p;
    p.bounds = OfxRectI{10, 20, 14, 23};
    // Stored top row first: the rows go up by a negative step.
    p.data = upsideDown ? bytes.data() + 8 : bytes.data();
    p.rowBytes = upsideDown ? -4 : 4;
    p.bytesPerPixel = 1;
    return p;
  }
};

// The window's rows from the top, as the library reads them.
std::vector<std::vector<int>> Rows(const WindowPixels& w) {
  std::vector<std::vector<int>> rows;
  for (int r = 0; r < w.height(); ++r) {
    std::vector<int> row;
    for (int x = 0; x < w.width(); ++x) row.push_back(w.TopRow()[r * w.StrideDown() + x]);
    rows.push_back(row);
  }
  return rows;
}

TEST(WindowPixels, CoversInPlaceAndPadsWhatLiesOutside) {
  struct Case {
    const char* what;
    bool upsideDown;
    OfxRectI window;
    bool copied;
    std::vector<std::vector<int>> rows;
  };
  const Case cases[] = {
      {"the whole image", false, {10, 20, 14, 23}, false, {{21, 22, 23, 24}, {11, 12, 13, 14}, {1, 2, 3, 4}}},
      {"inside it", false, {11, 21, 13, 23}, false, {{22, 23}, {12, 13}}},
      {"rows stored top first", true, {11, 20, 13, 22}, false, {{12, 13}, {22, 23}}},
      {"larger than it", false, {9, 22, 12, 24}, true, {{0, 0, 0}, {0, 21, 22}}},
      {"larger, rows stored top first", true, {13, 19, 15, 21}, true, {{24, 0}, {0, 0}}},
      {"beside it", false, {0, 0, 2, 1}, true, {{0, 0}}},
  };
  for (const Case& c : cases) {
    Picture picture;
    const WindowPixels window(picture.Pixels(c.upsideDown), c.window);
    EXPECT_EQ(c.copied, window.copied()) << c.what;
    EXPECT_EQ(c.rows, Rows(window)) << c.what;
  }
}

TEST(WindowPixels, UnknownPixelSizeOrEmptyWindowHasNoPixels) {
  Picture picture;
  ImagePixels unknown = picture.Pixels(false);
  unknown.bytesPerPixel = 0;
  EXPECT_EQ(nullptr, WindowPixels(unknown, OfxRectI{10, 20, 14, 23}).TopRow());
  EXPECT_EQ(nullptr, WindowPixels(picture.Pixels(false), OfxRectI{12, 20, 12, 23}).TopRow());
  EXPECT_EQ(4, BytesPerRgbaPixel(kOfxBitDepthByte));
  EXPECT_EQ(8, BytesPerRgbaPixel(kOfxBitDepthShort));
  EXPECT_EQ(16, BytesPerRgbaPixel(kOfxBitDepthFloat));
  EXPECT_EQ(0, BytesPerRgbaPixel(kOfxBitDepthFloatBGR));
}

}  // namespace
}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
