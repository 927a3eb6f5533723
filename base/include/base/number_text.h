// Numbers and their texts by fixed rules: '.' is the decimal point and no
// digits are grouped, whatever locale the process (a host) has set. The
// run time's atof, strtod, sscanf and printf of floating point follow the
// process's LC_NUMERIC and would read "2.5" as 2 under a comma locale; every
// conversion of the product between a floating-point number and its text
// goes through these instead (the own engine's "%f", format.h, needs none:
// it writes '.' by itself). The suite's check (base/check/number_texts_check.py)
// finds a conversion that does not.
#ifndef BASE_NUMBER_TEXT_H
#define BASE_NUMBER_TEXT_H

#include <cstdarg>
#include <cstddef>

// strtod in the C locale: leading white space, an optional sign, digits with
// an optional '.' and exponent (also "inf", "nan" and hexadecimal forms);
// `end` (optional) receives where the number stopped. A text without a
// number gives 0 with `end` at the text. Null gives 0.
double TextToDoubleC(const char* text, char** end = nullptr);

// atof in the C locale: the number at the start of the text, 0 without one.
inline double AtofC(const char* text) { return TextToDoubleC(text, nullptr); }

// The run time's snprintf in the C locale, for a format whose conversions
// the own engine does not have ("%g", "%e", "%f" with printf's six digits):
// writes at most size - 1 characters and a terminator (size > 0) and
// answers the length written, or -1 when the text was cut.
int FormatNumberC(char* buffer, size_t size, const char* format, ...);
int FormatNumberCV(char* buffer, size_t size, const char* format, va_list args);

#endif  // BASE_NUMBER_TEXT_H
