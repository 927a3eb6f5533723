// The support library's image records, filled from the host's images.
#ifndef AVID_IMAGE_DESC_H
#define AVID_IMAGE_DESC_H

#include <optional>

#include "avx2/avx2_interfaces.h"
#include "qllib/ql_records.h"

namespace avid_ns {

// The QlFormatCode of a host layout: kind 1 with depth 2, 4 or 10; else 0.
// Empty when the layout raised.
std::optional<int32_t> FormatOf(avx2::ILayout* layout);

// An input image (input index and format code) or the output (format code in
// the first int); bottom-up images point at their last row. Empty when the
// image or its layout raised: no record of it may go to the library. Both
// are asked from renders and from the support library's callbacks alike, so
// neither throws.
std::optional<QlImageDesc> DescribeInput(avx2::IImage* image, int32_t input);
std::optional<QlImageDesc> DescribeOutput(avx2::IImage* image);

}  // namespace avid_ns

#endif  // AVID_IMAGE_DESC_H
