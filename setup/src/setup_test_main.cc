// The setup's test program; with --setup-fault-child it is instead the
// setup's entry around a run that faults, started by the run tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "base/seh/seh_fault.h"
#include "setup/driver.h"
#include "setup_run.h"

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], setup_ns::kFaultChildSwitch) == 0)
    return setup_ns::SetupEntry(GetModuleHandleA(nullptr), seh_test::WriteToLowMemory);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
