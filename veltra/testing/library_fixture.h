// Test support: a fresh library around each test.
#ifndef VELTRA_TESTING_LIBRARY_FIXTURE_H_
#define VELTRA_TESTING_LIBRARY_FIXTURE_H_

#include "gtest/gtest.h"
#include "veltra/veltra.h"

namespace database {

class LibraryFixture : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Veltra_Init(), 1); }
  void TearDown() override { Veltra_Cleanup(); }
};

}  // namespace database

#endif  // VELTRA_TESTING_LIBRARY_FIXTURE_H_
