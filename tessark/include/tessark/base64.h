// Base64 (the RFC 4648 alphabet with "=" padding) for the project bytes that
// the OpenFX adapter keeps as text in a host parameter.
#ifndef TESSARK_BASE64_H_
#define TESSARK_BASE64_H_

#include <cstdint>

namespace Korval::Tessark {

// The text length of `length` bytes: 4 * ((length + 2) / 3).
int64_t Base64_EncodedLength(int64_t length);

// Writes the text without terminator and answers its length; E_POINTER for
// a null pointer, E_INVALIDARG for a negative length, a text that does not
// fit a signed 32-bit length, or a buffer that is too short.
int32_t Base64_Encode(const void* data, int32_t length, char* text, int32_t textLength);

// Answers the number of bytes written. A text length that is not a multiple
// of 4 (or negative) or a buffer that is too short gives E_INVALIDARG, a
// null pointer E_POINTER. No character is refused: one outside the alphabet
// ("=" included) counts as 0, as stored texts have always been read.
int32_t Base64_Decode(const char* text, int32_t textLength, void* data, int32_t dataLength);

}  // namespace Korval::Tessark

#endif  // TESSARK_BASE64_H_
