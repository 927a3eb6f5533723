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
// figures.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "base/handles.h"

namespace {

int g_cycles = 200;
int g_warm_up = 20;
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

class UnloadCycles : public testing::TestWithParam<DllCase> {};

TEST_P(UnloadCycles, GivesBackWhatItsLoadTook) {
  const DllCase& dll = GetParam();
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

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--long") == 0) {
      g_cycles = 5000;
      g_warm_up = 100;
    }
  }
  return RUN_ALL_TESTS();
}
