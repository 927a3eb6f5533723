/*
 * Pins down how T_String and T_WString behave: buffer growth and shrinking, the pointers that
 * writes return, code-page selectors, and the difference between a null string and an empty text.
 * Calls within a test often build on each other, because the capacity one call leaves behind
 * decides what the next one yields. Bytes shows what lies behind the terminator, which plain text
 * comparisons cannot see.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/string.h"

namespace {

// Copies capacity + 1 bytes, as the buffer holds one byte more than its capacity. The explicit
// length keeps embedded zeros. The string must have a buffer.
std::string Bytes(const T_String& s) {
  return std::string(string_text(s), static_cast<size_t>(string_capacity(s)) + 1);
}

TEST(StringTest, SetFollowsTheCapacityRule) {
  struct Step {
    const char* text;
    uint64_t capacity;
  };
  const Step steps[] = {
      {"0123456789", 11},            // no buffer: exactly length + 1
      {"01234567890123456789", 37},  // 21 + 16
      {"ab", 37},                    // writing never shrinks
  };
  // One string runs through all rows, so their order matters: 37 in the second row needs the too
  // small buffer of the first, and the third row needs the large one.
  T_String s;
  for (const Step& step : steps) {
    s.Set(step.text);
    EXPECT_STREQ(string_text(s), step.text);
    EXPECT_EQ(string_capacity(s), step.capacity) << step.text;
  }
  s.Set(nullptr);
  EXPECT_TRUE(string_isnull(s));
}

TEST(StringTest, ReserveShrinksOnlyWithMoreThan16Spare) {
  T_String s;
  s.Set("0123456789");
  s.Set("01234567890123456789");
  s.Set("ab");
  ASSERT_EQ(string_capacity(s), 37u);
  // 37 - 30 leaves 7 spare, so the buffer stays. Asking for 10 leaves 27 spare and shrinks it, to
  // 18 rather than to 10 itself.
  string_reserve(s, 30);
  EXPECT_EQ(string_capacity(s), 37u);
  EXPECT_STREQ(string_reserve(s, 10), "ab");
  EXPECT_EQ(string_capacity(s), 18u);
}

TEST(StringTest, AppendGrowsByTheInsertedLength) {
  T_String s = string_init_size(100, kCodePage1252);
  EXPECT_EQ(string_codepage(s), kCodePage1252);
  EXPECT_EQ(Bytes(s), std::string(101, '\0'));
  s.Set("0123456789");
  // Growth starts from the capacity, not from the text length: 100 + 5 + 16 = 121, although 15
  // characters would fit in 100. The returned pointer is the added piece inside the buffer, not
  // the start of the text.
  char* appended = s.Append("abcde");
  EXPECT_EQ(string_capacity(s), 121u);
  EXPECT_STREQ(string_text(s), "0123456789abcde");
  EXPECT_STREQ(appended, "abcde");
}

TEST(StringTest, InitCopyAndAccessors) {
  T_String none;
  EXPECT_TRUE(string_isnull(none));
  EXPECT_EQ(string_text(none), nullptr);
  EXPECT_EQ(string_textlen(none), 0u);
  EXPECT_EQ(string_capacity(none), 0u);
  EXPECT_EQ(string_end(none), nullptr);

  // The capacity here is the bare length, 3; Set on a string without a buffer would count the
  // terminator too and give 4.
  T_String s = string_init("abc", kCodePageUtf8);
  s.Set("x");  // capacity stays 3
  T_String copy = string_copy(s);
  EXPECT_TRUE(string_isset(copy));
  EXPECT_EQ(string_capacity(copy), 1u);  // exactly the text
  EXPECT_STREQ(string_text(copy), "x");
  EXPECT_EQ(string_codepage(copy), kCodePageUtf8);
  EXPECT_EQ(string_pool(copy), string_pool(s));
  EXPECT_NE(string_text(copy), string_text(s));
  EXPECT_EQ(string_at(s, 1), string_text(s) + 1);
  // The end follows the capacity: the text is only "x", yet the end lies 3 bytes in, not at the
  // terminator.
  EXPECT_EQ(string_end(s), string_text(s) + 3);

  T_String empty_copy = string_copy(none);
  EXPECT_TRUE(string_isnull(empty_copy));
  EXPECT_TRUE(string_isnull(string_init(nullptr, 0)));
}

// c_str() and view() stand for "no text" with "", and stop at the
// terminator rather than the capacity.
TEST(StringTest, CStrAndViewOfEachState) {
  T_String none;
  T_String empty("");
  T_String shrunk("abcdef");
  shrunk.Set("xy");  // the capacity keeps room for six bytes
  struct Case {
    const T_String* string;
    const char* text;
  } cases[] = {{&none, ""}, {&empty, ""}, {&shrunk, "xy"}};
  for (const Case& c : cases) {
    ASSERT_NE(c.string->c_str(), nullptr);
    EXPECT_STREQ(c.string->c_str(), c.text);
    EXPECT_EQ(c.string->view(), std::string_view(c.text));
    EXPECT_EQ(c.string->view().size(), string_textlen(*c.string));
  }
  EXPECT_EQ(shrunk.c_str(), string_text(shrunk));  // the buffer itself, no copy
}

TEST(StringTest, WritesAndInserts) {
  T_String s("Hello");
  // WriteText answers with the start of the whole text, while Insert below answers with the place
  // where the new piece begins.
  EXPECT_STREQ(s.WriteText(5, ", world"), "Hello, world");
  EXPECT_STREQ(s.Prepend(">> "), ">> Hello, world");
  EXPECT_STREQ(s.Insert(3, "[x]"), "[x]Hello, world");
  EXPECT_STREQ(string_text(s), ">> [x]Hello, world");
  EXPECT_STREQ(s.AppendChar('!'), "!");
  EXPECT_STREQ(string_text(s), ">> [x]Hello, world!");
  // The two bytes are '?' and a zero, so the text length grows only from 19 to 20, and 'z' is not
  // taken.
  EXPECT_STREQ(s.AppendData("?\0z", 2), "?");
  EXPECT_EQ(string_textlen(s), 20u);
  // Replaces just the first two bytes of ">> "; the blank after them and the rest of the text
  // stay.
  s.Write(0, "<<", 2);  // no terminator added
  EXPECT_STREQ(string_text(s), "<< [x]Hello, world!?");

  T_String c;
  EXPECT_STREQ(c.AppendChar('a'), "a");
  EXPECT_EQ(string_capacity(c), 1u);
  EXPECT_STREQ(c.Append(""), "");
  EXPECT_STREQ(string_text(c), "a");
}

TEST(StringTest, AppendStringAndSelfAppend) {
  T_String s("abc");
  T_String none;
  EXPECT_STREQ(s.AppendString(none), "");
  EXPECT_STREQ(string_text(s), "abc");
  EXPECT_EQ(string_capacity(s), 3u);
  // The source is the string's own buffer, which has to grow from 3 to hold six characters, so the
  // text must survive that growth.
  s.AppendString(s);
  EXPECT_STREQ(string_text(s), "abcabc");
  // Here the source points into the middle of the buffer whose contents have to shift to make room
  // in front.
  s.Prepend(string_text(s) + 3);
  EXPECT_STREQ(string_text(s), "abcabcabc");
}

TEST(StringTest, AssignCopiesSelectorAndText) {
  T_String target("old", kCodePageSystem);
  T_String source("new", kCodePageUtf8);
  target.Assign(source);
  EXPECT_STREQ(string_text(target), "new");
  EXPECT_EQ(string_codepage(target), kCodePageUtf8);
  target.Assign(target);
  EXPECT_STREQ(string_text(target), "new");
  T_String none;
  // A string without text still carries a selector, and assignment passes it on while it clears
  // the target's text.
  string_store_codepage(none, kCodePage1252);
  target = none;
  EXPECT_TRUE(string_isnull(target));
  EXPECT_EQ(string_codepage(target), kCodePage1252);
}

TEST(StringTest, AssignConvertedOfNothingGivesAnEmptyText) {
  // Null and "" must both end as a set, empty text, unlike Set(nullptr), which leaves the string
  // null.
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    T_String s;
    s.AssignConverted(text, kCodePage1252, kCodePageUtf8);
    ASSERT_TRUE(string_isset(s));
    EXPECT_STREQ(string_text(s), "");
    EXPECT_EQ(string_codepage(s), kCodePageUtf8);
  }
}

TEST(StringTest, SetCodePageConvertsTheText) {
  // Byte E9 is U+00E9 in code page 1252 and takes two bytes in UTF-8, so the text changes length
  // both ways.
  T_String s("\xE9", kCodePage1252);
  s.SetCodePage(kCodePageUtf8);
  EXPECT_STREQ(string_text(s), "\xC3\xA9");
  EXPECT_EQ(string_codepage(s), kCodePageUtf8);
  s.SetCodePage(kCodePage1252);
  EXPECT_STREQ(string_text(s), "\xE9");
  EXPECT_EQ(string_codepage(s), kCodePage1252);

  T_String none;
  none.SetCodePage(kCodePageUtf8);
  EXPECT_TRUE(string_isnull(none));
  EXPECT_EQ(string_codepage(none), kCodePageUtf8);
}

TEST(StringTest, ReplaceCharCoversTheCapacityButNotTheFinalTerminator) {
  T_String s;
  s.Set("a-b-c-d-e-f");
  s.Set("x-y");  // behind the terminator: "c-d-e-f"
  s.ReplaceChar('-', '+');
  // Eleven characters gave capacity 12, hence 13 bytes. "x-y" and its terminator cover offsets 0
  // to 3, and the old text from offset 4 on is replaced too.
  EXPECT_EQ(Bytes(s), std::string("x+y\0c+d+e+f\0\0", 13));

  T_String zeros = string_init_size(4, 0);
  // All five bytes are zero, but only the first four may change, or the text would lose its
  // terminator.
  zeros.ReplaceChar('\0', 'x');
  EXPECT_EQ(Bytes(zeros), std::string("xxxx\0", 5));
  EXPECT_STREQ(string_text(zeros), "xxxx");
}

TEST(StringTest, FormatGrowsIn32ByteSteps) {
  struct Case {
    int length;
    uint64_t capacity;
  };
  // A long text arrives in one piece and still ends in the capacity that byte
  // by byte growth gives.
  const Case cases[] = {{0, 16}, {16, 16}, {17, 48}, {48, 48}, {49, 80}, {100, 112}, {1000, 1008}};
  for (const Case& c : cases) {
    std::string expected(static_cast<size_t>(c.length), 'q');
    T_String s;
    s.Format("%s", expected.c_str());
    EXPECT_EQ(string_text(s), expected);
    EXPECT_EQ(string_capacity(s), c.capacity) << c.length;
  }
}

TEST(StringTest, FormatAndAppendFormat) {
  T_String s("previous text that is long");
  EXPECT_STREQ(s.Format("%d-%s", -42, "x"), "-42-x");
  // Unlike Append, AppendFormat returns the whole text.
  EXPECT_STREQ(s.AppendFormat("|%D|", 1234567), "-42-x|1.234.567|");
  T_String none;
  EXPECT_STREQ(none.AppendFormat("%#s", "q"), "\"q\"");
  EXPECT_EQ(string_capacity(none), 16u);
}

TEST(StringTest, AddPartJoinsPathComponents) {
  T_String s;
  EXPECT_TRUE(s.AddPart("C:\\dir"));
  EXPECT_STREQ(string_text(s), "C:\\dir");
  EXPECT_TRUE(s.AddPart("x"));
  EXPECT_STREQ(string_text(s), "C:\\dir\\x");
  // A part with its own drive replaces the path instead of being joined to it.
  EXPECT_TRUE(s.AddPart("D:y"));
  EXPECT_STREQ(string_text(s), "D:y");
}

TEST(WStringTest, AssignTextFromEachCodePage) {
  struct Case {
    const char* text;
    CodePageSelector selector;
    const wchar_t* expected;
  };
  // The four-byte UTF-8 row needs two UTF-16 units, a surrogate pair. The stored selector is
  // kCodePageUtf8 whatever the source was.
  const Case cases[] = {
      {"\xE9t\xE9", kCodePage1252, L"\x00E9t\x00E9"},
      {"\x80", kCodePage1252, L"\x20AC"},
      {"\xC3\xA9t\xC3\xA9", kCodePageUtf8, L"\x00E9t\x00E9"},
      {"\xE2\x82\xAC", kCodePageUtf8, L"\x20AC"},
      {"\xF0\x9F\x98\x80", kCodePageUtf8, L"\xD83D\xDE00"},
      {"\xE9", kCodePageSystem, L"\x00E9"},  // the test prefix runs code page 1252
      {"", kCodePageUtf8, L""},
  };
  for (const Case& c : cases) {
    T_WString w;
    w.AssignText(c.text, c.selector);
    ASSERT_TRUE(wstring_isset(w));
    EXPECT_EQ(std::wstring(wstring_text(w)), c.expected) << c.text;
    EXPECT_EQ(wstring_codepage(w), kCodePageUtf8);
  }
}

TEST(WStringTest, AssignStringAndSet) {
  T_String s("\xC3\xA9", kCodePageUtf8);
  T_WString w;
  w.AssignString(s);
  EXPECT_STREQ(wstring_text(w), L"\x00E9");
  EXPECT_EQ(wstring_textlen(w), 1u);
  w.Set(L"longer text than before");
  EXPECT_STREQ(wstring_text(w), L"longer text than before");
  w.AssignConverted(nullptr, kCodePage1252, kCodePage1252);
  EXPECT_STREQ(wstring_text(w), L"");
  EXPECT_EQ(wstring_codepage(w), kCodePage1252);
  w.Set(nullptr);
  EXPECT_TRUE(wstring_isnull(w));
  // The target is null by now, so this shows that a source without text produces an empty buffer
  // rather than leaving null.
  T_String none;
  w.AssignString(none);
  EXPECT_STREQ(wstring_text(w), L"");
}

}  // namespace
