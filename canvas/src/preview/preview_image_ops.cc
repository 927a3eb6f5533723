/*
 * Draws a preview scene, meaning the picture, its surround, margins and marks, into an image that
 * is either packed or split into planes. Scene rectangles become image coordinates by subtracting
 * ox and oy, and their right and bottom edges are the last pixels inside. The scene routines only
 * work out rectangles; the fill and blend routines beneath them clip to the image and drop empty
 * boxes, so negative sizes may be passed down. Video frames are read from planes and scaled in
 * 16.16 fixed point, with separate paths for the two image kinds.
 */
#include "canvas/preview_image_ops.h"

#include <algorithm>

namespace canvas_ns {
namespace {

// A rectangle (x, y, w, h) being cut to an image.
struct T_Box {
  // 64-bit fields keep sums such as x + w from overflowing when the 32-bit arguments are extreme.
  int64_t x;
  int64_t y;
  int64_t w;
  int64_t h;

  // Cuts the box to (0, 0, width, height); false when nothing is left.
  bool ClipTo(int64_t width, int64_t height) {
    // The size shrinks before the origin moves, because the cut is the negative x itself: x = -5
    // and w = 20 become x = 0 and w = 15. A box beyond the far edge gets a negative size in the
    // lines below and is reported as empty.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = std::min(w, width - x);
    h = std::min(h, height - y);
    return w > 0 && h > 0;
  }
};

T_Box ImageBox(const T_ImageBuffer* image) { return {0, 0, image->width, image->height}; }

// The colour byte that goes with a plane: planes 0-2 are red, green and
// blue; the fourth plane takes the colour's first byte.
uint8_t PlaneByte(T_PreviewColour colour, int plane) { return colour.bytes[plane == 3 ? 0 : plane + 1]; }

// The fourth plane may be null, so callers test the result before writing.
uint8_t* PlaneOf(const T_ImageBuffer* image, int plane) {
  return plane == 3 ? image->fourth_plane : image->planes[plane];
}

bool IsPlanar(const T_ImageBuffer* image) { return image->kind >= 1 && image->kind <= kImagePlanar; }

// The packed pixel-fill primitive: rows of `w` pixels from `start`, `stride`
// bytes apart.
void FillPixels(uint8_t* start, int64_t stride, int bytes_per_pixel, uint32_t word, int64_t w, int64_t h) {
  // Lowest byte first, whatever the machine's byte order. With the word from T_PreviewColour::Word
  // this stores blue, green, red and 255; a three-byte pixel leaves the last one out.
  const uint8_t pixel[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  for (int64_t row = 0; row < h; ++row) {
    uint8_t* p = start + row * stride;
    for (int64_t col = 0; col < w; ++col, p += bytes_per_pixel) std::copy(pixel, pixel + bytes_per_pixel, p);
  }
}

// Other pixel sizes are refused because the fill routines prepare four bytes per pixel and copy
// bytes_per_pixel of them.
bool PackedPixels(const T_ImageBuffer* image) {
  return image->kind == kImagePacked && (image->packed.bytes_per_pixel == 3 || image->packed.bytes_per_pixel == 4);
}

// The planar 16.16 scale primitive: the source rectangle mapped onto the
// target rectangle, nearest neighbour towards the top-left, written only
// inside `clip`. Positions are 64-bit: a 16.16 position of 32 bits would
// overflow from 32768 pixels on.
void ScalePlanes(const T_ImageBuffer* source, const T_Box& from, T_ImageBuffer* target, const T_Box& to,
                 T_Box clip) {
  // Also keeps the divisions below from dividing by zero.
  if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return;
  if (!clip.ClipTo(target->width, target->height)) return;
  // Source pixels per target pixel, rounded down: 100 pixels onto 200 give 32768, or one half, so
  // target columns 0 and 1 both read source column 0. Rounding down keeps the last column below
  // from.w, so reads stay inside the source rectangle.
  const int64_t step_x = (from.w << 16) / to.w;
  const int64_t step_y = (from.h << 16) / to.h;
  const int64_t first_row = std::max(to.y, clip.y), end_row = std::min(to.y + to.h, clip.y + clip.h);
  const int64_t first_col = std::max(to.x, clip.x), end_col = std::min(to.x + to.w, clip.x + clip.w);
  for (int64_t ty = first_row; ty < end_row; ++ty) {
    // Measured from the target's own top, not from the first visible row, so a picture that starts
    // above the image shows its lower part at an unchanged scale.
    const int64_t sy = from.y + (((ty - to.y) * step_y) >> 16);
    for (int plane = 0; plane < 3; ++plane) {
      // Rows follow each other at exactly the image width; the spare column and row of the
      // allocation are not part of the layout.
      const uint8_t* in = source->planes[plane] + sy * source->width;
      uint8_t* out = target->planes[plane] + ty * target->width;
      for (int64_t tx = first_col; tx < end_col; ++tx) out[tx] = in[from.x + (((tx - to.x) * step_x) >> 16)];
    }
  }
}

// The four areas around the picture (moved by -ox, -oy): above and below at
// the full width, left and right within the picture's rows.
template <class Fill>
void FillAround(const T_ImageBuffer* image, const T_EdgeRect& picture, int32_t ox, int32_t oy, Fill fill) {
  // For an image 100 wide and a picture from 30 to 69, the side areas are columns 0 to 29 and 70
  // to 99. A picture reaching past the image gives zero or negative sizes, which the fills ignore.
  const int32_t w = static_cast<int32_t>(image->width), h = static_cast<int32_t>(image->height);
  const int32_t left = picture.left - ox, top = picture.top - oy;
  const int32_t right = picture.right - ox, bottom = picture.bottom - oy;
  fill(0, 0, w, top);
  fill(0, bottom + 1, w, h - (bottom + 1));
  fill(0, top, left, picture.Height());
  fill(right + 1, top, w - (right + 1), picture.Height());
}

// The four bands between the picture and the inner rectangle: the vertical
// ones over the image's full height, the horizontal ones over its width.
template <class Fill>
void FillWideBands(const T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy, Fill fill) {
  // With a picture from 10 to 90 and an inner rectangle from 20 to 80, the vertical bands are
  // columns 10 to 19 and 81 to 90. Vertical and horizontal bands cross, and where they do the fill
  // runs twice, which makes no difference to a solid colour but does to a blend.
  const int32_t w = static_cast<int32_t>(image->width), h = static_cast<int32_t>(image->height);
  const T_EdgeRect& p = scene.picture;
  const T_EdgeRect& i = scene.inner;
  fill(p.left - ox, 0, i.left - p.left, h);
  fill(i.right + 1 - ox, 0, p.right - i.right, h);
  fill(0, p.top - oy, w, i.top - p.top);
  fill(0, i.bottom + 1 - oy, w, p.bottom - i.bottom);
}

}  // namespace

// The alpha byte is always 255. Red 0x11, green 0x22 and blue 0x33 give 0xFF112233, which
// FillPixels stores as 33 22 11 FF.
uint32_t T_PreviewColour::Word() const {
  return 0xFF000000u | uint32_t{Red()} << 16 | uint32_t{Green()} << 8 | Blue();
}

// ---------------------------------------------------------------------------
// Packed images

void FillRectPacked(T_ImageBuffer* image, int32_t x, int32_t y, int32_t w, int32_t h, T_PreviewColour colour) {
  // A null image or one of another kind is passed over quietly, so the mark and surround routines
  // call this without checks of their own.
  if (image == nullptr || !PackedPixels(image)) return;
  T_Box box{x, y, w, h};
  if (!box.ClipTo(image->width, image->height)) return;
  const int bpp = image->packed.bytes_per_pixel;
  // After clipping, the position lies inside the image and fits 32 bits again. The stride is in
  // pixels, hence the factor bpp.
  FillPixels(image->PackedAt(static_cast<int32_t>(box.x), static_cast<int32_t>(box.y)),
             int64_t{image->Stride()} * bpp, bpp, colour.Word(), box.w, box.h);
}

// Does no clipping: both rectangles must already lie inside their images, as ScaleClipped
// arranges. The source must have its three colour planes, because its kind is not checked.
void ScaleToPacked(const T_ImageBuffer* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                   T_ImageBuffer* target, int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  if (target->kind != kImagePacked || target->packed.bytes_per_pixel != 4) return;
  // 64-bit steps and positions: 16.16 in 32 bits overflows from 32768 on.
  const int64_t step_x = (int64_t{sw} << 16) / dw;
  const int64_t step_y = (int64_t{sh} << 16) / dh;
  int64_t pos_y = int64_t{sy} << 16;
  for (int32_t row = 0; row < dh; ++row, pos_y += step_y) {
    const int64_t src_row = (pos_y >> 16) * source->width;
    const uint8_t* red = source->planes[0] + src_row;
    const uint8_t* green = source->planes[1] + src_row;
    const uint8_t* blue = source->planes[2] + src_row;
    uint8_t* out = target->PackedAt(dx, dy + row);
    int64_t pos_x = int64_t{sx} << 16;
    for (int32_t col = 0; col < dw; ++col, pos_x += step_x, out += 4) {
      const int64_t c = pos_x >> 16;
      // The same byte order as the solid fills: blue first, alpha last.
      out[0] = blue[c];
      out[1] = green[c];
      out[2] = red[c];
      out[3] = 255;
    }
  }
}

// Cuts the target to the clip size and the source by the matching share, so the visible part keeps
// its place and scale. For 100 source pixels onto 200 at dx = -20 with a clip width of 100, the
// left cut takes 10 source pixels and leaves 90 onto 180; the right overhang of 80 takes 40 more,
// leaving 50 onto 100.
void ScaleClipped(const T_ImageBuffer* source, int32_t sw, int32_t sh, T_ImageBuffer* target, int32_t dx,
                  int32_t dy, int32_t dw, int32_t dh, int32_t clip_width, int32_t clip_height) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int64_t step_x = (int64_t{sw} << 16) / dw;
  const int64_t step_y = (int64_t{sh} << 16) / dh;
  int64_t sx = 0, sy = 0, w = sw, h = sh, x = dx, y = dy, tw = dw, th = dh;
  if (x < 0) {
    // The overhang is in target pixels; multiplying by the step turns it into the source pixels to
    // skip.
    const int64_t cut = (-x * step_x) >> 16;
    sx += cut, w -= cut, tw += x, x = 0;
  }
  if (y < 0) {
    const int64_t cut = (-y * step_y) >> 16;
    sy += cut, h -= cut, th += y, y = 0;
  }
  const int64_t over_x = x + tw - clip_width;
  if (over_x > 0) w -= (step_x * over_x) >> 16, tw -= over_x;
  const int64_t over_y = y + th - clip_height;
  if (over_y > 0) h -= (step_y * over_y) >> 16, th -= over_y;
  // Reached with a target size of zero or less when the picture lies wholly outside the clip area.
  if (w <= 0 || h <= 0 || tw <= 0 || th <= 0) return;
  ScaleToPacked(source, static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(w),
                static_cast<int32_t>(h), target, static_cast<int32_t>(x), static_cast<int32_t>(y),
                static_cast<int32_t>(tw), static_cast<int32_t>(th));
}

// Scales to about nine tenths: 255 becomes 229 and 0 stays 0.
uint8_t PatternTone1(uint8_t v) { return static_cast<uint8_t>((v * 230) >> 8); }

// The lighter partner of PatternTone1. The value before the cast runs from -230 to -1 and the cast
// wraps it round by 256, so 0 becomes 26, 128 becomes 141 and 255 stays 255.
uint8_t PatternTone2(uint8_t v) { return static_cast<uint8_t>((v * 230 - 58650) / 256 - 1); }

// The result is odd, so the first and last cells of a row or column share a tone. It is 5 for
// lengths below 144, 11 for 240, and 1025 from 24576 on. It is never zero.
int32_t PatternCells(int32_t length) {
  const int32_t n = length / 24;
  if (n < 6) return 5;
  if (n < 1024) return n | 1;
  return 1025;
}

void FillPatternPacked(T_ImageBuffer* image, T_PreviewColour colour, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (image == nullptr || !PackedPixels(image)) return;
  T_Box box{x, y, w, h};
  if (!box.ClipTo(image->width, image->height)) return;
  // Uses the uncut w and h. Both are positive here, since ClipTo only ever shrinks them and has
  // just found something left, so the divisions below are defined.
  const int32_t across = PatternCells(w), down = PatternCells(h);
  const int bpp = image->packed.bytes_per_pixel;
  const uint8_t tones[2][4] = {
      {PatternTone1(colour.Blue()), PatternTone1(colour.Green()), PatternTone1(colour.Red()), 255},
      {PatternTone2(colour.Blue()), PatternTone2(colour.Green()), PatternTone2(colour.Red()), 255}};
  // Cells are laid over the full rectangle, so a clipped part keeps the
  // pattern where the whole one has it.
  for (int64_t row = box.y; row < box.y + box.h; ++row) {
    // For h = 240 there are 11 cells: offset 21 gives 231 / 240 = 0 and offset 22 gives 242 / 240
    // = 1. Multiplying first spreads the remainder over the cells.
    const int64_t cell_y = (row - y) * down / h;
    uint8_t* p = image->PackedAt(static_cast<int32_t>(box.x), static_cast<int32_t>(row));
    for (int64_t col = box.x; col < box.x + box.w; ++col, p += bpp) {
      const int64_t cell_x = (col - x) * across / w;
      // Stepping one cell across or down changes the parity of the sum, which gives the chequered
      // pattern.
      const uint8_t* tone = tones[(cell_x + cell_y) & 1];
      std::copy(tone, tone + bpp, p);
    }
  }
}

void DrawCrosshair(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  const T_EdgeRect& inner = scene.inner;
  const int32_t cx = inner.Width() / 2 + inner.left - ox;
  const int32_t cy = inner.Height() / 2 + inner.top - oy;
  const T_PreviewColour marks = scene.colours[kColourMarks];
  // 42 pixels on either side plus the centre make 85, so the arms are of equal length.
  FillRectPacked(image, cx - 42, cy, 85, 1, marks);
  FillRectPacked(image, cx, cy - 42, 1, 85, marks);
}

void DrawFrameMarks(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  const T_PreviewColour c = scene.colours[kColourMarks];
  const int32_t l = scene.inner.left - ox, t = scene.inner.top - oy;
  const int32_t iw = scene.inner.Width(), ih = scene.inner.Height();
  FillRectPacked(image, l, t, iw, 1, c);
  FillRectPacked(image, l, t + ih, iw, 1, c);
  FillRectPacked(image, l, t, 1, ih, c);
  FillRectPacked(image, l + iw, t, 1, ih, c);
  // Ticks are 14 pixels long and straddle their edge: for t = 100 they cover rows 93 to 106. The
  // ticks on the other edges follow the same scheme.
  FillRectPacked(image, l + iw / 2, t - 7, 1, 14, c);
  FillRectPacked(image, l + iw / 2, t + ih - 7, 1, 14, c);
  FillRectPacked(image, l - 7, t + ih / 2, 14, 1, c);
  FillRectPacked(image, l + iw - 7, t + ih / 2, 14, 1, c);
  const int32_t pl = scene.picture.left - ox, pt = scene.picture.top - oy;
  const int32_t pw = scene.picture.Width(), ph = scene.picture.Height();
  const int32_t cx = pl + pw / 2, cy = pt + ph / 2;
  FillRectPacked(image, cx, pt - 7, 1, 14, c);
  FillRectPacked(image, cx, pt + ph - 7, 1, 14, c);
  FillRectPacked(image, pl - 7, cy, 14, 1, c);
  FillRectPacked(image, pl + pw - 7, cy, 14, 1, c);
  // Only mode 0 goes on to draw the picture's edges as lines across the whole image.
  if (scene.mode != 0) return;
  const int32_t w = static_cast<int32_t>(image->width), h = static_cast<int32_t>(image->height);
  FillRectPacked(image, pl, 0, 1, h, c);
  FillRectPacked(image, pl + pw, 0, 1, h, c);
  FillRectPacked(image, 0, pt, w, 1, c);
  FillRectPacked(image, 0, pt + ph, w, 1, c);
}

// A frame takes precedence over the pattern, and the pattern over the flat colour. The frame is
// always scaled whole onto the picture rectangle; ScaleClipped then writes only to packed images
// of four bytes per pixel.
void DrawPicturePacked(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  const T_EdgeRect& p = scene.picture;
  if (scene.frame != nullptr) {
    ScaleClipped(scene.frame, static_cast<int32_t>(scene.frame->width), static_cast<int32_t>(scene.frame->height),
                 image, p.left - ox, p.top - oy, p.Width(), p.Height(), static_cast<int32_t>(image->width),
                 static_cast<int32_t>(image->height));
  } else if (scene.pattern) {
    FillPatternPacked(image, scene.colours[kColourPicture], p.left - ox, p.top - oy, p.Width(), p.Height());
  } else {
    FillRectPacked(image, p.left - ox, p.top - oy, p.Width(), p.Height(), scene.colours[kColourPicture]);
  }
}

// Paints only the area around the picture. Unlike DrawSurroundPlanar it leaves the picture itself
// to a separate call.
void DrawSurroundPacked(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  const T_PreviewColour colour = scene.colours[scene.mode == 1 ? kColourMargin : kColourSurroundB];
  FillAround(image, scene.picture, ox, oy,
             [&](int32_t x, int32_t y, int32_t w, int32_t h) { FillRectPacked(image, x, y, w, h, colour); });
}

// ---------------------------------------------------------------------------
// Planar images

void FillPlanes(T_ImageBuffer* image, uint32_t mask, T_PreviewColour colour, int32_t x, int32_t y, int32_t w,
                int32_t h) {
  if (image == nullptr || !IsPlanar(image)) return;
  T_Box box{x, y, w, h};
  if (!box.ClipTo(image->width, image->height)) return;
  for (int plane = 0; plane < 4; ++plane) {
    uint8_t* bytes = PlaneOf(image, plane);
    // Bit n of the mask selects plane n, so 15 means all four. A plane that is absent is skipped,
    // which lets callers pass 15 for images with three planes.
    if ((mask & (1u << plane)) == 0 || bytes == nullptr) continue;
    for (int64_t row = box.y; row < box.y + box.h; ++row) {
      uint8_t* p = bytes + row * image->width + box.x;
      std::fill(p, p + box.w, PlaneByte(colour, plane));
    }
  }
}

void BlendRectPlanes(T_ImageBuffer* image, int32_t x, int32_t y, int32_t w, int32_t h, T_PreviewColour colour) {
  if (image == nullptr || !IsPlanar(image)) return;
  T_Box box{x, y, w, h};
  if (!box.ClipTo(image->width, image->height)) return;
  for (int plane = 0; plane < 4; ++plane) {
    uint8_t* bytes = PlaneOf(image, plane);
    if (bytes == nullptr) continue;
    const unsigned with = PlaneByte(colour, plane);
    for (int64_t row = box.y; row < box.y + box.h; ++row) {
      uint8_t* p = bytes + row * image->width + box.x;
      // The mean of old and new, rounded down: 100 with 201 gives 150. The sum is formed in a
      // wider type since it can reach 510. Each further call moves the pixel closer to the colour,
      // so drawing an overlay twice is visible.
      for (int64_t col = 0; col < box.w; ++col) p[col] = static_cast<uint8_t>((p[col] + with) / 2);
    }
  }
}

void OutlinePlanes(T_ImageBuffer* image, int32_t x, int32_t y, int32_t w, int32_t h, T_PreviewColour colour) {
  if (w <= 0 || h <= 0) return;
  FillPlanes(image, 15, colour, x, y, w, 1);
  FillPlanes(image, 15, colour, x, y + h - 1, w, 1);
  // The sides leave out the corner rows already drawn. For a height of 1 or 2 their length is -1
  // or 0 and FillPlanes drops them.
  FillPlanes(image, 15, colour, x, y + 1, 1, h - 2);
  FillPlanes(image, 15, colour, x + w - 1, y + 1, 1, h - 2);
}

// There is no pattern here, only the frame or the flat colour. ScalePlanes does not look at image
// kinds, so when a frame is set both it and the target must be planar.
void DrawPicturePlanar(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  const T_EdgeRect& p = scene.picture;
  if (scene.frame != nullptr) {
    ScalePlanes(scene.frame, {0, 0, scene.frame->width, scene.frame->height}, image,
                {p.left - ox, p.top - oy, p.Width(), p.Height()}, ImageBox(image));
  } else {
    FillPlanes(image, 15, scene.colours[kColourPicture], p.left - ox, p.top - oy, p.Width(), p.Height());
  }
}

void DrawSurroundPlanar(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy,
                        T_PreviewColourIndex surround) {
  FillAround(image, scene.picture, ox, oy, [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    FillPlanes(image, 15, scene.colours[surround], x, y, w, h);
  });
  DrawPicturePlanar(image, scene, ox, oy);
}

// Shows the layout in flat colours: the inner rectangle gets the picture colour even when the
// scene has a frame. The bands must come after the surround, because they run across the whole
// image and replace part of it.
void DrawSurroundWithMarginsPlanar(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy,
                                   T_PreviewColourIndex surround) {
  FillAround(image, scene.picture, ox, oy, [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    FillPlanes(image, 15, scene.colours[surround], x, y, w, h);
  });
  FillWideBands(image, scene, ox, oy, [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    FillPlanes(image, 15, scene.colours[kColourMargin], x, y, w, h);
  });
  const T_EdgeRect& i = scene.inner;
  FillPlanes(image, 15, scene.colours[kColourPicture], i.left - ox, i.top - oy, i.Width(), i.Height());
}

// Mixes the margin colour into what is already there, so the picture has to be drawn first.
void DrawMarginOverlayWide(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  const T_PreviewColour margin = scene.colours[kColourMargin];
  FillWideBands(image, scene, ox, oy,
                [&](int32_t x, int32_t y, int32_t w, int32_t h) { BlendRectPlanes(image, x, y, w, h, margin); });
  const T_EdgeRect& i = scene.inner;
  // Sits one pixel inside the inner rectangle: edges 10 and 20 give a start of 11 and a width of
  // 9, so columns 11 to 19, with columns 10 and 20 left free.
  OutlinePlanes(image, i.left + 1 - ox, i.top + 1 - oy, i.right - i.left - 1, i.bottom - i.top - 1, margin);
}

// Keeps the margins within the picture. The upper and lower bands take its full width and the side
// bands only the inner rows, so with the inner rectangle inside the picture no pixel is blended
// twice.
void DrawMarginOverlayBounded(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  const T_PreviewColour margin = scene.colours[kColourMargin];
  const T_EdgeRect& p = scene.picture;
  const T_EdgeRect& i = scene.inner;
  BlendRectPlanes(image, p.left - ox, p.top - oy, p.Width(), i.top - p.top, margin);
  BlendRectPlanes(image, p.left - ox, i.bottom + 1 - oy, p.Width(), p.bottom - i.bottom, margin);
  BlendRectPlanes(image, p.left - ox, i.top - oy, i.left - p.left, i.Height(), margin);
  BlendRectPlanes(image, i.right + 1 - ox, i.top - oy, p.right - i.right, i.Height(), margin);
}

}  // namespace canvas_ns
