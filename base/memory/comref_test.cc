#include "base/comref.h"

#include <gtest/gtest.h>

namespace {

// A counted object born with one reference, as every counted object is.
struct Counted {
  long count = 1;
  void AddRef() { ++count; }
  void Release() { --count; }
};

// Hands out a reference of the receiver's own, as a creator's out parameter does.
void Create(Counted* made, Counted** out) {
  made->AddRef();
  *out = made;
}

TEST(ComRef, EachHolderGivesBackExactlyTheReferenceItOwns) {
  Counted a, b;
  {
    T_ComRef<Counted> adopted(&a);  // takes over the birth reference
    EXPECT_EQ(1, a.count);
    T_ComRef<Counted> retained = T_ComRef<Counted>::Retain(&a);  // lent: a reference of its own
    EXPECT_EQ(2, a.count);
    T_ComRef<Counted> moved(std::move(retained));
    EXPECT_FALSE(retained);
    EXPECT_EQ(2, a.count);
    // An out parameter gives back what was held before it receives.
    Create(&b, moved.out());
    EXPECT_EQ(1, a.count);
    EXPECT_EQ(2, b.count);
    EXPECT_EQ(&b, moved.get());
    moved = std::move(adopted);
    EXPECT_EQ(1, b.count);
    EXPECT_EQ(&a, moved.get());
    Counted* taken = moved.Take();
    EXPECT_EQ(&a, taken);
    EXPECT_EQ(1, a.count);  // the caller owns it now
  }
  EXPECT_EQ(1, a.count);
  EXPECT_EQ(1, b.count);
  T_ComRef<Counted> empty = T_ComRef<Counted>::Retain(nullptr);
  EXPECT_FALSE(empty);
}

}  // namespace
