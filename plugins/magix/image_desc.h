// The host's bitmaps described as the support library's images.
#ifndef MAGIX_IMAGE_DESC_H
#define MAGIX_IMAGE_DESC_H

#include <cstdint>

#include "magix/magix_interfaces.h"
#include "qllib/ql_records.h"

namespace magix_ns {

// Marks the output in FillImageDesc's `input` argument.
constexpr int32_t kOutputImage = -1;

// Describes a bitmap (input `input`, or kOutputImage): a colour plane of 24
// or 32 bits and, when present, an 8-bit mask plane of the same size.
// Bottom-up, width and height rounded down to even numbers; `field` gives one
// field (double strides, half height). An output gets its flag 0x8 cleared
// first and its changed rectangle set after. A bitmap of another kind leaves
// the record as it was; answers whether it was filled. A bitmap whose host
// raised throws seh_ns::T_OutsideException (the record part filled).
bool FillImageDesc(QlImageDesc* desc, int32_t input, magix::IBitmap* bitmap, bool field);

// Row stride in bytes of a plane: rows padded to 32 bits.
int32_t PlaneStride(int32_t rowLength, int32_t bitsPerPixel);

}  // namespace magix_ns

#endif  // MAGIX_IMAGE_DESC_H
