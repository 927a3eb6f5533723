// Exact media time: a tick count in a rational time base, without floating
// point. Products that may pass 64 bits are formed in 128 bits.
#ifndef TESSARK_TIME_CODE_H_
#define TESSARK_TIME_CODE_H_

#include <cstdint>

namespace Korval::Tessark {

// `value` counts ticks of 1/rateNum second; one frame is rateDen ticks, so the
// frame rate is rateNum/rateDen. rateNum 0 means "no time base".
struct TimeCode {
  int64_t value;
  int64_t rateDen;
  int64_t rateNum;
};

struct TimeRange {
  TimeCode start;
  TimeCode duration;  // the end is start + duration
};

// A value of INT64_MIN is undefined whatever the base.
constexpr int64_t kUndefinedTimeValue = INT64_MIN;
constexpr TimeCode kUndefinedTimeCode = {kUndefinedTimeValue, 1, 1};
inline bool IsUndefined(const TimeCode& t) { return t.value == kUndefinedTimeValue; }

// A frame rate as a reduced fraction; `flag` is always false here.
struct Rational {
  int64_t numerator;
  int64_t denominator;
  bool flag;
};

// Rounding modes of TimeCodeRescale.
enum TimeRounding : int {
  kRoundTruncate = 0,      // toward zero (also 2 and anything above 7)
  kRoundHalfUp = 1,
  kRoundTruncateEnd = 2,   // as 0, the start of a range
  kRoundCeiling = 3,
  kRoundWholeFrames = 4,   // whole frames of the old base as frames of the new
  kRoundWholeFramesUp = 5,
  kRoundFrameFloor = 6,    // largest multiple of the new frame not above
  kRoundFrameCeiling = 7,  // smallest multiple of the new frame not below
};

// a * b / c with an exact 128-bit product, truncated toward zero.
int64_t MulDiv(int64_t a, int64_t b, int64_t c);
// 1 when a or b is 0, else the greatest common divisor of the magnitudes.
int64_t gcd(int64_t a, int64_t b);

// -1, 0 or 1. Values one tick apart compare equal when only one of the two
// time scales is at least 600,000,000 (rounding between such bases).
int TimeCodeCompare(const TimeCode& a, const TimeCode& b);
TimeCode TimeCodeAdd(const TimeCode& a, const TimeCode& b);
TimeCode TimeCodeSub(const TimeCode& a, const TimeCode& b);
// a - b in a's base (b rounded half up into it).
TimeCode TimeCodeSubKeepBase(const TimeCode& a, const TimeCode& b);
void TimeCodeCommonBase(int64_t rateDen1, int64_t rateNum1, int64_t rateDen2, int64_t rateNum2,
                        int64_t* rateDen, int64_t* rateNum);
TimeCode TimeCodeRescale(const TimeCode& t, int64_t rateDen, int64_t rateNum, int mode);
// The new range covers the old one: start truncated, end rounded up.
TimeRange TimeRangeRescale(const TimeRange& range, int64_t rateDen, int64_t rateNum);
Rational RationalFromRate(double framesPerSecond);

constexpr int kTimeCodeTextSize = 18;
constexpr int kTimeRangeTextSize = 62;
// "hh:mm:ss:ff" (";" for 29.97 drop frame, "." for fractions of a second).
// Answers the buffer, or null for a null buffer.
char* FormatTimeCode(char* buffer, const TimeCode& t);
// "start - end  /duration/".
char* FormatTimeRange(char* buffer, const TimeRange& range);

// Seconds from an arbitrary origin, from the performance counter.
double PerfCounterSeconds();

}  // namespace Korval::Tessark

#endif  // TESSARK_TIME_CODE_H_
