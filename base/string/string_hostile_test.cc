// Code-page conversions of arbitrary bytes: every source sits at the very end
// of a guarded buffer (counted sources without a terminator, so a read past
// the count faults) and every target ends at a guard page (a write past its
// size faults).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/string.h"
#include "base/testing/guarded_buffer.h"
#include "base/testing/hostile_text.h"

namespace {

using base_testing::FinishesWithoutFault;
using base_testing::GuardedBuffer;
using base_testing::XorShift64;

// Well-formed and broken UTF-8, Windows-1252 bytes without a character,
// zero bytes, long runs.
const std::vector<std::string> kBytePieces = {
    "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC0\x80", "\x80",
    "\xE2\x82", "\xF0\x9F", "\xFF", "\xFE\xFF", "\x81", "\x8D", "\x8F", "\x90", "\x9D",
    std::string(1, '\0'), "\xE9", "?", "\xC3", "\xF4\x90\x80\x80", "\xEF\xBF\xBF"};

std::string HostileBytes(XorShift64& rng, size_t longest_run = 6000) {
  std::string bytes;
  if (rng.OneIn(16)) return bytes;
  const size_t count = rng.Between(1, 40);
  for (size_t i = 0; i < count; ++i) {
    if (rng.OneIn(40)) {
      const std::string& unit = rng.Pick(kBytePieces);
      for (size_t n = rng.Between(1, longest_run); bytes.size() < n;) bytes += unit;
    } else if (rng.OneIn(2)) {
      bytes += rng.Pick(kBytePieces);
    } else {
      bytes += static_cast<char>(rng.Below(256));
    }
  }
  return bytes;
}

std::string WithoutZeros(std::string bytes) {
  for (char& c : bytes) {
    if (c == 0) c = 'z';
  }
  return bytes;
}

const CodePageSelector kSelectors[] = {kCodePageSystem, kCodePage1252, kCodePageUtf8, 7};

// Any bytes, any pair of code pages, any target size: the conversion reads
// `length` bytes and writes a terminated text inside the target, also on the
// heap path for long texts.
TEST(HostileCodePages, ConvertReadsTheCountAndWritesInsideTheTarget) {
  XorShift64 rng(0xC0DE0001);
  GuardedBuffer source(16 * 1024);
  GuardedBuffer target(32 * 1024);
  for (int i = 0; i < 4000; ++i) {
    const std::string bytes = HostileBytes(rng);
    const CodePageSelector from = kSelectors[rng.Below(4)];
    const CodePageSelector to = kSelectors[rng.Below(4)];
    const size_t size = rng.OneIn(4) ? rng.Between(0, 4) : rng.Between(0, 4 * bytes.size() + 8);
    SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(bytes.size()) + " bytes " +
                 std::to_string(from) + "->" + std::to_string(to) + " size " +
                 std::to_string(size));
    const char* text = source.PlaceBytes(bytes.data(), bytes.size());
    char* out = target.Output(size);
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { IDL_ConvertCodePage(text, bytes.size(), from, out, size, to); }));
    EXPECT_TRUE(target.FrontIntact());
    if (size != 0) EXPECT_TRUE(target.TerminatedWithin(size));
  }
}

// Windows-1252 to UTF-8 and back gives the bytes again when the targets are
// large enough; a target one byte short gives the empty text.
TEST(HostileCodePages, Windows1252RoundTrip) {
  XorShift64 rng(0xC0DE0002);
  GuardedBuffer source(16 * 1024);
  GuardedBuffer middle(64 * 1024);
  GuardedBuffer back(16 * 1024);
  for (int i = 0; i < 1500; ++i) {
    const std::string bytes = WithoutZeros(HostileBytes(rng, 3000));
    SCOPED_TRACE("case " + std::to_string(i) + ": " + bytes.substr(0, 40));
    const char* text = source.PlaceBytes(bytes.data(), bytes.size());
    char* utf8 = middle.Output(3 * bytes.size() + 1);
    ASSERT_TRUE(FinishesWithoutFault([&] {
      IDL_ConvertCodePage(text, bytes.size(), kCodePage1252, utf8, 3 * bytes.size() + 1,
                          kCodePageUtf8);
    }));
    const std::string encoded = utf8;
    EXPECT_GE(encoded.size(), bytes.size());
    const char* again_source = source.PlaceBytes(encoded.data(), encoded.size());
    char* again = back.Output(bytes.size() + 1);
    ASSERT_TRUE(FinishesWithoutFault([&] {
      IDL_ConvertCodePage(again_source, encoded.size(), kCodePageUtf8, again, bytes.size() + 1,
                          kCodePage1252);
    }));
    EXPECT_EQ(bytes, std::string(again));
    if (bytes.empty()) continue;
    char* short_target = back.Output(bytes.size());
    ASSERT_TRUE(FinishesWithoutFault([&] {
      IDL_ConvertCodePage(again_source, encoded.size(), kCodePageUtf8, short_target,
                          bytes.size(), kCodePage1252);
    }));
    EXPECT_STREQ("", short_target);
  }
}

// To UTF-16: the wide target of `capacity` units gets at most capacity - 1
// units and a terminator.
TEST(HostileCodePages, ToWideWritesInsideTheCapacity) {
  XorShift64 rng(0xC0DE0003);
  GuardedBuffer source(16 * 1024);
  GuardedBuffer target(32 * 1024);
  for (int i = 0; i < 4000; ++i) {
    const std::string bytes = HostileBytes(rng);
    const CodePageSelector selector = kSelectors[rng.Below(4)];
    const size_t capacity =
        rng.OneIn(4) ? rng.Between(0, 3) : rng.Between(0, bytes.size() + 4);
    SCOPED_TRACE("case " + std::to_string(i) + " capacity " + std::to_string(capacity));
    auto* wide = reinterpret_cast<wchar_t*>(target.Output(capacity * sizeof(wchar_t)));
    size_t units = 0;
    if (rng.OneIn(2)) {
      const char* text = source.PlaceBytes(bytes.data(), bytes.size());
      ASSERT_TRUE(FinishesWithoutFault(
          [&] { units = IDL_ToWide(text, bytes.size(), selector, wide, capacity); }));
    } else {
      // The terminated form reads up to the first zero byte.
      const char* text = source.PlaceText(bytes);
      const wchar_t* answer = nullptr;
      ASSERT_TRUE(FinishesWithoutFault([&] { answer = IDL_ToWideACP(wide, text, capacity); }));
      // A capacity of 0 leaves the buffer alone: there is nothing to measure.
      if (capacity != 0) units = IDL_WideLength(wide);
      // The buffer, or null with the empty text when the text did not fit.
      if (answer == nullptr) EXPECT_TRUE(capacity == 0 || units == 0);
      else EXPECT_EQ(wide, answer);
    }
    EXPECT_TRUE(target.FrontIntact());
    if (capacity == 0) continue;
    ASSERT_LT(units, capacity);
    EXPECT_EQ(L'\0', wide[units]);
  }
}

// From UTF-16, lone surrogates and non-characters included: the narrow target
// gets a terminated text inside its size.
TEST(HostileCodePages, FromWideWritesInsideTheSize) {
  const std::vector<wchar_t> units = {L'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, 0xD800,
                                      0xFFFF, 0xFFFE, 0x0081, 0x4E2D, 0x00FF, 0x0100};
  XorShift64 rng(0xC0DE0004);
  GuardedBuffer source(32 * 1024);
  GuardedBuffer target(16 * 1024);
  for (int i = 0; i < 4000; ++i) {
    std::wstring text;
    const size_t length = rng.OneIn(20) ? rng.Between(0, 6000) : rng.Between(0, 40);
    for (size_t n = 0; n < length; ++n) text += rng.Pick(units);
    SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(length) + " units");
    const wchar_t* wide = source.PlaceWide(text);
    if (rng.OneIn(2)) {
      const size_t size = rng.OneIn(4) ? rng.Between(0, 3) : rng.Between(0, 2 * length + 4);
      char* out = target.Output(size);
      const char* answer = nullptr;
      ASSERT_TRUE(FinishesWithoutFault([&] { answer = IDL_ToNarrowACP(out, wide, size); }));
      EXPECT_TRUE(target.FrontIntact());
      if (size != 0) EXPECT_TRUE(target.TerminatedWithin(size));
      // The buffer, or null with the empty text when the text did not fit.
      if (answer == nullptr) EXPECT_TRUE(size == 0 || (length != 0 && out[0] == '\0'));
      else EXPECT_EQ(out, answer);
    } else {
      // A buffer of as many bytes as the text has units, and a terminator.
      char* out = target.Output(length + 1);
      ASSERT_TRUE(FinishesWithoutFault([&] { EXPECT_EQ(out, IDL_WideToNarrow(out, wide)); }));
      EXPECT_TRUE(target.FrontIntact());
      EXPECT_TRUE(target.TerminatedWithin(length + 1));
    }
  }
}

// Strings convert through their own temporary blocks: the texts they end
// with are terminated and no longer than the conversion can make them.
TEST(HostileCodePages, StringConversionsStayInsideTheirBlocks) {
  XorShift64 rng(0xC0DE0005);
  GuardedBuffer source(16 * 1024);
  for (int i = 0; i < 2000; ++i) {
    const std::string bytes = HostileBytes(rng);
    const CodePageSelector from = kSelectors[rng.Below(4)];
    const CodePageSelector to = kSelectors[rng.Below(4)];
    SCOPED_TRACE("case " + std::to_string(i) + " " + std::to_string(from) + "->" +
                 std::to_string(to));
    const char* text = source.PlaceText(bytes);
    const size_t length = strlen(text);
    T_String narrow;
    T_WString wide;
    ASSERT_TRUE(FinishesWithoutFault([&] {
      narrow.AssignConverted(text, from, to);
      narrow.SetCodePage(from);
      wide.AssignConverted(text, from, to);
    }));
    ASSERT_TRUE(string_isset(narrow));
    // One source byte gives at most three UTF-8 bytes (and back fewer).
    EXPECT_LE(string_textlen(narrow), 9 * length);
    EXPECT_EQ(from, string_codepage(narrow));
    ASSERT_TRUE(wstring_isset(wide));
    EXPECT_LE(wstring_textlen(wide), length);
    EXPECT_EQ(to, wstring_codepage(wide));
  }
}

}  // namespace
