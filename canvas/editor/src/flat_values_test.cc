/*
 * Checks the colour conversions and the depth rule on plain values, without a document,
 * concentrating on inputs out of range and on absent neighbours.
 */
#include "flat_values.h"

#include <cmath>
#include <limits>

#include "gtest/gtest.h"

namespace canvas_editor_ns {
namespace {

TEST(ColorByteFromDouble, ScalesAsAFloatAndKeepsTheLowByteOfTheWholePart) {
  struct Case {
    double component;
    uint8_t byte;
  };
  const Case cases[] = {
      {0.0, 0},     {1.0, 255},    {0.5, 127},  // 127.5 truncates
      {0.2, 51},    {1.5, 126},    // 382.5 -> 382, low byte 126
      {-0.004, 255},  // -1.02 truncates to -1: 0x...FF
      {-1.0, 1},    // -255 -> 0x...01
      {1e30, 255},  // clamped to INT32_MAX, low byte 0xFF
      {-1e30, 0},   // clamped to INT32_MIN, low byte 0
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorByteFromDouble(c.component), c.byte) << c.component;
}

TEST(ColorByteFromInt, KeepsTheLowByte) {
  // 0x1FF and 256 differ in the low byte alone from what clamping would give: 255 and 0 show that
  // the value wraps.
  EXPECT_EQ(ColorByteFromInt(0x1FF), 0xFF);
  EXPECT_EQ(ColorByteFromInt(256), 0);
  EXPECT_EQ(ColorByteFromInt(-1), 0xFF);
  EXPECT_EQ(ColorByteFromInt(127), 127);
}

TEST(DepthBetween, MeanOfBothStepAwayFromOneOrNothing) {
  const float a = 2.0f, b = 5.0f;
  // A value none of the cases computes, so an untouched output can be recognised.
  float out = -99.0f;
  ASSERT_TRUE(DepthBetween(&a, &b, &out));
  EXPECT_FLOAT_EQ(out, 3.5f);
  // Only the first depth: 2 + 1 = 3. With only the second, the step goes down: 5 - 1 = 4.
  ASSERT_TRUE(DepthBetween(&a, nullptr, &out));
  EXPECT_FLOAT_EQ(out, 3.0f);
  ASSERT_TRUE(DepthBetween(nullptr, &b, &out));
  EXPECT_FLOAT_EQ(out, 4.0f);
  out = -99.0f;
  EXPECT_FALSE(DepthBetween(nullptr, nullptr, &out));
  // On failure the output must stay unwritten.
  EXPECT_EQ(out, -99.0f);
}

}  // namespace
}  // namespace canvas_editor_ns
