/*
 * Pins down the conversions between byte text and wide text in the system page, 1252 and UTF-8,
 * then the lower-case table and the comparisons that ignore case. The exact-fit tests walk cases
 * whose capacities sit at or just below the need, terminator included. Where bounds matter,
 * buffers are first filled with '#', so a write beyond the capacity shows as a lost mark.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "base/string.h"

namespace {

TEST(CodePageTest, SelectorsNameWindowsCodePages) {
  EXPECT_EQ(CodePageOf(kCodePageSystem), static_cast<uint32_t>(CP_ACP));
  EXPECT_EQ(CodePageOf(kCodePage1252), 1252u);
  EXPECT_EQ(CodePageOf(kCodePageUtf8), 65001u);
  // Numbers that are no selector fall back to the system page, so a stray value still yields a
  // usable code page.
  EXPECT_EQ(CodePageOf(3), static_cast<uint32_t>(CP_ACP));
  EXPECT_EQ(CodePageOf(0xFFFFFFFF), static_cast<uint32_t>(CP_ACP));
}

// The test prefix runs with the ANSI code page 1252, so selector 0 converts
// like selector 1 here.
TEST(CodePageTest, ConvertsAmongTheThreeCodePages) {
  struct Case {
    const char* text;
    CodePageSelector from;
    CodePageSelector to;
    const char* expected;
  };
  // Byte E9 is one character in 1252 and becomes C3 A9 in UTF-8; 80 is the euro sign and becomes
  // three bytes. In the last row C3 A9 is read as two characters of the system page, and each
  // becomes two bytes, four in all.
  const Case cases[] = {
      {"caf\xE9", kCodePage1252, kCodePageUtf8, "caf\xC3\xA9"},
      {"caf\xC3\xA9", kCodePageUtf8, kCodePage1252, "caf\xE9"},
      {"\x80\xE4", kCodePageSystem, kCodePageUtf8, "\xE2\x82\xAC\xC3\xA4"},
      {"\xE2\x82\xAC\xC3\xA4", kCodePageUtf8, kCodePageSystem, "\x80\xE4"},
      {"\xE9", kCodePageSystem, kCodePage1252, "\xE9"},
      {"plain", kCodePageUtf8, kCodePage1252, "plain"},
      {"\xC3\xA9", 7, kCodePageUtf8, "\xC3\x83\xC2\xA9"},  // 7 reads as the system page
  };
  for (const Case& c : cases) {
    char target[64];
    IDL_ConvertCodePage(c.text, std::strlen(c.text), c.from, target, sizeof(target), c.to);
    EXPECT_STREQ(target, c.expected) << c.text << " " << c.from << "->" << c.to;
  }
}

// The converted bytes and their terminator must fit in the target's size;
// output that does not fit gives the empty text, and nothing is written past
// the target.
TEST(CodePageTest, ExactFitTargets) {
  struct Case {
    const char* text;
    CodePageSelector from;
    CodePageSelector to;
    size_t size;
    const char* expected;
  };
  const Case cases[] = {
      {"caf\xE9", kCodePage1252, kCodePageUtf8, 6, "caf\xC3\xA9"},  // 5 bytes + terminator
      {"caf\xE9", kCodePage1252, kCodePageUtf8, 5, ""},
      {"caf\xE9", kCodePage1252, kCodePageUtf8, 4, ""},
      {"abc", kCodePageUtf8, kCodePage1252, 4, "abc"},
      {"abc", kCodePageUtf8, kCodePage1252, 3, ""},
      {"abc", kCodePageUtf8, kCodePage1252, 1, ""},
  };
  for (const Case& c : cases) {
    char target[16];
    std::memset(target, '#', sizeof(target));
    IDL_ConvertCodePage(c.text, std::strlen(c.text), c.from, target, c.size, c.to);
    EXPECT_STREQ(target, c.expected) << c.text << " in " << c.size;
    // The largest size is 6, so the four marks compared, bytes 6 to 9, still lie inside the
    // 16-byte target.
    EXPECT_EQ(std::string(target + c.size, 4), "####") << c.text << " in " << c.size;
  }
  // Size 0 leaves no room even for a terminator, so the target must stay untouched.
  char untouched[2] = {'#', '#'};
  IDL_ConvertCodePage("abc", 3, kCodePageUtf8, untouched, 0, kCodePage1252);
  EXPECT_EQ(untouched[0], '#');
}

TEST(CodePageTest, LongTextsConvertThroughTheHeap) {
  // 1500 bytes double to 3000 in UTF-8; the terminator makes 3001, an exact fit.
  std::string text(1500, '\xE9');
  std::string expected;
  for (int i = 0; i < 1500; ++i) expected += "\xC3\xA9";
  std::string target(3001, '#');
  IDL_ConvertCodePage(text.c_str(), text.size(), kCodePage1252, &target[0], target.size(),
                      kCodePageUtf8);
  EXPECT_EQ(std::string(target.c_str()), expected);

  T_String s(text.c_str(), kCodePage1252);
  // Changing the page has to convert the held text as well, with the same result as the direct
  // conversion.
  s.SetCodePage(kCodePageUtf8);
  EXPECT_EQ(std::string(string_text(s)), expected);
}

TEST(CodePageTest, ToWideExactFit) {
  struct Case {
    const char* text;
    CodePageSelector selector;
    size_t capacity;
    const wchar_t* expected;
    size_t units;
  };
  // Capacity and result count wide units, not bytes: the five bytes of the first row make 3 units
  // and need a capacity of 4. A result of 0 means empty input or too little room, so the number
  // alone does not tell them apart.
  const Case cases[] = {
      {"\xC3\xA9t\xC3\xA9", kCodePageUtf8, 4, L"\x00E9t\x00E9", 3},
      {"\xC3\xA9t\xC3\xA9", kCodePageUtf8, 3, L"", 0},
      {"\x80", kCodePage1252, 2, L"\x20AC", 1},
      {"\x80", kCodePage1252, 1, L"", 0},
      {"", kCodePage1252, 4, L"", 0},
  };
  for (const Case& c : cases) {
    wchar_t wide[8];
    for (wchar_t& w : wide) w = L'#';
    EXPECT_EQ(IDL_ToWide(c.text, std::strlen(c.text), c.selector, wide, c.capacity), c.units);
    EXPECT_STREQ(wide, c.expected) << c.text << " in " << c.capacity;
    EXPECT_EQ(wide[c.capacity], L'#') << c.text << " in " << c.capacity;
  }
}

TEST(CodePageTest, ConvertViaWideGivesBothHalves) {
  wchar_t wide[8];
  char target[8];
  // Takes Windows code page numbers such as 1252, not selectors.
  EXPECT_TRUE(ConvertViaWide("\xE9", 1, 1252, wide, 8, target, 8, CP_UTF8));
  EXPECT_STREQ(wide, L"\x00E9");
  EXPECT_STREQ(target, "\xC3\xA9");
  // A null target of size 0 asks for the wide half alone and still succeeds.
  EXPECT_TRUE(ConvertViaWide("ab", 2, CP_UTF8, wide, 8, nullptr, 0, 0));
  EXPECT_STREQ(wide, L"ab");
  EXPECT_FALSE(ConvertViaWide("abcd", 4, CP_UTF8, wide, 8, target, 4, 1252));
  EXPECT_STREQ(target, "");
}

TEST(CodePageTest, SystemCodePageHelpers) {
  wchar_t wide[8];
  for (wchar_t& w : wide) w = L'#';
  // Success returns the buffer, failure null. The expected characters here and below rely on an
  // ANSI page of 1252.
  EXPECT_EQ(IDL_ToWideACP(wide, "\xE9x", 3), wide);
  EXPECT_STREQ(wide, L"\x00E9x");
  EXPECT_EQ(IDL_ToWideACP(wide, "\xE9xy", 3), nullptr);  // needs 4 units
  EXPECT_STREQ(wide, L"");
  EXPECT_EQ(wide[3], L'#');
  EXPECT_EQ(IDL_ToWideACP(wide, "", 3), wide);
  EXPECT_EQ(IDL_ToWideACP(wide, nullptr, 3), wide);
  EXPECT_STREQ(wide, L"");
  wide[0] = L'#';
  EXPECT_EQ(IDL_ToWideACP(wide, "abc", 0), nullptr);
  EXPECT_EQ(wide[0], L'#');

  char narrow[8];
  std::memset(narrow, '#', sizeof(narrow));
  EXPECT_EQ(IDL_ToNarrowACP(narrow, L"\x20AC!", 3), narrow);
  EXPECT_STREQ(narrow, "\x80!");
  EXPECT_EQ(IDL_ToNarrowACP(narrow, L"abc", 3), nullptr);
  EXPECT_STREQ(narrow, "");
  EXPECT_EQ(narrow[3], '#');
  EXPECT_EQ(IDL_ToNarrowACP(narrow, L"", 8), narrow);
  EXPECT_STREQ(narrow, "");
  narrow[0] = '#';
  EXPECT_EQ(IDL_ToNarrowACP(narrow, L"abc", 0), nullptr);
  EXPECT_EQ(narrow[0], '#');

  EXPECT_EQ(IDL_WideLength(L"abc"), 3u);
  EXPECT_EQ(IDL_WideLength(L""), 0u);
  std::memset(narrow, '#', sizeof(narrow));
  // No size is passed, so the caller must provide room for the whole result: here 3 bytes and the
  // terminator, which leaves index 4 alone.
  EXPECT_STREQ(IDL_WideToNarrow(narrow, L"\x00E9t\x00E9"), "\xE9t\xE9");
  EXPECT_EQ(narrow[4], '#');
  EXPECT_STREQ(IDL_WideToNarrow(narrow, L""), "");
}

TEST(CodePageTest, LowerCaseTable) {
  struct Case {
    int byte;
    int lower;
  };
  // Capitals from C0 to DE move up by 0x20, except D7, the multiplication sign. 8A, 8C, 8E and 9F
  // stay unchanged although 1252 has capital letters there.
  const Case cases[] = {
      {'A', 'a'},   {'Z', 'z'},   {'@', '@'},   {'[', '['},   {'a', 'a'},   {'0', '0'},
      {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD6, 0xF6}, {0xD7, 0xD7}, {0xD8, 0xF8}, {0xDE, 0xFE},
      {0xDF, 0xDF}, {0xBF, 0xBF}, {0x8A, 0x8A}, {0x8C, 0x8C}, {0x8E, 0x8E}, {0x9F, 0x9F},
      {0xE0, 0xE0}, {0xFF, 0xFF}, {0x00, 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kLowerCaseTable[c.byte], c.lower) << std::hex << c.byte;
  }
  int folded = 0;
  for (int c = 0; c < 256; ++c) {
    if (kLowerCaseTable[c] != c) ++folded;
    EXPECT_EQ(kIdentityTable[c], c);
  }
  // C0 to DE is 31 bytes, less D7 makes 30, beside the 26 ASCII letters. The total catches a
  // wrongly folded byte that the samples miss.
  EXPECT_EQ(folded, 26 + 30);
}

TEST(CodePageTest, CaseInsensitiveCompare) {
  EXPECT_EQ(IDL_StrCmpNoCase("Setup.EXE", "setup.exe"), 0);
  // Unfolded, 'a' (0x61) would sort after 'A' (0x41) and turn the sign; folded, c against d
  // decides.
  EXPECT_LT(IDL_StrCmpNoCase("abc", "ABD"), 0);
  EXPECT_GT(IDL_StrCmpNoCase("b", "A"), 0);
  EXPECT_EQ(IDL_StrNCmpNoCase("ABCx", "abcy", 3), 0);
  EXPECT_NE(IDL_StrNCmpNoCase("ABCx", "abcy", 4), 0);
}

}  // namespace
