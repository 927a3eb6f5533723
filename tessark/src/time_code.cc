/*
 * Converts, compares, combines and prints times counted in ticks, with rateNum ticks per second
 * and rateDen ticks per frame: {80, 40, 1000} is 80 ms, or two frames at 25 fps. Sums and
 * differences of times in unlike bases find a common base, rescale both operands to it and then
 * combine the values. Range conversion builds on the same steps. Undefined times and zero rates
 * are sorted out before the arithmetic that would divide by them. The formatters write into
 * buffers the caller supplies.
 */
#include "tessark/time_code.h"

#include <windows.h>

#include <cstdio>

namespace Korval::Tessark {

namespace {

using Wide = __int128;

// Only intermediate products are wide; the final quotient must fit 64 bits, as nothing here checks
// it.
int64_t Narrow(Wide value) { return static_cast<int64_t>(value); }

bool HasNoBase(const TimeCode& t) { return t.rateNum == 0; }

bool SameBase(const TimeCode& a, const TimeCode& b) { return a.rateDen == b.rateDen && a.rateNum == b.rateNum; }

int SignOf(int64_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Both operands in their common base, combined by `combine`; the result
// keeps a's frame duration expressed in that base.
template <class Combine>
TimeCode CombineInCommonBase(const TimeCode& a, const TimeCode& b, Combine combine) {
  if (SameBase(a, b)) return {combine(a.value, b.value), a.rateDen, a.rateNum};
  int64_t den = 0;
  int64_t num = 0;
  TimeCodeCommonBase(a.rateDen, a.rateNum, b.rateDen, b.rateNum, &den, &num);
  const TimeCode x = TimeCodeRescale(a, den, num, kRoundTruncate);
  const TimeCode y = TimeCodeRescale(b, den, num, kRoundTruncate);
  // For {1, 1, 25} + {1, 1, 30} the common rate is 150, the values become 6 and 5, and a's frame
  // becomes 150 * 1 / 25 = 6 ticks, giving {11, 6, 150}.
  return {combine(x.value, y.value), MulDiv(num, a.rateDen, a.rateNum), num};
}

// The rescaled value at the truncated position t0 = n * v / h.
int64_t TruncatedTicks(int64_t v, int64_t h, int64_t n) { return n == h ? v : MulDiv(n, v, h); }

}  // namespace

// Truncates toward zero, so -5 * 1 / 2 gives -2. c must not be zero.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) { return Narrow(Wide{a} * b / c); }

int64_t gcd(int64_t a, int64_t b) {
  // Returning 1 for a zero operand lets callers divide by the result without a check.
  if (a == 0 || b == 0) return 1;
  // Negating as unsigned avoids the signed overflow that INT64_MIN would cause.
  uint64_t x = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  uint64_t y = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  while (y != 0) {
    const uint64_t r = x % y;
    x = y;
    y = r;
  }
  return static_cast<int64_t>(x);
}

TimeCode TimeCodeRescale(const TimeCode& t, int64_t d, int64_t n, int mode) {
  // Tested before n, so an undefined time takes on the new base even when n is 0, while a defined
  // one is then returned unchanged.
  if (IsUndefined(t) || t.rateDen == 0 || t.rateNum == 0) return {kUndefinedTimeValue, d, n};
  if (n == 0) return t;
  const int64_t v = t.value;
  const int64_t h = t.rateNum;
  const int64_t g = t.rateDen;
  int64_t result = 0;
  switch (mode) {
    case kRoundHalfUp:
      // From 1000 to 25 ticks per second, 60 gives (1500 + 500) / 1000 = 2 and 59 gives 1975 /
      // 1000 = 1.
      result = n == h ? v : Narrow((Wide{n} * v + h / 2) / h);
      break;
    case kRoundCeiling:
      result = n == h ? v : Narrow((Wide{n} * v + h - 1) / h);
      break;
    case kRoundWholeFrames:
      // Carries the frame count over, not the time: 99 ticks of 40 are 2 whole frames, whatever
      // the two tick rates are.
      result = (v / g) * d;
      break;
    case kRoundWholeFramesUp:
      result = ((v + g - 1) / g) * d;
      break;
    case kRoundFrameFloor:
    case kRoundFrameCeiling: {
      result = TruncatedTicks(v, h, n);
      // Without a frame length in the new base there is no grid to snap to.
      if (d == 0) break;
      // The remainder takes the sign of the dividend. For -13 and d = 3 it is -1, so the floor
      // must go one more frame down to -15, while the ceiling only drops the remainder and gives
      // -12.
      const int64_t r = result % d;
      if (mode == kRoundFrameFloor) {
        result = r < 0 ? result - r - d : result - r;
      } else if (r != 0) {
        result = r < 0 ? result - r : result - r + d;
      }
      break;
    }
    default:  // 0, 2 and anything unknown truncate
      result = TruncatedTicks(v, h, n);
      break;
  }
  return {result, d, n};
}

int TimeCodeCompare(const TimeCode& a, const TimeCode& b) {
  // With equal tick rates the values compare directly; rateDen plays no part.
  if (a.rateNum == b.rateNum) return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
  if (IsUndefined(a) || HasNoBase(a)) return -1;
  if (IsUndefined(b) || HasNoBase(b)) return 1;
  const int64_t smaller = a.rateNum < b.rateNum ? a.rateNum : b.rateNum;
  // Works out to the larger of the two rates, so only the time with the smaller rate is scaled.
  const int64_t larger = MulDiv(a.rateNum, b.rateNum, smaller);
  const int64_t va = larger == a.rateNum ? a.value : MulDiv(larger, a.value, a.rateNum);
  const int64_t vb = larger == b.rateNum ? b.value : MulDiv(larger, b.value, b.rateNum);
  const int64_t difference = va - vb;
  constexpr int64_t kFineScale = 600000000;
  // Truncation while scaling can cost one tick, so a difference of one between a coarse and a very
  // fine base counts as equal.
  if ((difference == 1 || difference == -1) && larger >= kFineScale && smaller < kFineScale) return 0;
  return SignOf(difference);
}

// Both tick rates must be nonzero, which TimeCodeAdd and TimeCodeSub check first. The products
// below are plain 64-bit, so the rates must be small enough for them.
void TimeCodeCommonBase(int64_t den1, int64_t num1, int64_t den2, int64_t num2, int64_t* rateDen, int64_t* rateNum) {
  if (den1 == den2 && num1 == num2) {
    *rateDen = den1;
    *rateNum = num1;
    return;
  }
  const int64_t largest = num1 > num2 ? num1 : num2;
  int64_t den = 0;
  int64_t num = 0;
  // Equal frame durations: 1/25 and 40/1000 reduce to 1/25, and the last step lifts that to
  // 40/1000 so that the finer scale is kept.
  if (den1 * num2 == den2 * num1) {
    den = den1 * num2;
    num = num1 * num2;
    const int64_t g = gcd(den, num);
    if (g > 1) {
      den /= g;
      num /= g;
    }
  } else {
    // For 1/25 and 1/30 the product 750 is divided by gcd(30, 25) = 5, leaving 150 ticks per
    // second.
    den = 1;
    num = num1 * num2;
    const int64_t g = gcd(den1 * num2, den2 * num1);
    if (g > 1) {
      const int64_t h = gcd(g, num);
      if (h > 1) num /= h;
    }
  }
  if (num < largest) {
    den = MulDiv(largest, den, num);
    num = largest;
  }
  *rateDen = den;
  *rateNum = num;
}

TimeCode TimeCodeAdd(const TimeCode& a, const TimeCode& b) {
  if (IsUndefined(a) || IsUndefined(b)) return kUndefinedTimeCode;
  // Must precede the next two tests, which would otherwise return an operand without a base.
  if (HasNoBase(a) && HasNoBase(b)) return kUndefinedTimeCode;
  if (HasNoBase(b)) return a;
  if (HasNoBase(a)) return b;
  return CombineInCommonBase(a, b, [](int64_t x, int64_t y) { return x + y; });
}

TimeCode TimeCodeSub(const TimeCode& a, const TimeCode& b) {
  // Unlike in addition, b cannot stand in for an a without a base, because its sign would be
  // wrong.
  if (IsUndefined(a) || IsUndefined(b) || HasNoBase(a)) return kUndefinedTimeCode;
  if (HasNoBase(b)) return a;
  return CombineInCommonBase(a, b, [](int64_t x, int64_t y) { return x - y; });
}

TimeCode TimeCodeSubKeepBase(const TimeCode& a, const TimeCode& b) {
  if (IsUndefined(a) || IsUndefined(b) || HasNoBase(a)) return kUndefinedTimeCode;
  if (HasNoBase(b)) return a;
  const TimeCode inBase = SameBase(a, b) ? b : TimeCodeRescale(b, a.rateDen, a.rateNum, kRoundHalfUp);
  // b without a frame length cannot be brought into a's base.
  if (IsUndefined(inBase)) return kUndefinedTimeCode;
  return {a.value - inBase.value, a.rateDen, a.rateNum};
}

TimeRange TimeRangeRescale(const TimeRange& range, int64_t d, int64_t n) {
  // The end is fixed before any rounding, then start rounds down and end up: 81 to 161 ms at 25
  // fps becomes frames 2 to 5, a duration of 3.
  const TimeCode end = TimeCodeAdd(range.start, range.duration);
  const TimeCode start = TimeCodeRescale(range.start, d, n, kRoundTruncateEnd);
  const TimeCode newEnd = TimeCodeRescale(end, d, n, kRoundCeiling);
  return {start, IsUndefined(newEnd) ? kUndefinedTimeCode : TimeCodeSub(newEnd, start)};
}

Rational RationalFromRate(double framesPerSecond) {
  // 300300 is 300 * 1001, so 30000/1001 fps gives 9000000 / 300300, which reduces to exactly
  // 30000/1001.
  const int64_t base = framesPerSecond < 150 ? 300300 : (framesPerSecond < 450 ? 100100 : 600000000);
  const auto numerator = static_cast<int64_t>(framesPerSecond * static_cast<double>(base) + 0.5);
  const int64_t g = gcd(numerator, base);
  return {numerator / g, base / g, false};
}

namespace {

constexpr char kNoTime[] = "--:--:--:--";

// Expects a value of zero or more and positive rates, as FormatTimeCode ensures.
char* WriteTimeCode(char* buffer, size_t size, int64_t value, int64_t den, int64_t num) {
  char separator = 0;
  // A frame of one second would leave nothing after the seconds, so the last field shows
  // fractions: 1500 at 1000/1000 prints as 00:00:01.500.
  if (num == den && num > 1) {
    separator = '.';
    den = num < 1000 ? 1 : num / 1000;
  }
  // Rounded to the nearest whole rate, so 30000/1001 counts as 30. Zero means less than one frame
  // a second, and the last field then counts ticks.
  const int64_t fps = num < den ? 0 : (num + den / 2) / den;
  int digits = 2;
  if (fps > 0) {
    digits = fps > 10000 ? 5 : fps > 1000 ? 4 : fps > 100 ? 3 : 2;
  } else {
    digits = den < 100 ? 2 : den < 1000 ? 3 : den < 10000 ? 4 : 5;
  }
  const int64_t hundredths = num * 100 / den;
  const bool dropFrame = fps == 30 && hundredths >= 2996 && hundredths <= 2998;
  if (separator == 0) separator = dropFrame ? ';' : ':';

  const int64_t frames = (value + den / 2) / den;
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  int64_t last = 0;
  if (dropFrame) {
    // SMPTE 12M: labels 00 and 01 are skipped at the start of every minute
    // that is not a multiple of ten.
    const int64_t perHour = num * 3600 / den;
    // At 30000/1001 this is 1798, the 1800 labels of a minute less the two skipped.
    const int64_t perMinute = num * 60 / den;
    hours = frames / perHour;
    const int64_t f = frames - hours * perHour;
    // Adds back the skipped labels before dividing. Frame 1800 gives 1802 / 1800 = minute 1 with w
    // = 2, hence 00:01:00;02; frame 17982 gives minute 10 with w = 0.
    minutes = (f + 2 * (f / 1800 - f / 18000)) / 1800;
    const int64_t w = f - perMinute * minutes - 2 * (minutes / 10);
    seconds = w / 30;
    last = w % 30;
  } else {
    const int64_t s = fps > 0 ? frames / fps : value / num;
    hours = s / 3600;
    minutes = (s / 60) % 60;
    seconds = s % 60;
    last = fps > 0 ? frames - s * fps : value - s * num;
  }
  snprintf(buffer, size, "%02lld:%02lld:%02lld%c%0*lld", static_cast<long long>(hours % 100),
           static_cast<long long>(minutes), static_cast<long long>(seconds), separator, digits,
           static_cast<long long>(last));
  return buffer;
}

}  // namespace

char* FormatTimeCode(char* buffer, const TimeCode& t) {
  if (buffer == nullptr) return nullptr;
  if (t.rateNum < 0 || t.rateDen < 0) {
    snprintf(buffer, kTimeCodeTextSize, "%s", IsUndefined(t) ? kNoTime : "*Wrong-TC*");
    return buffer;
  }
  if (t.rateNum == 0 || t.rateDen == 0 || IsUndefined(t)) {
    snprintf(buffer, kTimeCodeTextSize, "%s", kNoTime);
    return buffer;
  }
  // The sign is written once and the magnitude formatted after it, with one byte less room;
  // otherwise each field could carry its own minus.
  if (t.value < 0) {
    buffer[0] = '-';
    WriteTimeCode(buffer + 1, kTimeCodeTextSize - 1, -t.value, t.rateDen, t.rateNum);
    return buffer;
  }
  return WriteTimeCode(buffer, kTimeCodeTextSize, t.value, t.rateDen, t.rateNum);
}

char* FormatTimeRange(char* buffer, const TimeRange& range) {
  if (buffer == nullptr) return nullptr;
  char start[kTimeCodeTextSize];
  char end[kTimeCodeTextSize];
  char duration[kTimeCodeTextSize];
  FormatTimeCode(start, range.start);
  FormatTimeCode(end, TimeCodeAdd(range.start, range.duration));
  FormatTimeCode(duration, range.duration);
  snprintf(buffer, kTimeRangeTextSize, "%s - %s  /%s/", start, end, duration);
  return buffer;
}

double PerfCounterSeconds() {
  // Computed once, on the first call; the counter's frequency does not change while the system
  // runs.
  static const double kSecondsPerCount = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1.0 / static_cast<double>(static_cast<uint64_t>(frequency.QuadPart));
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(static_cast<uint64_t>(counter.QuadPart)) * kSecondsPerCount;
}

}  // namespace Korval::Tessark
