// A host that hands an export an out-pointer nothing can be written to: the
// export answers its failure value with a code and the host lives. The
// exports come from the C interface itself: every function with a pointer
// parameter the library writes through (a non-const pointer that is no
// handle, and not the caller's own value the library only hands back to
// its callbacks) is called with that pointer wild, at a missing node and
// at a node of every kind, so a function added to the interface is tried
// without a line here.
//
// A write that faults inside an export's guard is the crash reporter's; it
// once faulted a second time when the export emptied the same out-pointer
// after the guard, which ends the host. So the cases run in a child process
// of this program, which says in a file which case it starts and how it
// ended; when the child dies in a case, that case is the failure and a new
// child goes on with the next one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/process_start.h"
#include "veltra/veltra.h"

namespace {

struct Parameter {
  std::string type;
  std::string name;
};

struct Function {
  std::string result;
  std::string name;
  std::vector<Parameter> parameters;
};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The text without its comments.
std::string WithoutComments(const std::string& text) {
  std::string plain;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 2, "/*") == 0) {
      const size_t close = text.find("*/", at + 2);
      at = close == std::string::npos ? text.size() : close + 2;
      plain += ' ';
    } else if (text.compare(at, 2, "//") == 0) {
      at = text.find('\n', at);
      if (at == std::string::npos) at = text.size();
    } else {
      plain += text[at++];
    }
  }
  return plain;
}

// The functions the header declares (VELTRA_API <result> <name>(<parameters>);),
// in its order.
std::vector<Function> ReadInterface(const char* path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = WithoutComments(content.str());
  const std::string mark = "VELTRA_API";
  std::vector<Function> functions;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    const size_t open = text.find('(', at);
    const size_t close = text.find(')', open);
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string head = Trim(text.substr(at + mark.size(), open - at - mark.size()));
    const size_t name_at = head.find("Veltra_");
    if (name_at == std::string::npos) continue;
    Function function{Trim(head.substr(0, name_at)), Trim(head.substr(name_at)), {}};
    std::stringstream list(text.substr(open + 1, close - open - 1));
    std::string each;
    while (std::getline(list, each, ',')) {
      each = Trim(each);
      if (each.empty() || each == "void") continue;
      const size_t type_end = each.find_last_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
      function.parameters.push_back({Trim(each.substr(0, type_end + 1)), each.substr(type_end + 1)});
    }
    functions.push_back(function);
  }
  return functions;
}

// A pointer the library writes through: spelled with a star (a handle is
// not), not const, and not a value the caller gets back in its callbacks.
bool IsOutPointer(const Parameter& parameter) {
  if (parameter.type.find('*') == std::string::npos || parameter.type.rfind("const", 0) == 0) return false;
  return parameter.name != "user" && parameter.name != "argument";
}

int OutPointerIndex(const Function& function) {
  for (size_t i = 0; i < function.parameters.size(); ++i) {
    if (IsOutPointer(function.parameters[i])) return static_cast<int>(i);
  }
  return -1;
}

bool TakesAnAddress(const Function& function) {
  for (const Parameter& parameter : function.parameters) {
    if (parameter.type == "Veltra_Iterator") return true;
  }
  return false;
}

// The nodes the cases address: one of every kind, and one that is missing.
const char* const kPlaces[] = {"/wild/none", "/wild/int",    "/wild/quad", "/wild/float", "/wild/string",
                               "/wild/bin",  "/wild/intvec", "/wild/link", "/wild/dir"};
constexpr size_t kPlaceCount = sizeof(kPlaces) / sizeof(kPlaces[0]);
constexpr uintptr_t kWild = 0x30;

struct Case {
  const Function* function;
  const char* place;
};

std::vector<Case> CasesOf(const std::vector<Function>& functions) {
  std::vector<Case> cases;
  for (const Function& function : functions) {
    if (OutPointerIndex(function) < 0) continue;
    for (const char* place : kPlaces) cases.push_back({&function, place});
  }
  return cases;
}

std::string Describe(const Case& c) { return c.function->name + " at " + c.place; }

class Child {
 public:
  void BuildTree() {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/wild"), 1);
    const uint8_t bytes[64] = {1, 2, 3};
    const int32_t numbers[16] = {4, 5, 6};
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/wild/int", 7), 1);
    ASSERT_EQ(Veltra_Make64Bit_tpsq(nullptr, nullptr, "/wild/quad", 8), 1);
    ASSERT_EQ(Veltra_MakeFloat_tpsf(nullptr, nullptr, "/wild/float", 0.5), 1);
    ASSERT_EQ(Veltra_MakeString_tpss(nullptr, nullptr, "/wild/string", "text"), 1);
    ASSERT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, "/wild/bin", bytes, sizeof bytes), 1);
    ASSERT_EQ(Veltra_MakeIntVec_tpssi(nullptr, nullptr, "/wild/intvec", numbers, 16), 1);
    ASSERT_EQ(Veltra_MakeLink_tpsps(nullptr, nullptr, "/wild/link", nullptr, "/wild/int"), 1);
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/wild/dir"), 1);
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/wild/dir/x", 1), 1);
    type_ = Veltra_AllocType_si("int", 0);
    ASSERT_NE(type_, nullptr);
  }
  ~Child() {
    Veltra_Free_y(type_);
    for (Veltra_Path path : paths_) Veltra_Free_p(path);
  }

  // The call's answer (its low 32 bits for an int).
  intptr_t Call(const Case& c) {
    const Function& function = *c.function;
    intptr_t arguments[10] = {};
    if (function.parameters.size() > 10) {
      ADD_FAILURE() << function.name << " takes more parameters than the caller passes";
      return -1;
    }
    const int out = OutPointerIndex(function);
    for (size_t i = 0; i < function.parameters.size(); ++i) {
      arguments[i] = static_cast<int>(i) == out ? static_cast<intptr_t>(kWild)
                                                : Argument(function, function.parameters[i], c.place);
    }
    FARPROC entry = GetProcAddress(GetModuleHandleA("Mirelanta40veltra1exp.dll"), function.name.c_str());
    if (entry == nullptr) {
      ADD_FAILURE() << function.name << " is not exported";
      return -1;
    }
    // The x64 convention passes integers and pointers alike in the same
    // places, and a callee reads no more than it takes.
    using Any = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                             intptr_t, intptr_t);
    const intptr_t answer = reinterpret_cast<Any>(reinterpret_cast<void*>(entry))(
        arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], arguments[6],
        arguments[7], arguments[8], arguments[9]);
    return function.result == "int" ? static_cast<int>(answer) : answer;
  }

 private:
  intptr_t Argument(const Function& function, const Parameter& parameter, const char* place) {
    if (parameter.type == "Veltra_Path") {
      if (TakesAnAddress(function)) return 0;
      paths_.push_back(Veltra_AllocPath_ps(nullptr, place));
      return reinterpret_cast<intptr_t>(paths_.back());
    }
    if (parameter.type == "Veltra_Type") return reinterpret_cast<intptr_t>(type_);
    if (parameter.type.rfind("Veltra_", 0) == 0) return 0;
    if (parameter.type == "const char*") {
      return reinterpret_cast<intptr_t>(parameter.name == "text" && TakesAnAddress(function) ? place : "int");
    }
    if (parameter.type.find('*') != std::string::npos) return reinterpret_cast<intptr_t>(zeros_);
    static const std::map<std::string, int> numbers = {{"size", 64},  {"count", 1}, {"length", 1},
                                                       {"candidates", 4}, {"step", 1}};
    const auto known = numbers.find(parameter.name);
    return known != numbers.end() ? known->second : 0;
  }

  Veltra_Type type_ = nullptr;
  std::vector<Veltra_Path> paths_;
  int32_t zeros_[16] = {};
};

constexpr char kFromVariable[] = "VELTRA_OUT_POINTER_FROM";
constexpr char kLogVariable[] = "VELTRA_OUT_POINTER_LOG";

std::string Environment(const char* name) {
  char value[MAX_PATH] = "";
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// The child: runs the cases from the one named on, each line of the log
// written before the next step, so that what stands there outlives a death.
void RunCasesFrom(size_t first, const std::string& log_path, const std::vector<Case>& cases) {
  FILE* log = std::fopen(log_path.c_str(), "a");
  ASSERT_NE(log, nullptr) << log_path;
  ASSERT_EQ(Veltra_Init(), 1);
  {
    Child child;
    child.BuildTree();
    for (size_t i = first; i < cases.size(); ++i) {
      std::fprintf(log, "start %zu\n", i);
      std::fflush(log);
      const intptr_t answer = child.Call(cases[i]);
      const int error = Veltra_LastError();
      std::fprintf(log, "end %zu %lld %d\n", i, static_cast<long long>(answer), error);
      std::fflush(log);
    }
  }
  Veltra_Remove_tpsi(nullptr, nullptr, "/wild", 1);
  Veltra_Cleanup();
  std::fclose(log);
}

struct Outcome {
  bool ended = false;
  long long answer = 0;
  int error = 0;
};

TEST(OutPointerTest, AWildOutPointerAnswersTheFailureAndTheHostLives) {
  const std::vector<Function> functions = ReadInterface(VELTRA_HEADER_PATH);
  ASSERT_GT(functions.size(), 200u) << VELTRA_HEADER_PATH;
  const std::vector<Case> cases = CasesOf(functions);
  ASSERT_GT(cases.size(), 20 * kPlaceCount) << "the out-pointers of the interface were not found";

  const std::string from = Environment(kFromVariable);
  if (!from.empty()) return RunCasesFrom(std::strtoul(from.c_str(), nullptr, 10), Environment(kLogVariable), cases);

  char folder[MAX_PATH] = "";
  GetTempPathA(sizeof folder, folder);
  char log_path[MAX_PATH] = "";
  GetTempFileNameA(folder, "vop", 0, log_path);
  char program[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string command = std::string("\"") + program + "\" --gtest_repeat=1 --gtest_filter=" +
                              test->test_suite_name() + "." + test->name();
  char results[MAX_PATH * 2] = "";
  const bool had_results = GetEnvironmentVariableA("GTEST_OUTPUT", results, sizeof results) != 0;
  SetEnvironmentVariableA("GTEST_OUTPUT", nullptr);
  SetEnvironmentVariableA(kLogVariable, log_path);

  std::vector<Outcome> outcomes(cases.size());
  std::vector<std::string> deaths;
  size_t next = 0;
  while (next < cases.size()) {
    SetEnvironmentVariableA(kFromVariable, std::to_string(next).c_str());
    std::string line = command;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartTestProcess(nullptr, &line[0], FALSE, 0, nullptr, &startup, &process)) << GetLastError();
    CloseHandle(process.hThread);
    const bool ended = WaitForSingleObject(process.hProcess, 600000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 99);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(ended) << "the child did not end, from case " << next;

    size_t started = cases.size();
    std::ifstream log(log_path);
    std::string word;
    size_t index = 0;
    while (log >> word >> index) {
      if (index >= cases.size()) break;
      if (word == "start") {
        started = index;
      } else if (word == "end") {
        log >> outcomes[index].answer >> outcomes[index].error;
        outcomes[index].ended = true;
      }
    }
    log.close();
    std::remove(log_path);
    if (started == cases.size() || outcomes[started].ended) {
      EXPECT_EQ(exit_code, 0u) << "the child failed after its last case";
      break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", exit_code);
    deaths.push_back(Describe(cases[started]) + ": the host ended, exit code " + code);
    next = started + 1;
  }
  SetEnvironmentVariableA(kFromVariable, nullptr);
  SetEnvironmentVariableA(kLogVariable, nullptr);
  if (had_results) SetEnvironmentVariableA("GTEST_OUTPUT", results);

  std::string listed;
  for (const std::string& death : deaths) listed += death + "\n";
  EXPECT_TRUE(deaths.empty()) << deaths.size() << " of " << cases.size() << " cases ended the host:\n" << listed;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (!outcomes[i].ended) continue;
    EXPECT_EQ(outcomes[i].answer, 0) << Describe(cases[i]);
    EXPECT_NE(outcomes[i].error, 0) << Describe(cases[i]);
  }
}

}  // namespace
