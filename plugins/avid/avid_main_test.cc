// The plug-in file as the host loads it: every test of this program drives
// korval-mirelanta.avx through its exports and the test host's objects.
#include <gtest/gtest.h>

#include "plugins/avid/avid_test_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new avid_test::Environment);
  return RUN_ALL_TESTS();
}
