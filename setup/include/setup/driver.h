// The setup's spine: the guarded entry, the fixed order of the start-up
// steps and the install flow.
#ifndef SETUP_DRIVER_H_
#define SETUP_DRIVER_H_

#include <windows.h>

#include "setup/application.h"

namespace setup_ns {

// The version text of the protocol's start frame.
constexpr char kSetupVersionText[] = "$VER: test 65.42.284 (03.11.2020)";

// The program's instance handle, kept by the entry.
extern HINSTANCE g_instance;

// The program's exit code when uninstall records were refused (nothing
// outside the product was touched, but the records were not all done).
constexpr int kExitRecordsRefused = 3;

// The body of WinMain: keeps the instance, then opens the protocol, runs
// `run` and closes the protocol, all inside the entry guard whose filter is
// the crash reporter. Answers 0; an exception that reaches the guard is
// reported (and dumped) and ends the process at once with exit code 1,
// leaving the protocol as it stands.
int SetupEntry(HINSTANCE instance, void (*run)());

// The whole run: application object, defaults, arguments, language, dump,
// checks, install flow or restart as the uninstaller, protocol copy target,
// clean-up.
void RunSetup();

// The install flow: fixes the mode and shows the required space.
void RunInstallFlow(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_DRIVER_H_
