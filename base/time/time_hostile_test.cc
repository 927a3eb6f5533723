// Wildcards and version texts on hostile input: every text sits at the very
// end of a guarded buffer, so a read past its terminator faults, and every
// output buffer ends at the guard, so a write past its size faults.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/pattern.h"
#include "base/string.h"
#include "base/version.h"
#include "base/testing/guarded_buffer.h"
#include "base/testing/hostile_text.h"

namespace {

using base_testing::FinishesWithoutFault;
using base_testing::GuardedBuffer;
using base_testing::HostileText;
using base_testing::XorShift64;

// An independent matcher for patterns of literals, "?", "*" and "\\;" (no
// sets, and no run of "*" and "?" with a second "*", which has a meaning of
// its own): a table of which prefixes of the name each prefix of the pattern
// can match.
bool ReferenceMatch(const std::string& pattern, const std::string& name) {
  std::string elements;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const bool escaped = pattern[i] == '\\' && i + 1 < pattern.size() && pattern[i + 1] == ';';
    elements += escaped ? ';' : pattern[i];
    if (escaped) ++i;
  }
  const auto fold = [](char c) { return kLowerCaseTable[static_cast<unsigned char>(c)]; };
  std::vector<bool> can(name.size() + 1, false);
  can[0] = true;
  for (char c : elements) {
    std::vector<bool> next(name.size() + 1, false);
    if (c == '*') {
      bool reached = false;
      for (size_t n = 0; n <= name.size(); ++n) next[n] = reached = reached || can[n];
    } else {
      for (size_t n = 0; n < name.size(); ++n) {
        if (can[n] && (c == '?' || fold(name[n]) == fold(c))) next[n + 1] = true;
      }
    }
    can.swap(next);
  }
  return can[name.size()];
}

// Drops every "*" that follows another one in a run of "*" and "?".
std::string SingleStars(const std::string& pattern) {
  std::string out;
  bool star_in_run = false;
  for (char c : pattern) {
    if (c == '*') {
      if (star_in_run) continue;
      star_in_run = true;
    } else if (c != '?') {
      star_in_run = false;
    }
    out += c;
  }
  return out;
}

// Pattern pieces with at most `stars` stars.
std::string PatternText(XorShift64& rng, const std::vector<std::string>& pieces, size_t stars,
                        size_t most_pieces) {
  std::string pattern;
  const size_t count = rng.Between(0, most_pieces);
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    std::string piece = rng.Pick(pieces);
    if (piece.find('*') != std::string::npos) {
      if (used == stars) continue;
      ++used;
    }
    pattern += piece;
  }
  return pattern;
}

// Sets, ranges and escapes, at most four stars: the matcher stops at the
// pattern's and the name's terminators, whatever the pattern holds.
TEST(HostilePatterns, ReadsStopAtTheTerminators) {
  const std::vector<std::string> pieces = {
      "*", "?", "[", "]", "[!", "[^", "-", "a-z", "\\", "\\;", ";", "a", "B", "\xC9", "\xE9",
      "\x80", "\xFF", ".", "[]", "[a-", "[\x80-\xFF]", "[]]", "x", "1", "\xD7", "^", "!"};
  const std::vector<std::string> name_pieces = {"a", "b", "x", "-", "]", ";", "\\", ".",
                                                "\xE9", "\xC9", "1", "?", "*", "["};
  XorShift64 rng(0x5EED0001);
  GuardedBuffer pattern_buffer(16 * 1024);
  GuardedBuffer name_buffer(16 * 1024);
  ASSERT_TRUE(pattern_buffer.ok() && name_buffer.ok());
  for (int i = 0; i < 4000; ++i) {
    const std::string pattern = PatternText(rng, pieces, rng.Below(5), 12);
    // Long names only meet patterns with at most one star.
    const size_t stars = std::count(pattern.begin(), pattern.end(), '*');
    const std::string name = HostileText(rng, name_pieces, 16, stars <= 1 ? 9000 : 40);
    SCOPED_TRACE("pattern \"" + pattern + "\" name \"" + name.substr(0, 64) + "\"");
    const char* p = pattern_buffer.PlaceText(pattern);
    const char* n = name_buffer.PlaceText(name);
    bool matched = false;
    ASSERT_TRUE(FinishesWithoutFault([&] { matched = IDL_MatchPattern(p, n); }));
    // The same inputs anywhere else give the same answer.
    EXPECT_EQ(IDL_MatchPattern(pattern.c_str(), name.c_str()), matched);
  }
}

// Without sets and "**" the matcher agrees with a simple table-driven one.
TEST(HostilePatterns, AgreesWithAReferenceMatcher) {
  const std::vector<std::string> pieces = {"*", "?", "a", "b", "A", "\\;", ";", "\\",
                                           "\xC9", "\xE9", ".", "ab"};
  const std::vector<std::string> name_pieces = {"a", "b", "A", "B", ";", "\\", "\xE9",
                                                "\xC9", ".", "ab", "ba"};
  XorShift64 rng(0x5EED0002);
  GuardedBuffer pattern_buffer(4096);
  GuardedBuffer name_buffer(4096);
  for (int i = 0; i < 4000; ++i) {
    const std::string pattern = SingleStars(PatternText(rng, pieces, rng.Below(5), 10));
    const std::string name = HostileText(rng, name_pieces, 12, 60);
    SCOPED_TRACE("pattern \"" + pattern + "\" name \"" + name + "\"");
    const char* p = pattern_buffer.PlaceText(pattern);
    const char* n = name_buffer.PlaceText(name);
    bool matched = false;
    ASSERT_TRUE(FinishesWithoutFault([&] { matched = IDL_MatchPattern(p, n); }));
    EXPECT_EQ(ReferenceMatch(pattern, name), matched);
  }
}

// Lists: pieces longer than 1,999 characters are cut, ";" at the start and
// the end, backslashes before the terminator.
TEST(HostilePatterns, ListReadsStopAtTheTerminator) {
  const std::vector<std::string> pieces = {"*", "?", ";", "\\;", "\\", "[", "]", "a",
                                           "[a-z]", ".", "\xE9", "b"};
  XorShift64 rng(0x5EED0003);
  GuardedBuffer list_buffer(32 * 1024);
  GuardedBuffer name_buffer(4096);
  const std::vector<std::string> runs = {"a", ";", "\\", "[", "\\;", "?", "]"};
  for (int i = 0; i < 3000; ++i) {
    std::string list = PatternText(rng, pieces, 4, 16);
    if (rng.OneIn(8)) {
      const std::string& run = rng.Pick(runs);
      for (size_t n = rng.Between(1, 9000); list.size() < n;) list += run;
    }
    const size_t stars = std::count(list.begin(), list.end(), '*');
    const std::string name =
        HostileText(rng, {"a", "b", ";", ".", "\xC9"}, 8, stars <= 1 ? 3000 : 40);
    SCOPED_TRACE("list \"" + list.substr(0, 64) + "\" name \"" + name.substr(0, 64) + "\"");
    const char* l = list_buffer.PlaceText(list);
    const char* n = name_buffer.PlaceText(name);
    bool matched = false;
    bool matched_flag_1 = false;
    ASSERT_TRUE(FinishesWithoutFault([&] {
      matched = IDL_MatchPatternList(l, n, 0);
      matched_flag_1 = IDL_MatchPatternList(l, n, 1);
      // The whole-text form reads the same bytes as one pattern.
      IDL_MatchPatternList(l, n, kPatternWholeText);
    }));
    EXPECT_EQ(matched, matched_flag_1);
  }
}

// "*a" `count` times.
std::string StarsAndLetters(int count) {
  std::string pattern;
  for (int i = 0; i < count; ++i) pattern += "*a";
  return pattern;
}

// Malformed sets, trailing backslashes and very long patterns.
TEST(HostilePatterns, EdgeInputs) {
  struct Case {
    std::string pattern;
    std::string name;
    bool matches;
  };
  const Case cases[] = {
      {"[", "a", false},
      {"[!", "a", false},
      {"[a-", "a", false},
      {"[]", "]", false},
      {"\\", "\\", true},
      {"a\\", "a\\", true},
      {"*\\", "x\\", true},
      {"*[", "x[", false},
      {"?", "", false},
      {std::string(1999, '*'), "", true},
      // A star for every character of a long name: matching must not nest
      // once per star, or some 20,000 stars exhaust the stack.
      {StarsAndLetters(20000), std::string(20000, 'a'), true},
      {StarsAndLetters(20000), std::string(19999, 'a') + "b", false},
      {StarsAndLetters(1000), std::string(1000, 'a'), true},
      // Retrying only the last star keeps a failing match short.
      {StarsAndLetters(12) + "b", std::string(200, 'a'), false},
  };
  GuardedBuffer pattern_buffer(64 * 1024);
  GuardedBuffer name_buffer(64 * 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern \"" + c.pattern.substr(0, 32) + "\" name \"" + c.name.substr(0, 32) +
                 "\"");
    const char* p = pattern_buffer.PlaceText(c.pattern);
    const char* n = name_buffer.PlaceText(c.name);
    bool matched = !c.matches;
    bool listed = !c.matches;
    ASSERT_TRUE(FinishesWithoutFault([&] {
      matched = IDL_MatchPattern(p, n);
      listed = IDL_MatchPatternList(p, n, kPatternWholeText);
    }));
    EXPECT_EQ(c.matches, matched);
    EXPECT_EQ(c.matches, listed);
  }
}

const std::vector<std::string> kVersionPieces = {
    "$VER:", "$", ":", " ", "\t", ".", "..", "1", "4.0", "288", "99999999999", "0",
    "tool", "(1.2.2003)", "\r", "\n", "$VER: tool ", "\xFF", "\x80", "-", "4.", ".5"};

// The parser reads no further than the terminator and answers a position
// inside the text, or null with all three fields 0.
TEST(HostileVersionTexts, ParseStaysInsideTheText) {
  XorShift64 rng(0x5EED0004);
  GuardedBuffer buffer(16 * 1024);
  for (int i = 0; i < 5000; ++i) {
    const std::string text = HostileText(rng, kVersionPieces, 12, 9000);
    SCOPED_TRACE("text \"" + text.substr(0, 64) + "\"");
    const char* placed = buffer.PlaceText(text);
    T_Version version{7, 7, 7};
    const char* behind = nullptr;
    ASSERT_TRUE(FinishesWithoutFault([&] { behind = IDL_ParseVersionString(placed, &version); }));
    if (behind == nullptr) {
      EXPECT_EQ(0, version.version);
      EXPECT_EQ(0, version.revision);
      EXPECT_EQ(0, version.build);
    } else {
      EXPECT_GT(behind, placed);
      EXPECT_LE(behind, placed + text.size());
    }
  }
}

// Files in a fresh temporary folder, removed at the end.
class HostileVersionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "time_hostile_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    path_ = folder_ + "\\v.bin";
  }
  void TearDown() override {
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  bool Write(const std::string& content) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) return false;
    const bool whole = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && whole;
  }

  std::string folder_;
  std::string path_;
};

// Markers near the window's refill points and the file's last 128 bytes,
// names longer than the buffer, lines without an end: the name and the text
// stay inside the buffers they are given, terminated.
TEST_F(HostileVersionFiles, ReadsStayInsideTheBuffers) {
  XorShift64 rng(0x5EED0005);
  GuardedBuffer out(512);
  for (int i = 0; i < 300; ++i) {
    std::string content = HostileText(rng, {"x", "$", "$VE", "\n"}, 4, 3000);
    const size_t marker_at = content.size();
    // The "x" ends any partial marker of the bytes before it.
    content += "x$VER:" + HostileText(rng, kVersionPieces, 12, 400);
    content += HostileText(rng, {" ", "\n", std::string(1, '\0')}, 4, 200);
    SCOPED_TRACE("case " + std::to_string(i) + " marker at " + std::to_string(marker_at));
    ASSERT_TRUE(Write(content));

    T_Version plain{7, 7, 7};
    const bool found = IDL_ReadVersion(path_.c_str(), &plain);

    const size_t name_size = rng.Between(2, 40);
    char* name = out.Output(name_size);
    T_Version named{7, 7, 7};
    bool found_named = false;
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { found_named = IDL_ReadVersionName(path_.c_str(), &named, name, name_size); }));
    EXPECT_EQ(found, found_named);
    EXPECT_TRUE(out.TerminatedWithin(name_size));
    EXPECT_LE(strlen(name), name_size - 2);
    EXPECT_TRUE(out.FrontIntact());
    EXPECT_EQ(0, plain.Compare(named));

    const size_t text_size = rng.Between(1, 300);
    char* text = out.Output(text_size);
    bool has_marker = false;
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { has_marker = IDL_ReadVersionString(path_.c_str(), text, text_size); }));
    EXPECT_TRUE(out.TerminatedWithin(text_size));
    EXPECT_TRUE(out.FrontIntact());
    EXPECT_EQ(has_marker, text_size >= 2);
  }
}

// A marker followed by enough bytes is found wherever the window's refills
// put it.
TEST_F(HostileVersionFiles, MarkerIsFoundAcrossWindowRefills) {
  XorShift64 rng(0x5EED0006);
  GuardedBuffer out(64);
  for (int i = 0; i < 120; ++i) {
    const size_t before = i < 60 ? 880 + static_cast<size_t>(i) * 3 : rng.Between(0, 5000);
    std::string content(before, 'x');
    content += "$VER: name 3.14.15 ";
    content += std::string(128 + rng.Below(3), ' ');
    SCOPED_TRACE("marker at " + std::to_string(before));
    ASSERT_TRUE(Write(content));
    char* name = out.Output(8);
    T_Version version{};
    ASSERT_TRUE(IDL_ReadVersionName(path_.c_str(), &version, name, 8));
    EXPECT_STREQ("name", name);
    EXPECT_EQ(3, version.version);
    EXPECT_EQ(14, version.revision);
    EXPECT_EQ(15, version.build);
  }
}

}  // namespace
