/*
 * Checks the Base64 pair with fixed vectors, with pseudo-random bytes compared against the Windows
 * encoder, and with calls that must be refused. The Encode helper and the round trip use buffers
 * larger than needed and filled with '#', so a write past the reported length shows up. The
 * refusal tests call the functions directly, because they depend on exact buffer sizes.
 */
#include "tessark/base64.h"

#include <windows.h>
#include <wincrypt.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace Korval::Tessark {
namespace {

std::string Encode(const std::string& bytes) {
  // The spare character must still be '#' afterwards, which shows that the encoder stopped at its
  // reported length.
  std::string text(static_cast<size_t>(Base64_EncodedLength(static_cast<int64_t>(bytes.size()))) + 1, '#');
  const int32_t length = Base64_Encode(bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                                       static_cast<int32_t>(text.size()));
  EXPECT_EQ('#', text.back()) << "no terminator is written";
  EXPECT_GE(length, 0);
  return length < 0 ? std::string() : text.substr(0, static_cast<size_t>(length));
}

TEST(Base64, EncodePaddingAndAlphabet) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The lengths cover the three remainders modulo 3. The bytes FB FF BF split into the sextets 62,
  // 63, 62, 63, which reach the two symbols after the letters and digits.
  const std::vector<Case> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string("\xFB\xFF\xBF", 3), "+/+/"},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Encode(c.bytes)) << c.text;
}

TEST(Base64, EncodeRefusals) {
  const char data[4] = {1, 2, 3, 4};
  char text[8];
  EXPECT_EQ(E_INVALIDARG, Base64_Encode(data, 4, text, 7));  // 8 are needed
  EXPECT_EQ(8, Base64_Encode(data, 4, text, 8));
  EXPECT_EQ(E_POINTER, Base64_Encode(nullptr, 4, text, 8));
  EXPECT_EQ(E_POINTER, Base64_Encode(data, 4, nullptr, 8));
  EXPECT_EQ(E_INVALIDARG, Base64_Encode(data, -1, text, 8));
  // A text longer than a signed 32-bit length could answer.
  EXPECT_EQ(E_INVALIDARG, Base64_Encode(data, INT32_MAX, text, INT32_MAX));
}

// Arbitrary bytes of every length class against the system's own encoder,
// and back.
TEST(Base64, RoundTripsArbitraryBytes) {
  std::mt19937 random(64);
  // Runs through 0 to 12 one by one, then 49, 86, 123 and so on up to 271. A step of 37 leaves
  // remainder 1 modulo 3, so the long inputs also pass through the padding cases.
  for (int length = 0; length < 300; length += (length < 12 ? 1 : 37)) {
    std::string bytes(static_cast<size_t>(length), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    const std::string text = Encode(bytes);

    DWORD systemLength = 0;
    const auto* raw = reinterpret_cast<const BYTE*>(bytes.data());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // With a null buffer the system reports a size that includes the terminator; the second call
    // reports the length without it, hence the resize before the comparison.
    if (length > 0 && CryptBinaryToStringA(raw, length, flags, nullptr, &systemLength)) {
      std::string systemText(systemLength, '\0');
      ASSERT_TRUE(CryptBinaryToStringA(raw, length, flags, systemText.data(), &systemLength));
      systemText.resize(systemLength);
      EXPECT_EQ(systemText, text) << "length " << length;
    }

    std::string decoded(bytes.size() + 2, '#');
    const int32_t size = Base64_Decode(text.data(), static_cast<int32_t>(text.size()), decoded.data(),
                                       static_cast<int32_t>(decoded.size()));
    ASSERT_EQ(length, size);
    EXPECT_EQ(bytes, decoded.substr(0, bytes.size()));
    EXPECT_EQ("##", decoded.substr(bytes.size())) << "only the data's bytes are written";
  }
}

TEST(Base64, DecodeRefusalsAndLenience) {
  unsigned char data[8] = {};
  EXPECT_EQ(E_INVALIDARG, Base64_Decode("Zm9vYg", 6, data, 8));  // not a multiple of 4
  EXPECT_EQ(E_INVALIDARG, Base64_Decode("Zm9v", -4, data, 8));
  EXPECT_EQ(0, Base64_Decode("", 0, data, 8));
  EXPECT_EQ(E_POINTER, Base64_Decode(nullptr, 4, data, 8));
  EXPECT_EQ(E_POINTER, Base64_Decode("Zm9v", 4, nullptr, 8));
  EXPECT_EQ(E_INVALIDARG, Base64_Decode("Zm9v", 4, data, 2));  // one byte too short
  EXPECT_EQ(2, Base64_Decode("Zm8=", 4, data, 2));
  EXPECT_EQ('f', data[0]);
  EXPECT_EQ('o', data[1]);
  // A character outside the alphabet counts as 0 instead of being refused.
  EXPECT_EQ(3, Base64_Decode("Z!9v", 4, data, 3));
  EXPECT_EQ(0x64, data[0]);
  EXPECT_EQ(0x0F, data[1]);
  EXPECT_EQ(0x6F, data[2]);
}

}  // namespace
}  // namespace Korval::Tessark
