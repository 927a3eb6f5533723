#include "image_desc.h"

#include "qllib/ql_common.h"

namespace edius_ns {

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

void DescribeHostImage(edius::IHostImage* image, bool output, int32_t index, bool field, QlImageDesc* desc) {
  *desc = QlImageDesc{};
  int32_t code = BaseFormatCode(image->BitsPerPixel(), image->PixelFormat());
  desc->pixels = image->Pixels();
  desc->stride = image->RowStride();
  desc->planeStride = image->AlphaStride();
  image->GetSize(&desc->width, &desc->height, 1, 0);
  if (field) QlDescribeOneField(desc);
  if (code == kFormat16 || code == kFormatW210) {
    desc->plane = image->AlphaPixels();
    if (desc->plane) {
      const bool kind1 = image->AlphaKind() == 1;
      if (code == kFormat16)
        code = kind1 ? kFormat16AlphaKind1 : kFormat16Alpha;
      else
        code = kind1 ? kFormatW210AlphaKind1 : kFormatW210Alpha;
    }
  }
  if (output) {
    desc->index = code;
  } else {
    desc->index = index;
    desc->format = code;
  }
}

}  // namespace edius_ns
