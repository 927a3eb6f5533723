/*
 * Runs the test suite, or the crash child when the first argument is kChildSwitch.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crash_child.h"

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], kChildSwitch) == 0) return RunCrashChild(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
