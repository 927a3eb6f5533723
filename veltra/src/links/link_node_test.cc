/*
 * Checks link nodes on their own, outside any tree: what the registered factory makes, and that a
 * clone shares no path with its source. Paths are not followed here.
 */
#include "links/link_node.h"

#include "core/root.h"
#include "core/type_registry.h"
#include "gtest/gtest.h"
#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

using LinkNodeTest = LibraryFixture;

TEST_F(LinkNodeTest, FactoryMakesAnUnattachedLinkWithAnEmptyPath) {
  NodeHolder node = Types().Create(*BuiltinTypeAtom(BuiltinKind::kLink));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->IsLink());
  EXPECT_FALSE(node->IsContainer());
  EXPECT_FALSE(node->IsPart());
  EXPECT_TRUE(node->IsRoot()) << "no parent yet";
  EXPECT_STREQ(node->TypeAtom()->Text(), "link");
  EXPECT_TRUE(static_cast<T_LinkNode*>(node.get())->Path().IsEmpty());
}

TEST_F(LinkNodeTest, CloneCopiesThePathAndKeepsNoTieToTheOriginal) {
  T_Path path;
  ASSERT_TRUE(path.Parse("/a/b"));
  T_LinkNode link(path);
  NodeHolder copy = link.Clone();
  // A reference into the clone, not a copy, so it shows whether clearing the source reaches the
  // clone.
  auto& copied = static_cast<T_LinkNode*>(copy.get())->Path();
  EXPECT_TRUE(copied.IsEqual(path));
  EXPECT_EQ(copy->Parent(), nullptr);

  link.Path().Clear();
  // "/a/b" counts 3 parts: the leading root, "a" and "b".
  EXPECT_EQ(copied.Count(), 3) << "the copy has parts of its own";
}

}  // namespace
}  // namespace database
