/*
 * Turns colour components into bytes and computes a depth from up to two neighbours, keeping no
 * state.
 */
#include "flat_values.h"

#include <cmath>

namespace canvas_editor_ns {

uint8_t ColorByteFromDouble(double component) {
  const float scaled = static_cast<float>(component) * 255.0f;
  // Tested first: NaN fails both comparisons below and would reach the cast, which is undefined
  // for it, as it is for values outside int32.
  if (std::isnan(scaled)) return 0;
  int32_t whole;
  if (scaled >= 2147483520.0f) {  // the largest float below 2^31
    whole = INT32_MAX;
  } else if (scaled <= -2147483648.0f) {
    whole = INT32_MIN;
  } else {
    whole = static_cast<int32_t>(scaled);
  }
  return ColorByteFromInt(whole);
}

bool DepthBetween(const float* depth_a, const float* depth_b, float* out) {
  if (depth_a != nullptr && depth_b != nullptr) {
    *out = static_cast<float>((static_cast<double>(*depth_a) + *depth_b) * kMidpointFactor);
  } else if (depth_a != nullptr) {
    *out = static_cast<float>(*depth_a + kDepthStep);
  } else if (depth_b != nullptr) {
    *out = static_cast<float>(*depth_b - kDepthStep);
  } else {
    return false;
  }
  return true;
}

}  // namespace canvas_editor_ns
