#include "setup/driver_steps.h"

namespace setup_ns {

void RunAdministratorTest(SetupApplication&) {}
void TerminateStudioProcesses(SetupApplication&) {}
bool IsUninstallerName() { return false; }
void StartInstalledUninstaller(SetupApplication&) {}
int32_t DetectInstallMode(SetupApplication&) { return 1; }
void EnsureDirectX9(SetupApplication&) {}

}  // namespace setup_ns
