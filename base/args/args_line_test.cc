// The argument template against given lines: values, kinds and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "args_test_util.h"
#include "base/args.h"
#include "base/format.h"

namespace {

constexpr size_t kSlots = 8;

struct LineCase {
  const char* tmpl;
  const char* line;
  const char* kinds;  // how to read each slot (args_test_util.h)
  std::vector<std::string> expected;  // empty: the parse fails
  std::vector<int64_t> init = {};     // slots before the parse
};

const LineCase kLineCases[] = {
    // Keyword, switch and positional text.
    {"A/K,B/S,C", "C1 A=x B", "tit", {"x", "1", "C1"}},
    {"A/K,B/S,C", "B=OFF", "tit", {"-", "0", "-"}, {0, 1, 0}},
    {"A/K,B/S,C", "B=2", "tit", {"-", "0", "-"}, {0, 1, 0}},
    {"A/K,B/S,C", "B=1", "tit", {"-", "1", "-"}},
    {"A/K,B/S,C", "B = ON", "tit", {"-", "1", "-"}},
    {"A/K,B/S,C", "B=toggle", "tit", {"-", "0", "-"}, {0, 1, 0}},
    {"A/K,B/S,C", "B=YES", "tit", {}},
    {"A/K,B/S,C", "B=", "tit", {}},
    // Toggles flip; a value sets them.
    {"V/T", "V", "i", {"1"}},
    {"V/T", "V", "i", {"0"}, {1}},
    {"V/T", "V=OFF", "i", {"0"}, {1}},
    // A keyword given twice is no keyword the second time.
    {"A/K,C", "A=x A", "tt", {"x", "A"}},
    {"A/K,C", "A=x A=y", "tt", {}},
    // Keywords and aliases ignore case; modifiers may be lower case.
    {"Name/K", "NAME=x", "t", {"x"}},
    {"VERBOSE=V/S,OUT", "v o", "it", {"1", "o"}},
    {"a/k", "A x", "t", {"x"}},
    // Positional numbers take only words that begin with a digit.
    {"N/N,T", "42 x42", "nt", {"42", "x42"}},
    {"N/N,T", "x42", "nt", {"-", "x42"}},
    {"N/K/N", "N=0x10", "n", {"16"}},
    {"N/K/N", "N=010", "n", {"8"}},
    {"N/K/N", "N -5", "n", {"-5"}},
    {"N/K/N", "N", "n", {}},
    // A non-zero /N slot is its default.
    {"N/K/N", "", "n", {"7"}, {7}},
    {"N/K/N", "", "n", {"-"}},
    // The rest of the line.
    {"FILE/K,REST/F", "FILE x y", "tt", {"x", " y"}},
    {"FILE/K,REST/F", "REST a  b", "tt", {"-", "a  b"}},
    {"FILE/K,REST/F", "REST=a b FILE=c", "tt", {"-", "a b FILE=c"}},
    // Quoted words: values, unless they name the first item.
    {"A/K,B", "A=\"x y\" \"z w\"", "tt", {"x y", "z w"}},
    {"NAME/K,X", "\"NAME\" v", "tt", {"v", "-"}},
    {"NAME,OTHER", "\"OTHER\" y", "tt", {"OTHER", "y"}},
    // A quoted keyword takes its "=" like a plain one.
    {"NAME/K,X", "\"NAME\"=v", "tt", {"v", "-"}},
    {"NAME/K,X", "\"NAME\" = v w", "tt", {"v", "w"}},
    {"SW/S,X", "\"SW\"=OFF", "it", {"0", "-"}, {1}},
    {"REST/F,X", "\"REST\"=  a b", "tt", {"a b", "-"}},
    // Commas separate words like blanks.
    {"A/K,B/K", "A=x,B=y", "tt", {"x", "y"}},
    // An empty group ends the parse; the rest is ignored.
    {"A,B", "x \"\" y", "tt", {"x", "-"}},
    {"A,B", "x {} y", "tt", {"x", "-"}},
    // Groups.
    {"NAME,CMD/B,OTHER", "n {a {b} c} [d;e]", "ttt", {"n", "a {b} c", "d;e"}},
    // A line that begins with "{" begins with debug keys.
    {"CMD/B", "{a}", "t", {"-"}},
    {"CMD/K/B,R", "CMD=(x (y) z) rest", "tt", {"x (y) z", "rest"}},
    {"CMD/K/B", "CMD=abc def;ghi", "t", {"abc def;ghi"}},
    {"CMD/K/B,R", "CMD=;x", "tt", {"", "x"}},
    {"CMD/K/B", "CMD={a \"}\" b}", "t", {"a \"}\" b"}},
    {"CMD/K/B", "CMD={a;b}", "t", {"a;b"}},
    // Multiple values.
    {"FILES/M", "a b c", "m", {"{a}{b}{c}"}},
    {"FILES/M", "", "m", {""}},
    {"FILES/M,OUT/K", "a OUT=o b", "mt", {"{a}{b}", "o"}},
    {"FILES/M/K", "FILES=a FILES=b", "m", {"{a}{b}"}},
    {"FILES/M/K", "a", "m", {}},
    {"FILES/M/B", "x {a b} (c)", "m", {"{x}{a b}{c}"}},
    // /F takes what nothing else takes; with /K it must be named.
    {"A/K,REST/F/K", "x", "tt", {}},
    // Required arguments.
    {"NAME/A", "", "t", {}},
    {"NAME/A", "x", "t", {"x"}},
    // Unknown words.
    {"A/K", "x", "t", {}},
    // A keyword that the line ends behind has no value; an empty quoted
    // value is one.
    {"A/K,B/S", "B A", "ti", {}},
    {"A/K,B/S", "A= ,", "ti", {}},
    {"A/K/B,B/S", "B A", "ti", {}},
    {"A/K,B/S", "A \"\" B", "ti", {"", "1"}},
    {"A/K,B/S", "A= B", "ti", {"B", "0"}},
    // Help and debug keys; the line form prints nothing.
    {"A/K", "?", "t", {}},
    {"A/K", "??", "t", {}},
    {"A/K", "{*}", "t", {}},
    {"A/K", "{!} A=x", "t", {"x"}},
    // Malformed templates.
    {"A=B=C", "", "t", {}},
    {"A/X", "", "t", {}},
    {"A/M,B/M", "", "tt", {}},
    {"A/F,B/M", "", "tt", {}},
    // A failed parse hands the slots back as the caller passed them in.
    {"N/K/N,A/K,B/S,L/M/K", "A=x B N=3 L=a zzz", "iiii", {}, {5, 0, 0, 0}},
};

TEST(ArgsParseLine, TableOfCases) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(std::string(c.tmpl) + " | " + c.line);
    int64_t slots[kSlots] = {};
    for (size_t i = 0; i < c.init.size(); ++i) slots[i] = c.init[i];
    const size_t used = strlen(c.kinds);

    StdCapture err(STD_ERROR_HANDLE);
    StdCapture out(STD_OUTPUT_HANDLE);
    T_ArgsResult* args = ArgsParseLine(c.line, c.tmpl, slots, used * sizeof(int64_t));
    EXPECT_EQ("", err.Take());
    EXPECT_EQ("", out.Take());

    if (c.expected.empty()) {
      EXPECT_EQ(nullptr, args);
      for (size_t i = 0; i < kSlots; ++i) {
        EXPECT_EQ(i < c.init.size() ? c.init[i] : 0, slots[i]) << "slot " << i;
      }
      continue;
    }
    ASSERT_NE(nullptr, args);
    EXPECT_EQ(c.expected, RenderSlots(c.kinds, slots));
    ArgsFree(args);
  }
}

// Why a parse failed, for callers that say it in their own words: the word
// nothing took, or the keyword that lacked its value or was not given.
TEST(ArgsParseLine, TheReasonOfAFailureNamesItsWord) {
  const struct {
    const char* tmpl;
    const char* line;
    ArgsFailureKind kind;
    const char* word;
  } cases[] = {
      {"A/K,B/S", "B A=x", ArgsFailureKind::kNone, ""},
      {"A/K,B/S", "B /S A=x", ArgsFailureKind::kUnknownWord, "/S"},
      {"A/K,B/S", "B A=x zz yy", ArgsFailureKind::kUnknownWord, "zz"},
      {"A/K,B/S", "B A", ArgsFailureKind::kMissingValue, "A"},
      {"N/K/N", "N", ArgsFailureKind::kMissingValue, "N"},
      {"A/K,B/S", "B=YES", ArgsFailureKind::kBadValue, "B"},
      {"NAME/A,X/K", "X=1", ArgsFailureKind::kMissingKeyword, "NAME"},
      {"A/K", "?", ArgsFailureKind::kOther, ""},
      {"A=B=C", "", ArgsFailureKind::kOther, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tmpl) + " | " + c.line);
    int64_t slots[kSlots] = {};
    T_ArgsResult* args = ArgsParseLine(c.line, c.tmpl, slots, sizeof(slots));
    EXPECT_EQ(c.kind == ArgsFailureKind::kNone, args != nullptr);
    EXPECT_EQ(c.kind, ArgsLastFailure().kind);
    EXPECT_STREQ(c.word, ArgsLastFailure().word);
    ArgsFree(args);
  }
  // A word longer than the record is cut to fit.
  const std::string long_word(400, 'w');
  int64_t slots[kSlots] = {};
  EXPECT_EQ(nullptr, ArgsParseLine(long_word.c_str(), "A/K", slots, sizeof(slots)));
  EXPECT_EQ(long_word.substr(0, sizeof(ArgsLastFailure().word) - 1), ArgsLastFailure().word);
}

// A line written with the format engine's quoted conversions, parsed back.
// "%#s" quotes the text as it is, which the parser takes back whole; "%#S"
// also escapes (backslashes doubled, quotes and control bytes), which the
// parser does not undo. A double quote cannot be carried either way.
TEST(ArgsParseLine, QuotedFormatsThatReadBack) {
  const struct {
    const char* text;
    bool plainReadsBack;    // through "%#s"
    bool escapedReadsBack;  // through "%#S"
  } cases[] = {
      {"Mirelanta", true, true},
      {"%k1 and blanks", true, true},
      {"C:\\Program Files\\Korval", true, false},
      {"say \"hi\"", false, false},
      {"tab\there", false, false},
  };
  for (const auto& c : cases) {
    for (const char* conversion : {"NAME = %#s\n", "NAME = %#S\n"}) {
      SCOPED_TRACE(std::string(c.text) + " written with " + conversion);
      const bool readsBack = conversion[9] == 's' ? c.plainReadsBack : c.escapedReadsBack;
      char line[256];
      FormatStringN(line, sizeof(line), conversion, c.text);
      int64_t slots[1] = {};
      // A text that does not read back may also leave words the template
      // does not know, which fails the parse.
      T_ArgsResult* args = ArgsParseLine(line, "NAME/K", slots, sizeof(slots));
      const char* value = args ? reinterpret_cast<const char*>(slots[0]) : nullptr;
      EXPECT_EQ(readsBack, value && std::string(c.text) == value) << (value ? value : "(parse failed)");
      ArgsFree(args);
    }
  }
}

TEST(ArgsParseLine, MoreItemsThanSlotsFails) {
  int64_t slots[2] = {};
  EXPECT_EQ(nullptr, ArgsParseLine("", "A,B,C", slots, sizeof(slots)));
  T_ArgsResult* args = ArgsParseLine("x y", "A,B", slots, sizeof(slots));
  ASSERT_NE(nullptr, args);
  ArgsFree(args);
}

TEST(ArgsParseLine, MultipleListCarriesMarkerAndHoldsAtMost255Texts) {
  std::string line;
  for (int i = 1; i <= 255; ++i) line += "w" + std::to_string(i) + " ";
  int64_t slots[1] = {};
  T_ArgsResult* args = ArgsParseLine(line.c_str(), "FILES/M", slots, sizeof(slots));
  ASSERT_NE(nullptr, args);
  auto* list = reinterpret_cast<const char* const*>(slots[0]);
  EXPECT_STREQ("***TASK***", list[-1]);
  EXPECT_STREQ("w1", list[0]);
  EXPECT_STREQ("w255", list[254]);
  EXPECT_EQ(nullptr, list[255]);
  ArgsFree(args);

  // A 256th text has no room: the parse fails and the slot is as it was.
  line += "w256";
  slots[0] = 0;
  EXPECT_EQ(nullptr, ArgsParseLine(line.c_str(), "FILES/M", slots, sizeof(slots)));
  EXPECT_EQ(0, slots[0]);
  // Groups collect into the same list.
  std::string groups = "w ";
  for (int i = 2; i <= 256; ++i) groups += "{g} ";
  EXPECT_EQ(nullptr, ArgsParseLine(groups.c_str(), "FILES/M/B", slots, sizeof(slots)));
  EXPECT_EQ(0, slots[0]);
}

TEST(ArgsParseLine, LineBreaksAndTabsAreBlanks) {
  int64_t slots[2] = {};
  T_ArgsResult* args = ArgsParseLine("A=x\r\n\tB=y\f", "A/K,B/K", slots, sizeof(slots));
  ASSERT_NE(nullptr, args);
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), RenderSlots("tt", slots));
  ArgsFree(args);
}

TEST(ArgsParseLine, OnlyTheFirst7999CharactersCount) {
  std::string line = "A=" + std::string(9000, 'x');
  int64_t slots[1] = {};
  T_ArgsResult* args = ArgsParseLine(line.c_str(), "A/K", slots, sizeof(slots));
  ASSERT_NE(nullptr, args);
  EXPECT_EQ(7997u, strlen(reinterpret_cast<const char*>(slots[0])));
  ArgsFree(args);
}

// Lines longer than the line buffer, unbalanced quotes and brackets, runs of
// separators: every value stays inside the 7999 characters of the line.
TEST(ArgsParseLine, HostileLines) {
  const auto run = [](size_t n, char c) { return std::string(n, c); };
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "\x01\x7f\xff\xfe";
  struct HostileCase {
    const char* tmpl;
    std::string line;
    const char* kinds;
    std::vector<std::string> expected;  // empty: the parse fails
  } cases[] = {
      {"A/K", "A=\"" + run(9000, 'q'), "t", {run(7996, 'q')}},
      {"A,B", "x (" + run(9000, '('), "tt", {"x", run(7996, '(')}},
      {"A/K", run(9000, '='), "t", {"-"}},
      {"A/K", run(9000, ','), "t", {"-"}},
      {"G/K/B,R", "G=" + run(9000, ';'), "tt", {"", run(7996, ';')}},
      {"N/K/N", "N=" + run(9000, '9'), "n", {"2147483647"}},
      {"N/K/N", "N=-" + run(9000, '9'), "n", {"-2147483648"}},
      {"A/K,B", "A=" + [&] {
         std::string s;
         for (int i = 0; i < 4000; ++i) s += "A=";
         return s;
       }(), "tt", {}},
      {"A/F", bytes, "t", {bytes.substr(0, 7999)}},
      // Brackets nest 128 deep; deeper, the first closing one ends the group.
      {"A,B,C", "x " + run(128, '{') + run(128, '}') + " y", "ttt",
       {"x", run(127, '{') + run(127, '}'), "y"}},
      {"A,B,C,D", "x " + run(150, '{') + run(150, '}') + " y", "tttt",
       {"x", run(149, '{'), run(149, '}'), "y"}},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(std::string(c.tmpl) + " | " + c.line.substr(0, 16));
    int64_t slots[kSlots] = {};
    T_ArgsResult* args = ArgsParseLine(c.line.c_str(), c.tmpl, slots, strlen(c.kinds) * 8);
    if (c.expected.empty()) {
      EXPECT_EQ(nullptr, args);
      continue;
    }
    ASSERT_NE(nullptr, args);
    EXPECT_EQ(c.expected, RenderSlots(c.kinds, slots));
    ArgsFree(args);
  }
}

TEST(ArgsParseLine, ValuesLiveUntilArgsFree) {
  int64_t first[1] = {};
  int64_t second[1] = {};
  T_ArgsResult* a = ArgsParseLine("A=one", "A/K", first, sizeof(first));
  T_ArgsResult* b = ArgsParseLine("A=two", "A/K", second, sizeof(second));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("one", reinterpret_cast<const char*>(first[0]));
  ArgsFree(b);
  EXPECT_STREQ("one", reinterpret_cast<const char*>(first[0]));
  ArgsFree(a);
  ArgsFree(nullptr);
}

}  // namespace
