// Runs of the setup program (or of the test program as the faulting setup)
// as processes of their own, in a folder of the test's choosing.
#ifndef SETUP_SRC_SETUP_RUN_H_
#define SETUP_SRC_SETUP_RUN_H_

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/testing/process_start.h"

namespace setup_ns {

constexpr char kFaultChildSwitch[] = "--setup-fault-child";
constexpr char kUninstallerNameChildSwitch[] = "--setup-uninstaller-name-child";

// Starts `program` with the arguments in `folder` and answers its exit code;
// -1 when it had to be stopped after a minute, -2 when it did not start.
inline int RunProgram(const std::string& program, const std::string& arguments, const std::string& folder) {
  std::string command = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  if (!StartTestProcess(program.c_str(), &command[0], FALSE, 0, folder.c_str(), &startup, &started))
    return -2;
  T_Handle thread(started.hThread);
  T_Handle process(started.hProcess);
  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 99);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}

}  // namespace setup_ns

#endif  // SETUP_SRC_SETUP_RUN_H_
