// Path objects through the DLL: parsing, text form, ranges and editing.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "veltra/veltra.h"

namespace {

// One path's parts, each read on its own.
std::vector<std::string> Parts(Veltra_Path path) {
  std::vector<std::string> parts;
  // The count bounds the loop, so a path without parts gives an empty list.
  const int count = Veltra_NumOf_p(path);
  for (int i = 0; i < count; ++i) {
    char buffer[256];
    // A failed read still adds an element, so the later parts keep their positions and the
    // comparison shows which one could not be read.
    if (Veltra_ReadName_pisi(path, i, buffer, sizeof buffer) != 1) {
      parts.push_back("<unreadable>");
      continue;
    }
    parts.push_back(buffer);
  }
  return parts;
}

using PartList = std::vector<std::string>;

// Owns one handle and frees it at the end of the scope, also when an ASSERT leaves the test early.
// Two owners must not hold the same handle, or it would be freed twice.
struct PathOwner {
  explicit PathOwner(Veltra_Path made) : path(made) {}
  ~PathOwner() { Veltra_Free_p(path); }
  Veltra_Path path;
};

// A refused text gives an owner holding null, which the destructor may still pass on, as
// FreeAcceptsNull shows.
PathOwner Parse(const char* text) { return PathOwner(Veltra_AllocPath_ps(nullptr, text)); }

// A leading slash becomes a part of its own, while a leading backslash adds none. Repeated and
// trailing separators add no part either. A drive keeps its separator inside the part ("x:/"), but
// "x:y" has none and stays one plain name.
TEST(PathParseTest, SplitsTexts) {
  const std::string long127(127, 'x');
  // Named rather than built inside the table, because the case keeps just the pointer from
  // c_str().
  const std::string with127 = "a/" + long127;
  struct Case {
    const char* text;
    PartList parts;
  } cases[] = {
      {"/", {"/"}},
      {"", {}},
      {"a//b/", {"a", "b"}},
      {"\\a\\b", {"a", "b"}},
      {"//a", {"/", "a"}},
      {"a\\b/c", {"a", "b", "c"}},
      {"x:/y", {"x:/", "y"}},
      {"x:y", {"x:y"}},
      {"c:\\dir", {"c:\\", "dir"}},
      {"/a/../$v/x|y/{z}", {"/", "a", "..", "$v", "x|y", "{z}"}},
      {with127.c_str(), {"a", long127}},
  };
  for (const Case& c : cases) {
    PathOwner path = Parse(c.text);
    ASSERT_NE(path.path, nullptr) << c.text;
    EXPECT_EQ(Veltra_LastError(), 0);
    EXPECT_EQ(Parts(path.path), c.parts) << c.text;
  }
  PathOwner none(Veltra_AllocPath_ps(nullptr, nullptr));
  EXPECT_EQ(Veltra_NumOf_p(none.path), 0);
}

// A part of 128 bytes or more would otherwise vanish with everything after
// it, so that "dir/<long>" addressed "dir": the text is refused instead.
TEST(PathParseTest, OverlongPartRefusesTheWholeText) {
  const std::string long128(128, 'x');
  const std::string long200(200, 'y');
  for (const std::string& text :
       {"a/" + long128, "a/b/" + long200 + "/c", long128, "/" + long128}) {
    // Clears the code first, so that the 1 read below comes from this refusal and not from the
    // previous round.
    Veltra_SetError_hi(nullptr, 0);
    EXPECT_EQ(Veltra_AllocPath_ps(nullptr, text.c_str()), nullptr) << text.size();
    EXPECT_EQ(Veltra_LastError(), 1);
  }
  PathOwner path = Parse("keep");
  // "more" alone would be a valid part. That it does not turn up in the path shows the text is
  // refused before its first part is appended.
  EXPECT_EQ(Veltra_AddPath_pps(path.path, nullptr, ("more/" + long128).c_str()), 0);
  EXPECT_EQ(Veltra_InsertName_pis(path.path, 0, long200.c_str()), 0);
  EXPECT_EQ(Veltra_WriteName_pis(path.path, 0, long200.c_str()), 0);
  EXPECT_EQ(Parts(path.path), PartList({"keep"})) << "a refused text changes nothing";
}

TEST(PathTextTest, ReadsRangesAndSizes) {
  struct Case {
    const char* text;
    // A negative index counts from the place after the last part, which is -1. With three parts,
    // -2 becomes 3 - 2 + 1 = 2, which is "c".
    int index;
    // A negative count names the end in the same way: -1 runs through the last part, and -2 on
    // three parts ends before 3 - 2 + 1 = 2, so from index 1 just "b" is left. A count of 0 still
    // needs an index that holds a part.
    int count;
    const char* expected;  // null: the read fails
    // The size leaves out the terminator and counts one separator between each two parts, also
    // after the root. "/a/b" is 3 characters of parts plus 2 separators, so 5, although the text
    // written has 4.
    int size;              // -1: the size query fails
  } cases[] = {
      {"/a/b", 0, -1, "/a/b", 5},
      {"/a/b", 1, -1, "a/b", 3},
      {"/a/b", 0, 1, "/", 1},
      {"/a/b", 2, 1, "b", 1},
      {"a/b/c", 1, -2, "b", 1},
      {"a/b/c", 0, 0, "", 0},
      {"a/b/c", -2, 1, "c", 1},
      {"a/b/c", 3, 0, nullptr, -1},
      {"a/b/c", 5, 0, nullptr, -1},
      {"a/b/c", 2, 2, nullptr, -1},
      {"a/b/c", 3, 1, nullptr, -1},
      {"", 0, -1, nullptr, -1},
      {"", 0, 0, nullptr, -1},
  };
  for (const Case& c : cases) {
    PathOwner path = Parse(c.text);
    // The sentinel shows that a refused range leaves the buffer alone, unlike a buffer that is too
    // small, which is emptied.
    char buffer[64] = "untouched";
    const int read = Veltra_ReadName_piisi(path.path, c.index, c.count, buffer, sizeof buffer);
    if (c.expected != nullptr) {
      EXPECT_EQ(read, 1) << c.text << " " << c.index << "," << c.count;
      EXPECT_STREQ(buffer, c.expected) << c.text << " " << c.index << "," << c.count;
    } else {
      EXPECT_EQ(read, 0) << c.text << " " << c.index << "," << c.count;
      EXPECT_EQ(Veltra_LastError(), 1);
      EXPECT_STREQ(buffer, "untouched");
    }
    // Starts at a value no case expects, so the 0 after a failed query must have been written by
    // the call.
    int size = 99;
    const int sized = Veltra_ReadNameSize_piii(path.path, c.index, c.count, &size);
    EXPECT_EQ(sized, c.size >= 0 ? 1 : 0) << c.text << " " << c.index << "," << c.count;
    EXPECT_EQ(size, c.size >= 0 ? c.size : 0);
    if (c.size < 0) EXPECT_EQ(Veltra_LastError(), 16);
  }
}

TEST(PathTextTest, RootPartStandingInsideWritesNoSeparatorBeforeIt) {
  PathOwner path = Parse("a");
  ASSERT_EQ(Veltra_InsertName_pis(path.path, 1, "/"), 1);
  ASSERT_EQ(Veltra_InsertName_pis(path.path, 2, "x"), 1);
  char buffer[32];
  ASSERT_EQ(Veltra_ReadName_piisi(path.path, 0, -1, buffer, sizeof buffer), 1);
  // The three parts have 3 characters and the text has 4, so one separator is written for the two
  // gaps.
  EXPECT_STREQ(buffer, "a//x");
}

TEST(PathTextTest, ABufferWithoutRoomForTheTerminatorIsEmptied) {
  PathOwner path = Parse("abc/de");
  char buffer[8] = "xxxxxxx";
  // "abc" needs 4 bytes with its terminator, so 3 fails and 4 is the smallest size that works. The
  // joined "abc/de" needs 7 in the same way.
  EXPECT_EQ(Veltra_ReadName_pisi(path.path, 0, buffer, 3), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(Veltra_ReadName_pisi(path.path, 0, buffer, 4), 1);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(Veltra_ReadName_piisi(path.path, 0, -1, buffer, 6), 0);
  EXPECT_EQ(Veltra_ReadName_piisi(path.path, 0, -1, buffer, 7), 1);
  EXPECT_STREQ(buffer, "abc/de");
  int size = 0;
  EXPECT_EQ(Veltra_ReadNameSize_pii(path.path, 1, &size), 1);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(Veltra_ReadNameSize_pii(path.path, 2, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST(PathEditTest, AppendingAnAbsolutePathReplaces) {
  PathOwner ab = Parse("a/b");
  PathOwner made(Veltra_AllocPath_ps(ab.path, "/c"));
  EXPECT_EQ(Parts(made.path), PartList({"/", "c"}));
  // The base still gives "a" and "b" here, so the call above replaced them in the new path and not
  // in the base itself.
  PathOwner made2(Veltra_AllocPath_ps(ab.path, "c"));
  EXPECT_EQ(Parts(made2.path), PartList({"a", "b", "c"}));

  PathOwner a = Parse("a");
  PathOwner slash_b = Parse("/b");
  ASSERT_EQ(Veltra_AddPath_pps(a.path, slash_b.path, nullptr), 1);
  EXPECT_EQ(Parts(a.path), PartList({"/", "b"}));
  PathOwner a2 = Parse("a");
  ASSERT_EQ(Veltra_AddPath_pps(a2.path, nullptr, "c"), 1);
  EXPECT_EQ(Parts(a2.path), PartList({"a", "c"}));
  // The path's parts are taken as they stood before the call, and the text follows them: a, c,
  // then a, c again, then d.
  ASSERT_EQ(Veltra_AddPath_pps(a2.path, a2.path, "d"), 1) << "a path appended to itself";
  EXPECT_EQ(Parts(a2.path), PartList({"a", "c", "a", "c", "d"}));
}

TEST(PathEditTest, AddPathRangeAppliesTheRulePartByPart) {
  // The root in the middle has to be inserted, since parsing drops a doubled slash inside a text.
  PathOwner source = Parse("x");
  ASSERT_EQ(Veltra_InsertName_pis(source.path, 1, "/"), 1);
  ASSERT_EQ(Veltra_InsertName_pis(source.path, 2, "y"), 1);  // x, /, y
  PathOwner target = Parse("a");
  // "x" is appended to "a" first, then the root discards both, and "y" follows it.
  ASSERT_EQ(Veltra_AddPath_ppii(target.path, source.path, 0, -1), 1);
  EXPECT_EQ(Parts(target.path), PartList({"/", "y"}));
  // A null source and a range past the end both answer 1 here and leave the target as it was,
  // whereas InsertName_pipii answers 0 for both.
  EXPECT_EQ(Veltra_AddPath_ppii(target.path, nullptr, 0, 1), 1);
  EXPECT_EQ(Veltra_AddPath_ppii(target.path, source.path, 2, 5), 1);
  EXPECT_EQ(Parts(target.path), PartList({"/", "y"})) << "a refused range appends nothing";
}

TEST(PathEditTest, AllocRangeAndClone) {
  PathOwner path = Parse("/a/b");
  PathOwner middle(Veltra_AllocPath_pii(path.path, 1, 1));
  EXPECT_EQ(Parts(middle.path), PartList({"a"}));
  EXPECT_EQ(Veltra_AllocPath_pii(path.path, 2, 2), nullptr);
  EXPECT_EQ(Veltra_LastError(), 16) << "a range outside the path";
  // The clone is a handle of its own, so it needs its own owner. Equality looks at the parts, not
  // at the handles.
  PathOwner clone(Veltra_Clone_p(path.path));
  EXPECT_EQ(Veltra_IsEqual_pp(clone.path, path.path), 1);
  EXPECT_EQ(Veltra_IsEqual_pp(clone.path, middle.path), 0);
}

// A positive n drops parts from the end and a negative one from the front. Dropping all three is
// allowed; a fourth fails with code 2 and leaves the path whole.
TEST(PathEditTest, SubPath) {
  struct Case {
    int n;
    int result;
    PartList parts;
    int error;
  } cases[] = {
      {1, 1, {"/", "a"}, 0},       {-1, 1, {"a", "b"}, 0},   {3, 1, {}, 0},
      {-3, 1, {}, 0},              {4, 0, {"/", "a", "b"}, 2}, {-4, 0, {"/", "a", "b"}, 2},
      {0, 1, {"/", "a", "b"}, 9},
  };
  for (const Case& c : cases) {
    PathOwner path = Parse("/a/b");
    // The preset 9 tells a call that resets the code from one that leaves it: n = 0 succeeds
    // without touching it, the other successes set 0.
    Veltra_SetError_hi(nullptr, 9);
    EXPECT_EQ(Veltra_SubPath_pi(path.path, c.n), c.result) << c.n;
    EXPECT_EQ(Veltra_LastError(), c.error) << c.n;
    EXPECT_EQ(Parts(path.path), c.parts) << c.n;
  }
}

TEST(PathEditTest, InsertWriteRemove) {
  PathOwner path = Parse("a/b");
  // Writing replaces the one part at the index with all parts of the text, so "b" makes way for
  // three and the path grows from 2 to 4.
  ASSERT_EQ(Veltra_WriteName_pis(path.path, 1, "x/y/z"), 1);
  EXPECT_EQ(Parts(path.path), PartList({"a", "x", "y", "z"}));
  ASSERT_EQ(Veltra_WriteName_pis(path.path, 4, "end"), 1) << "index = count appends";
  ASSERT_EQ(Veltra_WriteName_pis(path.path, -1, "tail"), 1) << "-1 is the place after the last";
  EXPECT_EQ(Parts(path.path), PartList({"a", "x", "y", "z", "end", "tail"}));
  EXPECT_EQ(Veltra_WriteName_pis(path.path, 7, "no"), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
  ASSERT_EQ(Veltra_WriteName_pis(path.path, 0, ""), 1) << "an empty text changes nothing";

  ASSERT_EQ(Veltra_RemoveName_pii(path.path, 1, 3), 1);
  EXPECT_EQ(Parts(path.path), PartList({"a", "end", "tail"}));
  ASSERT_EQ(Veltra_RemoveName_pii(path.path, 9, 0), 1) << "count 0 whatever the index";
  // Index 2 is the last of three parts, so two cannot be removed from there and none is.
  EXPECT_EQ(Veltra_RemoveName_pii(path.path, 2, 2), 0);
  EXPECT_EQ(Veltra_LastError(), 1);

  ASSERT_EQ(Veltra_InsertName_pis(path.path, 0, "p/q"), 1);
  EXPECT_EQ(Parts(path.path), PartList({"p", "q", "a", "end", "tail"}));

  PathOwner other = Parse("m/n/o");
  ASSERT_EQ(Veltra_InsertName_pipii(path.path, 5, other.path, 1, -1), 1);
  EXPECT_EQ(Parts(path.path), PartList({"p", "q", "a", "end", "tail", "n", "o"}));
  // Index 6 holds the final "o", which gives way to m, n, o: seven parts become nine.
  ASSERT_EQ(Veltra_WriteName_pipii(path.path, 6, other.path, 0, 3), 1);
  EXPECT_EQ(Parts(path.path), PartList({"p", "q", "a", "end", "tail", "n", "m", "n", "o"}));
  ASSERT_EQ(Veltra_RemoveName_pii(path.path, 0, -1), 1);
  EXPECT_EQ(Parts(path.path), PartList({}));
  EXPECT_EQ(Veltra_InsertName_pipii(path.path, 0, nullptr, 0, 1), 0);
  EXPECT_EQ(Veltra_InsertName_pipii(path.path, 0, other.path, 1, 3), 0);
  EXPECT_EQ(Veltra_WriteName_pipii(path.path, 0, nullptr, 0, 1), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
}

// Parts are compared byte for byte, so case matters, but the separators of the source text do not:
// "/a" and "//a" both parse to the root and "a".
TEST(PathEditTest, EqualityComparesPartTexts) {
  struct Case {
    const char* a;
    const char* b;
    int equal;
  } cases[] = {{"a/b", "a\\b", 1}, {"/a", "//a", 1}, {"a", "A", 0}, {"a/b", "a", 0}, {"", "", 1}};
  for (const Case& c : cases) {
    PathOwner a = Parse(c.a);
    PathOwner b = Parse(c.b);
    EXPECT_EQ(Veltra_IsEqual_pp(a.path, b.path), c.equal) << c.a << " " << c.b;
  }
}

TEST(PathEditTest, FreeAcceptsNull) {
  // The preset 4 shows that freeing null still resets the code. A test therefore has to read
  // Veltra_LastError before an owner goes out of scope.
  Veltra_SetError_hi(nullptr, 4);
  Veltra_Free_p(nullptr);
  EXPECT_EQ(Veltra_LastError(), 0);
}

}  // namespace
