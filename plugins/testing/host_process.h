// What the plug-ins' tests share: a test host started as a child process
// with its output collected, and work run on a thread of its own.
#ifndef PLUGINS_TESTING_HOST_PROCESS_H
#define PLUGINS_TESTING_HOST_PROCESS_H

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"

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
  bool timedOut = false;  // it ran over its time and was ended
  DWORD exitCode = 0;
  std::vector<std::string> output;  // standard output and error, by line
};

// The reading end of a child's output pipe and what has come through it.
// Shared with the thread that reads it, which may outlive the run when
// something the child started keeps the pipe open.
struct PipeText {
  explicit PipeText(HANDLE readEnd) : pipe(readEnd) {}
  const T_Handle pipe;
  std::string text;
};

// Reads `pipe` on a thread of its own until every writer is gone.
inline HANDLE StartPipeReader(const std::shared_ptr<PipeText>& pipe) {
  auto* keep = new std::shared_ptr<PipeText>(pipe);
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        const std::unique_ptr<std::shared_ptr<PipeText>> own(static_cast<std::shared_ptr<PipeText>*>(context));
        PipeText& target = **own;
        char block[4096];
        DWORD got = 0;
        while (ReadFile(target.pipe.get(), block, sizeof(block), &got, nullptr) && got > 0) {
          target.text.append(block, got);
        }
        return 0;
      },
      keep, 0, nullptr);
  if (!thread) delete keep;
  return thread;
}

// Runs the command line in `folder` (null: this process's folder) with the
// environment of this process and collects its output. A child that runs
// over `milliseconds` is ended (timedOut); its output is read on a thread of
// its own, so a child that hangs cannot hold the test up. `whileRunning`
// runs with the child's process id once it started.
inline ChildRun RunChildProcess(std::string command, const char* folder = nullptr,
                                const std::function<void(DWORD)>& whileRunning = nullptr,
                                DWORD milliseconds = test_limits::kChildRunMs) {
  ChildRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  const auto pipe = std::make_shared<PipeText>(readEnd);
  std::unique_ptr<T_Handle> write(new T_Handle(writeEnd));
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write->get();
  startup.hStdError = write->get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  run.started =
      StartTestProcess(nullptr, &command[0], TRUE, 0, folder, &startup, &process) != FALSE;
  // The child holds the pipe's writing end now: ours goes, so that reading
  // ends with the child.
  write.reset();
  EXPECT_TRUE(run.started) << GetLastError();
  if (!run.started) return run;
  const T_Handle child(process.hProcess);
  const T_Handle thread(process.hThread);
  const T_Handle reader(StartPipeReader(pipe));
  EXPECT_TRUE(reader) << "no thread to read the child's output";
  if (whileRunning) whileRunning(process.dwProcessId);
  if (WaitForSingleObject(child.get(), milliseconds) != WAIT_OBJECT_0) {
    run.timedOut = true;
    TerminateProcess(child.get(), 99);
    WaitForSingleObject(child.get(), 5000);
  }
  GetExitCodeProcess(child.get(), &run.exitCode);
  // The output ends with the child unless something it started still holds
  // the pipe; then the read is cancelled.
  if (reader && WaitForSingleObject(reader.get(), 5000) != WAIT_OBJECT_0) {
    CancelSynchronousIo(reader.get());
    if (WaitForSingleObject(reader.get(), 5000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the child's output pipe stayed open after it ended";
      return run;
    }
  }
  run.output = OutputLines(pipe->text);
  return run;
}

// A test host run in a child process with the stand-in support library's log
// written to `logFile` and its edit script given in the environment.
struct StandinHostRun {
  DWORD exitCode = 0;
  std::vector<std::string> output;  // the host's lines
  std::vector<std::string> log;     // the stand-in's lines
};

inline StandinHostRun RunHostWithStandin(const std::string& command, const std::string& logFile,
                                         const std::string& script = "",
                                         const std::function<void(DWORD)>& whileRunning = nullptr) {
  DeleteFileA(logFile.c_str());
  SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", logFile.c_str());
  SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", script.empty() ? nullptr : script.c_str());
  const ChildRun child = RunChildProcess(command, nullptr, whileRunning);
  SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", nullptr);
  SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", nullptr);
  EXPECT_FALSE(child.timedOut) << "the host ran over its time and was ended";
  StandinHostRun run;
  run.exitCode = child.exitCode;
  run.output = child.output;
  run.log = FileLines(logFile);
  return run;
}

// Files of one test in the temporary folder, named after the process and
// removed when the test ends.
class TempFiles {
 public:
  explicit TempFiles(const std::string& prefix) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    base_ = std::string(temp) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  ~TempFiles() {
    for (const std::string& path : made_) DeleteFileA(path.c_str());
  }
  TempFiles(const TempFiles&) = delete;
  TempFiles& operator=(const TempFiles&) = delete;

  // The path of `name`, removed now if it exists.
  std::string Path(const std::string& name) {
    made_.push_back(base_ + name);
    DeleteFileA(made_.back().c_str());
    return made_.back();
  }

 private:
  std::string base_;
  std::vector<std::string> made_;
};

inline bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines)
    if (each == line) return true;
  return false;
}

// Runs work on a thread of its own and waits for it; false when it did not
// finish in time (a lock that was never released).
inline bool RunsOnAnotherThread(const std::function<void()>& work, DWORD milliseconds = test_limits::kAnswerMs) {
  auto* copy = new std::function<void()>(work);
  const T_Handle thread(CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        auto* job = static_cast<std::function<void()>*>(context);
        (*job)();
        delete job;
        return 0;
      },
      copy, 0, nullptr));
  if (!thread) {
    delete copy;
    return false;
  }
  return WaitForSingleObject(thread.get(), milliseconds) == WAIT_OBJECT_0;
}

// A plug-in's crash reporter answers a limited number of faults in a process
// before it lets the next one end it. A test that makes many faults on
// purpose runs alone in a child process of this program, with a budget of its
// own: in this process the call starts that child, checks that the test
// passed there and answers false (the body is skipped); in the child it
// answers true.
inline bool RunsInFreshProcess() {
  constexpr const char* kChildMark = "PLUGINS_TESTING_FRESH_PROCESS";
  if (GetEnvironmentVariableA(kChildMark, nullptr, 0) != 0) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof(program));
  // The child runs the test once whatever repeat this process was asked for
  // (the flag outranks GTEST_REPEAT): a second pass would spend the fault
  // budget the fresh process exists for. This process's own repeats each
  // start a child of their own.
  const std::string command = std::string("\"") + program + "\" --gtest_repeat=1 --gtest_filter=" +
                              test->test_suite_name() + "." + test->name();
  // The child writes no result file of its own over this program's.
  char results[MAX_PATH * 2] = "";
  const bool hadResults = GetEnvironmentVariableA("GTEST_OUTPUT", results, sizeof(results)) != 0;
  SetEnvironmentVariableA("GTEST_OUTPUT", nullptr);
  SetEnvironmentVariableA(kChildMark, "1");
  const ChildRun run = RunChildProcess(command);
  SetEnvironmentVariableA(kChildMark, nullptr);
  if (hadResults) SetEnvironmentVariableA("GTEST_OUTPUT", results);
  std::string output;
  for (const std::string& line : run.output) output += line + "\n";
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(0u, run.exitCode) << output;
  EXPECT_TRUE(HasLine(run.output, "[  PASSED  ] 1 test.")) << output;
  // Crash dumps are named after the program and the second they were made
  // in: a dump of this process in the child's last second would replace the
  // child's and go uncounted.
  SYSTEMTIME now;
  GetSystemTime(&now);
  Sleep(1010 - now.wMilliseconds);
  return false;
}

// The crash dumps of programs whose name begins with `program` written at
// or after `since` minus two seconds (dump times have a resolution of their
// own); -1 when the folder cannot be told.
inline int CrashDumpsSince(const char* program, FILETIME since) {
  ULARGE_INTEGER value = {{since.dwLowDateTime, since.dwHighDateTime}};
  value.QuadPart -= 20000000;
  since = {value.LowPart, value.HighPart};
  char folder[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("APPDATA", folder, sizeof(folder))) return -1;
  const std::string pattern = std::string(folder) + "\\Korval\\CrashReport\\" + program + "*.dmp";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    if (CompareFileTime(&found.ftLastWriteTime, &since) >= 0) ++count;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return count;
}

// Whether debugger texts hold the crash reporter's text report of an access
// violation (its header and the crashing thread's stack), which every report
// writes, the first one or not.
inline bool HasAccessViolationReport(const std::vector<std::string>& texts) {
  bool header = false, stack = false;
  for (const std::string& text : texts) {
    header = header || text.find("------------ Exception ACCESS_VIOLATION write to") != std::string::npos;
    stack = stack || text.find("### Crash-Thread 0x") != std::string::npos;
  }
  return header && stack;
}

}  // namespace plugins_testing

#endif  // PLUGINS_TESTING_HOST_PROCESS_H
