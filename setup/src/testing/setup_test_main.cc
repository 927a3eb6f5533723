// The setup's test program; with --setup-fault-child it is instead the
// setup's entry around a run that faults, started by the run tests; with
// --setup-uninstaller-name-child <name> it answers (exit code 0) whether,
// under the name it was started as, it counts as the uninstaller <name>.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "base/seh/seh_fault.h"
#include "setup/driver.h"
#include "setup/driver_steps.h"
#include "setup/variables.h"
#include "testing/setup_run.h"

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], setup_ns::kFaultChildSwitch) == 0)
    return setup_ns::SetupEntry(GetModuleHandleA(nullptr), seh_test::WriteToLowMemory);
  if (argc == 3 && strcmp(argv[1], setup_ns::kUninstallerNameChildSwitch) == 0) {
    if (!setup_ns::CreateVariables()) return 2;
    setup_ns::SetVariableText(setup_ns::kVarUninstallerName, argv[2], kCodePageSystem);
    return setup_ns::IsUninstallerName() ? 0 : 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
