// The flat interface's value conversions and the placement rule of
// PlaceElementBetween, apart from the exports so that they can be tested
// alone.
#ifndef CANVAS_EDITOR_SRC_FLAT_VALUES_H_
#define CANVAS_EDITOR_SRC_FLAT_VALUES_H_

#include <cstdint>

namespace canvas_editor_ns {

// A colour component of 0.0 to 1.0 as a byte: times 255 as a float,
// truncated to int32, its low byte. Values outside the range (and beyond
// int32, or NaN) still give a defined byte: the float is clamped to int32
// first (NaN gives 0).
uint8_t ColorByteFromDouble(double component);
// The low byte.
inline uint8_t ColorByteFromInt(int32_t component) { return static_cast<uint8_t>(component & 0xFF); }
inline bool FlagOf(int32_t flag) { return flag != 0; }

inline constexpr double kMidpointFactor = 0.5;
inline constexpr double kDepthStep = 1.0;

// The depth between the neighbours found (a null depth: not found); false
// when neither was.
bool DepthBetween(const float* depth_a, const float* depth_b, float* out);

}  // namespace canvas_editor_ns

#endif  // CANVAS_EDITOR_SRC_FLAT_VALUES_H_
