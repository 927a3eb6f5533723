// Runs the prefix's own tools (Wine's reg, uninstaller) from a test and
// reads their output.
#ifndef SETUP_SRC_TOOL_TEST_UTIL_H_
#define SETUP_SRC_TOOL_TEST_UTIL_H_

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/testing/process_start.h"

namespace setup_ns {

// Runs a command of the prefix and answers its output (stdout).
inline std::string RunTool(const std::string& command_line, int* exit_code = nullptr) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return "<no pipe>";
  T_Handle reader(read_end);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION started = {};
  bool ok = false;
  {
    // Our end of the writing side closes here, so the read below ends with
    // the tool's output.
    T_Handle writer(write_end);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    std::string command = command_line;
    ok = StartTestProcess(nullptr, &command[0], TRUE, CREATE_NO_WINDOW, nullptr, &startup, &started) != FALSE;
  }
  if (!ok) return "<not started>";
  T_Handle thread(started.hThread);
  T_Handle process(started.hProcess);
  std::string output;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(read_end, block, sizeof(block), &got, nullptr) && got > 0) output.append(block, got);
  WaitForSingleObject(process.get(), 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  if (exit_code != nullptr) *exit_code = static_cast<int>(code);
  return output;
}

}  // namespace setup_ns

#endif  // SETUP_SRC_TOOL_TEST_UTIL_H_
