#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/testing/guarded_buffer.h"
#include "format_test_util.h"
#include "gtest/gtest.h"

namespace {

using format_test::Arg;
using format_test::Format;

struct Case {
  const char* format;
  std::initializer_list<Arg> args;
  std::string expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Format(c.format, c.args)) << "format: " << c.format;
  }
}

TEST(FormatEngine, Integers) {
  const int64_t minus1 = -1;
  const uint64_t twoTo63 = uint64_t{1} << 63;
  ExpectAll({
      {"%d", {42}, "42"},
      {"%d", {0}, "0"},
      {"%i", {-7}, "-7"},
      {"%5d", {-42}, "-  42"},
      {"%05d", {-42}, "-0042"},
      {"%-5d", {42}, "42"},
      {"%-5d|", {-42}, "-42|"},
      {"%5.3d", {12345}, "123"},
      {"%3d", {42}, " 42"},
      {"%02d", {5}, "05"},
      {"%2d", {5}, " 5"},
      {"%3d", {-42}, "-42"},
      {"%6.4d", {7}, "   7"},
      {"%.0d", {7}, ""},
      {"%d", {INT32_MIN}, "-2147483648"},
      {"%u", {-1}, "4294967295"},
      {"%u", {3000000000u}, "3000000000"},
      {"%ld", {-5}, "-5"},
      {"%lld", {minus1}, "-1"},
      {"%Ld", {minus1}, "-1"},
      {"%llu", {twoTo63}, "9223372036854775808"},
      {"%lld", {INT64_MIN}, "-9223372036854775808"},
      // Without a size the low 32 bits of the slot are used.
      {"%d", {uint64_t{0x100000005}}, "5"},
      {"%*d", {6, 42}, "    42"},
      {"%0*d", {4, 42}, "0042"},
      {"%.*d", {2, 12345}, "12"},
  });
}

TEST(FormatEngine, GroupedDecimals) {
  ExpectAll({
      {"%D", {1234567}, "1.234.567"},
      {"%I", {1234567}, "1.234.567"},
      {"%U", {999}, "999"},
      {"%D", {-1234}, "-1.234"},
      {"%D", {123456}, "123.456"},
      {"%D", {1000}, "1.000"},
      {"%U", {-1}, "4.294.967.295"},
      {"%LD", {int64_t{-1234567890123}}, "-1.234.567.890.123"},
      {"%10D", {1234567}, " 1.234.567"},
      {"%010D", {-1234}, "-00001.234"},
      // Grouped numbers ignore the precision's digit limit.
      {"%.2D", {1234567}, "1.234.567"},
      {"%.2D", {123}, "12"},
  });
}

TEST(FormatEngine, HexOctalAndCharacters) {
  ExpectAll({
      {"%x", {255}, "ff"},
      {"%X", {255}, "FF"},
      {"%#x", {255}, "0xff"},
      {"%#X", {255}, "0xFF"},
      {"%08x", {0xBEEF}, "0000beef"},
      {"%#6x", {255}, "0x    ff"},
      {"%x", {-1}, "ffffffff"},
      {"%llx", {uint64_t{0x123456789ABCDEF0}}, "123456789abcdef0"},
      {"%o", {8}, "10"},
      {"%O", {8}, "10"},
      {"%#o", {0}, "00"},
      {"%#o", {8}, "010"},
      {"%c", {'A'}, "A"},
      {"%c", {0x141}, "A"},
      {"%C", {'A'}, "A"},
      {"%C", {' '}, "."},
      {"%C", {1}, "."},
      {"%C", {0xE9}, "."},
      {"%3c", {'A'}, "A"},
  });
}

TEST(FormatEngine, Strings) {
  static const wchar_t wide[] = L"h\x20ACi";  // the euro sign's low byte is 0xAC
  static const char tabbed[] = "a\tb\rc";
  ExpectAll({
      {"%s", {"abc"}, "abc"},
      {"%s", {static_cast<const void*>(nullptr)}, "*NULL*"},
      {"%#s", {"abc"}, "\"abc\""},
      {"%#s", {static_cast<const void*>(nullptr)}, "\"*NULL*\""},
      {"%-6s|", {"abc"}, "abc   |"},
      {"%6s", {"abc"}, "   abc"},
      {"%2s", {"abc"}, "abc"},
      {"%.2s", {"abc"}, "ab"},
      {"%6.2s|", {"abc"}, "    ab|"},
      {"%-6.2s|", {"abc"}, "ab    |"},
      {"%#6s", {"abc"}, "\"   abc\""},
      {"%.*s", {1, "abc"}, "a"},
      {"%.1000s", {"abc"}, "abc"},
      {"%24.24s|", {"abc"}, "                     abc|"},
      {"%ws", {wide}, "h\xAC" "i"},
      {"%.2ws", {wide}, "h\xAC"},
      {"%S", {tabbed}, "a\\tbc"},
      {"%S", {"\a\b\t\n\f\x1b\"\\"}, "\\a\\b\\t\\n\\f\\e\\\"\\\\"},
      {"%S", {"\x01\x1f\x7f\x80\xff"}, "\x7f\x80\xff"},
      {"%S", {"\xa0"}, "\\\xa0"},
      {"%#S", {"say \"hi\""}, "\"say \\\"hi\\\"\""},
      // The width counts characters, not the bytes escaping adds.
      {"%4S|", {"\t"}, "   \\t|"},
      {"%-4S|", {"\t"}, "\\t   |"},
      // Bad addresses are named rather than read.
      {"%s", {reinterpret_cast<const void*>(uintptr_t{16})}, "*BAD*"},
      {"%ws", {reinterpret_cast<const void*>(uintptr_t{16})}, "*BAD*"},
      {"%#7s|", {reinterpret_cast<const void*>(uintptr_t{16})}, "\"  *BAD*\"|"},
      {"%-8ws|", {static_cast<const void*>(nullptr)}, "*NULL*  |"},
  });
}

// Texts and dumps that end right in front of an inaccessible page: only the
// bytes a conversion needs are read, and a text that runs into the page is
// named rather than read.
TEST(FormatEngine, ArgumentsAtThePageEnd) {
  base_testing::GuardedBuffer page(64);
  ASSERT_TRUE(page.ok());
  struct PageCase {
    const char* format;
    std::string bytes;  // placed at the very end, taken as they are
    std::string expected;
  };
  const PageCase cases[] = {
      {"%s", std::string("", 1), ""},  // the terminator is the last readable byte
      {"%.1s", "x", "x"},               // one readable byte, no terminator
      {"%s", std::string("abc", 4), "abc"},
      {"%.3s", "abc", "abc"},
      {"%6.3s|", "abc", "   abc|"},
      {"%#S", std::string("a\t", 4), "\"a\\t\""},
      {"%s", "abc", "*BAD*"},    // no terminator before the page
      {"%.4s", "abc", "*BAD"},  // the precision asks for one more (and cuts the marker)
      {"%ws", std::string("\0\0", 2), ""},
      {"%.1ws", std::string("h\0", 2), "h"},
      {"%ws", std::string("h\0i\0", 4), "*BAD*"},
      {"%.3p", "\x01\x02\x03", "010203"},
      {"%.4p", "\x01\x02\x03", "*BAD*"},
  };
  for (const PageCase& c : cases) {
    const char* at = page.PlaceBytes(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(c.expected, Format(c.format, {static_cast<const void*>(at)})) << c.format << " of " << c.bytes.size() << " bytes";
  }
  // A dump that spans pages reads every one of them.
  std::string long_dump(300, 'z');
  const char* at = page.PlaceBytes(long_dump.data(), long_dump.size());
  EXPECT_EQ("*BAD*", Format("%.301p", {static_cast<const void*>(at)}));
  EXPECT_EQ("*BAD*", Format("%.5000p", {static_cast<const void*>(at - 4096)}));
}

TEST(FormatEngine, HexDumps) {
  static const unsigned char bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  static const unsigned char text[] = "Ab c\x7f";
  ExpectAll({
      {"%.4p", {bytes}, "01020304"},
      {"%.5P", {bytes}, "01020304 05   ....."},
      {"%p", {bytes}, "01020304 05060708 090A0B0C 0D0E0F10"},
      {"%.20p", {bytes}, "01020304 05060708 090A0B0C 0D0E0F1011121314"},
      {"%.20P", {bytes},
       "01020304 05060708 090A0B0C 0D0E0F10   ................\n11121314   ...."},
      {"%.5P", {text}, "41622063 7F   Ab c."},
      {"%.0p", {bytes}, ""},
      {"%p", {static_cast<const void*>(nullptr)}, "*NULL*"},
      {"%.4p", {reinterpret_cast<const void*>(uintptr_t{16})}, "*BAD*"},
  });
}

TEST(FormatEngine, PercentCountAndPlainText) {
  ExpectAll({
      {"100%%", {}, "100%"},
      {"%5%", {}, "%"},
      {"a%nb%d", {nullptr, 7}, "ab7"},
      {"plain text", {}, "plain text"},
      {"", {}, ""},
      {"%d/%s/%x", {1, "two", 3}, "1/two/3"},
  });
}

// A sink that records the unknown-conversion calls it receives.
struct Recording {
  std::string out;
  std::string unknown;  // one entry per call: the character under the cursor
};

void RecordingSink(T_FormatContext* context) {
  auto* r = static_cast<Recording*>(context->sinkData);
  if (context->flags & T_FormatContext::kUnknown) {
    r->unknown.push_back(*context->format ? *context->format : '0');
    return;
  }
  r->out.push_back(static_cast<char>(context->character));
}

Recording RunRecording(const char* format) {
  Recording r;
  T_FormatContext context;
  context.format = format;
  context.sink = RecordingSink;
  context.sinkData = &r;
  context.Run();
  return r;
}

TEST(FormatEngine, UnknownConversionsGoToTheSink) {
  struct {
    const char* format;
    const char* out;
    const char* unknown;  // '0' stands for the terminator
  } cases[] = {
      {"a%hd", "ad", "h"},  // there is no h size
      {"%q%z", "", "qz"},
      {"%-#d", "d", "#"},    // flags out of order end the conversion
      {"abc%", "abc", "0"},  // the format ends inside a conversion
      {"abc%-5", "abc", "0"},
      {"abc%ll", "abc", "0"},
  };
  for (const auto& c : cases) {
    const Recording r = RunRecording(c.format);
    EXPECT_EQ(c.out, r.out) << c.format;
    EXPECT_EQ(c.unknown, r.unknown) << c.format;
  }
}

// A sink with a conversion of its own: "%k" prints its argument in brackets,
// "%kk" twice.
void OwnConversionSink(T_FormatContext* context) {
  auto* out = static_cast<std::string*>(context->sinkData);
  if (!(context->flags & T_FormatContext::kUnknown)) {
    out->push_back(static_cast<char>(context->character));
    return;
  }
  if (*context->format != 'k') return;
  int times = 1;
  ++context->format;
  if (*context->format == 'k') {
    ++times;
    ++context->format;
  }
  const int value = context->NextInt32();
  for (int i = 0; i < times; ++i) *out += "[" + std::to_string(value) + "]";
}

TEST(FormatEngine, SinkConversionsConsumeFormatAndArguments) {
  EXPECT_EQ("x[7]y", Format("x%ky", {7}, OwnConversionSink));
  EXPECT_EQ("[1][1]-2", Format("%kk-%d", {1, 2}, OwnConversionSink));
  EXPECT_EQ("3[4]5", Format("%d%k%d", {3, 4, 5}, OwnConversionSink));
  EXPECT_EQ("ab", Format("a%qb", {}, OwnConversionSink));
}

struct FlagProbe {
  std::string out;
  std::vector<uint16_t> seen;
};

void FlagProbeSink(T_FormatContext* context) {
  if (!(context->flags & T_FormatContext::kUnknown)) {
    static_cast<FlagProbe*>(context->sinkData)->out.push_back(static_cast<char>(context->character));
  }
}

// A hook that records the flags of each conversion and then formats as usual.
void FlagProbeHook(T_FormatContext* context) {
  static_cast<FlagProbe*>(context->sinkData)->seen.push_back(context->flags);
  FormatConversion(context);
}

TEST(FormatEngine, CallerFlagsSurviveConversionsAndSpecsAreRead) {
  FlagProbe probe;
  const uint64_t slots[] = {5, 0};
  T_FormatContext context;
  context.format = "%#-08.3ld %llw";
  context.args = reinterpret_cast<const char*>(slots);
  context.hook = FlagProbeHook;
  context.sink = FlagProbeSink;
  context.sinkData = &probe;
  context.flags = 0x0040 | 0x2000 | T_FormatContext::kWide;
  context.Run();
  EXPECT_EQ("5 ", probe.out);
  ASSERT_EQ(2u, probe.seen.size());
  EXPECT_EQ(0x2040 | T_FormatContext::kAlternate | T_FormatContext::kLeft | T_FormatContext::kZero |
                T_FormatContext::kPrecision | T_FormatContext::k32Bit,
            probe.seen[0]);
  // "w" replaces the size bits; the caller's bits are kept, the earlier
  // conversion's own bits are not.
  EXPECT_EQ(0x2040 | T_FormatContext::kWide, probe.seen[1]);
}

TEST(FormatEngine, OneSinkCallPerCharacterAndRunWordCleared) {
  struct Counter {
    int calls = 0;
  } counter;
  T_FormatContext context;
  context.format = "ab%5dc";
  const uint64_t slots[] = {42};
  context.args = reinterpret_cast<const char*>(slots);
  context.sink = [](T_FormatContext* c) { ++static_cast<Counter*>(c->sinkData)->calls; };
  context.sinkData = &counter;
  context.runWord = 99;
  context.Run();
  EXPECT_EQ(8, counter.calls);
  EXPECT_EQ(0u, context.runWord);
  EXPECT_EQ(FormatConversion, context.hook);
}

// A sink with a run form gets literal text, each text argument and each
// converted number in one call; single characters come one by one.
TEST(FormatEngine, RunsReachTheSinkWhole) {
  struct Calls {
    std::string log;  // "[run]" per run call, "(c)" per character call
    bool last_character_kept = true;
  };
  const auto run = [](const char* format, std::initializer_list<format_test::Arg> args) {
    std::vector<uint64_t> slots;
    for (const auto& arg : args) slots.push_back(arg.slot);
    slots.push_back(0);
    Calls calls;
    T_FormatContext context;
    context.format = format;
    context.args = reinterpret_cast<const char*>(slots.data());
    context.sink = [](T_FormatContext* c) {
      if (c->flags & T_FormatContext::kUnknown) return;
      static_cast<Calls*>(c->sinkData)->log += std::string("(") + static_cast<char>(c->character) + ")";
    };
    context.sinkRun = [](T_FormatContext* c, const char* bytes, size_t n) {
      auto* calls = static_cast<Calls*>(c->sinkData);
      calls->log += "[" + std::string(bytes, n) + "]";
      if (c->character != static_cast<uint8_t>(bytes[n - 1])) calls->last_character_kept = false;
    };
    context.sinkData = &calls;
    context.Run();
    return calls;
  };
  const struct {
    const char* format;
    std::initializer_list<format_test::Arg> args;
    const char* log;
  } cases[] = {
      {"frame %d of %s\n", {12, "clip"}, "[frame ][12][ of ][clip][\n]"},
      {"%-6s|%5d|%08.3f", {"ab", -42, 1.5}, "[ab    ][|][-  42][|][00000001.500]"},
      {"%#S%D", {"a\tb", 1234567}, "[\"](a)(\\)(t)(b)[\"][1.234.567]"},
      {"%c%c%%", {'a', 'b'}, "(a)(b)(%)"},
      {"%.5P", {"Ab c\x7f"}, "[41622063 7F   Ab c.]"},
  };
  for (const auto& c : cases) {
    const Calls calls = run(c.format, c.args);
    EXPECT_EQ(c.log, calls.log) << c.format;
    EXPECT_TRUE(calls.last_character_kept) << c.format;
  }
}

TEST(FormatEngine, HelpersSendWhatTheyAreGiven) {
  std::string out;
  T_FormatContext context;
  context.sink = format_test::AppendSink;
  context.sinkData = &out;
  const unsigned char bytes[] = {'a', 0x1f, ' ', 0x7f, '~'};
  context.PutPrintable(bytes, sizeof bytes);
  EXPECT_EQ("a. .~", out);
  out.clear();
  const unsigned char dump[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
  context.HexDump(dump, sizeof dump, 2, 0);
  EXPECT_EQ("DEAD BEEF 01", out);
  out.clear();
  context.PutString("x\x80y");
  EXPECT_EQ("x\x80y", out);
}

}  // namespace
