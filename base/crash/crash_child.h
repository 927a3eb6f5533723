// The crash scenarios that the crash tests run in child processes of their
// own: each child starts with a fresh report counter, and a report that
// shows a window cannot hold up the test program itself.
//
//   <program> --crash-child <scenario> <work folder> [<dump mode> <answers> <faults>]
//   <program> --crash-child dll-cycles <work folder> <dll> <second dll> <cycles>
//
// The child writes its protocol (the report text) to "report.txt" and what
// it saw to "results.txt" in the work folder, one "key value" line each.
#ifndef BASE_CRASH_CRASH_CHILD_H
#define BASE_CRASH_CRASH_CHILD_H

constexpr char kChildSwitch[] = "--crash-child";
constexpr char kChildReport[] = "report.txt";
constexpr char kChildResults[] = "results.txt";

// Runs the scenario named on the command line; the process's exit code.
int RunCrashChild(int argc, char** argv);

#endif  // BASE_CRASH_CRASH_CHILD_H
