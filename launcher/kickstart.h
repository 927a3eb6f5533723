// The stand-alone launcher's start: the application type in the data-tree
// companion, the application base's start-up value, then the kickstart
// object that runs the application until it ends.
#ifndef LAUNCHER_KICKSTART_H_
#define LAUNCHER_KICKSTART_H_

#include <windows.h>

namespace launcher_ns {

// The version text the application shows.
constexpr char kVersionText[] = "Mirelanta 4.0.288 (25.11.2020)";

// The application type the launcher sets: a new project's timeline is wired
// to its component objects.
constexpr int kApplicationType = 4;

// The program's instance handle, kept by WinMain.
extern HINSTANCE g_instance;

// Runs the application inside the entry guard, whose filter is the crash
// reporter. Answers the process's exit code: 0 when the application ended,
// 1 when no kickstart object could be made. An exception that reaches the
// guard is reported, and the process ends at once with exit code 1.
int RunKickstart();

}  // namespace launcher_ns

#endif  // LAUNCHER_KICKSTART_H_
