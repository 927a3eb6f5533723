/*
 * Checks the preview drawing routines pixel by pixel: scaling, filling, the two-tone pattern,
 * crosshair and frame marks, surrounds, blending and margin overlays. A typical test allocates a
 * small packed or planar image filled with a known byte, runs one routine and compares chosen
 * pixels as text, so both a wrong colour and a stray write show up. Packed pixels read as blue,
 * green, red, alpha and planar ones as red, green, blue. The scene tests share fixed colours and,
 * for the most part, one small scene, and their expected numbers follow from those. Memory pools
 * must exist before an image is allocated, which the fixture sees to.
 */
#include "canvas/preview_image_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace canvas_ns {
namespace {

using Image = T_ObjectHolder<T_ImageBuffer>;

// The greys differ from one another, so a pixel's value tells which scene colour drew it. Blending
// can still land on one of them: picture over margin gives (140 + 70) / 2 = 105, the same as
// surround B.
const T_PreviewColour kPicture = T_PreviewColour::Rgb(140, 140, 140);
const T_PreviewColour kMargin = T_PreviewColour::Rgb(70, 70, 70);
const T_PreviewColour kSurroundA = T_PreviewColour::Rgb(13, 13, 13);
const T_PreviewColour kSurroundB = T_PreviewColour::Rgb(105, 105, 105);
// Three unequal channels make a swapped byte order visible: a packed pixel in this colour must
// read 3,2,1,255.
const T_PreviewColour kMarks = T_PreviewColour::Rgb(1, 2, 3);

class PreviewImageOpsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateMemoryPools()); }

  // A packed image with every byte 0xEE (untouched).
  static Image Packed(uint32_t w, uint32_t h, uint8_t bpp = 4) {
    Image image = NewPackedImage(w, h, bpp);
    // The fill covers one column and one row more than the picture size, so tests can look at the
    // spare row for writes past the end. Widening to size_t first keeps the product from being
    // computed in 32 bits.
    if (image) std::memset(image->planes[0], 0xEE, size_t{w + 1} * (h + 1) * bpp);
    return image;
  }
  static Image Planar(uint32_t w, uint32_t h, uint8_t value = 0xEE) {
    Image image = AllocImageBuffer(w, h);
    if (image)
      for (uint8_t* plane : image->planes) std::memset(plane, value, size_t{w + 1} * (h + 1));
    // The holder may be empty if allocation failed; callers that go on to use the pixels need a
    // non-empty one.
    return image;
  }
  // "b,g,r,a" of a 4-byte packed pixel.
  static std::string PackedPixel(const T_ImageBuffer* image, int x, int y) {
    const uint8_t* p = image->PackedAt(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
  }
  // "r,g,b" of a planar pixel.
  static std::string PlanarPixel(const T_ImageBuffer* image, int x, int y) {
    return std::to_string(*image->At(0, x, y)) + "," + std::to_string(*image->At(1, x, y)) + "," +
           std::to_string(*image->At(2, x, y));
  }

  // A 60 x 50 scene: picture (10, 10)-(49, 39), inner (15, 15)-(44, 34).
  static T_PreviewScene SmallScene(int32_t mode) {
    // Right and bottom edges are inclusive, so the picture is 40 x 30 pixels and the inner
    // rectangle 30 x 20, leaving a margin 5 wide on each side. Tests that need a frame or the
    // pattern set those fields afterwards.
    return T_PreviewScene{{10, 10, 49, 39}, {15, 15, 44, 34}, {kPicture, kMargin, kSurroundA, kSurroundB, kMarks},
                          mode, false, nullptr};
  }
};

// Each source pixel gets its own red value, 10 to 13, while green and blue stay constant, so a
// target pixel names the source pixel it was read from.
TEST_F(PreviewImageOpsTest, ScalingTwoByTwoToFourByFourRepeatsEachPixelInABlock) {
  Image source = Planar(2, 2);
  ASSERT_TRUE(source);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      *source->At(0, x, y) = static_cast<uint8_t>(10 + x + 2 * y);  // red
      *source->At(1, x, y) = 100;
      *source->At(2, x, y) = 200;
    }
  Image target = Packed(4, 4);
  ASSERT_TRUE(target);
  ScaleToPacked(source.Get(), 0, 0, 2, 2, target.Get(), 0, 0, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Integer halving maps target to source: pixel (3, 2) comes from source (1, 1), so its red
      // is 10 + 1 + 2 = 13.
      const std::string red = std::to_string(10 + x / 2 + 2 * (y / 2));
      EXPECT_EQ(PackedPixel(target.Get(), x, y), "200,100," + red + ",255") << x << "," << y;
    }
  EXPECT_EQ(PackedPixel(target.Get(), 0, 4), "238,238,238,238");  // the spare row stays

  // A 3-byte target is not drawn into.
  Image three = Packed(4, 4, 3);
  ScaleToPacked(source.Get(), 0, 0, 2, 2, three.Get(), 0, 0, 4, 4);
  EXPECT_EQ(three->planes[0][0], 0xEE);
}

TEST_F(PreviewImageOpsTest, ScalingPositionsHold64BitsPastThe32768thPixel) {
  // With 32-bit 16.16 positions, column 32768 would read at a negative
  // offset; every target pixel must show its own source column.
  constexpr uint32_t kWidth = 40000;
  // In 16.16 form column 32768 is 32768 * 65536 = 2^31, one more than a signed 32-bit value can
  // hold. A width of 40000 at scale 1:1 puts columns on both sides of that limit.
  Image source = Planar(kWidth, 1, 0);
  ASSERT_TRUE(source);
  // Neighbouring columns differ by 7 modulo 256, so reading even one column off changes the value.
  // Column 39999 holds 279993 mod 256 = 185.
  for (uint32_t x = 0; x < kWidth; ++x) *source->At(0, x, 0) = static_cast<uint8_t>(x * 7);
  Image target = Packed(kWidth, 1);
  ASSERT_TRUE(target);
  ScaleToPacked(source.Get(), 0, 0, kWidth, 1, target.Get(), 0, 0, kWidth, 1);
  for (uint32_t x : {0u, 32767u, 32768u, 39999u}) EXPECT_EQ(target->PackedAt(x, 0)[2], static_cast<uint8_t>(x * 7)) << x;
}

// Clipping has to drop the source columns that belong to the cut target pixels instead of
// squeezing the whole source into what is left. Unclipped, the eight target pixels read 00112233;
// starting at -4 loses the first four, so 2233 remains and the last two target columns stay
// untouched.
TEST_F(PreviewImageOpsTest, ScaleClippedCutsTheSourceWithTheTarget) {
  Image source = Planar(4, 1, 0);
  for (int x = 0; x < 4; ++x) *source->At(0, x, 0) = static_cast<uint8_t>(50 + x);
  struct Case {
    int32_t dx;
    int32_t dw;
    const char* reds;  // target columns 0..5, '-' untouched
  };
  // 4 source columns onto 8 target pixels: each column twice.
  for (const Case& c : {Case{-4, 8, "2233--"}, Case{2, 8, "--0011"}, Case{0, 8, "001122"}}) {
    SCOPED_TRACE(c.dx);
    Image target = Packed(6, 1);
    ScaleClipped(source.Get(), 4, 1, target.Get(), c.dx, 0, c.dw, 1, 6, 1);
    std::string reds;
    for (int x = 0; x < 6; ++x) {
      const uint8_t r = target->PackedAt(x, 0)[2];
      // Red 50 to 53 becomes the digit of its source column, and the fill byte 0xEE becomes a
      // dash.
      reds += r == 0xEE ? '-' : static_cast<char>('0' + r - 50);
    }
    EXPECT_EQ(reds, c.reds);
  }
}

TEST_F(PreviewImageOpsTest, FillRectPackedClipsAtEveryEdge) {
  Image image = Packed(20, 20);
  // Ten pixels from -5 cover -5 to 4, so column and row 4 are the last ones painted and 5 is the
  // first left alone.
  FillRectPacked(image.Get(), -5, -5, 10, 10, kMarks);
  EXPECT_EQ(PackedPixel(image.Get(), 0, 0), "3,2,1,255");
  EXPECT_EQ(PackedPixel(image.Get(), 4, 4), "3,2,1,255");
  EXPECT_EQ(PackedPixel(image.Get(), 5, 4), "238,238,238,238");
  EXPECT_EQ(PackedPixel(image.Get(), 4, 5), "238,238,238,238");
  // Cut at the right and bottom: nothing wraps into the next row's start
  // and the spare row stays untouched.
  FillRectPacked(image.Get(), 18, 18, 10, 10, kMarks);
  EXPECT_EQ(PackedPixel(image.Get(), 19, 19), "3,2,1,255");
  EXPECT_EQ(PackedPixel(image.Get(), 0, 19), "238,238,238,238");
  EXPECT_EQ(PackedPixel(image.Get(), 18, 20), "238,238,238,238");
  // A 3-byte image gets blue, green, red only.
  Image three = Packed(4, 4, 3);
  FillRectPacked(three.Get(), 0, 0, 1, 1, kMarks);
  // The explicit length 4 takes in the byte after the pixel, which must still be 0xEE: a fourth
  // byte written for alpha would spill into the next pixel.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(three->planes[0]), 4), std::string("\x03\x02\x01\xEE", 4));
}

// Tone 1 is the darker and tone 2 the lighter shade of a channel. The expected values agree with
// 230/256 of the channel for tone 1, as in 140 * 230 / 256 = 125. For tone 2 the negative result
// is kept as a byte, so -104 reads as 256 - 104 = 152.
TEST_F(PreviewImageOpsTest, PatternTonesAndCellCounts) {
  EXPECT_EQ(PatternTone1(0), 0);
  EXPECT_EQ(PatternTone2(0), 26);
  EXPECT_EQ(PatternTone1(255), 229);
  EXPECT_EQ(PatternTone2(255), 255);
  EXPECT_EQ(PatternTone1(140), 125);
  EXPECT_EQ(PatternTone2(140), 152);  // (32200 - 58650) / 256 - 1 = -104

  struct Case {
    int32_t length;
    int32_t cells;
  };
  // The cases fit one cell per 24 pixels, made odd by adding one and held between 5 and 1025: 143
  // / 24 = 5 stays, 144 / 24 = 6 becomes 7, and 24 * 1024 gives 1025.
  for (const Case& c : {Case{0, 5}, Case{143, 5}, Case{144, 7}, Case{24 * 8, 9}, Case{24 * 1023, 1023},
                        Case{24 * 1024, 1025}, Case{24 * 5000, 1025}})
    EXPECT_EQ(PatternCells(c.length), c.cells) << c.length;
}

TEST_F(PreviewImageOpsTest, PatternCellsStayInPlaceWhenTheRectangleIsClipped) {
  const T_PreviewColour white = T_PreviewColour::Rgb(255, 255, 255);
  // 120 pixels a side: 5 cells of 24.
  Image whole = Packed(120, 120);
  // White splits into tones 229 and 255. Cells alternate along both axes, so one step right
  // changes the tone and a further step down brings the first one back.
  FillPatternPacked(whole.Get(), white, 0, 0, 120, 120);
  EXPECT_EQ(PackedPixel(whole.Get(), 0, 0), "229,229,229,255");
  EXPECT_EQ(PackedPixel(whole.Get(), 24, 0), "255,255,255,255");
  EXPECT_EQ(PackedPixel(whole.Get(), 24, 24), "229,229,229,255");
  // The same rectangle starting one cell left of the image: its second cell
  // is the image's first column.
  Image shifted = Packed(120, 120);
  FillPatternPacked(shifted.Get(), white, -24, 0, 120, 120);
  EXPECT_EQ(PackedPixel(shifted.Get(), 0, 0), "255,255,255,255");
  // The shifted rectangle ends at -24 + 120 = 96, so column 96 is the first one it must not touch.
  EXPECT_EQ(PackedPixel(shifted.Get(), 96, 0), "238,238,238,238");
}

TEST_F(PreviewImageOpsTest, DefaultCrosshairIsCentredAt330And250) {
  // Both rectangles have their middle at (330, 250): (0 + 660) / 2 and (10 + 650) / 2 agree, as do
  // the rows. The image is 661 x 501 because the edges are inclusive.
  const T_PreviewScene scene{{0, 0, 660, 500}, {10, 10, 650, 490}, {kPicture, kMargin, kSurroundA, kSurroundB, kMarks},
                             1, true, nullptr};
  Image image = Packed(661, 501);
  DrawCrosshair(image.Get(), scene, 0, 0);
  const std::string mark = "3,2,1,255", none = "238,238,238,238";
  EXPECT_EQ(PackedPixel(image.Get(), 330, 250), mark);
  // The arms reach 42 pixels from the centre, 288 to 372 across and 208 to 292 down, and the
  // pixels just beyond three of the ends must stay untouched.
  EXPECT_EQ(PackedPixel(image.Get(), 288, 250), mark);
  EXPECT_EQ(PackedPixel(image.Get(), 372, 250), mark);
  EXPECT_EQ(PackedPixel(image.Get(), 287, 250), none);
  EXPECT_EQ(PackedPixel(image.Get(), 373, 250), none);
  EXPECT_EQ(PackedPixel(image.Get(), 330, 208), mark);
  EXPECT_EQ(PackedPixel(image.Get(), 330, 292), mark);
  EXPECT_EQ(PackedPixel(image.Get(), 330, 207), none);
  EXPECT_EQ(PackedPixel(image.Get(), 331, 251), none);
  // Moved with the origin.
  Image moved = Packed(661, 501);
  // The origin is subtracted from scene coordinates: 330 - 30 = 300 and 250 - 50 = 200.
  DrawCrosshair(moved.Get(), scene, 30, 50);
  EXPECT_EQ(PackedPixel(moved.Get(), 300, 200), mark);
}

// Outline and ticks appear in both modes. The guides, which run on outside the picture along its
// edges, appear in mode 0 only.
TEST_F(PreviewImageOpsTest, FrameMarksDrawGuidesOnlyInFullDrawing) {
  const std::string mark = "3,2,1,255", none = "238,238,238,238";
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Image image = Packed(60, 50);
    DrawFrameMarks(image.Get(), SmallScene(mode), 0, 0);
    EXPECT_EQ(PackedPixel(image.Get(), 15, 15), mark);           // inner outline
    EXPECT_EQ(PackedPixel(image.Get(), 45, 20), mark);           // its right side, one past
    // Counting the right edge as one past, the middle column is (15 + 45) / 2 = 30 for the inner
    // rectangle and (10 + 50) / 2 = 30 for the picture, so both ticks share column 30.
    EXPECT_EQ(PackedPixel(image.Get(), 30, 8), mark);            // tick at the inner top's middle
    EXPECT_EQ(PackedPixel(image.Get(), 30, 3), mark);            // tick at the picture top's middle
    EXPECT_EQ(PackedPixel(image.Get(), 10, 2), mode == 0 ? mark : none);  // guide at the picture's left
    EXPECT_EQ(PackedPixel(image.Get(), 55, 10), mode == 0 ? mark : none);       // and at its top
  }
}

TEST_F(PreviewImageOpsTest, PackedPictureAndSurround) {
  const std::string picture = "140,140,140,255";
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Image image = Packed(60, 50);
    T_PreviewScene scene = SmallScene(mode);
    DrawSurroundPacked(image.Get(), scene, 0, 0);
    DrawPicturePacked(image.Get(), scene, 0, 0);
    // Mode 0 surrounds the picture with surround B, mode 1 with the margin colour.
    EXPECT_EQ(PackedPixel(image.Get(), 0, 0), mode == 0 ? "105,105,105,255" : "70,70,70,255");
    EXPECT_EQ(PackedPixel(image.Get(), 5, 20), mode == 0 ? "105,105,105,255" : "70,70,70,255");
    EXPECT_EQ(PackedPixel(image.Get(), 59, 49), mode == 0 ? "105,105,105,255" : "70,70,70,255");
    EXPECT_EQ(PackedPixel(image.Get(), 10, 10), picture);
    EXPECT_EQ(PackedPixel(image.Get(), 49, 39), picture);
  }
  // With the pattern flag the picture shows the two tones of its colour.
  Image patterned = Packed(60, 50);
  T_PreviewScene scene = SmallScene(0);
  scene.pattern = true;
  DrawPicturePacked(patterned.Get(), scene, 0, 0);
  // The picture's first corner lies in the first pattern cell, so it shows tone 1 of 140, which is
  // 125.
  EXPECT_EQ(PackedPixel(patterned.Get(), 10, 10), "125,125,125,255");
}

TEST_F(PreviewImageOpsTest, BlendTakesTheMeanWithEachPlanesOwnColourByte) {
  Image image = Planar(8, 8, 200);
  // The plane needs (8 + 1) * (8 + 1) = 81 bytes, matching the spare column and row of the colour
  // planes.
  uint8_t fourth[81];
  std::memset(fourth, 200, sizeof fourth);
  image->fourth_plane = fourth;
  // The rectangle covers -2 to 1, so only pixels 0 and 1 on each axis change. The mean rounds
  // down: blue is (200 + 31) / 2 = 115 and the fourth plane (200 + 101) / 2 = 150.
  BlendRectPlanes(image.Get(), -2, -2, 4, 4, T_PreviewColour{{101, 10, 20, 31}});
  // Red, green and blue pair with their own bytes; the fourth plane with
  // the first byte.
  EXPECT_EQ(PlanarPixel(image.Get(), 0, 0), "105,110,115");
  EXPECT_EQ(fourth[0], 150);
  EXPECT_EQ(PlanarPixel(image.Get(), 1, 1), "105,110,115");
  EXPECT_EQ(PlanarPixel(image.Get(), 2, 2), "200,200,200");
  // Locals end in reverse order, so the array is gone before the image holder. Clearing the
  // pointer keeps the image from holding a dead address when it is released.
  image->fourth_plane = nullptr;
}

TEST_F(PreviewImageOpsTest, PlanarSurroundsAndMarginOverlays) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer; the scene
    // reaches them as an argument.
    void (*draw)(T_ImageBuffer*, const T_PreviewScene&);
    // Pixels: outside the picture, the left band within the picture's rows,
    // the left band above the picture, inside the inner rectangle, the
    // inner outline's left column.
    const char* outside;
    const char* band;
    const char* band_above;
    const char* inner;
    const char* outline;
  };
  const Case cases[] = {
      {"surround B", [](T_ImageBuffer* i, const T_PreviewScene& s) { DrawSurroundPlanar(i, s, 0, 0, kColourSurroundB); },
       "105,105,105", "140,140,140", "105,105,105", "140,140,140", "140,140,140"},
      {"surround A", [](T_ImageBuffer* i, const T_PreviewScene& s) { DrawSurroundPlanar(i, s, 0, 0, kColourSurroundA); },
       "13,13,13", "140,140,140", "13,13,13", "140,140,140", "140,140,140"},
      {"with margins",
       [](T_ImageBuffer* i, const T_PreviewScene& s) { DrawSurroundWithMarginsPlanar(i, s, 0, 0, kColourSurroundB); },
       "105,105,105", "70,70,70", "70,70,70", "140,140,140", "140,140,140"},
      {"wide overlay",
       [](T_ImageBuffer* i, const T_PreviewScene& s) {
         // The overlays blend with what is already in the image, so the surround and picture must
         // be drawn first. In the band, picture and margin give (140 + 70) / 2 = 105. Above the
         // picture the wide overlay gives (105 + 70) / 2 = 87, rounded down.
         DrawSurroundPlanar(i, s, 0, 0, kColourSurroundB);
         DrawMarginOverlayWide(i, s, 0, 0);
       },
       "105,105,105", "105,105,105", "87,87,87", "140,140,140", "70,70,70"},
      {"bounded overlay",
       [](T_ImageBuffer* i, const T_PreviewScene& s) {
         // The bounded overlay stops at the picture's edge: the 105 above the picture is plain
         // surround B, while the 105 in the band is the blend. The inner outline keeps the picture
         // colour here.
         DrawSurroundPlanar(i, s, 0, 0, kColourSurroundB);
         DrawMarginOverlayBounded(i, s, 0, 0);
       },
       "105,105,105", "105,105,105", "105,105,105", "140,140,140", "140,140,140"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = Planar(60, 50);
    c.draw(image.Get(), SmallScene(0));
    // The image starts out as 238 everywhere, so a probed pixel that no routine reached would fail
    // its comparison.
    EXPECT_EQ(PlanarPixel(image.Get(), 2, 25), c.outside);
    EXPECT_EQ(PlanarPixel(image.Get(), 12, 25), c.band);
    EXPECT_EQ(PlanarPixel(image.Get(), 12, 5), c.band_above);
    EXPECT_EQ(PlanarPixel(image.Get(), 30, 25), c.inner);
    EXPECT_EQ(PlanarPixel(image.Get(), 16, 25), c.outline);
  }
}

TEST_F(PreviewImageOpsTest, PlanarPictureScalesTheFrameIntoThePicture) {
  Image frame = Planar(2, 1, 0);
  *frame->At(0, 0, 0) = 30;
  *frame->At(0, 1, 0) = 60;
  T_PreviewScene scene = SmallScene(0);
  // The scene holds a plain pointer, so the frame must stay alive until drawing is done.
  scene.frame = frame.Get();
  Image image = Planar(60, 50);
  // Origin (5, 0): the picture starts at column 5 of the image.
  DrawSurroundPlanar(image.Get(), scene, 5, 0, kColourSurroundB);
  EXPECT_EQ(PlanarPixel(image.Get(), 4, 20), "105,105,105");
  EXPECT_EQ(PlanarPixel(image.Get(), 5, 20), "30,0,0");
  // 40 columns from 2 in steps of 3276/65536: 21 of the first, 19 of the
  // second.
  EXPECT_EQ(PlanarPixel(image.Get(), 25, 39), "30,0,0");
  EXPECT_EQ(PlanarPixel(image.Get(), 26, 10), "60,0,0");
  EXPECT_EQ(PlanarPixel(image.Get(), 44, 39), "60,0,0");
  EXPECT_EQ(PlanarPixel(image.Get(), 45, 20), "105,105,105");
}

}  // namespace
}  // namespace canvas_ns
