#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/format.h"
#include "format_test_util.h"
#include "gtest/gtest.h"
#include "shortest_digits.h"

namespace {

using format_test::Format;

struct Case {
  const char* format;
  double value;
  std::string expected;
};

TEST(FormatDouble, Conversions) {
  const Case cases[] = {
      {"%f", 0.5, "0.5"},
      {"%f", 2.0, "2"},
      {"%#f", 2.0, "2."},
      {"%.0f", 2.7, "2"},  // precision 0 cuts, it does not round
      {"%.0f", -2.7, "-2"},
      {"%.2f", 3.14159, "3.14"},
      {"%.2f", 2.675, "2.68"},  // half up on the shortest digits
      {"%.1f", 0.05, "0.1"},
      {"%0.1f", 0.25, "0.3"},
      {"%.3f", 9.9996, "10"},
      {"%.2f", 0.999, "1"},
      {"%f", -0.25, "-0.25"},
      {"%f", 0.0, "0"},
      {"%f", -0.0, "0"},
      {"%08.3f", 1.5, "00000001.500"},  // the width counts the integer part only
      {"%08.3f", -1.5, "-0000001.500"},
      {"%8f", -1.5, "      -1.5"},
      {"%-8f|", 1.5, "       1.5|"},  // "-" pads as without it
      {"%5f", 12.25, "   12.25"},
      {"%0f", 2.0, "2.0000000000000000"},
      {"%f", 0.1, "0.1"},
      {"%f", 1.1, "1.1"},
      {"%f", 0.3, "0.3"},
      {"%f", 1.0 / 3.0, "0.3333333333333333"},
      {"%f", 2.0 / 3.0, "0.6666666666666666"},
      {"%f", 123456.789, "123456.789"},
      {"%f", 1e-16, "0.0000000000000001"},
      {"%f", 4e-17, "0"},
      {"%f", 6e-17, "0.0000000000000001"},
      {"%.32f", 1e-20, "0.00000000000000000001"},
      {"%.40f", 1.5e-33, "0"},  // at most 32 decimals
      {"%f", 4294967296.5, "4294967296.5"},
      {"%f", 9007199254740993.0, "9007199254740992"},
      {"%f", 1e300, std::string("1") + std::string(300, '0')},
      // Values below 1, negative zero and the precision-0 cut.
      {"%f", 1e-5, "0.00001"},
      {"%.0f", 0.9, "0"},
      {"%.0f", -0.5, "-0"},   // a negative value keeps its sign when no digit survives
      {"%.2f", -0.001, "-0"},
      {"%08.3f", -0.0, "00000000.000"},
      {"%#.0f", 2.7, "2"},    // precision 0 ends the conversion before the point
      {"%.1f", 0.95, "1"},
      {"%.3f", 1.0005, "1.001"},
      {"%f", 0.1 + 0.2, "0.3"},
      {"%.17f", 0.1 + 0.2, "0.30000000000000004"},
      {"%f", 1e23, "1" + std::string(23, '0')},
      // The extremes of the double range.
      {"%f", 5e-324, "0"},
      {"%.32f", 5e-324, "0"},
      {"%f", -5e-324, "-0"},
      {"%.32f", 2.2250738585072014e-308, "0"},
      {"%.0f", 1.7976931348623157e308, "17976931348623157" + std::string(292, '0')},
      {"%f", std::numeric_limits<double>::quiet_NaN(), "0"},
      {"%f", std::numeric_limits<double>::infinity(), "0"},
      {"%f", -std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Format(c.format, {c.value})) << c.format << " of " << c.value;
  }
}

// Formerly a width cut the integer digits and values of 1e31 and above
// printed as "0"; both lost data silently.
TEST(FormatDouble, EveryIntegerDigitIsPrinted) {
  const Case cases[] = {
      {"%3f", 12345.5, "12345.5"},
      {"%1f", -987654.25, "-987654.25"},
      {"%f", 1e31, "10000000000000000000000000000000"},
      {"%f", -1e31, "-10000000000000000000000000000000"},
      {"%f", 1.2345e40, "12345" + std::string(36, '0')},
      {"%f", 123456789012345678901234567890.0, "123456789012345680000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Format(c.format, {c.value})) << c.format << " of " << c.value;
  }
  const std::string largest = Format("%f", {std::numeric_limits<double>::max()});
  EXPECT_EQ(309u, largest.size());
  EXPECT_EQ("17976931348623157", largest.substr(0, 17));
  EXPECT_EQ(std::string(292, '0'), largest.substr(17));
}

std::string Shortest(double value) {
  char digits[format_detail::kMaxShortestDigits];
  int point = 0;
  const int n = format_detail::ShortestDigits(value, digits, &point);
  return "0." + std::string(digits, static_cast<size_t>(n)) + "e" + std::to_string(point);
}

TEST(FormatDouble, ShortestDigits) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1.0, "0.1e1"},
      {0.1, "0.1e0"},
      {123.456, "0.123456e3"},
      {1e23, "0.1e24"},
      {5e-324, "0.5e-323"},
      {1e-323, "0.1e-322"},
      {1.5e-323, "0.15e-322"},
      {2.225073858507201e-308, "0.2225073858507201e-307"},  // the largest subnormal
      {4.9406564584124654e-310, "0.494065645841247e-309"},
      {2.2250738585072014e-308, "0.22250738585072014e-307"},
      {1.7976931348623157e308, "0.17976931348623157e309"},
      {9007199254740992.0, "0.9007199254740992e16"},
      {0.3, "0.3e0"},
      {2.0 / 3.0, "0.6666666666666666e0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Shortest(c.value)) << c.value;
}

uint64_t NextRandom(uint64_t* state) {
  *state = *state * 6364136223846793005u + 1442695040888963407u;
  return *state;
}

double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Every double whose shortest form needs at most 16 decimals must read back
// exactly; the data tree stores doubles as this text.
TEST(FormatDouble, TextReadsBackAsTheSameValue) {
  uint64_t state = 12345;
  int checked = 0;
  char text[400];
  for (int i = 0; i < 20000; ++i) {
    const uint64_t r = NextRandom(&state);
    double value;
    switch (i % 4) {
      case 0:  // any finite bit pattern
        value = FromBits(r >> 1);
        if (!std::isfinite(value)) continue;
        break;
      case 1:  // decimals a user types
        value = static_cast<double>(static_cast<int64_t>(r >> 20) % 100000000) / 1000.0;
        break;
      case 2:  // values between 1e-3 and 1e25
        value = FromBits((uint64_t{1011} << 52) + (r >> 12) % (uint64_t{94} << 52));
        break;
      default:  // negative integers up to 2^63
        value = -static_cast<double>(r >> 1);
        break;
    }
    char digits[format_detail::kMaxShortestDigits];
    int point = 0;
    const int n = value == 0 ? 0 : format_detail::ShortestDigits(std::fabs(value), digits, &point);
    FormatString(text, "%f", value);
    const double back = std::strtod(text, nullptr);
    if (n - point <= 16) {
      ASSERT_EQ(value, back) << text;
      ++checked;
    } else {
      // Too many decimals: the text is the value rounded to 16 places.
      ASSERT_LE(std::fabs(back - value), 0.5e-16 + std::fabs(value) * 1e-15) << text;
    }
  }
  EXPECT_GT(checked, 10000);
}

}  // namespace
