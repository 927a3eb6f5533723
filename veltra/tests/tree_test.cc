// Containers, resolution and tree operations through the DLL.
#include <string>

#include <functional>

#include "veltra/testing/debug_capture.h"
#include "veltra/testing/memory_stream.h"
#include "veltra/testing/tree_fixture.h"

namespace {

using DirTreeTest = TreeFixture;

// The last argument of the removal call decides how a node with children is treated: with 0 the
// call is refused and the tree stays as it was, with 1 the whole subtree goes.
TEST_F(DirTreeTest, NestedDirectoriesAreMadeFoundWalkedAndRemoved) {
  MakeDirs({"a", "a/b", "a/b/c", "a/b2", "z"});
  EXPECT_EQ(Children(""), Names({"a", "z"}));
  EXPECT_EQ(Children("a"), Names({"b", "b2"}));
  EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, "a/b/c"), 1);
  // Backslashes separate parts just as slashes do, so both spellings must reach the same node.
  EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, "a\\b\\c"), 1);
  // A node c exists, but under a/b. The lookup goes part by part and does not search deeper, so
  // a/c is not found.
  EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, "a/c"), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  EXPECT_EQ(PathOf(home_, "a/b/c"), top_ + "/a/b/c");

  EXPECT_EQ(Veltra_Remove_tpsi(home_, nullptr, "a", 0), 0);
  EXPECT_EQ(Veltra_LastError(), 5);
  EXPECT_EQ(Children("a"), Names({"b", "b2"})) << "a refused removal changes nothing";
  // The leaf c has no children, so 0 is enough to remove it. Its ancestor a still holds b and b2,
  // which is why the next call needs 1.
  EXPECT_EQ(Veltra_Remove_tpsi(home_, nullptr, "a/b/c", 0), 1);
  EXPECT_EQ(Veltra_Remove_tpsi(home_, nullptr, "a", 1), 1);
  EXPECT_EQ(Children(""), Names({"z"}));
  EXPECT_EQ(Veltra_Remove_tpsi(home_, nullptr, "a", 1), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
}

TEST_F(DirTreeTest, MakingOverAnExistingNameFailsAndKeepsTheNode) {
  // The child "inner" is the witness: if a refused make had replaced "a" with a fresh node, the
  // listing at the end would come back empty.
  MakeDirs({"a", "a/inner"});
  EXPECT_EQ(Veltra_MakeDir_tps(home_, nullptr, "a"), 0);
  EXPECT_EQ(Veltra_LastError(), 7);
  EXPECT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "a"), 0);
  EXPECT_EQ(Veltra_LastError(), 7);
  EXPECT_EQ(Veltra_MakeMultiName_tps(home_, nullptr, "a"), 0);
  EXPECT_EQ(Veltra_LastError(), 7);
  EXPECT_EQ(Children("a"), Names({"inner"}));
  // Here the parent is what is lacking, so the code is 3 and not the 7 of a name that is taken.
  EXPECT_EQ(Veltra_MakeDir_tps(home_, nullptr, "missing/x"), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
}

// A make without any path part once read a name that does not exist.
TEST_F(DirTreeTest, MakeWithoutAPathPartIsRefused) {
  // Each case pairs a start with a text that names nothing to make. A lone backslash is answered
  // with 3 like null and empty texts, whereas a lone "/" without a start gives 7 in the next test.
  struct Case {
    bool with_home;
    const char* text;
  } cases[] = {{true, nullptr}, {true, ""}, {false, nullptr}, {false, ""}, {true, "\\"}};
  for (const Case& c : cases) {
    Veltra_Iterator start = c.with_home ? home_ : nullptr;
    EXPECT_EQ(Veltra_MakeDir_tps(start, nullptr, c.text), 0);
    EXPECT_EQ(Veltra_LastError(), 3);
    EXPECT_EQ(Veltra_MakeMultiName_tps(start, nullptr, c.text), 0);
    EXPECT_EQ(Veltra_AllocMakeDir_tpsi(start, nullptr, c.text, 0), nullptr);
  }
  // The same rule through the path argument: a path built from two nulls supplies no part either,
  // so the make has no name to use.
  Veltra_Path empty = Veltra_AllocPath_ps(nullptr, nullptr);
  EXPECT_EQ(Veltra_MakeAnonymous_tps(home_, empty, nullptr), 0);
  Veltra_Free_p(empty);
  EXPECT_EQ(Children(""), Names({}));
}

// A make or load whose last part is a step of the walk ("/" alone, "..")
// once put a child under that name, which no path reaches: "/" became a
// child of the root. The step leads to a node that is there, so the make
// answers "already exists" and the tree keeps its shape.
TEST_F(DirTreeTest, MakeOrLoadAtAStepIsRefused) {
  // "a" and "v" are the sources for the copy, move and save cases. "a" is left empty so that a
  // child wrongly put into it shows up in its listing.
  MakeDirs({"a"});
  ASSERT_EQ(Veltra_Make32Bit_tpsi(home_, nullptr, "v", 1), 1);
  // "a" is saved once up front; the load case replays these bytes at every step.
  veltra_test::MemoryStream saved;
  ASSERT_EQ(Veltra_Save_tpssav(home_, nullptr, "a", nullptr, &veltra_test::MemoryStream::Callback, &saved), 1);
  Veltra_Type dir_type = Veltra_AllocType_tps(home_, nullptr, "a");
  ASSERT_NE(dir_type, nullptr);
  const struct {
    const char* what;
    // A plain function pointer would not do, because several of the lambdas capture the saved
    // stream, the type or the fixture.
    std::function<int(Veltra_Iterator, const char*)> make;
  } makes[] = {
      {"dir", [](Veltra_Iterator it, const char* at) { return Veltra_MakeDir_tps(it, nullptr, at); }},
      {"multiname", [](Veltra_Iterator it, const char* at) { return Veltra_MakeMultiName_tps(it, nullptr, at); }},
      {"int", [](Veltra_Iterator it, const char* at) { return Veltra_Make32Bit_tpsi(it, nullptr, at, 1); }},
      {"string", [](Veltra_Iterator it, const char* at) { return Veltra_MakeString_tpss(it, nullptr, at, "x"); }},
      {"bin", [](Veltra_Iterator it, const char* at) { return Veltra_MakeBin_tpssi(it, nullptr, at, "xy", 2); }},
      {"by type", [&](Veltra_Iterator it, const char* at) { return Veltra_Make_tpsy(it, nullptr, at, dir_type); }},
      {"link", [](Veltra_Iterator it, const char* at) { return Veltra_MakeLink_tpsps(it, nullptr, at, nullptr, "/"); }},
      {"set", [](Veltra_Iterator it, const char* at) { return Veltra_Set32Bit_tpsi(it, nullptr, at, 1); }},
      {"exclusive dir", [](Veltra_Iterator it, const char* at) {
         // The 1 asks for a new node only, so an existing one counts as a failure. The iterator is
         // turned into the 0 or 1 the other entries return, and freed so that an unexpected
         // success leaks nothing.
         Veltra_Iterator made = Veltra_AllocMakeDir_tpsi(it, nullptr, at, 1);
         if (made == nullptr) return 0;
         Veltra_Free_t(made);
         return 1;
       }},
      {"copy", [&](Veltra_Iterator it, const char* at) {
         return Veltra_Copy_tpstpsiii(home_, nullptr, "a", it, nullptr, at, 0, 0, 1);
       }},
      {"copy of a value", [&](Veltra_Iterator it, const char* at) {
         return Veltra_Copy_tpstpsiii(home_, nullptr, "v", it, nullptr, at, 0, 0, 0);
       }},
      {"move", [&](Veltra_Iterator it, const char* at) {
         return Veltra_Move_tpstpsi(home_, nullptr, "a", it, nullptr, at, 0);
       }},
      {"load", [&](Veltra_Iterator it, const char* at) {
         // A new stream is built for each call, so reading at one step cannot leave the next step
         // with a partly consumed stream.
         veltra_test::MemoryStream in(saved.bytes);
         return Veltra_Load_tpssav(it, nullptr, at, nullptr, &veltra_test::MemoryStream::Callback, &in);
       }},
  };
  // Each step ends on a node that already exists instead of on a new name. "/" is tried with and
  // without a start, because a leading slash must lead to the top either way.
  const struct {
    const char* at;
    bool from_home;
  } steps[] = {{"/", false}, {"/", true}, {"..", true}, {"a/..", true}, {"/..", false}};
  // The count is measured rather than written down, since the top level holds at least the
  // fixture's own directory and may hold more. It is taken before the loop so that each make is
  // compared with the untouched state.
  const int top_members = Veltra_GetMembers_tps(nullptr, nullptr, "/");
  for (const auto& make : makes) {
    for (const auto& step : steps) {
      const std::string what = std::string(make.what) + " at " + step.at;
      EXPECT_EQ(make.make(step.from_home ? home_ : nullptr, step.at), 0) << what;
      // Just a failure code is demanded here, as the operations need not agree on which one. The
      // exact value is pinned for the plain directory make after the loops.
      EXPECT_NE(Veltra_LastError(), 0) << what;
      EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/"), top_members) << what;
      // Checking after each call, not once at the end, ties a damaged tree to the operation and
      // step named in the message. It also shows that a refused move leaves its source "a" in
      // place.
      EXPECT_EQ(Children(""), Names({"a", "v"})) << what;
      EXPECT_EQ(Children("a"), Names({})) << what;
    }
  }
  EXPECT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/"), 0);
  EXPECT_EQ(Veltra_LastError(), 7);
  // Make or reuse: the root is a "dir" that is there.
  Veltra_Iterator root = Veltra_AllocMakeDir_tpsi(nullptr, nullptr, "/", 0);
  EXPECT_NE(root, nullptr);
  EXPECT_EQ(Veltra_LastError(), 0);
  EXPECT_EQ(Veltra_IsRoot_tps(root, nullptr, nullptr), 1);
  Veltra_Free_t(root);
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/"), top_members);
  Veltra_Free_y(dir_type);
}

// "dir/<long name>" once addressed "dir" itself, so a remove deleted it.
TEST_F(DirTreeTest, OverlongPartInAnAddressFindsNothing) {
  // "keep" proves that "dir" itself was neither removed nor replaced when the overlong address was
  // used with the recursive removal below.
  MakeDirs({"dir", "dir/keep"});
  // 128 characters is one more than a part may have. The part must not be dropped or cut short,
  // because the address would then mean "dir" or some other node.
  const std::string longer = "dir/" + std::string(128, 'n');
  EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, longer.c_str()), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  EXPECT_EQ(Veltra_Remove_tpsi(home_, nullptr, longer.c_str(), 1), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  EXPECT_EQ(Veltra_MakeDir_tps(home_, nullptr, longer.c_str()), 0);
  EXPECT_EQ(Veltra_AllocIterator_tps(home_, nullptr, longer.c_str()), nullptr);
  EXPECT_EQ(Children("dir"), Names({"keep"}));
  // 127 characters is the longest part that is accepted, so the two lengths together fix the limit
  // from both sides.
  const std::string fits = "dir/" + std::string(127, 'n');
  EXPECT_EQ(Veltra_MakeDir_tps(home_, nullptr, fits.c_str()), 1);
}

TEST_F(DirTreeTest, ResolutionOfNullEmptyParentAndAbsoluteTexts) {
  MakeDirs({"a", "a/b"});
  Veltra_Iterator b = Veltra_AllocIterator_tps(home_, nullptr, "a/b");
  ASSERT_NE(b, nullptr);
  // The iterator alone designates its own place. An iterator made on a
  // container stands inside it; its parent position designates the same
  // container as a child, so an empty text and ".." both stay on b.
  EXPECT_EQ(PathOf(b, nullptr), top_ + "/a/b");
  Veltra_Iterator parent = Veltra_AllocIterator_tpsi(b, nullptr, "", 0);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(PathOf(parent, nullptr), top_ + "/a/b");
  EXPECT_EQ(Veltra_Begin_t(parent), 1) << "it stands at b in a, whose children it walks";
  EXPECT_EQ(Name(parent), "b");
  Veltra_Free_t(parent);
  EXPECT_EQ(PathOf(b, ".."), top_ + "/a/b");
  // The first ".." only leaves the inside of b for its place in a, and the second reaches a. Hence
  // two steps give a from an iterator, while the text "a/b/.." on the next line needs one.
  EXPECT_EQ(PathOf(b, "../.."), top_ + "/a");
  EXPECT_EQ(PathOf(home_, "a/b/.."), top_ + "/a");
  EXPECT_EQ(PathOf(home_, "a/.."), top_);
  EXPECT_EQ(PathOf(b, top_.c_str()), top_) << "a leading / starts at the top";

  // With no start and no path, a null text means the root itself. An empty text means one step up,
  // which the root does not have, so the call further down fails with 6.
  Veltra_Iterator root = Veltra_AllocIterator_tps(nullptr, nullptr, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Veltra_IsRoot_tps(root, nullptr, nullptr), 1);
  EXPECT_EQ(PathOf(root, nullptr), "/");
  EXPECT_EQ(Veltra_AllocIterator_tps(nullptr, nullptr, ""), nullptr);
  EXPECT_EQ(Veltra_LastError(), 6) << "no start and an empty text: the root's parent";
  EXPECT_EQ(Veltra_IsExists_tps(root, nullptr, ".."), 0);
  EXPECT_EQ(Veltra_LastError(), 6);
  Veltra_Free_t(root);
  Veltra_Free_t(b);
}

TEST_F(DirTreeTest, ParentModeNeedsAllButTheLastPart) {
  MakeDirs({"a"});
  // The last part may be absent, so "a/missing" passes on the strength of "a" alone. In
  // "missing/x" the absent part comes first and the answer is code 3.
  EXPECT_EQ(Veltra_IsParentExists_tps(home_, nullptr, "a/missing"), 1);
  EXPECT_EQ(Veltra_IsParentExists_tps(home_, nullptr, "missing/x"), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
}

TEST_F(DirTreeTest, MakeDirTreeMakesWhatIsMissing) {
  MakeDirs({"a"});
  EXPECT_EQ(Veltra_MakeDirTree_tps(home_, nullptr, "a/b/c"), 1);
  EXPECT_EQ(Children("a"), Names({"b"}));
  EXPECT_EQ(Children("a/b"), Names({"c"}));
  // Repeating the call succeeds with nothing left to make, unlike the plain make, which answers 7
  // for a name that exists.
  EXPECT_EQ(Veltra_MakeDirTree_tps(home_, nullptr, "a/b/c"), 1);
  EXPECT_EQ(Children("a/b"), Names({"c"}));
  // An absolute path object without a start iterator is answered with 1 although /nowhere does not
  // come into being, so a caller cannot take the 1 as proof that the nodes exist. The relative
  // path below, started from home_, does create both of its parts.
  Veltra_Path absolute = Veltra_AllocPath_ps(nullptr, "/nowhere/x");
  EXPECT_EQ(Veltra_MakeDirTree_tps(nullptr, absolute, nullptr), 1);
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/nowhere"), 0);
  Veltra_Free_p(absolute);
  Veltra_Path relative = Veltra_AllocPath_ps(nullptr, "p/q");
  EXPECT_EQ(Veltra_MakeDirTree_tps(home_, relative, nullptr), 1);
  EXPECT_EQ(Children("p"), Names({"q"}));
  Veltra_Free_p(relative);
}

TEST_F(DirTreeTest, AllocMakeReusesOnlyTheSameKind) {
  MakeDirs({"d"});
  ASSERT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "anon"), 1);
  // The last argument selects between reuse (0) and new only (1). Reusing the directory clears the
  // error to 0, the same call with 1 gives 7, and a node of another kind is refused with 4 even
  // when reuse is allowed.
  Veltra_Iterator it = Veltra_AllocMakeDir_tpsi(home_, nullptr, "d", 0);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(Veltra_LastError(), 0);
  EXPECT_EQ(Veltra_IsRoot_tps(it, nullptr, nullptr), 0);
  EXPECT_EQ(PathOf(it, nullptr), top_ + "/d");
  Veltra_Free_t(it);
  EXPECT_EQ(Veltra_AllocMakeDir_tpsi(home_, nullptr, "d", 1), nullptr);
  EXPECT_EQ(Veltra_LastError(), 7);
  EXPECT_EQ(Veltra_AllocMakeDir_tpsi(home_, nullptr, "anon", 0), nullptr);
  EXPECT_EQ(Veltra_LastError(), 4);
  Veltra_Iterator made = Veltra_AllocMakeMultiName_tpsi(home_, nullptr, "multi", 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Veltra_Begin_t(made), 0) << "a new container stands ready for begin";
  Veltra_Free_t(made);
  Veltra_Iterator again = Veltra_AllocMakeAnonymous_tpsi(home_, nullptr, "anon", 0);
  EXPECT_NE(again, nullptr);
  Veltra_Free_t(again);
}

TEST_F(DirTreeTest, QueriesOnMissingAddressesReportNotFound) {
  // The calls run while the table is being filled, so the error code of all but the last is
  // overwritten; that is why codes are checked separately below. Note that IsEmpty answers 1 for a
  // missing node, so only the error code tells it from an empty one. Position and NumOfNameParts
  // use -1, since 0 is a valid position.
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"GetMembers", Veltra_GetMembers_tps(home_, nullptr, "missing"), 0},
      {"IsEmpty", Veltra_IsEmpty_tps(home_, nullptr, "missing"), 1},
      {"IsExists", Veltra_IsExists_tps(home_, nullptr, "missing"), 0},
      {"Position", Veltra_Position_tps(home_, nullptr, "missing"), -1},
      {"IsDir", Veltra_IsDir_tps(home_, nullptr, "missing"), 0},
      {"NumOfNameParts", Veltra_NumOfNameParts_tps(home_, nullptr, "missing"), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // Each of them left public code 3; check it right after one call.
  Veltra_GetMembers_tps(home_, nullptr, "missing");
  EXPECT_EQ(Veltra_LastError(), 3);
  Veltra_IsEmpty_tps(home_, nullptr, "missing");
  EXPECT_EQ(Veltra_LastError(), 3);
  Veltra_Position_tps(home_, nullptr, "missing");
  EXPECT_EQ(Veltra_LastError(), 3);
}

TEST_F(DirTreeTest, StructuralTestsAndTypes) {
  MakeDirs({"d", "d/e"});
  ASSERT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "anon"), 1);
  EXPECT_EQ(Veltra_IsDir_tps(home_, nullptr, "d"), 1);
  EXPECT_EQ(Veltra_IsAnonymous_tps(home_, nullptr, "d"), 0);
  EXPECT_EQ(Veltra_IsAnonymous_tps(home_, nullptr, "anon"), 1);
  EXPECT_EQ(Veltra_IsLink_tps(home_, nullptr, "d"), 0);
  EXPECT_EQ(Veltra_GetMembers_tps(home_, nullptr, "d"), 1);
  EXPECT_EQ(Veltra_IsEmpty_tps(home_, nullptr, "d/e"), 1);

  Veltra_Type dir = Veltra_AllocType_si("dir", 0);
  Veltra_Type anon = Veltra_AllocType_tps(home_, nullptr, "anon");
  char text[32];
  ASSERT_EQ(Veltra_ReadString_ysi(anon, text, sizeof text), 1);
  EXPECT_STREQ(text, "anonymous");
  EXPECT_EQ(Veltra_IsType_tpsy(home_, nullptr, "d", dir), 1);
  EXPECT_EQ(Veltra_IsType_tpsy(home_, nullptr, "anon", dir), 0);
  EXPECT_EQ(Veltra_IsEqual_tpsiys(home_, nullptr, "d/e", 1, dir, nullptr), 1);
  // Type names are compared with case, so "Anonymous" does not match.
  EXPECT_EQ(Veltra_IsEqual_tpsiys(home_, nullptr, "anon", 0, nullptr, "anonymous"), 1);
  EXPECT_EQ(Veltra_IsEqual_tpsiys(home_, nullptr, "anon", 0, nullptr, "Anonymous"), 0);
  Veltra_Free_y(anon);
  Veltra_Free_y(dir);

  // The number after an address chooses what is compared: with 1 "d/e" stands for its parent d and
  // equals it, with 0 it stands for itself and does not.
  EXPECT_EQ(Veltra_IsEqual_tpsitpsi(home_, nullptr, "d/e", 1, home_, nullptr, "d", 0), 1);
  EXPECT_EQ(Veltra_IsEqual_tpsitpsi(home_, nullptr, "d/e", 0, home_, nullptr, "d", 0), 0);
  // The three answers fit one rule: 1 when the second address lies within the container that holds
  // the first. For d that container is home_, which holds both anon and d/e; for d/e it is d,
  // which does not hold anon.
  EXPECT_EQ(Veltra_IsInfinite_tpstps(home_, nullptr, "d", home_, nullptr, "anon"), 1)
      << "two children of one container";
  EXPECT_EQ(Veltra_IsInfinite_tpstps(home_, nullptr, "d", home_, nullptr, "d/e"), 1);
  EXPECT_EQ(Veltra_IsInfinite_tpstps(home_, nullptr, "d/e", home_, nullptr, "anon"), 0);
}

TEST_F(DirTreeTest, NamesAndResultPaths) {
  MakeDirs({"abc", "abc/de"});
  // The filler makes a write visible. "abc" needs four bytes with its terminator, so a size of 3
  // fails with code 10 and still leaves an empty text rather than the old content or a cut name.
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(Veltra_ReadName_tpssi(home_, nullptr, "abc", buffer, 3), 0);
  EXPECT_EQ(Veltra_LastError(), 10);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(Veltra_ReadName_tpssi(home_, nullptr, "abc", buffer, 4), 1);
  EXPECT_STREQ(buffer, "abc");
  int size = -1;
  // The size of a single name leaves out the terminator: "de" gives 2, so a buffer for it needs 3.
  EXPECT_EQ(Veltra_ReadNameSize_tpsi(home_, nullptr, "abc/de", &size), 1);
  EXPECT_EQ(size, 2);

  const std::string expected = top_ + "/abc/de";
  EXPECT_EQ(Veltra_ReadNameSize_tpsiii(home_, nullptr, "abc/de", 0, -1, &size), 1);
  EXPECT_EQ(size, static_cast<int>(expected.size()) + 1) << "the root part counts one byte more";
  // The parts are the root, the fixture's directory, abc and de. Counted from 0, abc is part 2, so
  // start 2 with count 2 reads "abc/de" below.
  EXPECT_EQ(Veltra_NumOfNameParts_tps(home_, nullptr, "abc/de"), 4);
  char part[32];
  EXPECT_EQ(Veltra_ReadName_tpsiisi(home_, nullptr, "abc/de", 2, 2, part, sizeof part), 1);
  EXPECT_STREQ(part, "abc/de");
  // Reading a range of parts differs from reading one name: a buffer that is too small still gives
  // 1, with an empty text. The caller must therefore check the size or the text, not just the
  // result.
  char small[4] = "xyz";
  EXPECT_EQ(Veltra_ReadName_tpsiisi(home_, nullptr, "abc/de", 0, -1, small, sizeof small), 1);
  EXPECT_EQ(small[0], 0) << "a path that does not fit reads as an empty text";

  Veltra_Path path = Veltra_AllocResultPath_tps(home_, nullptr, "abc/de");
  ASSERT_NE(path, nullptr);
  char text[128];
  ASSERT_EQ(Veltra_ReadName_piisi(path, 0, -1, text, sizeof text), 1);
  EXPECT_EQ(std::string(text), expected);
  Veltra_Iterator found = Veltra_AllocIterator_tps(nullptr, path, nullptr);
  EXPECT_NE(found, nullptr) << "a result path addresses its node again";
  Veltra_Free_t(found);
  Veltra_Free_p(path);

  Veltra_Iterator root = Veltra_AllocIterator_tps(nullptr, nullptr, nullptr);
  // The root counts as one part in a path, yet asking for its name fails with 1. Code that walks
  // the parts must not expect a name for each.
  EXPECT_EQ(Veltra_NumOfNameParts_tps(root, nullptr, nullptr), 1);
  EXPECT_EQ(Veltra_ReadName_tpssi(root, nullptr, nullptr, buffer, sizeof buffer), 0)
      << "the top container has no name of its own";
  EXPECT_EQ(Veltra_LastError(), 1);
  Veltra_Free_t(root);
}

TEST_F(DirTreeTest, PrintWritesTheNodesPath) {
  MakeDirs({"p"});
  DebugCapture capture;
  Veltra_Print_tps(home_, nullptr, "p");
  EXPECT_EQ(capture.Take(), top_ + "/p");
  Veltra_Print_t(nullptr);
  EXPECT_EQ(capture.Take(), "veltra_iterator(NULL)");
  // Three nulls print as a null iterator here, while the same arguments to AllocIterator yield the
  // root.
  Veltra_Print_tps(nullptr, nullptr, nullptr);
  EXPECT_EQ(capture.Take(), "veltra_iterator(NULL)");
  Veltra_Print_t(home_);
  EXPECT_EQ(capture.Take(), top_);
}

using IteratorTest = TreeFixture;

TEST_F(IteratorTest, WalksInInsertionOrder) {
  MakeDirs({"c", "c/one", "c/two", "c/three"});
  Veltra_Iterator it = Veltra_AllocIterator_tps(home_, nullptr, "c");
  ASSERT_NE(it, nullptr);
  Names seen;
  // Begin and Next both return 1 while there is a current child, so one variable drives the loop
  // and an empty container skips the body.
  for (int more = Veltra_Begin_t(it); more; more = Veltra_Next_t(it)) seen.push_back(Name(it));
  EXPECT_EQ(seen, Names({"one", "two", "three"}));
  EXPECT_EQ(Veltra_Next_t(it), 0);
  EXPECT_EQ(Veltra_LastError(), 0) << "running out is no failure";

  // The mode says where the index counts from: -1 from the last child, 1 from the first, 0 from
  // the current one. With one, two, three, index 0 from the end is "three", and one step on from
  // "one" is "two".
  EXPECT_EQ(Veltra_Begin_tii(it, 0, -1), 1);
  EXPECT_EQ(Name(it), "three");
  // Back to the first child, because the relative mode on the next line depends on where the
  // iterator stands.
  Veltra_Begin_t(it);
  EXPECT_EQ(Veltra_Begin_tii(it, 1, 0), 1);
  EXPECT_EQ(Name(it), "two");
  EXPECT_EQ(Veltra_Begin_tii(it, 2, 1), 1);
  EXPECT_EQ(Name(it), "three");
  EXPECT_EQ(Veltra_Begin_ti(it, 3), 0);
  EXPECT_EQ(Veltra_Begin_tii(it, 5, -1), 0);
  EXPECT_EQ(Veltra_Find_ts(it, "two"), 1);
  // Find compares the exact name, so "Two" fails. Match takes a pattern and ignores case, but only
  // looks from the current child onward, which is why Begin has to come before the second attempt.
  EXPECT_EQ(Veltra_Find_ts(it, "Two"), 0);
  EXPECT_EQ(Veltra_Match_ts(it, "T*"), 0) << "match starts at the current child";
  Veltra_Begin_t(it);
  EXPECT_EQ(Veltra_Match_ts(it, "T*"), 1) << "case-insensitive from the first";
  EXPECT_EQ(Name(it), "two");
  // The number passed with the path picks which part serves as the name to find: part 1 of
  // "x/three" is "three". Part 2 does not exist, so the call fails with code 1.
  Veltra_Path path = Veltra_AllocPath_ps(nullptr, "x/three");
  EXPECT_EQ(Veltra_Find_tpi(it, path, 1), 1);
  EXPECT_EQ(Name(it), "three");
  EXPECT_EQ(Veltra_Find_tpi(it, path, 2), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
  Veltra_Free_p(path);
  Veltra_Free_t(it);
}

TEST_F(IteratorTest, EmptyDirectoryAndCloneEqualityParentEnter) {
  MakeDirs({"e", "f", "f/g"});
  Veltra_Iterator empty = Veltra_AllocIterator_tps(home_, nullptr, "e");
  EXPECT_EQ(Veltra_Begin_t(empty), 0);
  EXPECT_EQ(Veltra_LastError(), 0);
  EXPECT_EQ(PathOf(empty, nullptr), top_ + "/e");

  Veltra_Iterator f = Veltra_AllocIterator_tps(home_, nullptr, "f");
  Veltra_Begin_t(f);
  // The clone keeps a position of its own. Moving it past g, the one child of f, leaves the
  // original standing on g, and the two stop being equal.
  Veltra_Iterator clone = Veltra_Clone_t(f);
  EXPECT_EQ(Veltra_IsEqual_tt(f, clone), 1);
  Veltra_Next_t(clone);
  EXPECT_EQ(Veltra_IsEqual_tt(f, clone), 0);
  // A recognisable code is planted first to show that comparing with null is an ordinary "no" that
  // leaves the error state alone. Cloning null, in contrast, sets code 1.
  Veltra_SetError_hi(nullptr, 9);
  EXPECT_EQ(Veltra_IsEqual_tt(f, nullptr), 0);
  EXPECT_EQ(Veltra_LastError(), 9);
  EXPECT_EQ(Veltra_Clone_t(nullptr), nullptr);
  EXPECT_EQ(Veltra_LastError(), 1);

  // Zero steps up gives an equal iterator at the same place, not a failure; it is a separate
  // object and is freed with the others below.
  Veltra_Iterator same = Veltra_AllocParent_ti(f, 0);
  EXPECT_EQ(Veltra_IsEqual_tt(f, same), 1);
  Veltra_Iterator up = Veltra_AllocParent_ti(f, 1);
  EXPECT_EQ(PathOf(up, nullptr), top_ + "/f");
  Veltra_Iterator inside = Veltra_AllocEnter_t(f);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(PathOf(inside, nullptr), top_ + "/f/g");
  Veltra_Iterator root = Veltra_AllocIterator_tps(nullptr, nullptr, nullptr);
  EXPECT_EQ(Veltra_AllocParent_ti(root, 1), nullptr);
  EXPECT_EQ(Veltra_LastError(), 6);
  EXPECT_EQ(Veltra_AllocEnter_t(empty), nullptr) << "nothing current to enter";
  EXPECT_EQ(Veltra_LastError(), 4);
  for (Veltra_Iterator it : {empty, f, clone, same, up, inside, root}) Veltra_Free_t(it);
  Veltra_Free_t(nullptr);
}

TEST_F(IteratorTest, RemovingThroughTheOwnIteratorMovesItOn) {
  MakeDirs({"r", "r/a", "r/b", "r/c", "r/d"});
  Veltra_Iterator it = Veltra_AllocIterator_tps(home_, nullptr, "r");
  // The walk starts on b. With no path and no text the removal acts on the current child and moves
  // on to the next, so c and d follow in the loop. It does not wrap round, which is why a
  // survives.
  ASSERT_EQ(Veltra_Begin_ti(it, 1), 1);
  EXPECT_EQ(Veltra_Remove_tpsi(it, nullptr, nullptr, 0), 1);
  EXPECT_EQ(Name(it), "c");
  while (Veltra_Remove_tpsi(it, nullptr, nullptr, 0) == 1) {
  }
  EXPECT_EQ(Veltra_LastError(), 4) << "no current child left: nothing to remove";
  EXPECT_EQ(Children("r"), Names({"a"}));
  Veltra_Free_t(it);
}

TEST_F(IteratorTest, RemoveSeveral) {
  MakeDirs({"r", "r/a", "r/b", "r/c", "r/d"});
  // Start index, counting mode and number of nodes: from index 1, two nodes, so b and c go.
  EXPECT_EQ(Veltra_Remove_tpsiiii(home_, nullptr, "r", 1, 1, 2, 0), 1);
  EXPECT_EQ(Children("r"), Names({"a", "d"}));
  // Starting at the last child there is just d to take before the children run out. The call
  // returns 0, but d stays removed: a failure part way is not rolled back.
  EXPECT_EQ(Veltra_Remove_tpsiiii(home_, nullptr, "r", 0, -1, 3, 0), 0);
  EXPECT_EQ(Veltra_LastError(), 14) << "ran past the last child";
  EXPECT_EQ(Children("r"), Names({"a"}));
  // If the starting child does not exist, nothing is removed and the code is 3. A count of 0 from
  // a valid start is a success that does nothing.
  EXPECT_EQ(Veltra_Remove_tpsiiii(home_, nullptr, "r", 5, 1, 1, 0), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  EXPECT_EQ(Veltra_Remove_tpsiiii(home_, nullptr, "r", 0, 1, 0, 0), 1);
  EXPECT_EQ(Children("r"), Names({"a"}));
}

TEST_F(IteratorTest, PositionsAndMovingAmongSiblings) {
  MakeDirs({"s", "s/A", "s/B", "s/C", "s/D"});
  EXPECT_EQ(Veltra_Position_tps(home_, nullptr, "s/D"), 3);
  // Mode -1 counts back from the end, so the last child D is at 0. An unknown mode such as 7 gives
  // -1.
  EXPECT_EQ(Veltra_Position_tpsi(home_, nullptr, "s/D", -1), 0);
  EXPECT_EQ(Veltra_Position_tpsi(home_, nullptr, "s/D", 7), -1);

  // The rows run in sequence on one container, so each order starts from the one before and rows
  // cannot be swapped. From B C D A, for example, -3 relative to A at position 3 gives 0 and puts
  // A in front again.
  struct Case {
    const char* node;
    int index;
    int mode;
    Names order;
  } cases[] = {
      {"s/A", 2, 1, {"B", "A", "C", "D"}},   // before the child at 2 as counted before
      {"s/A", 0, -1, {"B", "C", "D", "A"}},  // n - 0: to the end
      {"s/D", 1, 0, {"B", "C", "D", "A"}},   // c + 1: stays
      {"s/A", -3, 0, {"A", "B", "C", "D"}},
      {"s/C", 9, 3, {"A", "B", "C", "D"}},   // another mode: nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Veltra_MovePosition_tpsii(home_, nullptr, c.node, c.index, c.mode), 1) << c.node;
    EXPECT_EQ(Children("s"), c.order) << c.node << " " << c.index << " " << c.mode;
  }
  // With four children, index 5 lies beyond even the place after the last one, so the move is
  // refused with 14.
  EXPECT_EQ(Veltra_MovePosition_tpsii(home_, nullptr, "s/A", 5, 1), 0);
  EXPECT_EQ(Veltra_LastError(), 14);
}

TEST_F(IteratorTest, ChildSelectionByIndexAndMode) {
  MakeDirs({"s", "s/A", "s/B", "s/C"});
  // Mode 1 counts from the first child and -1 from the last. With three children, 0 to 2 are valid
  // in either direction; 3 and -1 select nothing.
  struct Case {
    int index;
    int mode;
    const char* name;  // null: no such child
  } cases[] = {{0, 1, "A"}, {2, 1, "C"}, {3, 1, nullptr}, {0, -1, "C"},
               {2, -1, "A"}, {3, -1, nullptr}, {-1, 1, nullptr}};
  for (const Case& c : cases) {
    Veltra_Iterator it = Veltra_AllocIterator_tpsiii(home_, nullptr, "s", c.index, c.mode, 0);
    EXPECT_EQ(Veltra_IsExists_tpsii(home_, nullptr, "s", c.index, c.mode), c.name ? 1 : 0);
    if (c.name == nullptr) {
      EXPECT_EQ(it, nullptr) << c.index << " " << c.mode;
      continue;
    }
    ASSERT_NE(it, nullptr) << c.index << " " << c.mode;
    EXPECT_EQ(Name(it), c.name);
    Veltra_Free_t(it);
  }
  // The loop's existence check ran after each allocation and may have replaced its error code, so
  // the failing call is repeated. It returns null, hence there is nothing to free.
  Veltra_AllocIterator_tpsiii(home_, nullptr, "s", 3, 1, 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  // Mode 0 ignores child selection and takes the addressed node itself.
  Veltra_Iterator itself = Veltra_AllocIterator_tpsiii(home_, nullptr, "s/B", 0, 0, 0);
  ASSERT_NE(itself, nullptr);
  EXPECT_EQ(Name(itself), "B");
  Veltra_Iterator followed = Veltra_AllocIterator_tpsiii(home_, nullptr, "s", 1, 1, 1);
  EXPECT_EQ(PathOf(followed, nullptr), top_ + "/s/B");
  EXPECT_EQ(Veltra_Begin_t(followed), 0) << "followed into the empty B";
  for (Veltra_Iterator it : {itself, followed}) Veltra_Free_t(it);
}

TEST_F(IteratorTest, ParentStepsTouchAndEventSwitches) {
  MakeDirs({"a", "a/b", "a/b/c"});
  Veltra_Iterator c = Veltra_AllocIterator_tps(home_, nullptr, "a/b/c");
  Veltra_Iterator two = Veltra_AllocParent_ti(c, 2);
  EXPECT_EQ(PathOf(two, nullptr), top_ + "/a/b") << "from inside c: c, then b";
  Veltra_Iterator negative = Veltra_AllocParent_ti(c, -4);
  EXPECT_EQ(PathOf(negative, nullptr), top_ + "/a/b/c") << "a negative count is one step";
  EXPECT_EQ(Veltra_Touch_tps(home_, nullptr, "a/b"), 1);
  EXPECT_EQ(Veltra_Touch_tps(home_, nullptr, "a/x"), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  EXPECT_EQ(Veltra_DisableNotify_t(c), 1);
  EXPECT_EQ(Veltra_EnableNotify_t(c), 1);
  // The notification switches accept a null iterator and answer 1, whereas Begin on null fails
  // with code 1.
  EXPECT_EQ(Veltra_EnableNotify_t(nullptr), 1);
  EXPECT_EQ(Veltra_DisableNotify_t(nullptr), 1);
  EXPECT_EQ(Veltra_Begin_t(nullptr), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
  for (Veltra_Iterator it : {c, two, negative}) Veltra_Free_t(it);
}

using AnonymousTest = TreeFixture;

TEST_F(AnonymousTest, ChildrenByPositionAndNegativeIndex) {
  ASSERT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "l"), 1);
  // The names given here are not kept: a child of this container is known by its position, and "."
  // appends. The markers made below are what identifies each child afterwards.
  for (const char* name : {"l/x", "l/.", "l/."}) {
    ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, name), 1) << name;
  }
  // Children are told apart by a marker child inside each.
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "l/0/x"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "l/1/y"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "l/2/z"), 1);

  // "#<" selects the first child; ".", ">#", "-0" and "-" the last. "-1" is the one before the
  // last, so of three children it is position 1. Text after leading digits is ignored, as in
  // "1abc", while 3, -3 and a text without digits find nothing.
  struct Case {
    const char* address;
    const char* marker;  // null: not found
  } cases[] = {
      {"l/#<", "x"}, {"l/.", "z"},  {"l/>#", "z"}, {"l/-0", "z"}, {"l/-", "z"},
      {"l/-1", "y"}, {"l/1", "y"},  {"l/1abc", "y"}, {"l/3", nullptr}, {"l/-3", nullptr},
      {"l/abc", nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> inside = Children(c.address);
    if (c.marker == nullptr) {
      EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, c.address), 0) << c.address;
    } else {
      EXPECT_EQ(inside, Names({c.marker})) << c.address;
    }
  }
  EXPECT_EQ(Children("l"), Names({"0", "1", "2"})) << "names are the positions";
}

TEST_F(AnonymousTest, InsertionByName) {
  ASSERT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "l"), 1);
  // "l/." appends a child and "l/-0" then addresses the last one, which is the child just made, so
  // each marker lands in its own container.
  for (const char* marker : {"x", "y", "z"}) {
    ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "l/."), 1);
    ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, (std::string("l/-0/") + marker).c_str()), 1);
  }
  // Shows the container as a list of markers in order. Children inserted later have no marker and
  // appear as "-", which makes the place of each insertion visible.
  auto markers = [&] {
    Names all;
    for (int i = 0; i < Veltra_GetMembers_tps(home_, nullptr, "l"); ++i) {
      Names inside = Children(("l/" + std::to_string(i)).c_str());
      all.push_back(inside.empty() ? "-" : inside[0]);
    }
    return all;
  };
  EXPECT_EQ(markers(), Names({"x", "y", "z"}));
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "l/0"), 1);
  EXPECT_EQ(markers(), Names({"-", "x", "y", "z"})) << "a make named 0 inserts first";
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "l/-1"), 1);
  EXPECT_EQ(markers(), Names({"-", "x", "y", "-", "z"})) << "-1 before the former last";
  // With five children, 7 is out of range. A lookup at such a position finds nothing, but a make
  // appends instead of failing.
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "l/7"), 1);
  EXPECT_EQ(markers(), Names({"-", "x", "y", "-", "z", "-"})) << "past the end appends";
}

// The position index of a large container must stay right while children
// are looked up out of order and removed.
TEST_F(AnonymousTest, LargeContainerKeepsItsIndexRight) {
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "big"), 1);
  Veltra_Iterator big = Veltra_AllocIterator_tps(home_, nullptr, "big");
  // Each name carries its original position, so a wrong index entry shows at once in the name that
  // is read.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(Veltra_MakeDir_tps(big, nullptr, ("c" + std::to_string(i)).c_str()), 1);
  }
  ASSERT_EQ(Veltra_Begin_ti(big, 700), 1);
  EXPECT_EQ(Name(big), "c700");
  ASSERT_EQ(Veltra_Begin_ti(big, 10), 1);
  EXPECT_EQ(Name(big), "c10");
  // The removal goes through home_ and not through the iterator used for lookups, so the positions
  // must be right for big as well. Every child after c5 moves down by one, which puts c701 at 700
  // and leaves 998 as the last valid index.
  ASSERT_EQ(Veltra_Remove_tpsi(home_, nullptr, "big/c5", 0), 1);
  ASSERT_EQ(Veltra_Begin_ti(big, 700), 1);
  EXPECT_EQ(Name(big), "c701");
  ASSERT_EQ(Veltra_Begin_ti(big, 998), 1);
  EXPECT_EQ(Name(big), "c999");
  EXPECT_EQ(Veltra_Begin_ti(big, 999), 0);
  // Moving c999 to the front shifts the others up by one, which cancels the gap left by c5: c6 and
  // later are at their own numbers again, so 700 is c700.
  ASSERT_EQ(Veltra_MovePosition_tpsii(home_, nullptr, "big/c999", 0, 1), 1);
  ASSERT_EQ(Veltra_Begin_ti(big, 700), 1);
  EXPECT_EQ(Name(big), "c700") << "a move to the front shifts every later child";
  EXPECT_EQ(Veltra_Position_tps(home_, nullptr, "big/c999"), 0);
  Veltra_Free_t(big);
}

}  // namespace
