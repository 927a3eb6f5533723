// Name escaping through the DLL.
#include <string>

#include "gtest/gtest.h"
#include "veltra/veltra.h"

namespace {

TEST(NameEscapeTest, EscapesAndRoundTrips) {
  // An escape is '%' and four hexadecimal digits: '/' is 0x2f and becomes "%002f". The percent
  // sign itself is doubled, so "50%" becomes "50%%". Each pair is checked in both directions.
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"a.b-c d", "a.b-c d"},
      {"50%", "50%%"},
      {"a/b", "a%002fb"},
      {"\xE9", "%00e9"},
      {"@_~+,", "@_~+,"},
      {"\x01|$*", "%0001%007c%0024%002a"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char name[64];
    ASSERT_EQ(Veltra_String2Name_ssi(c.text, name, sizeof name), 1) << c.text;
    EXPECT_STREQ(name, c.name);
    char back[64];
    ASSERT_EQ(Veltra_Name2String_ssi(name, back, sizeof back), 1) << name;
    EXPECT_STREQ(back, c.text);
  }
}

TEST(NameEscapeTest, EveryByteRoundTrips) {
  // Zero is left out because it would end the C string.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  // An escaped byte takes five characters, so 255 bytes need at most 1,275, plus the terminator.
  std::string name(all.size() * 5 + 8, '\0');
  ASSERT_EQ(Veltra_String2Name_ssi(all.c_str(), &name[0], static_cast<int>(name.size())), 1);
  std::string back(all.size() + 8, '\0');
  ASSERT_EQ(Veltra_Name2String_ssi(name.c_str(), &back[0], static_cast<int>(back.size())), 1);
  // The buffer is longer than the text, so the comparison goes through c_str() to stop at the
  // terminator.
  EXPECT_EQ(std::string(back.c_str()), all);
}

// Letters beyond "f" are digits too (g = 16 ... z = 35); their carries land
// above the low byte, which alone is kept.
TEST(NameEscapeTest, UnescapesDigitsOfBothCases) {
  // The results match shifted digits joined by "or", not by addition. For "zz" that is 35 * 16 =
  // 0x230 and 35 = 0x23, together 0x233, whose low byte 0x33 is '3'.
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"%0041", "A"}, {"%%41", "%41"}, {"%004A", "J"}, {"%004a", "J"},
               {"x%0020y", "x y"}, {"%00g1", "\x01"}, {"%zzzz", "3"}};
  for (const Case& c : cases) {
    char text[16];
    ASSERT_EQ(Veltra_Name2String_ssi(c.name, text, sizeof text), 1) << c.name;
    EXPECT_STREQ(text, c.text);
  }
}

TEST(NameEscapeTest, MalformedEscapesFailWithGeneralError) {
  // The literal is split after \xC1 because the "1" would otherwise be read as part of the
  // hexadecimal escape.
  for (const char* name : {"%41", "%", "%00!1", "%00-1", "ab%00\xC1" "1", "%0 41"}) {
    char text[16] = "untouched";
    Veltra_SetError_hi(nullptr, 0);
    EXPECT_EQ(Veltra_Name2String_ssi(name, text, sizeof text), 0) << name;
    EXPECT_EQ(Veltra_LastError(), 1) << name;
    EXPECT_EQ(text[0], 0) << name;
  }
}

// Escaping asks for more room than the result fills: "/" gives five characters and a terminator,
// yet 7 bytes are refused and 8 accepted.
TEST(NameEscapeTest, BufferLimits) {
  struct Case {
    const char* text;
    int size;
    int result;
  } cases[] = {
      {"x", 3, 1},    {"xy", 3, 0},  {"/", 8, 1},   {"/", 7, 0},
      {"%", 4, 1},    {"ab", 4, 1},  {"abc", 4, 0}, {"", 1, 1},
  };
  for (const Case& c : cases) {
    char name[16] = "untouched";
    Veltra_SetError_hi(nullptr, 0);
    EXPECT_EQ(Veltra_String2Name_ssi(c.text, name, c.size), c.result) << c.text << " " << c.size;
    EXPECT_EQ(Veltra_LastError(), c.result ? 0 : 10) << c.text << " " << c.size;
    if (!c.result) EXPECT_EQ(name[0], 0);
  }
  char text[4];
  // The result "AB" and its terminator would fill 3 bytes exactly, and that is refused as well.
  EXPECT_EQ(Veltra_Name2String_ssi("%0041%0042", text, 3), 0) << "the second byte does not fit";
  EXPECT_EQ(Veltra_LastError(), 10);
}

TEST(NameEscapeTest, SuccessLeavesTheLastErrorAlone) {
  Veltra_SetError_hi(nullptr, 7);
  char name[16];
  EXPECT_EQ(Veltra_String2Name_ssi("ok", name, sizeof name), 1);
  EXPECT_EQ(Veltra_Name2String_ssi("ok", name, sizeof name), 1);
  EXPECT_EQ(Veltra_LastError(), 7);
  // The error is put back to 0 so that the 7 does not reach a later test.
  Veltra_SetError_hi(nullptr, 0);
}

}  // namespace
