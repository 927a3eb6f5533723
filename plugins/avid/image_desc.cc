#include "image_desc.h"

#include "avx_object.h"
#include "qllib/ql_common.h"

namespace avid_ns {
namespace {

// Pointer, stride and size; the layout decides the row order and the format.
QlImageDesc Describe(avx2::IImage* image, int32_t* format) {
  QlImageDesc desc = {};
  void* pixels = nullptr;
  image->Pixels(&pixels);
  desc.pixels = static_cast<uint8_t*>(pixels);
  image->RowStride(0, &desc.stride);
  image->Width(&desc.width);
  image->Height(&desc.height);
  T_ComRef<avx2::ILayout> layout;
  *format = QlFormat_Unsupported;
  if (image->Layout(layout.out()) == avx2::kAvxOk && layout) {
    if (layout->IsBottomUp() == 1) QlDescribeBottomUp(&desc);
    *format = FormatOf(layout.get());
  }
  return desc;
}

}  // namespace

int32_t FormatOf(avx2::ILayout* layout) {
  if (!layout || layout->Kind() != 1) return QlFormat_Unsupported;
  switch (layout->Depth()) {
    case 2: return QlFormat_Yuv422;
    case 4: return QlFormat_Rgb32Host;
    case 10: return QlFormat_Rgb24;
    default: return QlFormat_Unsupported;
  }
}

QlImageDesc DescribeInput(avx2::IImage* image, int32_t input) {
  int32_t format = 0;
  QlImageDesc desc = Describe(image, &format);
  desc.index = input;
  desc.format = format;
  return desc;
}

QlImageDesc DescribeOutput(avx2::IImage* image) {
  int32_t format = 0;
  QlImageDesc desc = Describe(image, &format);
  desc.index = format;
  return desc;
}

}  // namespace avid_ns
