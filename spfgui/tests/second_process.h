// A test's second process: started with a command line in the test
// language, waited for, and its report file read line by line.
#ifndef SPFGUI_TESTS_SECOND_PROCESS_H_
#define SPFGUI_TESTS_SECOND_PROCESS_H_

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"
#include "gtest/gtest.h"

namespace panel_test {

// The lines of `report` after the process of `command` ended with 0.
inline std::vector<std::string> RunAndReadReport(std::string command, const std::string& report) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The second process shows the panel in the test language.
  SetEnvironmentVariableA("PHRASEL_LANGUAGE", "deutsch");
  const BOOL started =
      StartTestProcess(nullptr, &command[0], FALSE, 0, nullptr, &startup, &process);
  SetEnvironmentVariableA("PHRASEL_LANGUAGE", nullptr);
  EXPECT_TRUE(started) << GetLastError();
  if (!started) return {};
  T_Handle child(process.hProcess);
  T_Handle thread(process.hThread);
  EXPECT_EQ(WaitForSingleObject(child.get(), test_limits::kChildRunMs), WAIT_OBJECT_0);
  DWORD exit_code = 99;
  GetExitCodeProcess(child.get(), &exit_code);
  EXPECT_EQ(exit_code, 0u);
  std::vector<std::string> lines;
  std::ifstream in(report, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace panel_test

#endif  // SPFGUI_TESTS_SECOND_PROCESS_H_
