// Every DLL the medium carries, and the Direct3D probe, loaded and freed over
// and over in one process, as a host does when it scans, instances and
// previews (LoadLibrary and FreeLibrary, nothing else called); and a DLL of
// the build that throws and catches an exception at each load, as a plug-in
// does when some of its work fails (the runtime it links is every DLL's). After a
// warm-up, the cycles must take no TLS or fiber-local index, leave none of
// our modules loaded, grow the process's committed private memory by no more
// than 1 MB, and leave no heap block behind at each load (a few dozen bytes a
// load take thousands of loads to show in committed memory). A process that dies (the runtime aborts when no TLS index
// is left) fails the test as well.
//
//   setup_medium_unload_tests.exe          200 cycles per DLL after 20
//   setup_medium_unload_tests.exe --long   5,000 cycles per DLL after 100
//
// Each DLL is a case of its own (--gtest_filter picks some) and prints its
// figures. The cases run side by side, each DLL in a child process of this
// program of its own (--child with the filter naming its case), a few at a
// time: no DLL meets another in one process, and a machine with cores to
// spare runs the test in a fraction of the time. Each case of the parent
// waits for its child's answer and shows its figures; the child's whole
// output when it failed.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/testing/process_start.h"

namespace {

int g_cycles = 200;
int g_warm_up = 20;
bool g_long = false;
// This process is a child that cycles its DLL itself.
bool g_child = false;
constexpr int kChildrenAtOnce = 4;
// How long a case waits for its child at most, in minutes (the long form's
// DLLs take up to an hour each on a busy machine).
constexpr DWORD kChildMinutes = 30;
constexpr DWORD kLongChildMinutes = 6 * 60;
constexpr SIZE_T kGrowthBound = 1 << 20;
// Allocated heap bytes may grow by this much a cycle on average: less than
// the smallest block a load could leave each time, more than the odd block
// the system's libraries keep once.
constexpr long long kHeapGrowthPerCycle = 4;

// Folders whose modules are ours: each must be gone after FreeLibrary.
const wchar_t* const kProductFolders[] = {UNLOAD_MEDIUM_FOLDER, UNLOAD_PROBE_FOLDER};

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
  return narrow;
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

bool IsUnder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() && path[folder.size()] == L'\\' &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

bool IsOurs(const std::wstring& path) {
  for (const wchar_t* folder : kProductFolders) {
    if (IsUnder(path, FullPath(folder))) return true;
  }
  return false;
}

// A 64-bit PE image marked as a DLL (the medium also carries version stamps
// and data under DLL-like names).
bool IsDllImage(const std::wstring& path) {
  T_FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return false;
  unsigned char head[4096] = {};
  DWORD got = 0;
  if (!ReadFile(file.get(), head, sizeof(head), &got, nullptr) || got < sizeof(IMAGE_DOS_HEADER)) return false;
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, head, sizeof(dos));
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
      static_cast<DWORD>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > got) {
    return false;
  }
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, head + dos.e_lfanew, sizeof(nt));
  return nt.Signature == IMAGE_NT_SIGNATURE && nt.FileHeader.Machine == IMAGE_FILE_MACHINE_AMD64 &&
         (nt.FileHeader.Characteristics & IMAGE_FILE_DLL) != 0;
}

void CollectDlls(const std::wstring& folder, std::vector<std::wstring>* dlls) {
  WIN32_FIND_DATAW found;
  T_FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find.valid()) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectDlls(path, dlls);
    } else if (IsDllImage(path)) {
      dlls->push_back(path);
    }
  } while (FindNextFileW(find.get(), &found));
}

std::vector<std::wstring> ShippedDlls() {
  std::vector<std::wstring> dlls;
  CollectDlls(FullPath(UNLOAD_MEDIUM_FOLDER), &dlls);
  dlls.push_back(FullPath(UNLOAD_PROBE_DLL));
  return dlls;
}

std::vector<std::wstring> LoadedModules() {
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  if (!EnumProcessModules(GetCurrentProcess(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                          &needed)) {
    return {};
  }
  modules.resize(std::min<size_t>(needed / sizeof(HMODULE), modules.size()));
  std::vector<std::wstring> paths;
  for (HMODULE module : modules) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) paths.push_back(FullPath(std::wstring(path, length)));
  }
  return paths;
}

// By name, as a host would look: the DLL and those it brought in all lie
// among the shipped ones.
std::vector<std::wstring> OurModulesLoaded() {
  static const std::vector<std::wstring> shipped = ShippedDlls();
  std::vector<std::wstring> loaded;
  for (const std::wstring& path : shipped) {
    if (GetModuleHandleW(path.c_str()) != nullptr) loaded.push_back(path);
  }
  return loaded;
}

// A host has the system's libraries loaded for good. Were they loaded and
// freed with each cycle here, Wine's own runtime would leave its copy of the
// command line behind at each of its loads, which is not ours to measure.
std::list<T_ModuleHandle>& SystemLibrariesKept() {
  static std::list<T_ModuleHandle> kept;
  return kept;
}

void KeepSystemLibrariesLoaded(const std::wstring& cycled) {
  for (const std::wstring& path : LoadedModules()) {
    if (IsOurs(path) || path == cycled || GetModuleHandleW(nullptr) == GetModuleHandleW(path.c_str())) continue;
    SystemLibrariesKept().emplace_back(LoadLibraryW(path.c_str()));
  }
}

int FreeTlsIndexes() {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  for (DWORD index : taken) TlsFree(index);
  return static_cast<int>(taken.size());
}

int FreeFlsIndexes() {
  std::vector<DWORD> taken;
  for (DWORD index; (index = FlsAlloc(nullptr)) != FLS_OUT_OF_INDEXES;) taken.push_back(index);
  for (DWORD index : taken) FlsFree(index);
  return static_cast<int>(taken.size());
}

SIZE_T CommittedPrivateBytes() {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

// The bytes allocated in all of the process's heaps. Nothing is allocated
// while a heap is walked: the walk holds its lock.
SIZE_T AllocatedHeapBytes() {
  HANDLE heaps[64];
  const DWORD count = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
  SIZE_T total = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

struct Census {
  int free_tls;
  int free_fls;
  SIZE_T committed;
  SIZE_T heap;
};

Census Take() { return {FreeTlsIndexes(), FreeFlsIndexes(), CommittedPrivateBytes(), AllocatedHeapBytes()}; }

// A DLL to cycle, and the export (taking nothing, answering nonzero) called
// at each load, if any.
struct DllCase {
  std::wstring path;
  const char* call;
};

// One load and free; false (with the failure noted) when the load or the
// call fails or one of our modules stays.
bool Cycle(const DllCase& dll, int number) {
  T_ModuleHandle module(LoadLibraryExW(dll.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) {
    ADD_FAILURE() << "load " << number << " failed with error " << GetLastError();
    return false;
  }
  if (dll.call != nullptr) {
    auto call = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module.get(), dll.call)));
    if (call == nullptr || call() == 0) {
      ADD_FAILURE() << "at load " << number << ", " << dll.call << " is missing or failed";
      return false;
    }
  }
  module.reset(nullptr);
  std::vector<std::wstring> left = OurModulesLoaded();
  if (GetModuleHandleW(dll.path.c_str()) != nullptr && std::find(left.begin(), left.end(), dll.path) == left.end()) {
    left.push_back(dll.path);
  }
  for (const std::wstring& path : left) ADD_FAILURE() << "after free " << number << ", still loaded: " << Narrow(path);
  return left.empty();
}

void PrintTo(const DllCase& dll, std::ostream* out) {
  *out << Narrow(FileName(dll.path)) << (dll.call != nullptr ? std::string(" calling ") + dll.call : std::string());
}

// The children of the parent process: one for each case that runs, started
// in the order of the cases, at most kChildrenAtOnce at a time, each with its
// output in a file of its own.
class Children {
 public:
  static Children& Get() {
    static Children children;
    return children;
  }

  // Called before the cases run, with the full names of those that will.
  void Plan(const std::vector<std::string>& cases) {
    for (const std::string& name : cases) {
      runs_.emplace_back();
      runs_.back().name = name;
      index_[name] = runs_.size() - 1;
    }
  }

  // Waits until the child of the named case has ended; false when it did
  // not end in time or could not be started, with what went wrong in
  // *output.
  bool Wait(const std::string& name, DWORD* exit_code, std::string* output) {
    auto found = index_.find(name);
    if (found == index_.end()) {
      *output = "no child planned for " + name;
      return false;
    }
    Run& run = runs_[found->second];
    const DWORD minutes = g_long ? kLongChildMinutes : kChildMinutes;
    const DWORD deadline = GetTickCount() + minutes * 60 * 1000;
    while (!run.ended) {
      while (Running() < kChildrenAtOnce && next_ < runs_.size()) Start(&runs_[next_++]);
      std::vector<HANDLE> running;
      for (Run& other : runs_) {
        if (other.process) running.push_back(other.process->get());
      }
      if (running.empty()) {
        *output = "no child left running for " + name;
        return false;
      }
      const DWORD left = deadline - GetTickCount();
      if (static_cast<LONG>(left) <= 0 ||
          WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, left) == WAIT_TIMEOUT) {
        *output = "the child did not end within " + std::to_string(minutes) + " minutes";
        return false;
      }
      for (Run& other : runs_) {
        if (other.process && WaitForSingleObject(other.process->get(), 0) == WAIT_OBJECT_0) {
          Collect(&other);
        }
      }
    }
    *exit_code = run.exit_code;
    *output = run.output;
    return run.ended;
  }

  ~Children() {
    for (Run& run : runs_) {
      if (run.process) TerminateProcess(run.process->get(), 1);
    }
  }

 private:
  struct Run {
    std::string name;
    std::wstring output_path;
    std::unique_ptr<T_Handle> process;  // while it runs
    int starts = 0;
    bool ended = false;
    DWORD exit_code = 0;
    std::string output;
  };

  int Running() const {
    int count = 0;
    for (const Run& run : runs_) count += run.process ? 1 : 0;
    return count;
  }

  // Starts the child; one that cannot start ends at once with its error as
  // its output.
  void Start(Run* run) {
    ++run->starts;
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    run->output_path = std::wstring(temp, length < MAX_PATH ? length : 0) + L"unload-child-" +
                       std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run - runs_.data()) + L".txt";
    SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
    T_FileHandle output(CreateFileW(run->output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    char program[MAX_PATH];
    const DWORD program_length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (!output.valid() || program_length == 0 || program_length >= MAX_PATH) {
      Fail(run, "the child's output file or this program's path: error " + std::to_string(GetLastError()));
      return;
    }
    std::string command = std::string("\"") + program + "\" --child --gtest_filter=" + run->name;
    if (g_long) command += " --long";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION process = {};
    if (!StartTestProcess(program, &command[0], TRUE, 0, nullptr, &startup, &process)) {
      Fail(run, "the child could not be started: error " + std::to_string(GetLastError()));
      return;
    }
    CloseHandle(process.hThread);
    run->process = std::make_unique<T_Handle>(process.hProcess);
  }

  void Fail(Run* run, const std::string& why) {
    run->ended = true;
    run->exit_code = 1;
    run->output = why;
  }

  // Reads an ended child's answer. A child that ended with nothing written
  // lost its start in Wine (it never ran an instruction of its own): it is
  // started again, twice at most, and said on stderr.
  void Collect(Run* run) {
    DWORD code = 1;
    GetExitCodeProcess(run->process->get(), &code);
    run->process.reset();
    std::string text;
    {
      T_FileHandle file(CreateFileW(run->output_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
      char buffer[4096];
      DWORD got = 0;
      while (file.valid() && ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        text.append(buffer, got);
      }
    }
    DeleteFileW(run->output_path.c_str());
    if (code != 0 && text.empty() && run->starts < 3) {
      std::fprintf(stderr, "unload cycles: Wine lost the start of the child for %s (exit code %lu, no output), "
                   "starting it once more\n", run->name.c_str(), static_cast<unsigned long>(code));
      Start(run);
      return;
    }
    run->ended = true;
    run->exit_code = code;
    run->output = text;
  }

  std::vector<Run> runs_;
  std::map<std::string, size_t> index_;
  size_t next_ = 0;
};

// The figures lines of a child's output.
std::string FiguresOf(const std::string& output) {
  std::string figures;
  size_t begin = 0;
  while (begin < output.size()) {
    size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(begin, end - begin);
    if (line.find(" cycles: free TLS ") != std::string::npos) figures += line + "\n";
    begin = end + 1;
  }
  return figures;
}

std::string FullName(const testing::TestInfo& info) {
  return std::string(info.test_suite_name()) + "." + info.name();
}

class UnloadCycles : public testing::TestWithParam<DllCase> {};

TEST_P(UnloadCycles, GivesBackWhatItsLoadTook) {
  const DllCase& dll = GetParam();
  if (!g_child) {
    DWORD code = 1;
    std::string output;
    const bool ended = Children::Get().Wait(FullName(*testing::UnitTest::GetInstance()->current_test_info()), &code,
                                            &output);
    std::fputs(FiguresOf(output).c_str(), stdout);
    ASSERT_TRUE(ended) << output;
    EXPECT_EQ(0u, code) << "the child of " << Narrow(FileName(dll.path)) << " failed:\n" << output;
    return;
  }
  ASSERT_TRUE(OurModulesLoaded().empty());
  {
    T_ModuleHandle first(LoadLibraryExW(dll.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    ASSERT_TRUE(first) << "error " << GetLastError();
    KeepSystemLibrariesLoaded(dll.path);
  }
  for (int i = 1; i <= g_warm_up; ++i) ASSERT_TRUE(Cycle(dll, i));
  const Census before = Take();
  for (int i = 1; i <= g_cycles; ++i) {
    if (!Cycle(dll, g_warm_up + i)) return;
  }
  const Census after = Take();
  const long long growth = static_cast<long long>(after.committed) - static_cast<long long>(before.committed);
  const long long heap_growth = static_cast<long long>(after.heap) - static_cast<long long>(before.heap);
  std::printf("%-40s %5d cycles: free TLS %d -> %d, free FLS %d -> %d, committed private %+lld bytes, heap %+lld bytes\n",
              Narrow(FileName(dll.path)).c_str(), g_cycles, before.free_tls, after.free_tls,
              before.free_fls, after.free_fls, growth, heap_growth);
  EXPECT_EQ(after.free_tls, before.free_tls) << "TLS indexes taken and kept";
  EXPECT_EQ(after.free_fls, before.free_fls) << "fiber-local indexes taken and kept";
  EXPECT_LE(growth, static_cast<long long>(kGrowthBound)) << "committed private memory grew";
  EXPECT_LE(heap_growth, kHeapGrowthPerCycle * g_cycles) << "heap blocks left behind by the loads";
}

// The product's own deliverables must be among the DLLs found, or the walk
// of the medium proves nothing.
TEST(ShippedDlls, TheWalkFindsTheDeliverables) {
  const std::vector<std::wstring> dlls = ShippedDlls();
  const wchar_t* const expected[] = {L"Mirelanta.ofx",           L"korval-mirelanta2.fex",     L"korval-mirelanta.avx",
                                     L"korval-mirelanta.tpi",    L"korval-mirelanta_x64.dll",  L"KorvalMirelanta20.dll",
                                     L"vf-korval-mirelanta.prm", L"CanvasEditorLib.dll",       L"Mirelanta40SpfGuiexp.dll",
                                     L"Mirelanta40Projectexp.dll", L"Mirelanta40veltra1exp.dll", L"gpucheck64.dll"};
  for (const wchar_t* name : expected) {
    bool found = false;
    for (const std::wstring& dll : dlls) {
      found = found || CompareStringOrdinal(FileName(dll).c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
    }
    EXPECT_TRUE(found) << Narrow(name);
  }
}

std::vector<DllCase> Cases() {
  std::vector<DllCase> cases;
  for (const std::wstring& dll : ShippedDlls()) cases.push_back({dll, nullptr});
  cases.push_back({FullPath(UNLOAD_THROWING_DLL), "ThrowAndCatch"});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<DllCase>& info) {
  const std::wstring medium = FullPath(UNLOAD_MEDIUM_FOLDER);
  const std::wstring& dll = info.param.path;
  std::string name = Narrow(IsUnder(dll, medium) ? dll.substr(medium.size()) : L"\\" + FileName(dll));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return std::to_string(info.index) + name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, UnloadCycles, testing::ValuesIn(Cases()), CaseName);

// Plans the parent's children once the filter has picked the cases that run.
class PlanChildren : public testing::Environment {
 public:
  void SetUp() override {
    if (planned_) return;
    planned_ = true;
    std::vector<std::string> cases;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const testing::TestSuite& suite = *unit.GetTestSuite(i);
      if (std::strcmp(suite.name(), "Shipped/UnloadCycles") != 0) continue;
      for (int j = 0; j < suite.total_test_count(); ++j) {
        if (suite.GetTestInfo(j)->should_run()) cases.push_back(FullName(*suite.GetTestInfo(j)));
      }
    }
    Children::Get().Plan(cases);
  }

 private:
  bool planned_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--long") == 0) {
      g_long = true;
      g_cycles = 5000;
      g_warm_up = 100;
    } else if (std::strcmp(argv[i], "--child") == 0) {
      g_child = true;
    }
  }
  // The results file the environment names is the parent's.
  if (g_child) GTEST_FLAG_SET(output, "");
  testing::InitGoogleTest(&argc, argv);
  if (!g_child) testing::AddGlobalTestEnvironment(new PlanChildren);
  return RUN_ALL_TESTS();
}
