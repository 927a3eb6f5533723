/*
 * Allocates and frees image records and their pixel planes, taking the planes from four pools
 * selected by plane size. CreateMemoryPools has to run before the first allocation. No plane size
 * is stored: FreeImage works it out again from the width, height and kind, so these must stay
 * unchanged while an image lives, or a plane would go back to the wrong pool. Both allocators fill
 * in these fields before taking a plane, which lets a half-built image be released the ordinary
 * way.
 */
#include "canvas/image_buffer.h"

#include <new>

#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

// Must match the mask in ImagePoolIndex, which yields 0 to 3.
constexpr int kPoolCount = 4;
// The pool constructor takes these hints and uses neither.
constexpr size_t kPoolSizeHint = 256000;
constexpr uint32_t kPoolFlagsHint = 512;

IDC_MemPool* g_pools[kPoolCount] = {};
// Countdown to a forced failure: negative is off, 0 fails the next plane, and 2 lets two planes
// through and fails the third. It switches itself off after failing once.
int32_t g_fail_after = -1;

// The byte size of a plane: (width + 1) x (height + 1) x bytes per pixel in
// 64 bits; 0 when it does not fit the 32 bits the pools are chosen by, so
// that a huge size from a media source or a renderer is refused instead of
// wrapping to a small plane that the drawers then overrun.
uint32_t PlaneBytes(uint32_t width, uint32_t height, uint32_t bytes_per_pixel) {
  const uint64_t bytes = (uint64_t{width} + 1) * (uint64_t{height} + 1) * bytes_per_pixel;
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint8_t* TakePlane(uint32_t bytes) {
  if (g_fail_after == 0) {
    g_fail_after = -1;
    return nullptr;
  }
  if (g_fail_after > 0) --g_fail_after;
  return static_cast<uint8_t*>(PoolAllocMem(g_pools[ImagePoolIndex(bytes)], bytes, 0));
}

void GivePlane(uint32_t bytes, uint8_t* plane) {
  if (plane != nullptr) PoolFreeMem(g_pools[ImagePoolIndex(bytes)], plane);
}

// The planes must start out null, since FreeImage passes over null planes when an allocation stops
// halfway.
T_ImageBuffer* NewRecord() {
  void* block = SimplePoolAlloc(SimplePool(), sizeof(T_ImageBuffer), kMemClear);
  return block ? new (block) T_ImageBuffer{} : nullptr;
}

}  // namespace

// Uses bits 12 and 13 of the size, so the choice repeats every 16 KiB: 4095 bytes give pool 0,
// 4096 give pool 1, and 16384 give pool 0 again.
int ImagePoolIndex(uint32_t bytes) { return static_cast<int>((bytes >> 12) & 3); }

IDC_MemPool* ImagePool(int index) { return index >= 0 && index < kPoolCount ? g_pools[index] : nullptr; }

void FailImagePlaneAfter(int32_t count) { g_fail_after = count; }

// Existing pools are kept, so calling again is harmless. After a failure the pools already made
// stay, and a later call fills only the gaps.
bool CreateMemoryPools() {
  for (int i = kPoolCount - 1; i >= 0; --i) {
    if (g_pools[i] == nullptr) g_pools[i] = NewMemPool(nullptr, kPoolSizeHint, kPoolFlagsHint);
    if (g_pools[i] == nullptr) {
      CANVAS_LOG("\aimage pool %d cannot be made", i);
      return false;
    }
  }
  return true;
}

void ReleaseMemoryPools() {
  for (int i = kPoolCount - 1; i >= 0; --i) {
    DeleteMemPool(g_pools[i]);
    g_pools[i] = nullptr;
  }
}

void T_ImageBuffer::Dispose() { FreeImage(this); }

T_ObjectHolder<T_ImageBuffer> AllocImageBuffer(uint32_t width, uint32_t height) {
  T_ObjectHolder<T_ImageBuffer> image(NewRecord());
  if (!image) return image;
  image->width = width;
  image->height = height;
  image->kind = kImagePlanar;
  const uint32_t bytes = PlaneBytes(width, height, 1);
  if (bytes == 0) {
    CANVAS_LOG("\aan image of %u x %u is too large", width, height);
    image.Release();
    return image;
  }
  for (uint8_t*& plane : image->planes) {
    plane = TakePlane(bytes);
    if (plane == nullptr) {
      image.Release();  // frees the planes taken so far
      return image;
    }
  }
  return image;
}

T_ObjectHolder<T_ImageBuffer> NewPackedImage(uint32_t width, uint32_t height, uint8_t bytes_per_pixel) {
  T_ObjectHolder<T_ImageBuffer> image(NewRecord());
  if (!image) return image;
  image->width = width;
  image->height = height;
  image->kind = kImagePacked;
  image->packed.format = kPackedFormat;
  image->packed.bytes_per_pixel = bytes_per_pixel;
  const uint32_t bytes = PlaneBytes(width, height, bytes_per_pixel);
  image->planes[0] = bytes ? TakePlane(bytes) : nullptr;
  if (image->planes[0] == nullptr) {
    CANVAS_LOG("\aa packed image of %u x %u x %u cannot be had", width, height, bytes_per_pixel);
    image.Release();
  }
  return image;
}

void FreeImage(T_ImageBuffer* image) {
  if (image == nullptr) return;
  if (image->kind >= 1 && image->kind <= kImagePlanar) {
    const uint32_t bytes = PlaneBytes(image->width, image->height, 1);
    for (uint8_t* plane : image->planes) GivePlane(bytes, plane);
    // Freed at the size of the other planes, so whoever sets a fourth plane must take it from the
    // same pool at that size. AllocImageBuffer leaves it null.
    GivePlane(bytes, image->fourth_plane);
  } else if (image->kind == kImagePacked) {
    GivePlane(PlaneBytes(image->width, image->height, image->packed.bytes_per_pixel), image->planes[0]);
  } else {
    CANVAS_LOG("\aan image of kind %u is not freed", image->kind);
    return;
  }
  image->~T_ImageBuffer();
  SimplePoolFree(SimplePool(), image);
}

}  // namespace canvas_ns
