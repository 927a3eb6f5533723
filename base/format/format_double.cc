// The "f" conversion.
//
// The digits come from the shortest decimal that reads back as the same
// double, written out positionally (no exponent) and rounded half up to the
// fraction length F. So every double prints all of its integer digits, and one
// that needs no more than F decimals reads back (atof) as the same value,
// while 0.1 still prints as 0.1 and not as its binary expansion.
#include "base/format.h"

#include <cstring>

#include "format_run_buffer.h"
#include "shortest_digits.h"

namespace {

// F: 16 decimals when no precision is given, at most 32.
constexpr int kDefaultDecimals = 16;
constexpr int kMaxDecimals = 32;
// 309 integer digits for the largest double, one for a rounding carry.
constexpr int kMaxIntegerDigits = 310;

struct DecimalText {
  char integer[kMaxIntegerDigits + 1];
  int integerCount = 0;  // 0 for a value below 1
  char fraction[kMaxDecimals];
  int fractionCount = 0;  // trailing zeros may remain
};

// Adds one unit in the last fraction place kept (or, with no fraction, in the
// last integer place) and carries.
void RoundUp(DecimalText* text) {
  for (int i = text->fractionCount - 1; i >= 0; --i) {
    if (text->fraction[i] != '9') {
      ++text->fraction[i];
      return;
    }
    text->fraction[i] = '0';
  }
  for (int i = text->integerCount - 1; i >= 0; --i) {
    if (text->integer[i] != '9') {
      ++text->integer[i];
      return;
    }
    text->integer[i] = '0';
  }
  std::memmove(text->integer + 1, text->integer, static_cast<size_t>(text->integerCount));
  text->integer[0] = '1';
  ++text->integerCount;
}

// The magnitude (finite, not negative) with at most `decimals` fraction digits;
// the fraction is rounded half up, or cut when `decimals` is 0.
void ToDecimal(double magnitude, int decimals, DecimalText* text) {
  if (magnitude == 0) return;
  char digits[format_detail::kMaxShortestDigits];
  int point = 0;
  const int n = format_detail::ShortestDigits(magnitude, digits, &point);
  // digit i stands at the place 10^(point - 1 - i).
  for (int place = point - 1; place >= 0; --place) {
    const int i = point - 1 - place;
    text->integer[text->integerCount++] = i < n ? digits[i] : '0';
  }
  int next = 0;  // the first fraction digit not kept, as a number
  for (int f = 0; f <= decimals; ++f) {
    const int i = point + f;  // the digit at 10^-(f + 1)
    const char digit = i >= 0 && i < n ? digits[i] : '0';
    if (f == decimals) {
      next = digit - '0';
    } else {
      text->fraction[text->fractionCount++] = digit;
    }
  }
  if (decimals > 0 && next >= 5) RoundUp(text);
}

}  // namespace

void T_FormatContext::FormatDouble(double value) {
  const int decimals = precision == kNoPrecision ? kDefaultDecimals
                                                 : (precision < kMaxDecimals ? precision : kMaxDecimals);
  // Not "value < 0": NaN counts as negative too.
  const bool negative = !(value >= 0);
  const double magnitude = negative ? -value : value;
  // NaN and the infinities have no digits: the conversion fails.
  if (!(magnitude - magnitude == 0)) {
    PutChar('0');
    return;
  }
  DecimalText text;
  ToDecimal(magnitude, decimals, &text);
  if (!text.integerCount) text.integer[text.integerCount++] = '0';

  // The width counts the integer part and the sign; it never cuts digits.
  format_detail::RunBuffer out(this);
  int pad = width > text.integerCount ? width - text.integerCount : 0;
  if (negative && pad) --pad;
  if ((flags & kZero) && !(flags & kLeft)) {
    if (negative) out.Put('-');
    out.Repeat('0', static_cast<size_t>(pad));
  } else {
    out.Repeat(' ', static_cast<size_t>(pad));
    if (negative) out.Put('-');
  }
  out.Put(text.integer, static_cast<size_t>(text.integerCount));
  if (precision == 0) return;

  int last = text.fractionCount;
  while (last > 0 && text.fraction[last - 1] == '0') --last;
  if (flags & kZero) {
    while (text.fractionCount < decimals) text.fraction[text.fractionCount++] = '0';
    last = decimals;
  }
  if ((flags & kAlternate) || last > 0) out.Put('.');
  out.Put(text.fraction, static_cast<size_t>(last));
}
