#include "core/kept_parent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers.h"
#include "values/scalar_nodes.h"
#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

using KeptParentTest = LibraryFixture;

std::vector<std::string> ChildNames(const char* dir) {
  std::vector<std::string> names;
  Veltra_Iterator inside = Veltra_AllocIterator_tps(nullptr, nullptr, dir);
  EXPECT_NE(inside, nullptr);
  for (int more = Veltra_Begin_t(inside); more; more = Veltra_Next_t(inside)) {
    char name[64] = {};
    Veltra_ReadName_tpssi(inside, nullptr, nullptr, name, sizeof name);
    names.push_back(name);
  }
  Veltra_Free_t(inside);
  return names;
}

// The sets that fill a new dir append their names without looking them up.
// A child that came into the dir some other way, between two of them and
// without an export call (so the dir is still the kept parent), ends that:
// a set of the same name then writes it instead of adding it again.
TEST_F(KeptParentTest, AFillEndsWhenTheDirChangedBehindIt) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/kp"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/kp/d"), 1);
  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/kp/d/a", 1), 1);

  T_Root::KeptParent& kept = Root()->LastSetParent();
  ASSERT_TRUE(kept.inside);
  ASSERT_NE(kept.fill, 0u);
  AtomRef name(NewFreeAtom("b"));
  ASSERT_EQ(kept.inside->Insert(name.Get(), NewIntNode(5), false), kErrNone);

  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/kp/d/b", 2), 1);
  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/kp/d/c", 3), 1);
  EXPECT_EQ(ChildNames("/kp/d"), (std::vector<std::string>{"a", "b", "c"}));
  int value = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/kp/d/b", &value), 1);
  EXPECT_EQ(value, 2);
}

}  // namespace
}  // namespace database
