/*
 * Checks the wildcard matcher and its ';'-separated list form against tables of literal inputs
 * with the answer each must give. The single-pattern table comes first, since the list form cuts
 * its text into pieces and hands each one to that same matcher. A last test pins the length at
 * which a list piece is cut. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/pattern.h"

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(PatternTest, MatchPattern) {
  // Range ends and the name's character are folded to lower case, then compared as signed bytes.
  // So "[\xC0-\xCF]" becomes -32 to -17 and takes \xE9 (-23), while "[a-\xE9]" runs from 97 down
  // to -23 and holds nothing. "\xE9" "clair" is two literals because the hex escape would
  // otherwise take the "c" as a further digit.
  const MatchCase cases[] = {
      // Case and plain characters.
      {"*.TXT", "readme.txt", true},
      {"README.TXT", "readme.txt", true},
      {"readme.txt", "readme.tx", false},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      // "?"
      {"file?.*", "FILE1.doc", true},
      {"file?.*", "file.doc", false},
      {"a?c", "abc", true},
      {"?", "", false},
      // "*" and runs of "*" and "?"
      {"*", "", true},
      {"abc*", "abc", true},
      {"a**", "a", true},
      {"**", "", true},
      {"*?", "", false},
      {"?*", "", false},
      {"*?", "x", true},
      {"*.*", "noext", false},
      {"*a*b", "xxaYYb", true},
      {"*a*b", "xxab", true},
      {"*a*b", "xxabc", false},
      {"*[0-9]", "take7", true},
      {"*[0-9]", "take", false},
      {"a**b", "axb", true},
      {"a**b", "ab", false},  // a further "*" steps over one character
      {"*?x", "ax", true},
      {"*?x", "x", false},
      // Sets.
      {"[!a-c]*", "delta", true},
      {"[!a-c]*", "Alpha", false},
      {"[^a]", "b", true},
      {"[^a]", "a", false},
      {"[a-c]x", "Bx", true},
      {"[A-C]x", "bx", true},
      {"[abc]", "d", false},
      {"[]]x", "]x", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"[a-]", "b", false},
      {"[abc", "a", false},  // the pattern ends inside the set
      {"[]", "]", false},
      {"[a-c]", "", false},
      // Latin-1 letters and the signed ranges.
      {"\xC9*", "\xE9" "clair", true},
      {"\xDE", "\xFE", true},
      {"\xD7", "\xF7", false},  // the multiplication sign is no capital
      {"\x8A", "\x9A", false},  // nor are the Windows-1252 capitals
      {"[\xE0-\xEF]", "\xC9", true},
      {"[\xC0-\xCF]", "\xE9", true},
      {"[a-\xE9]", "b", false},  // from below 0x80 to above: empty
      {"[\x80-\xFF]x", "\xF0x", true},
      // Backslashes.
      {"a\\;b", "a;b", true},
      {"a\\;b", "a\\;b", false},
      {"a\\b", "a\\b", true},
      {"*\\;*", "x;y", true},
      {"*\\;", "x", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(IDL_MatchPattern(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
  // A null pattern or name counts as empty text.
  EXPECT_TRUE(IDL_MatchPattern(nullptr, ""));
  EXPECT_FALSE(IDL_MatchPattern("*.txt", nullptr));
}

TEST(PatternTest, MatchPatternList) {
  struct Case {
    const char* patterns;
    const char* name;
    uint32_t flags;
    bool matches;
  };
  // An escaped semicolon does not cut, and its backslash stays in the piece for the matcher to
  // read: "a\;b;c" gives "a\;b" and "c". A trailing ';' leaves an empty last piece, which matches
  // only an empty name. Flag 1 must still split the list.
  const Case cases[] = {
      {"*.exe;*.dll", "setup.EXE", 0, true},
      {"*.exe;*.dll", "x.DLL", 1, true},
      {"*.exe;*.dll", "x.txt", 0, false},
      {"a\\;b", "a;b", 0, true},
      {"a\\;b", "a", 0, false},
      {"a\\;b;c", "c", 0, true},
      {"a;b", "a", 0, true},
      {"a;b", "b", 1, true},
      {";x", "", 0, true},  // a leading ';' cuts: an empty first pattern
      {";x", "x", 0, true},
      {"x;", "", 0, true},
      {"x;", "y", 0, false},
      {"", "", 0, true},
      {"", "a", 0, false},
      {"*;", "anything", 0, true},
      // The whole text as one pattern.
      {"a;b", "a;b", kPatternWholeText, true},
      {"a;b", "a", kPatternWholeText, false},
      {"a\\;b", "a;b", kPatternWholeText, true},
      {"*.exe;*.dll", "x.dll", kPatternWholeText, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IDL_MatchPatternList(c.patterns, c.name, c.flags), c.matches)
        << "list \"" << c.patterns << "\" name \"" << c.name << "\" flags " << c.flags;
  }
  EXPECT_TRUE(IDL_MatchPatternList(nullptr, "", 0));
  EXPECT_FALSE(IDL_MatchPatternList(nullptr, "a", 0));
}

TEST(PatternTest, ListPatternsAreCutTo1999Characters) {
  std::string kept(1999, 'a');
  std::string list = kept + "b;z";
  // The first piece has 2000 characters and loses its "b", so 1999 letters match and the full 2000
  // do not.
  EXPECT_TRUE(IDL_MatchPatternList(list.c_str(), kept.c_str(), 0));
  EXPECT_FALSE(IDL_MatchPatternList(list.c_str(), (kept + "b").c_str(), 0));
  // The next piece starts behind the ';', not at the cut, so "z" is still reached.
  EXPECT_TRUE(IDL_MatchPatternList(list.c_str(), "z", 0));
  // The whole-text form is not cut.
  std::string whole = kept + "b";
  EXPECT_TRUE(IDL_MatchPatternList(whole.c_str(), whole.c_str(), kPatternWholeText));
}

}  // namespace
