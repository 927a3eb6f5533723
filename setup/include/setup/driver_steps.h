// The steps of the run that the driver calls and that the later parts of the
// setup fill: the checks before any change, the restart as the installed
// uninstaller, the DirectX check and the wizard. Until then each does
// nothing (the wizard only says so in the protocol).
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
void EnsureDirectX9(SetupApplication& app);
// The wizard from its first page; returns when its window closes.
void RunWizard(SetupApplication& app, int32_t first_page);

}  // namespace setup_ns

#endif  // SETUP_DRIVER_STEPS_H_
