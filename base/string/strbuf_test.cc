/*
 * Checks the counted buffers through their public calls: how the capacity moves, which bytes
 * survive and where the terminator lies. As called here, a function that replaces a buffer has
 * already released the old one, so the tests carry on with the returned pointer and free only
 * that. Expected capacities are exact numbers, so changing the 16, 8 or 256 of the growth rule
 * breaks these tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/string.h"

namespace {

StrPool Pool() { return DefaultPool(); }

// Copies the text without its terminator and relies on the zeroed buffer to end it. The text must
// not be longer than the capacity; at equal length the zero at index capacity ends it.
StrBuf* BufferOf(const char* text, uint64_t capacity) {
  StrBuf* b = strbuf_new_filled(Pool(), nullptr, capacity);
  std::memcpy(b->text(), text, std::strlen(text));
  return b;
}

// The sizes are an 8-byte capacity, the units and one terminator unit: 8 + 11 + 1 = 20 narrow, 8 +
// 2 * 12 = 32 wide.
TEST(StrBufTest, SizesOfTheHeaders) {
  EXPECT_EQ(strbuf_size(0), 9u);
  EXPECT_EQ(strbuf_size(11), 20u);
  EXPECT_EQ(wstrbuf_size(0), 10u);
  EXPECT_EQ(wstrbuf_size(11), 32u);
  EXPECT_EQ(round_block_size(123), 123u);
}

TEST(StrBufTest, ResizeFollowsTheCapacityRule) {
  struct Case {
    uint64_t from;  // 0 = no buffer
    uint64_t wanted;
    uint64_t expected;
  };
  const Case cases[] = {
      {0, 10, 10},     // a first buffer is exact
      {11, 21, 37},    // small growth: 16 spare
      {100, 355, 371},  // step of 255: still small
      {100, 356, 356},  // step of 256: no spare
      {37, 37, 37},
      {37, 30, 37},  // 37 is not above 46: kept
      {37, 21, 37},  // 37 is not above 37: kept
      {37, 20, 28},  // 37 is above 36: 20 + 8
      {37, 10, 18},
  };
  for (const Case& c : cases) {
    StrBuf* b = c.from != 0 ? BufferOf("abc", c.from) : nullptr;
    StrBuf* r = strbuf_resize(Pool(), b, c.wanted);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->capacity, c.expected) << c.from << " -> " << c.wanted;
    // "abc" is shorter than any wanted size in the table, so no shrink may cut it. Without a first
    // buffer there is no text to compare.
    if (c.from != 0) EXPECT_STREQ(r->text(), "abc") << c.from << " -> " << c.wanted;
    EXPECT_EQ(r->text()[r->capacity], 0);
    strbuf_free(Pool(), r);
  }
}

TEST(StrBufTest, ShrinkingCutsTheTextAndKeepsItTerminated) {
  StrBuf* b = BufferOf("0123456789abcdefghijklmnopqrstuvwxyz", 40);
  // 40 is above 5 + 16, so the new capacity is 5 + 8 = 13. Only 5 bytes are copied, and the zeroed
  // byte behind them ends the text.
  b = strbuf_resize(Pool(), b, 5);
  ASSERT_EQ(b->capacity, 13u);
  EXPECT_STREQ(b->text(), "01234");
  strbuf_free(Pool(), b);
}

TEST(StrBufTest, ReallocWithSourceKeepsPrefixAndCutsSource) {
  StrBuf* b = BufferOf("keep-old", 8);
  // 9 exceeds the capacity 8 by a small step, giving 9 + 16 = 25. Passing true for clear also
  // releases the replaced buffer, so b must not be freed here.
  StrBuf* r = strbuf_realloc(Pool(), b, "NEWTEXT", 9, 5, true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->capacity, 25u);
  EXPECT_STREQ(r->text(), "keep-NEWT");  // at most n - keep = 4 source bytes
  strbuf_free(Pool(), r);

  StrBuf* fresh = strbuf_realloc(Pool(), nullptr, "abc", 10, 0, true);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->capacity, 10u);
  EXPECT_STREQ(fresh->text(), "abc");
  strbuf_free(Pool(), fresh);
}

// A gap always asks for capacity + count, however short the text is: 100 + 5 + 16 = 121, then 121
// + 1 + 16 = 138.
TEST(StrBufTest, InsertGapGrowsByTheCountEvenWithRoom) {
  StrBuf* b = BufferOf("0123456789", 100);
  b = strbuf_insert(Pool(), b, 10, "abcde", 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->capacity, 121u);
  EXPECT_STREQ(b->text(), "0123456789abcde");
  b = strbuf_insert(Pool(), b, 0, "<", 1);
  EXPECT_EQ(b->capacity, 138u);
  EXPECT_STREQ(b->text(), "<0123456789abcde");
  strbuf_free(Pool(), b);

  StrBuf* none = strbuf_insert_gap(Pool(), nullptr, 0, 4);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->capacity, 4u);
  EXPECT_EQ(none->text()[4], 0);
  strbuf_free(Pool(), none);
  // Without a buffer a gap can open only at position 0.
  EXPECT_EQ(strbuf_insert_gap(Pool(), nullptr, 1, 4), nullptr);
}

TEST(StrBufTest, InsertOfTheBuffersOwnBytes) {
  StrBuf* b = BufferOf("abc", 3);
  // The source lies in the buffer being replaced, so the old block may be released only after the
  // copy into the gap.
  b = strbuf_insert(Pool(), b, 3, b->text(), 3);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->text(), "abcabc");
  strbuf_free(Pool(), b);
}

TEST(StrBufTest, WriteGrowsOnlyPastTheCapacity) {
  StrBuf* b = BufferOf("abcdef", 6);
  // Bytes 1 and 2 lie inside the capacity, so the buffer stays, and since a write adds no
  // terminator, "def" remains readable.
  b = strbuf_write(Pool(), b, 1, "XY", 2);
  EXPECT_EQ(b->capacity, 6u);
  EXPECT_STREQ(b->text(), "aXYdef");
  b = strbuf_write(Pool(), b, 5, "123", 3);
  EXPECT_EQ(b->capacity, 24u);  // 8 wanted, 16 spare
  EXPECT_STREQ(b->text(), "aXYde123");
  strbuf_free(Pool(), b);
}

TEST(StrBufTest, WriteWithoutBufferKeepsEveryByte) {
  StrBuf* b = strbuf_write(Pool(), nullptr, 2, "a\0b", 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->capacity, 5u);
  // Compares six counted bytes, because a C string comparison would stop at the first zero: two
  // skipped bytes, the three written ones and the terminator.
  EXPECT_EQ(std::string(b->text(), 6), std::string("\0\0a\0b\0", 6));
  strbuf_free(Pool(), b);
}

TEST(StrBufTest, FillWritesRepeatedBytes) {
  StrBuf* b = strbuf_fill(Pool(), nullptr, 0, 'z', 3);
  EXPECT_EQ(b->capacity, 3u);
  EXPECT_STREQ(b->text(), "zzz");
  // The fill starts on the last z and ends at 4, one past the capacity, hence 4 + 16 = 20.
  b = strbuf_fill(Pool(), b, 2, '-', 2);
  EXPECT_EQ(b->capacity, 20u);
  EXPECT_STREQ(b->text(), "zz--");
  strbuf_free(Pool(), b);
}

TEST(StrBufTest, NewCopiesExactly) {
  EXPECT_EQ(strbuf_new(Pool(), nullptr), nullptr);
  StrBuf* b = strbuf_new(Pool(), "hello");
  EXPECT_EQ(b->capacity, 5u);
  EXPECT_STREQ(b->text(), "hello");
  strbuf_free(Pool(), b);
  b = strbuf_new_len(Pool(), "hello", 3);
  EXPECT_EQ(b->capacity, 3u);
  EXPECT_STREQ(b->text(), "hel");
  strbuf_free(Pool(), b);
}

// A null fill pointer and a pointer to a zero character both leave the buffer zeroed, yet the
// capacity is still n.
TEST(StrBufTest, NewFilledHoldsCopiesOfTheFillCharacter) {
  const char x = 'x';
  const char zero = 0;
  const struct {
    const char* name;
    const char* fill;
    uint64_t n;
    const char* text;
  } cases[] = {
      {"four copies", &x, 4, "xxxx"},
      {"no copies", &x, 0, ""},
      {"zero character: room for the caller", &zero, 4, ""},
      {"no fill character", nullptr, 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StrBuf* b = strbuf_new_filled(Pool(), c.fill, c.n);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->capacity, c.n);
    EXPECT_STREQ(b->text(), c.text);
    // Every byte up to the terminator position is the fill (or zero).
    for (uint64_t i = 0; i < c.n; ++i) EXPECT_EQ(b->text()[i], c.fill ? *c.fill : 0);
    EXPECT_EQ(b->text()[c.n], 0);
    strbuf_free(Pool(), b);
  }
}

TEST(StrBufTest, WideBuffersGrowByTheSameRule) {
  WStrBuf* b = wstrbuf_write(Pool(), nullptr, 0, L"abc", 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->capacity, 4u);
  // Position 3 holds the terminator written before, so the texts join. The end, 3 + 5 = 8, exceeds
  // 4 and gives 8 + 16 = 24 units; shrinking to 3 later gives 3 + 8 = 11.
  b = wstrbuf_write(Pool(), b, 3, L"defg", 5);
  EXPECT_EQ(b->capacity, 24u);
  EXPECT_STREQ(b->text(), L"abcdefg");
  b = wstrbuf_realloc(Pool(), b, 3);
  EXPECT_EQ(b->capacity, 11u);
  EXPECT_EQ(std::wstring(b->text(), 3), L"abc");
  wstrbuf_free(Pool(), b);
}

}  // namespace
