// Whole reports, each made by a child process of this program (crash_child.h).
#include <windows.h>
#include <shlobj.h>
#include <dbghelp.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/crashreport.h"
#include "base/handles.h"
#include "base/testing/test_tree.h"
#include "crash_child.h"
#include "crash_internal.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"

namespace {

std::string DumpFolder() {
  char folder[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::string(folder) + "\\Korval\\CrashReport";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// This program run as a crash child under a name of its own, in a folder
// of its own, so that its dumps and files can be told apart from any other
// program's (and from the other children running at the same time).
class CrashChild {
 public:
  CrashChild() {
    static int serial = 0;
    // Wine reuses process ids soon: the clock keeps names apart from the
    // dumps of earlier runs.
    name_ = "crashchild-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) + "-" +
            std::to_string(++serial);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof(self));
    program_ = tree_.Path(name_ + ".exe");
    CopyFileA(self, program_.c_str(), FALSE);
  }
  ~CrashChild() {
    for (const std::string& dump : Dumps()) DeleteFileA(dump.c_str());
  }

  const std::string& name() const { return name_; }

  // A copy of a file of the test program's folder in the child's folder.
  std::string CopyIn(const std::string& file, const std::string& name) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string from = self;
    from = from.substr(0, from.find_last_of('\\') + 1) + file;
    const std::string to = tree_.Path(name);
    return CopyFileA(from.c_str(), to.c_str(), FALSE) ? to : std::string("<not copied>");
  }

  // Starts the scenario with the child's folder as its work folder.
  bool Start(const std::string& scenario, const std::string& more = "") {
    std::string command = "\"" + program_ + "\" " + kChildSwitch + " " + scenario + " \"" + tree_.root() + "\" " + more;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!StartTestProcess(program_.c_str(), &command[0], FALSE, 0, tree_.root().c_str(), &startup, &process)) {
      return false;
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    return true;
  }

  // The child's exit code; -1 when it had to be stopped, -2 when it never ran.
  // Wine's dialogs come up slowly on a busy machine.
  int Wait(DWORD milliseconds = test_limits::kChildRunMs) {
    if (!process_) return -2;
    T_Handle process(process_);
    process_ = nullptr;
    if (WaitForSingleObject(process.get(), milliseconds) != WAIT_OBJECT_0) {
      TerminateProcess(process.get(), 99);
      return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
  }

  int Run(const std::string& scenario, DWORD milliseconds = test_limits::kChildRunMs) {
    return Start(scenario) ? Wait(milliseconds) : -2;
  }

  // The dumps of this child, oldest name first.
  std::vector<std::string> Dumps() const {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    const std::string folder = DumpFolder();
    T_FindHandle search(FindFirstFileA((folder + "\\" + name_ + "-*.dmp").c_str(), &data));
    if (search.valid()) {
      do found.push_back(folder + "\\" + data.cFileName);
      while (FindNextFileA(search.get(), &data));
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string Report() const { return tree_.Read(kChildReport); }
  std::vector<std::string> Results() const { return Lines(tree_.Read(kChildResults)); }
  std::string Value(const std::string& key) const {
    for (const std::string& line : Results()) {
      if (line.compare(0, key.size() + 1, key + " ") == 0) return line.substr(key.size() + 1);
    }
    return "<none>";
  }

 private:
  TestTree tree_;
  std::string name_;
  std::string program_;
  HANDLE process_ = nullptr;
};

// What a minidump says of its exception and threads.
struct DumpFacts {
  bool readable = false;
  DWORD exception_thread = 0;
  DWORD exception_code = 0;
  ULONG thread_count = 0;
};

DumpFacts ReadDump(const std::string& path) {
  DumpFacts facts;
  std::string bytes;
  {
    T_FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) return facts;
    bytes.resize(GetFileSize(file.get(), nullptr));
    DWORD got = 0;
    ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
  }
  auto in_file = [&](size_t offset, size_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };
  if (!in_file(0, sizeof(MINIDUMP_HEADER))) return facts;
  const auto* header = reinterpret_cast<const MINIDUMP_HEADER*>(bytes.data());
  if (header->Signature != MINIDUMP_SIGNATURE ||
      !in_file(header->StreamDirectoryRva, sizeof(MINIDUMP_DIRECTORY) * header->NumberOfStreams)) {
    return facts;
  }
  const auto* directory = reinterpret_cast<const MINIDUMP_DIRECTORY*>(bytes.data() + header->StreamDirectoryRva);
  for (ULONG i = 0; i < header->NumberOfStreams; ++i) {
    const MINIDUMP_LOCATION_DESCRIPTOR& at = directory[i].Location;
    if (!in_file(at.Rva, at.DataSize)) continue;
    if (directory[i].StreamType == ExceptionStream && at.DataSize >= sizeof(MINIDUMP_EXCEPTION_STREAM)) {
      const auto* exception = reinterpret_cast<const MINIDUMP_EXCEPTION_STREAM*>(bytes.data() + at.Rva);
      facts.exception_thread = exception->ThreadId;
      facts.exception_code = exception->ExceptionRecord.ExceptionCode;
    } else if (directory[i].StreamType == ThreadListStream && at.DataSize >= sizeof(ULONG32)) {
      facts.thread_count = reinterpret_cast<const MINIDUMP_THREAD_LIST*>(bytes.data() + at.Rva)->NumberOfThreads;
    }
  }
  facts.readable = true;
  return facts;
}

std::string Head(const std::string& path, size_t n) {
  std::string bytes;
  T_FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return "<missing>";
  bytes.resize(n);
  DWORD got = 0;
  ReadFile(file.get(), &bytes[0], static_cast<DWORD>(n), &got, nullptr);
  bytes.resize(got);
  return bytes;
}

// No DumpMode anywhere: the first report writes its dump silently.
TEST(CrashReport, GuardedAccessViolationWritesDumpAndReport) {
  ASSERT_EQ(2u, ReadDumpMode()) << "a DumpMode value is set in this prefix";
  CrashChild child;
  ASSERT_EQ(0, child.Run("guarded-fault"));
  EXPECT_EQ("handled", child.Value("guard"));

  const std::vector<std::string> dumps = child.Dumps();
  ASSERT_EQ(1u, dumps.size());
  EXPECT_EQ("MDMP", Head(dumps[0], 4));
  // The dump names the fault and its thread, and holds every thread.
  const DumpFacts facts = ReadDump(dumps[0]);
  EXPECT_TRUE(facts.readable);
  EXPECT_EQ(0xC0000005u, facts.exception_code);
  EXPECT_EQ(strtoul(child.Value("crash").c_str(), nullptr, 16), facts.exception_thread);
  EXPECT_GE(facts.thread_count, 3u);
  // Name, version of the program, time.
  const std::string file = dumps[0].substr(dumps[0].rfind('\\') + 1);
  EXPECT_EQ(0u, file.find(child.name() + "-4_0_2_17--20")) << file;
  EXPECT_EQ(child.name().size() + 10 + 21 + 4, file.size()) << file;

  const std::string report = child.Report();
  const std::string crash_thread = "### Crash-Thread " + child.Value("crash") + ": ###\n";
  EXPECT_EQ(0u, report.find("\n------------ Exception ACCESS_VIOLATION write to 0x000000010 ----------------\n" +
                            crash_thread))
      << report;
  // The walker's module list comes before the first frame.
  const size_t first_frame = report.find("\n  #00 0x");
  EXPECT_LT(report.find("\nModule 0x"), first_frame) << report;
  EXPECT_LT(first_frame, report.find("\n\n### Thread ")) << report;
  std::vector<std::string> idle;
  for (const std::string& line : child.Results()) {
    if (line.compare(0, 5, "idle ") == 0) idle.push_back(line.substr(5));
  }
  ASSERT_EQ(2u, idle.size());
  for (const std::string& id : idle) {
    EXPECT_EQ(1u, Count(report, "\n\n### Thread " + id + ": ###\n  #00 0x")) << id << "\n" << report;
  }
  EXPECT_EQ(0u, Count(report, "### Thread " + child.Value("crash") + ":"));
  EXPECT_EQ(1u, Count(report, "### Crash-Thread "));
  EXPECT_NE(std::string::npos, report.find("---\n\nWrite Dump-File: " + dumps[0] + "\n\n")) << report;
}

std::vector<std::string> CrashThreads(const CrashChild& child) {
  std::vector<std::string> ids;
  for (const std::string& line : child.Results()) {
    if (line.compare(0, 6, "crash ") == 0) ids.push_back(line.substr(6));
  }
  return ids;
}

bool ProcessRuns(const char* executable) {
  T_FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return false;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (_stricmp(entry.szExeFile, executable) == 0) return true;
  }
  return false;
}

// A fault that no guard catches ends the process at once with its code:
// no debugger starts and holds it.
TEST(CrashReport, UnguardedFaultEndsTheProcessAtOnce) {
  CrashChild child;
  ASSERT_TRUE(child.Start("unguarded-fault"));
  EXPECT_EQ(static_cast<int>(0xC0000005), child.Wait(test_limits::kAnswerMs));
  EXPECT_FALSE(ProcessRuns("winedbg.exe"));
  EXPECT_TRUE(child.Dumps().empty());
}

// The first thread makes the report with its dump; the other waits and
// then adds its own block.
TEST(CrashReport, TwoThreadsFaultingTogetherShareOneReport) {
  CrashChild child;
  ASSERT_EQ(0, child.Run("two-faults", 60000));
  const std::vector<std::string> ids = CrashThreads(child);
  ASSERT_EQ(2u, ids.size());
  const std::vector<std::string> results = child.Results();
  EXPECT_EQ(2, std::count(results.begin(), results.end(), "guard handled"));

  const std::vector<std::string> dumps = child.Dumps();
  ASSERT_EQ(1u, dumps.size());
  const DWORD dumped = ReadDump(dumps[0]).exception_thread;
  const bool first_is_0 = strtoul(ids[0].c_str(), nullptr, 16) == dumped;
  ASSERT_TRUE(first_is_0 || strtoul(ids[1].c_str(), nullptr, 16) == dumped) << dumped;
  const std::string& first = ids[first_is_0 ? 0 : 1];
  const std::string& second = ids[first_is_0 ? 1 : 0];

  const std::string report = child.Report();
  const std::string header = "\n------------ Exception ACCESS_VIOLATION write to 0x000000010 ----------------\n";
  EXPECT_EQ(0u, report.find(header + "### Crash-Thread " + first + ": ###\n")) << report;
  // The first report shows the waiting thread among the others and ends
  // with its dump before the second block begins.
  const size_t waiting = report.find("\n\n### Thread " + second + ": ###\n  #00 0x");
  const size_t dump_line = report.find("---\n\nWrite Dump-File: " + dumps[0] + "\n\n");
  const size_t second_block = report.find(header + "### Crash-Thread " + second + ": ###\n");
  EXPECT_LT(waiting, dump_line) << report;
  EXPECT_LT(dump_line, second_block) << report;
  EXPECT_NE(std::string::npos, second_block) << report;
  EXPECT_NE(std::string::npos, report.find("  #00 0x", second_block)) << report;
  EXPECT_EQ(2u, Count(report, "### Crash-Thread "));
  EXPECT_EQ(1u, Count(report, "Write Dump-File: "));
  EXPECT_EQ(2u, Count(report, "---\n\n"));
  // The second block holds that thread's stack only.
  EXPECT_EQ(std::string::npos, report.find("### Thread ", second_block)) << report;
  EXPECT_EQ(0u, Count(report, "inside the crash report"));
}

// The overflowed thread has no stack left for the walk: the report is made
// on a thread of its own, and still names and walks the overflowed one.
TEST(CrashReport, StackOverflowIsReportedFromAFreshThread) {
  CrashChild child;
  // A thread that overflowed while it reported for itself would end
  // without a report and leave the child waiting.
  ASSERT_EQ(0, child.Run("stack-overflow", 60000));
  EXPECT_EQ("handled", child.Value("guard"));
  const std::string crash = child.Value("crash");

  const std::string report = child.Report();
  EXPECT_EQ(0u, report.find("\n------------ Exception STACK-OVERFLOW ----------------\n### Crash-Thread " + crash +
                            ": ###\n"))
      << report;
  // The overflowed thread's own frames, walked from its context.
  const size_t other = report.find("\n\n### Thread ");
  EXPECT_LT(report.find("  #00 0x"), other) << report;
  EXPECT_EQ(std::string::npos, report.find("faulted")) << report;
  EXPECT_EQ(0u, Count(report, "### Thread " + crash + ":"));
  EXPECT_EQ(1u, Count(report, "Write Dump-File: "));

  const std::vector<std::string> dumps = child.Dumps();
  ASSERT_EQ(1u, dumps.size());
  const DumpFacts facts = ReadDump(dumps[0]);
  EXPECT_EQ(0xC00000FDu, facts.exception_code);
  EXPECT_EQ(strtoul(crash.c_str(), nullptr, 16), facts.exception_thread);
}

TEST(CrashReport, TenthFaultIsPassedOnAfterItsText) {
  CrashChild child;
  ASSERT_EQ(0, child.Run("ten-faults"));
  std::vector<std::string> expected;
  for (int round = 1; round <= 9; ++round) expected.push_back("round " + std::to_string(round) + " reporter");
  expected.push_back("round 10 passed-on");
  EXPECT_EQ(expected, child.Results());

  const std::string report = child.Report();
  EXPECT_EQ(10u, Count(report, "### Crash-Thread "));
  EXPECT_EQ(1u, Count(report, "Write Dump-File: "));
  EXPECT_EQ(1u, child.Dumps().size());
}

// A host that loads a DLL, lets it fault and frees it, over and over, with
// two copies of it by turns: each load carries a reporter of its own, but
// the nine reports are the process's. The first report writes the one dump;
// from the tenth on the faults are passed on to the host's own guard. The
// count costs the process one handle at most, however many loads there were.
TEST(CrashReport, NineReportsPerProcessAcrossLoadsAndCopiesOfADll) {
  CrashChild child;
  const std::string first = child.CopyIn("base_crash_test_dll.dll", "first.dll");
  const std::string second = child.CopyIn("base_crash_test_dll.dll", "second.dll");
  ASSERT_TRUE(child.Start("dll-cycles", "\"" + first + "\" \"" + second + "\" 24"));
  ASSERT_EQ(0, child.Wait());
  std::vector<std::string> expected;
  for (int cycle = 1; cycle <= 24; ++cycle) {
    expected.push_back("cycle " + std::to_string(cycle) + (cycle <= 9 ? " reported" : " passed-on"));
  }
  std::vector<std::string> results = child.Results();
  ASSERT_FALSE(results.empty());
  const std::string grown = results.back();
  results.pop_back();
  EXPECT_EQ(expected, results);
  EXPECT_TRUE(grown == "handles grown 0" || grown == "handles grown 1") << grown;
  EXPECT_EQ(1u, child.Dumps().size());
}

struct ScriptCase {
  const char* name;
  const char* scenario;
  const char* mode;
  const char* script;
  int faults;
  std::vector<std::string> windows;  // in order, the proposal left out
  std::vector<std::string> opens;    // "folder" or "tool"
  size_t dumps;
};

// The scenarios run side by side, each child answering its own windows.
TEST(CrashReport, BoxAndSaveDialogFollowTheDumpMode) {
  const ScriptCase cases[] = {
      // First crash: dump at once, box, OK opens the folder; then OK asks
      // where to save, and Cancel there takes no follow-up.
      {"folder follow-up", "scripted", "0301", "ok,ok,save,ok,cancel", 3,
       {"window box ok", "window box ok", "window save save", "window box ok", "window save cancel"},
       {"folder", "folder"}, 2},
      {"cancelled box", "scripted", "0301", "cancel,cancel", 2, {"window box cancel", "window box cancel"}, {}, 1},
      // Mode 0 offers no dump: OK writes none, but the follow-up is taken.
      {"no dump offered", "scripted", "0100", "ok,ok", 2, {"window box ok", "window box ok"}, {"tool", "tool"}, 1},
      {"no follow-up", "scripted", "0001", "ok,ok,save", 2, {"window box ok", "window box ok", "window save save"}, {}, 2},
      // A fault inside the report ends that report without a second one;
      // the next exception is reported as usual.
      {"reporter's own fault", "faulting-follow-up", "0300", "ok,cancel", 2, {"window box ok", "window box cancel"},
       {"folder faults"}, 1},
  };
  constexpr size_t kCases = sizeof(cases) / sizeof(cases[0]);
  const char* const kInsideTheReport = "\n------------ Exception 0xc0000005 inside the crash report ----------------\n";
  CrashChild children[kCases];
  for (size_t i = 0; i < kCases; ++i) {
    const ScriptCase& c = cases[i];
    ASSERT_TRUE(children[i].Start(c.scenario, std::string(c.mode) + " " + c.script + " " + std::to_string(c.faults)));
  }
  int codes[kCases];
  for (size_t i = 0; i < kCases; ++i) codes[i] = children[i].Wait();

  for (size_t i = 0; i < kCases; ++i) {
    const ScriptCase& c = cases[i];
    const CrashChild& child = children[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, codes[i]) << "results:\n" << testing::PrintToString(child.Results()) << "\nreport:\n"
                           << child.Report();
    std::vector<std::string> windows, opens;
    size_t handled = 0;
    for (const std::string& line : child.Results()) {
      if (line.compare(0, 12, "window save ") == 0) {
        // The dialog proposes the dump's own name.
        const size_t blank = line.find(' ', 12);
        windows.push_back(line.substr(0, blank));
        EXPECT_EQ(0u, line.substr(blank + 1).find(child.name() + "-4_0_2_17--")) << line;
      } else if (line.compare(0, 7, "window ") == 0) {
        windows.push_back(line);
      } else if (line.compare(0, 5, "open ") == 0) {
        const std::string target = line.substr(5);
        opens.push_back(target == DumpFolder()                            ? "folder"
                        : target == DumpFolder() + " faults"              ? "folder faults"
                        : target == crash_internal::kSupportToolAddress ? "tool"
                                                                          : line);
      } else if (line == "fault handled") {
        ++handled;
      } else if (line.compare(0, 9, "box-text ") == 0) {
        EXPECT_EQ("box-text names-code", line);
      }
    }
    EXPECT_EQ(c.windows, windows);
    EXPECT_EQ(c.opens, opens);
    EXPECT_EQ(static_cast<size_t>(c.faults), handled);
    const std::string report = child.Report();
    EXPECT_EQ(static_cast<size_t>(c.faults), Count(report, "### Crash-Thread ")) << report;
    EXPECT_EQ(strcmp(c.scenario, "faulting-follow-up") == 0 ? 1u : 0u,
              Count(report, kInsideTheReport));
    const std::vector<std::string> dumps = child.Dumps();
    EXPECT_EQ(c.dumps, dumps.size());
    for (const std::string& dump : dumps) EXPECT_EQ("MDMP", Head(dump, 4)) << dump;
  }
}

}  // namespace
