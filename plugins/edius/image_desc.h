// QlImageDesc records of the host's images: the format code from the bits
// per pixel and the four-character format, the pointers and strides as the
// host gives them (no bottom-up turn), and the alpha plane of the formats
// that carry one.
#ifndef EDIUS_IMAGE_DESC_H
#define EDIUS_IMAGE_DESC_H

#include <cstdint>

#include "edius/edius_interfaces.h"
#include "qllib/ql_records.h"

namespace edius_ns {

// The format codes beyond the binding's common ones.
enum : int32_t {
  kFormat16 = 6,
  kFormat16AlphaKind1 = 9,
  kFormat16Alpha = 10,
  kFormatW210 = 22,
  kFormatW210Alpha = 23,
  kFormatW210AlphaKind1 = 24,
};

// The code before the alpha plane is looked at.
int32_t BaseFormatCode(int32_t bitsPerPixel, uint32_t fourCc);

// Describes a host image. An input keeps `index` in its first int and the
// code in its second; the output has the code in its first int. With
// `field`, the image's one field: strides doubled, height halved.
void DescribeHostImage(edius::IHostImage* image, bool output, int32_t index, bool field, QlImageDesc* desc);

}  // namespace edius_ns

#endif  // EDIUS_IMAGE_DESC_H
