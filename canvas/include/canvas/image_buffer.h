// CPU images of the video preview. Their pixel memory comes from four
// private pools made once for the library; a plane's pool is chosen from its
// byte size, so that one picture size keeps using the same pool and a pool
// of same-sized blocks does not fragment.
#ifndef CANVAS_IMAGE_BUFFER_H_
#define CANVAS_IMAGE_BUFFER_H_

#include <cstdint>

#include "base/mempool.h"
#include "base/objectholder.h"

namespace canvas_ns {

enum T_ImageKindWord : uint16_t {
  kImagePlanar = 3,  // three planes of one byte per pixel: red, green, blue
  kImagePacked = 5,  // one plane of width x bytes-per-pixel bytes per row
};

// The format words of packed images: what NewPackedImage makes, and the one
// other layout the bitmap output accepts.
constexpr int32_t kPackedFormat = 66055;
constexpr int32_t kPackedFormatAlt = 66051;

// What a packed image keeps where a planar one keeps its fourth plane.
struct T_PackedWords {
  int32_t format;
  uint8_t bytes_per_pixel;
};

// One image. Rows are `width` pixels apart in every plane (the row stride is
// the width); each plane has one spare row and column.
struct T_ImageBuffer {
  uint32_t width;
  uint32_t height;
  uint16_t kind;
  union {
    T_PackedWords packed;
    uint8_t* fourth_plane;  // planar: optional, served by the blend and fills
  };
  uint8_t* planes[3];  // packed: plane 0 only

  int32_t Stride() const { return static_cast<int32_t>(width); }
  // The byte at (x, y) of a plane; no bounds check.
  uint8_t* At(int plane, int32_t x, int32_t y) const {
    return planes[plane] + static_cast<int64_t>(y) * width + x;
  }
  uint8_t* PackedAt(int32_t x, int32_t y) const {
    return planes[0] + (static_cast<int64_t>(y) * width + x) * packed.bytes_per_pixel;
  }
  void Dispose();
};

// A planar image of three (width + 1) x (height + 1) planes, not zeroed; an
// empty holder when any plane cannot be had (or the plane size does not fit
// 32 bits), with whatever was taken given back.
T_ObjectHolder<T_ImageBuffer> AllocImageBuffer(uint32_t width, uint32_t height);
// A packed image of one (width + 1) x (height + 1) x bytes-per-pixel plane,
// format word kPackedFormat; an empty holder when the plane cannot be had.
T_ObjectHolder<T_ImageBuffer> NewPackedImage(uint32_t width, uint32_t height, uint8_t bytes_per_pixel);
// Gives the planes back to their pools and the record to the simple pool;
// null does nothing. A record of an unknown kind is left alone.
void FreeImage(T_ImageBuffer* image);

// Makes a pool for every empty holder, from holder 3 down to 0; false at the
// first holder that stays empty.
bool CreateMemoryPools();
// Destroys the four pools (3 down to 0), with every block still in them.
void ReleaseMemoryPools();

// The pool of a block of `bytes` bytes: (bytes >> 12) & 3.
int ImagePoolIndex(uint32_t bytes);
// The pool behind holder `index` (0 to 3); null when not made.
IDC_MemPool* ImagePool(int index);
// Test seam: the plane allocation after `count` further good ones fails
// (once); a negative count switches this off.
void FailImagePlaneAfter(int32_t count);

}  // namespace canvas_ns

#endif  // CANVAS_IMAGE_BUFFER_H_
