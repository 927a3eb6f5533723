// The steps of the run around the install flow that the driver calls: the
// checks before any change, the restart as the installed uninstaller and
// the DirectX check.
#ifndef SETUP_DRIVER_STEPS_H_
#define SETUP_DRIVER_STEPS_H_

#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

// The ADMIN test: warns when the setup cannot write where it installs.
void RunAdministratorTest(SetupApplication& app);
// Makes and removes the folder "korval-tst-item-korval" in the machine's
// program-files folder: false when it cannot be made or the folder is not
// in the registry (true untested when the path would be too long).
bool CanWriteProgramFiles();
// Makes and removes a test key below the machine's uninstall and control
// keys: false as soon as one cannot be made.
bool CanWriteMachineRegistry();
// Ends a background Pinnacle Studio ("studio.exe" without a visible window,
// and its "watchu.exe" child) while "umi.exe" runs; a dry run only logs.
void TerminateStudioProcesses();
// The running program has the uninstaller's name (variable 32).
bool IsUninstallerName();
// Copies the installed uninstaller into a new folder of its own below the
// temporary folder (those of earlier runs are removed) and starts it there
// to uninstall, with the product's version and name, " silent" and " dry"
// as this run has them.
void StartInstalledUninstaller(SetupApplication& app);
// Loads the Direct3D probe and asks its `fnZ`: true when it answers 0 or
// more. The library stays loaded.
bool ProbeDirectX9(const char* path);
// When "gpucheck64.dll" of the medium's "DirectX9" folder says Direct3D 9
// does not work, runs the DirectX installer there and waits ("DXSETUP.exe
// /silent", else "dxwebsetup.exe /Q"); a dry run only logs. Nothing without
// the probe.
void EnsureDirectX9(SetupApplication& app);
// Keeps the program's loader to the system folder for libraries loaded by
// name, so that no library beside the program (as in a temporary folder)
// is picked up instead.
void RestrictLibrarySearchToSystemFolder();

}  // namespace setup_ns

#endif  // SETUP_DRIVER_STEPS_H_
