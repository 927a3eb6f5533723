// The software drawing with which the preview composes its background, video
// frame, margins and marks into CPU images (image_buffer.h) before they go to
// the renderer or to the window. Packed images take 3 or 4 bytes per pixel
// (blue, green, red[, alpha]); planar images hold red, green and blue in
// planes 0, 1 and 2. Rectangles are (x, y, width, height) in the image's
// pixel grid unless said otherwise; every operation clips to the image.
#ifndef CANVAS_PREVIEW_IMAGE_OPS_H_
#define CANVAS_PREVIEW_IMAGE_OPS_H_

#include <cstdint>

#include "canvas/image_buffer.h"

namespace canvas_ns {

// A preview colour as stored: {0, red, green, blue}.
struct T_PreviewColour {
  uint8_t bytes[4];
  uint8_t Red() const { return bytes[1]; }
  uint8_t Green() const { return bytes[2]; }
  uint8_t Blue() const { return bytes[3]; }
  // The opaque packed word 0xFF000000 | red << 16 | green << 8 | blue.
  uint32_t Word() const;
  static T_PreviewColour Rgb(uint8_t red, uint8_t green, uint8_t blue) { return {{0, red, green, blue}}; }
};

// A rectangle with inclusive right and bottom, as the preview keeps them.
struct T_EdgeRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
};

enum T_PreviewColourIndex : int {
  kColourPicture = 0,   // the picture when no frame is shown
  kColourMargin = 1,    // between the picture and the inner rectangle
  kColourSurroundA = 2, // outside the picture while drawing clipped (mode 1)
  kColourSurroundB = 3, // outside the picture while drawing all (mode 0)
  kColourMarks = 4,
  kPreviewColourCount = 5
};

// What the preview state hands the drawing operations.
struct T_PreviewScene {
  T_EdgeRect picture;
  T_EdgeRect inner;
  T_PreviewColour colours[kPreviewColourCount];
  int32_t mode;                // 0 full drawing, 1 clipped to the picture
  bool pattern;                // an empty picture shows the two-tone pattern
  const T_ImageBuffer* frame;  // the current video frame (planar); null: none
};

// ---- Packed images

void FillRectPacked(T_ImageBuffer* image, int32_t x, int32_t y, int32_t w, int32_t h, T_PreviewColour colour);
// Nearest-neighbour copy of the source rectangle of a planar image onto the
// target rectangle of a 4-byte packed image (blue, green, red, 255) in 16.16
// steps. The caller keeps both rectangles inside their images.
void ScaleToPacked(const T_ImageBuffer* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                   T_ImageBuffer* target, int32_t dx, int32_t dy, int32_t dw, int32_t dh);
// The whole source mapped onto (dx, dy, dw, dh), drawn only inside
// (0, 0, clip width, clip height).
void ScaleClipped(const T_ImageBuffer* source, int32_t sw, int32_t sh, T_ImageBuffer* target, int32_t dx,
                  int32_t dy, int32_t dw, int32_t dh, int32_t clip_width, int32_t clip_height);

// The two tones of the pattern for one colour byte, and the cell count for a
// side of `length` pixels.
uint8_t PatternTone1(uint8_t v);
uint8_t PatternTone2(uint8_t v);
int32_t PatternCells(int32_t length);
void FillPatternPacked(T_ImageBuffer* image, T_PreviewColour colour, int32_t x, int32_t y, int32_t w, int32_t h);

// (ox, oy) is the picture-space point at the image's top-left pixel.
void DrawCrosshair(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy);
void DrawFrameMarks(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy);
void DrawPicturePacked(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy);
void DrawSurroundPacked(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy);

// ---- Planar images

// Each byte of the rectangle in every plane that exists becomes the mean of
// itself and the colour byte of that plane (rounded down); clipped first.
void BlendRectPlanes(T_ImageBuffer* image, int32_t x, int32_t y, int32_t w, int32_t h, T_PreviewColour colour);
void OutlinePlanes(T_ImageBuffer* image, int32_t x, int32_t y, int32_t w, int32_t h, T_PreviewColour colour);
// Fills the planes of `mask` (bit n = plane n, 15 all four).
void FillPlanes(T_ImageBuffer* image, uint32_t mask, T_PreviewColour colour, int32_t x, int32_t y, int32_t w,
                int32_t h);

void DrawPicturePlanar(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy);
// The four areas around the picture in `surround`, then the picture.
void DrawSurroundPlanar(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy,
                        T_PreviewColourIndex surround);
// The areas around the picture in `surround`, the margin bands solid, the
// inner rectangle in the picture colour (no frame).
void DrawSurroundWithMarginsPlanar(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy,
                                   T_PreviewColourIndex surround);
// The margin bands blended half with the margin colour: across the whole
// image (wide, with the inner outline) or within the picture (bounded).
void DrawMarginOverlayWide(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy);
void DrawMarginOverlayBounded(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy);

}  // namespace canvas_ns

#endif  // CANVAS_PREVIEW_IMAGE_OPS_H_
