/*
 * Converts bytes to Base64 text and back, on buffers the caller supplies. Both directions pass
 * through a 24-bit group: three bytes become four 6-bit characters, or the reverse. Arguments and
 * sizes are checked before the first write, so a refused call leaves the output untouched. A
 * result of zero or more is the number of characters or bytes written, a negative one is an
 * HRESULT.
 */
#include "tessark/base64.h"

#include <windows.h>

namespace Korval::Tessark {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet, "=" among them, count as 0.
constexpr unsigned SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

// Rounds up to whole groups: 4 bytes give 4 * (6 / 3) = 8 characters.
int64_t Base64_EncodedLength(int64_t length) { return 4 * ((length + 2) / 3); }

int32_t Base64_Encode(const void* data, int32_t length, char* text, int32_t textLength) {
  if (data == nullptr || text == nullptr) return E_POINTER;
  if (length < 0) return E_INVALIDARG;
  // Near 2 GB of data the text length no longer fits the answer.
  const int64_t needed = Base64_EncodedLength(length);
  if (needed > INT32_MAX || textLength < needed) return E_INVALIDARG;

  const auto* bytes = static_cast<const unsigned char*>(data);
  char* out = text;
  // The size check above caps length at about 1.6 billion, so i += 3 cannot overflow.
  for (int32_t i = 0; i < length; i += 3) {
    const int32_t left = length - i;
    const unsigned group = (unsigned{bytes[i]} << 16) | (left > 1 ? unsigned{bytes[i + 1]} << 8 : 0u) |
                           (left > 2 ? unsigned{bytes[i + 2]} : 0u);
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = kAlphabet[(group >> 6) & 0x3F];
    *out++ = kAlphabet[group & 0x3F];
  }
  // The last group was written in full, with zero bits for missing bytes; its surplus characters
  // become padding, so "f" ends as "Zg==".
  if (length % 3 == 1) out[-2] = '=';
  if (length % 3 != 0) out[-1] = '=';
  return static_cast<int32_t>(needed);
}

int32_t Base64_Decode(const char* text, int32_t textLength, void* data, int32_t dataLength) {
  if (text == nullptr || data == nullptr) return E_POINTER;
  if (textLength < 0 || textLength % 4 != 0) return E_INVALIDARG;
  if (textLength == 0) return 0;

  int32_t size = textLength / 4 * 3;
  // A trailing '=' stands for one missing byte: 8 characters ending in "==" hold 6 - 2 = 4 bytes.
  if (text[textLength - 1] == '=') --size;
  if (text[textLength - 2] == '=') --size;
  if (dataLength < size) return E_INVALIDARG;

  auto* out = static_cast<unsigned char*>(data);
  int32_t written = 0;
  for (int32_t i = 0; i < textLength; i += 4) {
    const unsigned group = (SextetOf(text[i]) << 18) | (SextetOf(text[i + 1]) << 12) |
                           (SextetOf(text[i + 2]) << 6) | SextetOf(text[i + 3]);
    const unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16), static_cast<unsigned char>(group >> 8),
                                    static_cast<unsigned char>(group)};
    for (unsigned char byte : bytes) {
      // A padded group still yields three bytes; this bound drops the surplus ones.
      if (written < size) out[written++] = byte;
    }
  }
  return size;
}

}  // namespace Korval::Tessark
