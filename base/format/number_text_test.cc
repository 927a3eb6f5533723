#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/format.h"
#include "base/testing/comma_locale.h"

namespace {

struct ParseCase {
  const char* text;
  double value;
  size_t stop;  // where the number ends
};

const ParseCase kParses[] = {
    {"2.5", 2.5, 3},
    {"0.75", 0.75, 4},
    {"  -1.25e2x", -125.0, 9},
    {"+.5", 0.5, 3},
    {"1,5", 1.0, 1},  // a comma ends the number, whatever the locale
    {"7", 7.0, 1},
    {"abc", 0.0, 0},
    {"", 0.0, 0},
    {"1e400", HUGE_VAL, 5},
};

void ExpectParses() {
  for (const ParseCase& c : kParses) {
    SCOPED_TRACE(c.text);
    char* end = nullptr;
    EXPECT_EQ(c.value, TextToDoubleC(c.text, &end));
    EXPECT_EQ(c.stop, static_cast<size_t>(end - c.text));
    EXPECT_EQ(c.value, AtofC(c.text));
  }
  EXPECT_EQ(0.0, AtofC(nullptr));
}

void ExpectFormats() {
  char text[32];
  EXPECT_EQ(3, FormatNumberC(text, sizeof text, "%g", 0.5));
  EXPECT_STREQ("0.5", text);
  EXPECT_EQ(8, FormatNumberC(text, sizeof text, "%f", 1.25));
  EXPECT_STREQ("1.250000", text);
  EXPECT_EQ(-1, FormatNumberC(text, 4, "%f", 1.25));  // cut, but terminated
  EXPECT_STREQ("1.2", text);
  // The own engine writes its '.' by itself.
  EXPECT_EQ(4, FormatStringN(text, sizeof text, "%f", 0.75));
  EXPECT_STREQ("0.75", text);
}

TEST(NumberText, ReadsAndWritesThePointInTheCLocale) {
  ExpectParses();
  ExpectFormats();
}

// A host that set a locale with a decimal comma changes none of it.
TEST(NumberText, ReadsAndWritesThePointUnderACommaLocale) {
  T_CommaLocale comma;
  ASSERT_TRUE(T_CommaLocale::switched());
  ExpectParses();
  ExpectFormats();
}

}  // namespace
