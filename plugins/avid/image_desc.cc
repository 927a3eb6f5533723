/*
 * Turns a host image into the record the support library reads. Describe collects pointer, stride,
 * size and layout, and the two public functions then place the format code where an input or an
 * output record carries it. Host calls go through TryOutside, so a raise comes back as an empty
 * optional, which a render turns into an exception.
 */
#include "image_desc.h"

#include "avx_object.h"
#include "qllib/ql_common.h"

namespace avid_ns {
namespace {

// Pointer, stride and size; the layout decides the row order and the format.
// A getter that failed leaves its field 0, as before; one that raised leaves
// no record.
std::optional<QlImageDesc> Describe(avx2::IImage* image, int32_t* format) {
  QlImageDesc desc = {};
  void* pixels = nullptr;
  T_ComRef<avx2::ILayout> layout;
  if (!TryOutside([&] { return image->Pixels(&pixels); }) ||
      !TryOutside([&] { return image->RowStride(0, &desc.stride); }) ||
      !TryOutside([&] { return image->Width(&desc.width); }) ||
      !TryOutside([&] { return image->Height(&desc.height); }))
    return std::nullopt;
  desc.pixels = static_cast<uint8_t*>(pixels);
  // Two results in one: an empty optional means the call raised, while a failure code only leaves
  // the format unsupported.
  const std::optional<AvxResult> laidOut = TryOutside([&] { return image->Layout(layout.out()); });
  if (!laidOut) return std::nullopt;
  *format = QlFormat_Unsupported;
  if (*laidOut == avx2::kAvxOk && layout) {
    const std::optional<int32_t> bottomUp = TryOutside([&] { return layout->IsBottomUp(); });
    const std::optional<int32_t> code = bottomUp ? FormatOf(layout.get()) : std::nullopt;
    if (!code) return std::nullopt;
    // Moves the pointer to the last row, so pointer, stride and height must be filled in by now.
    // With 4 rows of 32 bytes that row starts 96 bytes in.
    if (*bottomUp == 1) QlDescribeBottomUp(&desc);
    *format = *code;
  }
  return desc;
}

}  // namespace

std::optional<int32_t> FormatOf(avx2::ILayout* layout) {
  // A missing layout is an answer, not a raise, so it gives a code and not an empty result.
  if (!layout) return QlFormat_Unsupported;
  const std::optional<int32_t> kind = TryOutside([&] { return layout->Kind(); });
  if (!kind) return std::nullopt;
  if (*kind != 1) return QlFormat_Unsupported;
  const std::optional<int32_t> depth = TryOutside([&] { return layout->Depth(); });
  if (!depth) return std::nullopt;
  switch (*depth) {
    case 2: return QlFormat_Yuv422;
    case 4: return QlFormat_Rgb32Host;
    case 10: return QlFormat_Rgb24;
    default: return QlFormat_Unsupported;
  }
}

std::optional<QlImageDesc> DescribeInput(avx2::IImage* image, int32_t input) {
  int32_t format = 0;
  std::optional<QlImageDesc> desc = Describe(image, &format);
  if (desc) {
    desc->index = input;
    desc->format = format;
  }
  return desc;
}

std::optional<QlImageDesc> DescribeOutput(avx2::IImage* image) {
  int32_t format = 0;
  std::optional<QlImageDesc> desc = Describe(image, &format);
  // An output record carries its format in the index field and leaves its format field at 0,
  // unlike an input.
  if (desc) desc->index = format;
  return desc;
}

}  // namespace avid_ns
