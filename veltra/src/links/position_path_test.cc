/*
 * Checks the path text that BuildPositionPath appends for positions in a small tree. The fixture
 * builds the tree, Built runs the climb on a fresh path with an optional stop, and the cases
 * compare the text for stops on and off the parent chain, anonymous children and mounted parts.
 */
#include "links/position_path.h"

#include "links/part_node.h"
#include "veltra/testing/tree_builder_test_support.h"

namespace database {
namespace {

class PositionPathTest : public TreeBuilderFixture {
 protected:
  void SetUp() override {
    TreeBuilderFixture::SetUp();
    for (const char* dir : {"a", "a/b", "a/b/c", "other"}) Make(dir, BuiltinKind::kDir);
    MakeInt("a/b/x", 1);
    MakeInt("a/b/c/x", 2);
    Make("anon", BuiltinKind::kAnonymous);
    // Children added as "." get no name here, so "anon/1" finds the second one, with value 4, by
    // its index counted from 0.
    MakeInt("anon/.", 3);
    MakeInt("anon/.", 4);
  }

  static std::string Text(const T_Path& path) {
    char buffer[256] = "";
    path.RangeText(0, -1, buffer, sizeof buffer);
    return buffer;
  }

  // `before` is parsed into the path first, which shows whether a result is appended or replaces
  // it: "pre" becomes "pre/c/x".
  std::string Built(T_Position& at, const T_Position* stop, const char* before = nullptr) {
    T_Path path;
    if (before != nullptr) path.Parse(before);
    BuildPositionPath(path, at, stop);
    return Text(path);
  }
};

TEST_F(PositionPathTest, AbsoluteAndRelativePaths) {
  PositionHolder x = At("a/b/x");
  PositionHolder deep = At("a/b/c/x");
  PositionHolder b = At("a/b");  // b as a child of /a
  PositionHolder top = At(nullptr);
  PositionHolder elsewhere = At("other");
  PositionHolder second = At("anon/1");

  EXPECT_EQ(Built(*x, nullptr), "/a/b/x");
  EXPECT_EQ(Built(*top, nullptr), "/") << "the top gives the root part alone";
  EXPECT_EQ(Built(*deep, b.get()), "c/x");
  EXPECT_EQ(Built(*deep, elsewhere.get()), "/a/b/c/x") << "a stop off the chain";
  EXPECT_EQ(Built(*deep, deep.get(), "kept"), "kept") << "nothing added at the stop itself";
  EXPECT_EQ(Built(*second, nullptr), "/anon/1") << "anonymous children go by position";
  EXPECT_EQ(Built(*x, nullptr, "a/b"), "/a/b/x") << "an absolute result replaces what was there";
  EXPECT_EQ(Built(*deep, b.get(), "pre"), "pre/c/x");

  PositionHolder inside_b = b->Enter();
  EXPECT_EQ(Built(*inside_b, nullptr), "/a/b") << "a position on a container names it once";
  EXPECT_EQ(PathText(*x), "/a/b/x") << "the position did not move";
}

TEST_F(PositionPathTest, PartsAreClimbedOver) {
  NodeHolder dir = Types().Create(*BuiltinTypeAtom(BuiltinKind::kDir));
  // The part brings its own container, yet the path must hold "mounted" once and nothing for the
  // container inside it.
  InsertAtAddress(T_Address{nullptr, nullptr, "mounted"}, NewPartNode(std::move(dir)), nullptr);
  MakeInt("mounted/x", 5);
  PositionHolder x = At("mounted/x");
  EXPECT_EQ(Built(*x, nullptr), "/mounted/x");
  EXPECT_EQ(ReadInt("mounted/x"), 5);
}

}  // namespace
}  // namespace database
