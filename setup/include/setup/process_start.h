// Starting other programs from the setup: an installer run and waited for,
// and a program started without the setup's administrator rights. Folder
// and file are texts of the system code page, never null.
#ifndef SETUP_PROCESS_START_H_
#define SETUP_PROCESS_START_H_

#include "setup/application.h"

namespace setup_ns {

// Starts "<folder>\<file>" (quoted) with `arguments` (may be null) in
// `folder`, detached from the setup's console, and waits without a time limit
// until it ends. False when it cannot be started (an error line); the
// program's own exit code is not examined.
bool ExecuteProcess(SetupApplication& app, const char* folder, const char* file, const char* arguments);

// Starts "<folder>\<file>" in `folder` as the user rather than as the
// elevated setup: with the shell's token, else with a medium-integrity copy
// of the setup's token, else through the shell's "open" verb. Each failed
// way is an error line and the next one is tried; the protocol names the way
// that started it. Only the shell's failure reaches the user (a requester).
void RunNonPriv(SetupApplication& app, const char* folder, const char* file);

}  // namespace setup_ns

#endif  // SETUP_PROCESS_START_H_
