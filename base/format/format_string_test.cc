/*
 * Checks formatting into caller buffers through the variadic calls, unsized and sized. Each case
 * compares both the text and the returned length, which counts stored characters without the
 * terminator. The sized cases also plant a '#' just behind the size they pass, so a write beyond
 * it shows up.
 */
#include <cstring>
#include <string>

#include "base/format.h"
#include "gtest/gtest.h"

namespace {

TEST(FormatString, WritesTerminatedTextAndAnswersItsLength) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(15, FormatString(buffer, "%s=%D;%f", "n", 1234567, 0.5));
  EXPECT_STREQ("n=1.234.567;0.5", buffer);
  EXPECT_EQ(0, FormatString(buffer, ""));
  EXPECT_STREQ("", buffer);
  // Arguments of every kind share the 8-byte slots of the argument list.
  EXPECT_EQ(23, FormatString(buffer, "%c%lld%s%f%x%ws", 'a', -12345678901LL, "bc", 2.25, 255u, L"wi"));
  EXPECT_STREQ("a-12345678901bc2.25ffwi", buffer);
}

TEST(FormatString, UnknownConversionsAddNothing) {
  char buffer[32];
  // %q and %h are unknown and add nothing, the d after %h is then plain text, and the last % has
  // no conversion.
  EXPECT_EQ(1, FormatString(buffer, "%q%hd%"));
  EXPECT_STREQ("d", buffer);
}

TEST(FormatString, SizedFormCutsToTheBuffer) {
  const struct {
    size_t size;
    const char* expected;
  } cases[] = {
      {1, ""}, {2, "a"}, {6, "abcde"}, {11, "abcde12345"}, {12, "abcde123456"}, {64, "abcde123456"},
  };
  for (const auto& c : cases) {
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    const int n = FormatStringN(buffer, c.size, "%s%d", "abcde", 123456);
    EXPECT_STREQ(c.expected, buffer) << c.size;
    EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), n) << c.size;
    // The buffer is larger than the biggest size tried, so this index stays inside it.
    EXPECT_EQ('#', buffer[c.size]) << "wrote past the buffer, size " << c.size;
  }
  char untouched = '#';
  EXPECT_EQ(0, FormatStringN(&untouched, 0, "abc"));
  EXPECT_EQ('#', untouched);
}

TEST(FormatString, SizedFormBoundsHugeFields) {
  static char big[20001];
  std::memset(big, 'y', sizeof big - 1);
  char buffer[100];
  buffer[99] = '#';
  EXPECT_EQ(98, FormatStringN(buffer, 99, "%s", big));
  EXPECT_EQ('#', buffer[99]);
  // The padding alone fills the 98 places, so the digit 5 is never stored.
  EXPECT_EQ(98, FormatStringN(buffer, 99, "%60000d", 5));
  EXPECT_EQ(std::string(98, ' '), std::string(buffer));
  EXPECT_EQ(98, FormatStringN(buffer, 99, "%f", 1e300));
  EXPECT_EQ('1', buffer[0]);
  EXPECT_EQ('#', buffer[99]);
}

}  // namespace
