// What the plug-ins' tests share: a test host started as a child process
// with its output collected, and work run on a thread of its own.
#ifndef PLUGINS_TESTING_HOST_PROCESS_H
#define PLUGINS_TESTING_HOST_PROCESS_H

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace plugins_testing {

// The non-empty lines of a child's standard output (a text stream: CR LF
// line ends).
inline std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The non-empty lines of a text file; none when it cannot be read.
inline std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return OutputLines(content.str());
}

struct ChildRun {
  bool started = false;
  DWORD exitCode = 0;
  std::vector<std::string> output;  // standard output and error, by line
};

// Runs the command line in `folder` (null: this process's folder) with the
// environment of this process, collects its output until it ends and waits
// for it at most `milliseconds` (then it is ended). `whileRunning` runs
// with the child's process id once it started, before its output is read.
inline ChildRun RunChildProcess(std::string command, const char* folder = nullptr,
                                const std::function<void(DWORD)>& whileRunning = nullptr,
                                DWORD milliseconds = 60000) {
  ChildRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return run;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  run.started =
      CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder, &startup, &process) != FALSE;
  CloseHandle(write);
  EXPECT_TRUE(run.started) << GetLastError();
  std::string text;
  if (run.started) {
    if (whileRunning) whileRunning(process.dwProcessId);
    char block[4096];
    DWORD got = 0;
    while (ReadFile(read, block, sizeof(block), &got, nullptr) && got > 0) text.append(block, got);
    if (WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(read);
  run.output = OutputLines(text);
  return run;
}

// Runs work on a thread of its own and waits for it; false when it did not
// finish in time (a lock that was never released).
inline bool RunsOnAnotherThread(const std::function<void()>& work, DWORD milliseconds = 10000) {
  auto* copy = new std::function<void()>(work);
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        auto* job = static_cast<std::function<void()>*>(context);
        (*job)();
        delete job;
        return 0;
      },
      copy, 0, nullptr);
  if (!thread) {
    delete copy;
    return false;
  }
  const bool finished = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return finished;
}

}  // namespace plugins_testing

#endif  // PLUGINS_TESTING_HOST_PROCESS_H
