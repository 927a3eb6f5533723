// The plug-in file as the host loads it: the tests of this program drive
// korval-mirelanta.tpi through its exports and the test host's objects (and
// the stored block and render slots on their own).
#include <gtest/gtest.h>

#include "plugins/edius/edius_test_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new edius_test::Environment);
  return RUN_ALL_TESTS();
}
