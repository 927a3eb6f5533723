// Parts cannot be copied or made by type name, and neither may leave an
// entry without a node behind.
#include "links/copy_move.h"
#include "links/part_node.h"
#include "veltra/testing/tree_builder_test_support.h"

namespace database {
namespace {

class CopyPartsTest : public TreeBuilderFixture {
 protected:
  void SetUp() override {
    TreeBuilderFixture::SetUp();
    Make("d", BuiltinKind::kDir);
    MakeInt("d/first", 1);
    NodeHolder mounted = Types().Create(*BuiltinTypeAtom(BuiltinKind::kDir));
    InsertAtAddress(T_Address{nullptr, nullptr, "d/part"}, NewPartNode(std::move(mounted)),
                    nullptr);
    MakeInt("d/part/inside", 2);
    MakeInt("d/last", 3);
  }

  int32_t CopyError(const char* from, const char* to, bool recursive) {
    try {
      CopyNodes(T_Address{nullptr, nullptr, from}, T_Placement{},
                T_Address{nullptr, nullptr, to}, T_Placement{}, 1, T_CopyFlags{false, recursive});
      return 0;
    } catch (const error_type& error) {
      return error.code;
    }
  }

  std::vector<std::string> Children(const char* text) {
    std::vector<std::string> names;
    PositionHolder at = At(text);
    PositionHolder inside = at->AtChild() ? at->Enter() : at->Clone();
    for (bool more = inside->Begin(); more; more = inside->Next()) {
      names.push_back(inside->CurrentNode() != nullptr ? inside->CurrentName()->Text() : "<empty>");
    }
    return names;
  }
};

TEST_F(CopyPartsTest, CopyingAPartFailsBeforeAnyEntryIsMade) {
  EXPECT_EQ(ReadInt("d/part/inside"), 2) << "the part is transparent";
  EXPECT_EQ(CopyError("d/part", "copy", false), kErrNoLinkTarget);
  EXPECT_EQ(ResolveError("copy"), kErrNotFound);

  // A recursive copy meets the part after its first sibling: that one stays
  // copied, and no entry is left for the part.
  EXPECT_EQ(CopyError("d", "e", true), kErrNoLinkTarget);
  EXPECT_EQ(Children("e"), std::vector<std::string>({"first"}));

  // Without the recursive flag sub-containers, parts among them, are skipped.
  EXPECT_EQ(CopyError("d", "flat", false), 0);
  EXPECT_EQ(Children("flat"), std::vector<std::string>({"first", "last"}));
}

TEST_F(CopyPartsTest, MakingAPartByTypeNameMakesNothing) {
  NodeHolder made = Types().Create(*BuiltinTypeAtom(BuiltinKind::kPart));
  EXPECT_EQ(made, nullptr);
  int32_t error = 0;
  InsertAtAddress(T_Address{nullptr, nullptr, "d/made"}, std::move(made), &error);
  EXPECT_EQ(error, kErrUnknownType);
  EXPECT_EQ(Children("d"), std::vector<std::string>({"first", "part", "last"}));
}

}  // namespace
}  // namespace database
