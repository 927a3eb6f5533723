// The steps of the run that the driver calls and that the later parts of the
// setup fill: the checks before any change, the mode
// detection, the restart as the installed uninstaller and the DirectX check.
// Until then each has the answer of a machine without an installation and
// does nothing.
#ifndef SETUP_DRIVER_STEPS_H_
#define SETUP_DRIVER_STEPS_H_

#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

// The ADMIN test: warns when the setup cannot write where it installs.
void RunAdministratorTest(SetupApplication& app);
void TerminateStudioProcesses(SetupApplication& app);
// The running program has the uninstaller's name (variable 32).
bool IsUninstallerName();
void StartInstalledUninstaller(SetupApplication& app);
// 3 when an installation is found, else 1.
int32_t DetectInstallMode(SetupApplication& app);
void EnsureDirectX9(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_DRIVER_STEPS_H_
