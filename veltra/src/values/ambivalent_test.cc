/*
 * Checks an ambivalent position through its navigation calls, value requests, member additions and
 * cloning. The fixture makes a fresh position for each test once the library runs, so every test
 * starts without members. Members go in through AddAmbivalentMember, which is handed the holder,
 * and MemberCount then tells whether the member was taken.
 */
#include "values/ambivalent.h"

#include "values/scalar_nodes.h"
#include "values/value_request.h"
#include "veltra/testing/value_test_support.h"

namespace database {
namespace {

class AmbivalentTest : public ValueTest {
 protected:
  // Positions live in the library's block pool, which the start makes.
  void SetUp() override {
    ValueTest::SetUp();
    ambivalent_.reset(new T_AmbivalentPosition);
  }
  void TearDown() override {
    // The reverse of SetUp: the position is released before the base class ends what it started.
    ambivalent_.reset();
    ValueTest::TearDown();
  }

  T_AmbivalentPosition& Ambivalent() { return *ambivalent_; }

  // A member that stands in a container without children.
  static PositionHolder EmptyContainer() { return PositionHolder(new T_NodeSlotPosition(nullptr)); }

  std::unique_ptr<T_AmbivalentPosition, PositionDeleter> ambivalent_;
};

TEST_F(AmbivalentTest, WithoutMembers) {
  EXPECT_TRUE(Ambivalent().IsContainerEmpty());
  EXPECT_EQ(0, Ambivalent().ChildCount());
  EXPECT_FALSE(Ambivalent().Begin());
  EXPECT_FALSE(Ambivalent().Next());
  EXPECT_FALSE(Ambivalent().AtChild());
  EXPECT_TRUE(Ambivalent().IsContainer());
  EXPECT_FALSE(Ambivalent().IsLink());
  EXPECT_EQ(nullptr, Ambivalent().Container());
  EXPECT_EQ(kNoIndex, Ambivalent().CurrentIndex());
  // Moving or looking for a child just answers false on an empty position. Reading or resizing a
  // value raises "not supported", while CurrentName and Enter, which need a current child, raise
  // the general error.
  EXPECT_EQ(kErrNotSupported, CodeOf([&] { ReadInt32Value(Ambivalent()); }));
  EXPECT_EQ(kErrGeneral, CodeOf([&] { Ambivalent().CurrentName(); }));
  EXPECT_EQ(kErrGeneral, CodeOf([&] { Ambivalent().Enter(); }));
  EXPECT_EQ(kErrNotSupported, CodeOf([&] { ResizeValue(Ambivalent(), 1); }));
}

TEST_F(AmbivalentTest, MembersAreAddedOnlyByTheLibrary) {
  AddAmbivalentMember(Ambivalent(), EmptyContainer());
  AddAmbivalentMember(Ambivalent(), EmptyContainer());
  EXPECT_EQ(2, Ambivalent().MemberCount());

  // A caller's by-type write that names the same type carries no position.
  AtomRef type(NewFreeAtom(kAmbivalentMemberType));
  T_MemberOffer forged{EmptyContainer().release(), 0};
  EXPECT_EQ(kErrWriteType, CodeOf([&] { WriteTypedValue(Ambivalent(), type.Get(), &forged, 16); }));
  // The refused write took nothing over, so the released position still belongs to the test.
  delete forged.position;
  EXPECT_EQ(kErrWriteType, CodeOf([&] {
              WriteTypedValue(Ambivalent(), BuiltinTypeAtom(BuiltinKind::kInt), &forged, 16);
            }));
  EXPECT_EQ(2, Ambivalent().MemberCount());
}

TEST_F(AmbivalentTest, AValueChildIsNotAdded) {
  PositionHolder value = Place(NewIntNode(3));
  // No error is raised here; only the unchanged count shows that the member was left out.
  AddAmbivalentMember(Ambivalent(), std::move(value));
  EXPECT_EQ(0, Ambivalent().MemberCount());
}

TEST_F(AmbivalentTest, APlainTargetRefusesTheMember) {
  PositionHolder plain = Place(NewIntNode(3));
  // Unlike the value child above, a wrong target raises, and its own value must survive the
  // attempt.
  EXPECT_EQ(kErrWriteType, CodeOf([&] { AddAmbivalentMember(*plain, EmptyContainer()); }));
  EXPECT_EQ(3, ReadInt32Value(*plain));
}

TEST_F(AmbivalentTest, ClonesHoldClonesOfTheMembers) {
  AddAmbivalentMember(Ambivalent(), EmptyContainer());
  PositionHolder copy = Ambivalent().Clone();
  EXPECT_EQ(1, static_cast<T_AmbivalentPosition&>(*copy).MemberCount());
  EXPECT_FALSE(copy->AtChild());
}

}  // namespace
}  // namespace database
