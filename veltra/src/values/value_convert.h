// The fixed conversions between the scalar value forms.
//
// Numbers become text through the base library's own formatted output
// ("%d", "%Ld", "%f"; "%f" prints every integer digit and at most 16
// decimals without trailing zeros); texts become numbers as the run time's
// atoi, _atoi64 and atof read them, atof in the C locale whatever locale the
// host set (number_text.h), so that the tree reads its own '.' back; doubles
// become integers by truncation toward zero.
#ifndef VELTRA_SRC_VALUES_VALUE_CONVERT_H_
#define VELTRA_SRC_VALUES_VALUE_CONVERT_H_

#include <cstdint>

namespace database {

// Truncated toward zero; NaN and values outside the range give the most
// negative integer of the width.
int32_t DoubleToInt32(double value);
int64_t DoubleToInt64(double value);

// Leading white space, an optional sign and the number up to the first
// character that cannot continue it; no number gives 0. A null text is read
// as the empty text.
int32_t TextToInt32(const char* text);
int64_t TextToInt64(const char* text);
double TextToDouble(const char* text);

// A number's text, held in a buffer of its own that fits every value of the
// width (the widest double prints 309 integer digits).
class NumberText {
 public:
  explicit NumberText(int32_t value);
  explicit NumberText(int64_t value);
  explicit NumberText(double value);

  const char* Text() const { return text_; }
  int32_t Length() const { return length_; }

 private:
  char text_[352];
  int32_t length_;
};

// The text answer of a read: the text and its terminator into (buffer, size),
// or code 15 with the buffer untouched when they do not fit.
void CopyTextAnswer(const char* text, int32_t length, char* buffer, int32_t size);

}  // namespace database

#endif  // VELTRA_SRC_VALUES_VALUE_CONVERT_H_
