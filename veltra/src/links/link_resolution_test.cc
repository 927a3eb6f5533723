// Following links: relative and absolute targets, chains, broken links and
// cycles.
#include "veltra/testing/tree_builder_test_support.h"

namespace database {
namespace {

using LinkResolutionTest = TreeBuilderFixture;

TEST_F(LinkResolutionTest, RelativePathsCountFromTheLinksContainer) {
  Make("a", BuiltinKind::kDir);
  Make("a/b", BuiltinKind::kDir);
  MakeInt("a/b/x", 7);
  MakeInt("x", 1);
  Make("c", BuiltinKind::kDir);
  MakeInt("c/b", 0);
  MakeLink("a/rel", "b/x");
  MakeLink("a/up", "..");
  MakeLink("a/abs", "/x");
  MakeLink("a/b/deep", "../../x");

  EXPECT_EQ(ReadInt("a/rel"), 7);
  EXPECT_EQ(ReadInt("a/abs"), 1);
  EXPECT_EQ(ReadInt("a/b/deep"), 1);
  EXPECT_EQ(PathText(*At("a/up/a/b/x")), "/a/b/x") << "the walk goes on inside the target";

  PositionHolder up = At("a/up");
  PositionHolder target = up->Enter();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(PathText(*target), "/") << "'..' inside /a leads to the top";
}

TEST_F(LinkResolutionTest, ChainsAreFollowedToTheirEnd) {
  MakeInt("value", 42);
  MakeLink("one", "value");
  MakeLink("two", "one");
  MakeLink("three", "/two");
  EXPECT_EQ(ReadInt("three"), 42);
  PositionHolder three = At("three");
  PositionHolder target = three->Enter();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(PathText(*target), "/value");
  EXPECT_FALSE(target->IsLink());
}

TEST_F(LinkResolutionTest, BrokenLinksAndCyclesFailFast) {
  Make("d", BuiltinKind::kDir);
  MakeLink("self", "self");
  MakeLink("empty", "");
  MakeLink("ping", "pong");
  MakeLink("pong", "ping");
  MakeLink("loop", "loop/x");
  MakeLink("dangling", "gone");
  MakeLink("d/around", "/d/around");
  // Every level of this cycle tries two alternatives, each entering the link
  // again: the work doubles with every level unless the links opened are
  // counted, not only nested.
  MakeLink("fork", "fork|fork/fork|fork/x");

  struct Case {
    const char* text;
    int32_t read_error;     // a value read through the link
    int32_t walk_error;     // a path that goes on below the link, raised
  } cases[] = {
      {"self", kErrNotFound, kErrCannotEnter},
      {"empty", kErrNotFound, kErrCannotEnter},
      {"ping", kErrNotFound, kErrCannotEnter},
      {"loop", kErrNotFound, kErrCannotEnter},
      {"dangling", kErrNotFound, kErrCannotEnter},
      {"d/around", kErrNotFound, kErrCannotEnter},
      {"fork", kErrNotFound, kErrCannotEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadIntError(c.text), c.read_error);
    const std::string below = std::string(c.text) + "/x";
    EXPECT_EQ(ResolveError(below.c_str()), c.walk_error);
    EXPECT_EQ(ResolveError(below.c_str(), true), kErrNotFound) << "an error cell holds 4";
    PositionHolder at = At(c.text);
    EXPECT_EQ(at->Enter(), nullptr);
  }
  // The bound is per resolution: a good link still resolves afterwards.
  MakeInt("ok", 3);
  MakeLink("fine", "ok");
  EXPECT_EQ(ReadInt("fine"), 3);
}

TEST_F(LinkResolutionTest, AMovedLinkResolvesFromItsNewContainer) {
  Make("a", BuiltinKind::kDir);
  Make("c", BuiltinKind::kDir);
  MakeInt("a/b", 1);
  MakeInt("c/b", 2);
  MakeLink("a/l", "b");
  EXPECT_EQ(ReadInt("a/l"), 1);

  PositionHolder from = At("a/l");
  NodeHolder link(from->ExchangeNode(nullptr));
  from->Remove(false, false);
  PositionHolder into = At("c");
  PositionHolder inside = into->Enter();
  AtomRef name(NewFreeAtom("l"));
  ASSERT_EQ(inside->Insert(name.Get(), std::move(link), false), 0);
  EXPECT_EQ(ReadInt("c/l"), 2);
}

}  // namespace
}  // namespace database
