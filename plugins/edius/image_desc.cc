/*
 * Fills a QlImageDesc from a host image's getters. The format code is settled in two steps:
 * BaseFormatCode picks it from depth and four-character format, then DescribeHostImage refines it
 * by the alpha plane. The code is stored last, because its field depends on the image's direction.
 */
#include "image_desc.h"

#include "base/outside_call.h"
#include "qllib/ql_common.h"

namespace edius_ns {

// Only 32-bit images consult fourCc; 16 and 24 bits decide by depth alone.
int32_t BaseFormatCode(int32_t bitsPerPixel, uint32_t fourCc) {
  switch (bitsPerPixel) {
    case 32:
      if (fourCc == edius::kFormatRGBA || fourCc == edius::kFormatBGRA) return QlFormat_Rgba32;
      if (fourCc == edius::kFormatW210) return kFormatW210;
      return QlFormat_Unsupported;
    case 16:
      return kFormat16;
    case 24:
      return QlFormat_Rgb24;
    default:
      return QlFormat_Unsupported;
  }
}

// A host that raises ends the description (T_OutsideException): the frame
// or the image request it serves fails.
void DescribeHostImage(edius::IHostImage* image, bool output, int32_t index, bool field, QlImageDesc* desc) {
  using seh_ns::CallOutside;
  *desc = QlImageDesc{};
  const int32_t bits = CallOutside([&] { return image->BitsPerPixel(); });
  int32_t code = BaseFormatCode(bits, CallOutside([&] { return image->PixelFormat(); }));
  desc->pixels = CallOutside([&] { return image->Pixels(); });
  desc->stride = CallOutside([&] { return image->RowStride(); });
  desc->planeStride = CallOutside([&] { return image->AlphaStride(); });
  CallOutside([&] { return image->GetSize(&desc->width, &desc->height, 1, 0); });
  // Must follow the stride and size reads, which it rewrites: height 1080 with stride 7680 becomes
  // 540 with 15360.
  if (field) QlDescribeOneField(desc);
  if (code == kFormat16 || code == kFormatW210) {
    desc->plane = CallOutside([&] { return image->AlphaPixels(); });
    // Without a plane the base code stands: 16-bit stays 6, but becomes 9 for alpha kind 1 and 10
    // for other kinds.
    if (desc->plane) {
      const bool kind1 = CallOutside([&] { return image->AlphaKind(); }) == 1;
      if (code == kFormat16)
        code = kind1 ? kFormat16AlphaKind1 : kFormat16Alpha;
      else
        code = kind1 ? kFormatW210AlphaKind1 : kFormatW210Alpha;
    }
  }
  if (output) {
    // An output ignores the index argument and leaves format as initialised.
    desc->index = code;
  } else {
    desc->index = index;
    desc->format = code;
  }
}

}  // namespace edius_ns
