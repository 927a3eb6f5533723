// Mirelanta.exe as a user starts it: a process of its own, here with the
// stand-in application base and companion beside it, steered and traced
// through the companion's environment controls (tandem_controls.h).
#include <windows.h>
#include <dbghelp.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/crashreport.h"
#include "base/handles.h"
#include "base/testing/test_tree.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"

namespace {

constexpr DWORD kRunLimitMs = test_limits::kChildRunMs;

std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);)
    if (!part.empty() && part != "\r") parts.push_back(part);
  return parts;
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::string DumpFolder() {
  char folder[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::string(folder) + "\\Korval\\CrashReport";
}

// Sets an environment variable for the processes started while it lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
  }
  ~ScopedEnvironment() { SetEnvironmentVariableA(name_, nullptr); }

 private:
  const char* name_;
};

// The launcher under a name of its own (its crash dumps are named after it)
// in a folder of its own, with the libraries it links beside it.
class LauncherRun {
 public:
  LauncherRun() {
    static int serial = 0;
    name_ = "Mirelanta-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) + "-" +
            std::to_string(++serial);
    program_ = tree_.Path(name_ + ".exe");
    copied_ = CopyFileA(LAUNCHER_EXE_PATH, program_.c_str(), FALSE) != FALSE;
    for (const std::string& library : SplitList(LAUNCHER_LIBRARIES, '|'))
      copied_ = copied_ && CopyFileA(library.c_str(), tree_.Path(FileName(library)).c_str(), FALSE) != FALSE;
  }
  ~LauncherRun() {
    for (const std::string& dump : Dumps()) DeleteFileA(dump.c_str());
  }

  // Runs the launcher with the companion's calls named in `failures`
  // failing once each; its exit code, -1 when it had to be stopped.
  int Run(const std::string& failures) {
    if (!copied_) return -2;
    ScopedEnvironment trace("VELTRATANDEM_TRACE_FILE", tree_.Path("trace.txt"));
    ScopedEnvironment fail("VELTRATANDEM_FAIL", failures);
    std::string command = "\"" + program_ + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!StartTestProcess(program_.c_str(), &command[0], FALSE, 0, tree_.root().c_str(), &startup, &started))
      return -3;
    T_Handle thread(started.hThread);
    T_Handle process(started.hProcess);
    if (WaitForSingleObject(process.get(), kRunLimitMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.get(), 99);
      return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
  }

  std::vector<std::string> Trace() const { return SplitList(tree_.Read("trace.txt"), '\n'); }

  std::vector<std::string> Dumps() const {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    const std::string folder = DumpFolder();
    T_FindHandle search(FindFirstFileA((folder + "\\" + name_ + "-*.dmp").c_str(), &data));
    if (search.valid()) {
      do found.push_back(folder + "\\" + data.cFileName);
      while (FindNextFileA(search.get(), &data));
    }
    return found;
  }

 private:
  TestTree tree_;
  std::string name_;
  std::string program_;
  bool copied_ = false;
};

const std::vector<std::string> kStart = {
    "tandem.SetApplicationType 4 -> 0",
    "base.Slie 3 21846 0 -> 0",  // 0x5556
};

std::vector<std::string> Joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(Launcher, CallsInOrderAndExitCode) {
  struct Case {
    const char* what;
    const char* failures;
    int exit_code;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"the application runs and ends",
       "",
       0,
       Joined(kStart,
              {"base.NewKickstart1 -> kickstart", "kickstart.SetStartValues 12 1",
               "kickstart.SetVersionText \"Mirelanta 4.0.288 (25.11.2020)\"", "kickstart.Run -> 0",
               "kickstart.Release"})},
      // Nothing is called on a kickstart object that was not made.
      {"no kickstart object", "base.NewKickstart1", 1, Joined(kStart, {"base.NewKickstart1 -> null"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LauncherRun launcher;
    EXPECT_EQ(c.exit_code, launcher.Run(c.failures));
    EXPECT_EQ(c.trace, launcher.Trace());
    EXPECT_TRUE(launcher.Dumps().empty());
  }
}

// The exception code a minidump records, read by dbghelp; 0 when it has none.
DWORD DumpedExceptionCode(const std::string& path) {
  T_FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return 0;
  T_Handle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return 0;
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return 0;
  MINIDUMP_DIRECTORY* entry = nullptr;
  void* stream = nullptr;
  ULONG size = 0;
  DWORD code = 0;
  if (MiniDumpReadDumpStream(view, ExceptionStream, &entry, &stream, &size) &&
      size >= sizeof(MINIDUMP_EXCEPTION_STREAM))
    code = static_cast<MINIDUMP_EXCEPTION_STREAM*>(stream)->ExceptionRecord.ExceptionCode;
  UnmapViewOfFile(view);
  return code;
}

// An exception that escapes the application's run reaches the crash
// reporter, which (without a DumpMode value: silently) writes a minidump;
// the launcher ends with 1 and the kickstart object is never released.
TEST(Launcher, ExceptionInRunWritesDumpAndExitsOne) {
  ASSERT_EQ(2u, ReadDumpMode()) << "a DumpMode value is set in this prefix";
  struct Case {
    const char* failure;
    const char* last_call;
    DWORD code;  // 0: any code
  };
  const Case cases[] = {
      {"kickstart.Run", "kickstart.Run faults", EXCEPTION_ACCESS_VIOLATION},
      // A C++ exception is a structured exception of the runtime's own code.
      {"kickstart.RunThrow", "kickstart.RunThrow", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    LauncherRun launcher;
    EXPECT_EQ(1, launcher.Run(c.failure));
    EXPECT_EQ(Joined(kStart, {"base.NewKickstart1 -> kickstart", "kickstart.SetStartValues 12 1",
                              "kickstart.SetVersionText \"Mirelanta 4.0.288 (25.11.2020)\"", c.last_call}),
              launcher.Trace());
    const std::vector<std::string> dumps = launcher.Dumps();
    ASSERT_EQ(1u, dumps.size());
    const DWORD code = DumpedExceptionCode(dumps[0]);
    EXPECT_NE(0u, code) << "the dump records no exception";
    if (c.code != 0) EXPECT_EQ(c.code, code);
  }
}

}  // namespace
