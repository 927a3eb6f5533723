#include "tessark/time_code.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace Korval::Tessark {

bool operator==(const TimeCode& a, const TimeCode& b) {
  return a.value == b.value && a.rateDen == b.rateDen && a.rateNum == b.rateNum;
}

void PrintTo(const TimeCode& t, std::ostream* out) { *out << "{" << t.value << ", " << t.rateDen << ", " << t.rateNum << "}"; }

namespace {

constexpr int64_t U = kUndefinedTimeValue;

TEST(TimeCode, RescaleRoundsByMode) {
  struct Case {
    TimeCode in;
    int64_t den;
    int64_t num;
    int mode;
    TimeCode expected;
  };
  const std::vector<Case> cases = {
      // Milliseconds of a 25 fps base to frames.
      {{80, 40, 1000}, 1, 25, 0, {2, 1, 25}},
      {{81, 40, 1000}, 1, 25, 0, {2, 1, 25}},
      {{-81, 40, 1000}, 1, 25, 0, {-2, 1, 25}},  // toward zero
      {{81, 40, 1000}, 1, 25, 2, {2, 1, 25}},
      {{81, 40, 1000}, 1, 25, 9, {2, 1, 25}},  // unknown modes truncate
      {{81, 40, 1000}, 1, 25, 3, {3, 1, 25}},
      {{80, 40, 1000}, 1, 25, 3, {2, 1, 25}},
      {{60, 40, 1000}, 1, 25, 1, {2, 1, 25}},  // 1.5 frames rounded up
      {{59, 40, 1000}, 1, 25, 1, {1, 1, 25}},
      // The same time scale keeps the value whatever the rounding.
      {{7, 1, 25}, 3, 25, 1, {7, 3, 25}},
      {{7, 1, 25}, 3, 25, 3, {7, 3, 25}},
      // Whole frames of the old base, as frames of the new.
      {{99, 40, 1000}, 1, 25, 4, {2, 1, 25}},
      {{81, 40, 1000}, 1, 25, 5, {3, 1, 25}},
      {{80, 40, 1000}, 1, 25, 5, {2, 1, 25}},
      // Snapped to the new frame grid.
      {{7, 1, 25}, 2, 50, 6, {14, 2, 50}},
      {{7, 1, 30}, 2, 60, 7, {14, 2, 60}},
      {{13, 1, 100}, 3, 100, 6, {12, 3, 100}},
      {{13, 1, 100}, 3, 100, 7, {15, 3, 100}},
      {{-13, 1, 100}, 3, 100, 6, {-15, 3, 100}},
      {{-13, 1, 100}, 3, 100, 7, {-12, 3, 100}},
      {{12, 1, 100}, 3, 100, 7, {12, 3, 100}},
      // No frame length in the new base: nothing to snap to.
      {{13, 1, 100}, 0, 100, 6, {13, 0, 100}},
      // Undefined in, or no old base: undefined in the new base.
      {{U, 1, 1}, 1, 25, 0, {U, 1, 25}},
      {{5, 0, 25}, 1, 25, 0, {U, 1, 25}},
      {{5, 1, 0}, 1, 25, 0, {U, 1, 25}},
      // No new base: unchanged.
      {{5, 1, 25}, 7, 0, 0, {5, 1, 25}},
      // The product needs more than 64 bits.
      {{INT64_MAX / 2, 1, 600000000}, 1, 1200000000, 0, {INT64_MAX / 2 * 2, 1, 1200000000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, TimeCodeRescale(c.in, c.den, c.num, c.mode))
        << "value " << c.in.value << " base " << c.in.rateDen << "/" << c.in.rateNum << " to " << c.den << "/"
        << c.num << " mode " << c.mode;
  }
}

TEST(TimeCode, CompareAcrossBases) {
  struct Case {
    TimeCode a;
    TimeCode b;
    int expected;
  };
  const std::vector<Case> cases = {
      {{25, 1, 25}, {1000, 40, 1000}, 0},
      {{26, 1, 25}, {1000, 40, 1000}, 1},
      {{24, 1, 25}, {1000, 40, 1000}, -1},
      // One tick of a fine base against a coarse one is rounding, not time.
      {{1, 1, 600000000}, {0, 1, 25}, 0},
      {{0, 1, 25}, {1, 1, 600000000}, 0},
      {{2, 1, 600000000}, {0, 1, 25}, 1},
      {{1, 1, 600000000}, {0, 1, 600000000}, 1},
      // Equal rateNum compares values alone, whatever rateDen.
      {{5, 1, 25}, {5, 3, 25}, 0},
      {{U, 1, 25}, {0, 1, 25}, -1},
      // Undefined or baseless sorts first.
      {{U, 1, 1}, {0, 1, 25}, -1},
      {{0, 1, 25}, {U, 1, 1}, 1},
      {{9, 1, 0}, {0, 1, 25}, -1},
      {{0, 1, 25}, {9, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, TimeCodeCompare(c.a, c.b)) << c.a.value << "/" << c.a.rateNum << " vs " << c.b.value
                                                     << "/" << c.b.rateNum;
  }
}

TEST(TimeCode, CommonBaseOfTwoRates) {
  struct Case {
    int64_t den1, num1, den2, num2;
    int64_t den, num;
  };
  const std::vector<Case> cases = {
      {1, 25, 1, 25, 1, 25},
      // The same frame rate in two scales: the finer scale.
      {1, 25, 40, 1000, 40, 1000},
      {1, 30, 2, 60, 2, 60},
      // 25 and 30 fps: 1/150 s ticks.
      {1, 25, 1, 30, 1, 150},
      // 25 fps against 29.97 fps.
      {1, 25, 1001, 30000, 1, 30000},
  };
  for (const Case& c : cases) {
    int64_t den = -1;
    int64_t num = -1;
    TimeCodeCommonBase(c.den1, c.num1, c.den2, c.num2, &den, &num);
    EXPECT_EQ(c.den, den) << c.den1 << "/" << c.num1 << " + " << c.den2 << "/" << c.num2;
    EXPECT_EQ(c.num, num) << c.den1 << "/" << c.num1 << " + " << c.den2 << "/" << c.num2;
  }
}

TEST(TimeCode, AddAndSubtract) {
  // 1/25 s + 1/30 s = 11/150 s, a's frame (1/25 s) as 6 ticks.
  EXPECT_EQ((TimeCode{11, 6, 150}), TimeCodeAdd({1, 1, 25}, {1, 1, 30}));
  EXPECT_EQ((TimeCode{1, 6, 150}), TimeCodeSub({1, 1, 25}, {1, 1, 30}));
  EXPECT_EQ((TimeCode{9, 1, 25}), TimeCodeAdd({4, 1, 25}, {5, 1, 25}));
  EXPECT_EQ((TimeCode{-1, 1, 25}), TimeCodeSub({4, 1, 25}, {5, 1, 25}));

  const TimeCode undefined = kUndefinedTimeCode;
  const TimeCode noBase = {3, 1, 0};
  EXPECT_EQ(undefined, TimeCodeAdd({1, 1, 25}, undefined));
  EXPECT_EQ(undefined, TimeCodeAdd(undefined, {1, 1, 25}));
  EXPECT_EQ(undefined, TimeCodeAdd(noBase, noBase));
  EXPECT_EQ((TimeCode{4, 1, 25}), TimeCodeAdd({4, 1, 25}, noBase));
  EXPECT_EQ((TimeCode{4, 1, 25}), TimeCodeAdd(noBase, {4, 1, 25}));
  EXPECT_EQ(undefined, TimeCodeSub(undefined, {1, 1, 25}));
  EXPECT_EQ(undefined, TimeCodeSub(noBase, {4, 1, 25}));
  EXPECT_EQ((TimeCode{4, 1, 25}), TimeCodeSub({4, 1, 25}, noBase));

  // In a's base, b rounded half up: 30 ms is 0.75 frame -> 1.
  EXPECT_EQ((TimeCode{3, 1, 25}), TimeCodeSubKeepBase({4, 1, 25}, {30, 1, 1000}));
  EXPECT_EQ((TimeCode{4, 1, 25}), TimeCodeSubKeepBase({4, 1, 25}, {19, 1, 1000}));
  EXPECT_EQ(undefined, TimeCodeSubKeepBase(noBase, {4, 1, 25}));
  EXPECT_EQ(undefined, TimeCodeSubKeepBase({4, 1, 25}, undefined));
  EXPECT_EQ((TimeCode{4, 1, 25}), TimeCodeSubKeepBase({4, 1, 25}, noBase));
  // b has a time scale but no frame length: it cannot be brought over.
  EXPECT_EQ(undefined, TimeCodeSubKeepBase({4, 1, 25}, {4, 0, 1000}));
}

TEST(TimeCode, RangeRescaleCoversTheOldRange) {
  // 81..161 ms at 25 fps: start truncated to frame 2, end (4.025) up to 5.
  const TimeRange range = {{81, 40, 1000}, {80, 40, 1000}};
  const TimeRange rescaled = TimeRangeRescale(range, 1, 25);
  EXPECT_EQ((TimeCode{2, 1, 25}), rescaled.start);
  EXPECT_EQ((TimeCode{3, 1, 25}), rescaled.duration);

  const TimeRange open = {{81, 40, 1000}, kUndefinedTimeCode};
  EXPECT_EQ(kUndefinedTimeCode, TimeRangeRescale(open, 1, 25).duration);
}

TEST(TimeCode, RationalFromRate) {
  struct Case {
    double rate;
    int64_t numerator;
    int64_t denominator;
  };
  const std::vector<Case> cases = {
      {25.0, 25, 1},
      {30000.0 / 1001.0, 30000, 1001},
      {24000.0 / 1001.0, 24000, 1001},
      {0.0, 0, 300300},
      {200.0, 200, 1},  // base 100100
      {50.0, 50, 1},
      {1000.0, 1000, 1},  // base 600,000,000
      {12.5, 25, 2},
  };
  for (const Case& c : cases) {
    const Rational r = RationalFromRate(c.rate);
    EXPECT_EQ(c.numerator, r.numerator) << c.rate;
    EXPECT_EQ(c.denominator, r.denominator) << c.rate;
    EXPECT_FALSE(r.flag);
  }
}

std::string Text(const TimeCode& t) {
  char buffer[kTimeCodeTextSize + 8];
  memset(buffer, '#', sizeof buffer);
  FormatTimeCode(buffer, t);
  // Nothing past the 18 bytes the caller is promised to need.
  EXPECT_EQ(std::string(8, '#'), std::string(buffer + kTimeCodeTextSize, 8));
  return buffer;
}

TEST(TimeCode, FormatTimeCode) {
  struct Case {
    TimeCode t;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{90, 1, 25}, "00:00:03:15"},
      {{-90, 1, 25}, "-00:00:03:15"},
      {{3600 * 25 * 101 + 25 * 61 + 3, 1, 25}, "01:01:01:03"},  // hours modulo 100
      {{80, 40, 1000}, "00:00:00:02"},
      // Milliseconds and hundredths where the base is the second.
      {{1500, 1000, 1000}, "00:00:01.500"},
      {{150, 100, 100}, "00:00:01.50"},
      // Drop frame at 29.97: labels 00 and 01 skipped at minute 1, not at 10.
      {{1800 * 1001, 1001, 30000}, "00:01:00;02"},
      {{1799 * 1001, 1001, 30000}, "00:00:59;29"},
      {{17982 * 1001, 1001, 30000}, "00:10:00;00"},
      {{1800 * 100, 100, 2997}, "00:01:00;02"},
      // 30 fps proper is not drop frame.
      {{1800, 1, 30}, "00:01:00:00"},
      // Three and four digits for higher rates.
      {{150, 1, 120}, "00:00:01:030"},
      {{3000, 1, 2000}, "00:00:01:1000"},
      // Below one frame a second: ticks within the second.
      {{75, 40, 20}, "00:00:03:15"},
      {{75, 100, 50}, "00:00:01:025"},
      {{kUndefinedTimeValue, 1, 25}, "--:--:--:--"},
      {{5, 0, 25}, "--:--:--:--"},
      {{5, 1, 0}, "--:--:--:--"},
      {{5, 1, -25}, "*Wrong-TC*"},
      {{5, -1, 25}, "*Wrong-TC*"},
      {{kUndefinedTimeValue, 1, -25}, "--:--:--:--"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Text(c.t)) << c.t.value << " " << c.t.rateDen << "/" << c.t.rateNum;
  }
  EXPECT_EQ(nullptr, FormatTimeCode(nullptr, {90, 1, 25}));
}

TEST(TimeCode, FormatTimeRange) {
  char buffer[kTimeRangeTextSize];
  EXPECT_STREQ("00:00:03:15 - 00:00:05:15  /00:00:02:00/", FormatTimeRange(buffer, {{90, 1, 25}, {50, 1, 25}}));
  EXPECT_STREQ("00:00:03:15 - --:--:--:--  /--:--:--:--/",
               FormatTimeRange(buffer, {{90, 1, 25}, kUndefinedTimeCode}));
  EXPECT_STREQ("-00:00:01:00 - 00:00:00:00  /00:00:01:00/", FormatTimeRange(buffer, {{-25, 1, 25}, {25, 1, 25}}));
}

TEST(TimeCode, MulDivAndGcd) {
  EXPECT_EQ(INT64_MAX / 3, MulDiv(INT64_MAX, 2, 6));  // 128-bit product
  EXPECT_EQ(-3, MulDiv(-7, 3, 7 * 1));
  EXPECT_EQ(-2, MulDiv(-5, 1, 2));  // toward zero
  EXPECT_EQ(1, gcd(0, 12));
  EXPECT_EQ(1, gcd(12, 0));
  EXPECT_EQ(6, gcd(-12, 18));
}

TEST(TimeCode, PerfCounterSecondsAdvances) {
  const double first = PerfCounterSeconds();
  Sleep(20);
  const double elapsed = PerfCounterSeconds() - first;
  EXPECT_GT(elapsed, 0.010);
  EXPECT_LT(elapsed, 5.0);
}

}  // namespace
}  // namespace Korval::Tessark
