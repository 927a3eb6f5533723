#include "image_desc.h"

#include "base/outside_call.h"
#include "qllib/ql_common.h"

namespace magix_ns {

using seh_ns::CallOutside;

int32_t PlaneStride(int32_t rowLength, int32_t bitsPerPixel) {
  return static_cast<int32_t>(((static_cast<int64_t>(rowLength) * bitsPerPixel + 31) / 32) * 4);
}

bool FillImageDesc(QlImageDesc* desc, int32_t input, magix::IBitmap* bitmap, bool field) {
  const BITMAPINFOHEADER* color = CallOutside([&] { return bitmap->ColorHeader(); });
  if (!color || (color->biBitCount != 24 && color->biBitCount != 32)) return false;
  const BITMAPINFOHEADER* mask = CallOutside([&] { return bitmap->MaskHeader(); });
  if (mask && (mask->biBitCount != 8 || mask->biWidth != color->biWidth || mask->biHeight != color->biHeight))
    return false;

  const bool output = input == kOutputImage;
  if (output) {
    const uint32_t flags = CallOutside([&] { return bitmap->Flags(); }) & ~magix::kBitmapFlagCleared;
    CallOutside([&] { return bitmap->SetFlags(flags); });
  }
  const int32_t code = mask ? QlFormat_Rgb32Mask : color->biBitCount == 24 ? QlFormat_Rgb24 : QlFormat_Rgb32;
  if (output) {
    desc->index = code;
    desc->format = 0;
  } else {
    desc->index = input;
    desc->format = code;
  }
  const int32_t rowLength = CallOutside([&] { return bitmap->RowLength(); });
  desc->width = color->biWidth & ~1;
  // Every row is described: a height rounded down to even would leave the
  // picture's bottom row (the first in memory) out of every render.
  desc->height = color->biHeight;
  desc->pixels = CallOutside([&] { return bitmap->ColorPixels(); });
  desc->stride = PlaneStride(rowLength, color->biBitCount);
  if (mask) {
    desc->plane = CallOutside([&] { return bitmap->MaskPixels(); });
    desc->planeStride = PlaneStride(rowLength, 8);
  }
  // Both planes start at their last row in memory, the picture's top row.
  QlDescribeBottomUp(desc);
  if (mask) {
    desc->plane += static_cast<int64_t>(desc->planeStride) * (color->biHeight - 1);
    desc->planeStride = -desc->planeStride;
  }
  if (field) {
    // The first field: every second row from the top, the bottom one of an
    // odd height included.
    QlDescribeOneField(desc);
    desc->height = (color->biHeight + 1) / 2;
  }
  if (output) {
    const RECT changed = {0, 0, desc->width, field ? desc->height * 2 : desc->height};
    CallOutside([&] { return bitmap->SetChangedRect(&changed); });
  }
  return true;
}

}  // namespace magix_ns
