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

// The body of WinMain: keeps the instance, then opens the protocol, runs
// `run` and closes the protocol, all inside the entry guard whose filter is
// the crash reporter. Answers the run's exit code (run_outcome.h), also
// written as the protocol's last line; an exception that reaches the guard
// is reported (and dumped) and ends the process at once with exit code 1,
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
