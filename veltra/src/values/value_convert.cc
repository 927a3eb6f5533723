/*
 * Converts between numbers and texts without any shared state. NumberText formats into its own
 * buffer and keeps the length, and CopyTextAnswer hands a text with its length to a caller's
 * buffer or throws before writing.
 */
#include "values/value_convert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/format.h"
#include "base/number_text.h"
#include "core/errors.h"

namespace database {

// The lower bound lies one below the range because -2147483648.9 still truncates to -2147483648.
int32_t DoubleToInt32(double value) {
  // Both bounds are exact doubles; NaN fails every comparison.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t DoubleToInt64(double value) {
  // -2^63 is the lowest value that fits, and 2^63 the first that does not.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(value);
}

int32_t TextToInt32(const char* text) { return text ? std::atoi(text) : 0; }
int64_t TextToInt64(const char* text) { return text ? _atoi64(text) : 0; }
double TextToDouble(const char* text) { return AtofC(text); }

NumberText::NumberText(int32_t value) : length_(FormatStringN(text_, sizeof text_, "%d", value)) {}
NumberText::NumberText(int64_t value) : length_(FormatStringN(text_, sizeof text_, "%Ld", value)) {}
NumberText::NumberText(double value) : length_(FormatStringN(text_, sizeof text_, "%f", value)) {}

void CopyTextAnswer(const char* text, int32_t length, char* buffer, int32_t size) {
  // A length of 4 needs a size of 5. Testing size first keeps the subtraction from overflowing on
  // the most negative size.
  if (size < 1 || length > size - 1) ThrowDatabaseError(kErrBufferTooSmall);
  std::memcpy(buffer, text, static_cast<size_t>(length));
  buffer[length] = '\0';
}

}  // namespace database
