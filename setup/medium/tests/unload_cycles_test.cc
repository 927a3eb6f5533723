// Every DLL the medium carries, and the Direct3D probe, loaded and freed over
// and over in one process, as a host does when it scans, instances and
// previews; and a DLL of the build that throws and catches an exception at
// each load, as a plug-in does when some of its work fails (the runtime it
// links is every DLL's). Between its load and its free each DLL does its
// work as a host has it done: the language library hands out the panels'
// texts, the panels library its tab item's available-gadget list (with the
// texts from the language library), the support library an edit and a
// render as a plug-in's entry asks them, the RTFx, AVX2, Edius, CyberLink
// and Magix plug-ins a render and an edit and the OpenFX plug-in a render in
// the stand-in hosts (through the support library, named in the product's
// key of the test's own prefix),
// the data tree builds, saves and loads a tree, the canvas library builds a
// document. After a warm-up, the
// cycles must take no TLS or fiber-local index (counted whole: an index lost
// above a hole that another library leaves counts as well), no handle and no
// thread, leave none of our modules loaded, grow the process's committed
// private memory by no more than 1 MB, and leave no heap block behind at each
// load (a few dozen bytes a load take thousands of loads to show in committed
// memory). A process that dies (the runtime aborts when no TLS index is
// left) fails the test as well.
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
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "avx2_host/test_host.h"
#include "base/testing/process_start.h"
#include "cyberlink_host/test_host.h"
#include "edius_host/test_host.h"
#include "magix_host/test_host.h"
#include "ofxhost/ofx_host.h"
#include "pinnacle/identifiers.h"
#include "rtfx_host/test_host.h"
#include "spfgui/panel_interfaces.h"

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
// Handles may differ by this much between two counts (the system's own come
// and go); a load that keeps one leaves one a cycle.
constexpr int kHandleSlack = 8;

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

// The threads of this process (a snapshot of the system's threads).
int ThreadCount() {
  // Closed as a file's handle is: INVALID_HANDLE_VALUE means none.
  T_FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.valid()) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  return count;
}

// The handles of this process, from the system's list of every process's
// handles (Wine answers GetProcessHandleCount with 0).
int HandleCount() {
  struct HandleEntry {
    ULONG owner;
    BYTE type;
    BYTE flags;
    USHORT value;
    void* object;
    ACCESS_MASK access;
  };
  struct HandleList {
    ULONG count;
    HandleEntry entries[1];
  };
  constexpr ULONG kSystemHandleInformation = 16;
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  static const Query query = reinterpret_cast<Query>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  std::vector<uint8_t> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) break;
    if (buffer.size() >= (64u << 20)) return -1;
    buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
  }
  const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
  int count = 0;
  for (ULONG i = 0; i < list->count; ++i) count += list->entries[i].owner == GetCurrentProcessId() ? 1 : 0;
  return count;
}

struct Census {
  int free_tls;
  int free_fls;
  int handles;
  int threads;
  int modules;
  SIZE_T committed;
  SIZE_T heap;
};

Census Take() {
  return {FreeTlsIndexes(), FreeFlsIndexes(), HandleCount(), ThreadCount(), static_cast<int>(LoadedModules().size()),
          CommittedPrivateBytes(), AllocatedHeapBytes()};
}

// ---- What a host has each DLL do between its load and its free ----------

// The export `name` of the module as a function of the caller's type; null
// when the module has none.
template <class Function>
Function Entry(HMODULE module, const char* name) {
  return module != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                           : nullptr;
}

// The loaded module of a file name, as a DLL brought it in.
HMODULE Loaded(const wchar_t* name) { return GetModuleHandleW(name); }

// One DLL's work: true when it was done; else *why says what failed.
using Work = bool (*)(HMODULE module, std::string* why);

bool Missing(const char* what, std::string* why) {
  *why = std::string(what) + " is missing";
  return false;
}

// The contexts the panels library asks for its texts.
constexpr const char* kPanelContexts[] = {
    "rz-spfgui/AvailVumCompA",         "rz-spfgui/Language",
    "rz-spfgui/T_LevelCombobox",       "rz-spfgui/T_ImpSpfGuiEpVumComA_EditGui",
    "rz-spfgui/T_ImpSpfGuiTab_EditGui", "rz-spfgui/T_ImpSpfGuiTabItem_EditGui",
};

// The medium carries no language files: the stand-in reads those of the
// source tree.
bool PointLanguagesAtTexts(HMODULE phrasel, std::string* why) {
  auto set_folder = Entry<void (*)(const char*)>(phrasel, "PhraselTest_SetFolder");
  if (set_folder == nullptr) return Missing("the language library's folder control", why);
  set_folder(UNLOAD_LANGUAGES_FOLDER);
  return true;
}

// The language library: each context of the panels, each of its texts in
// UTF-8, as the panels library fetches them.
bool LanguageTexts(HMODULE phrasel, std::string* why) {
  auto alloc = Entry<void* (*)(const char*, int)>(phrasel, "Phrasel_AllocContext_si");
  auto size = Entry<int (*)(void*, int, int*)>(phrasel, "Phrasel_TextSize_cii");
  auto text = Entry<int (*)(void*, int, char*, int, const char*)>(phrasel, "Phrasel_Text_cisis");
  auto code = Entry<int (*)(void*, int)>(phrasel, "Phrasel_SetCharCode_ci");
  if (!alloc || !size || !text || !code) return Missing("a text call", why);
  if (!PointLanguagesAtTexts(phrasel, why)) return false;
  int texts = 0;
  for (const char* name : kPanelContexts) {
    void* context = alloc(name, 0);
    if (context == nullptr) {
      *why = std::string("no context ") + name;
      return false;
    }
    code(context, 2);
    int length = 0;
    for (int number = 0; size(context, number, &length) != 0; ++number, ++texts) {
      std::string fetched(static_cast<size_t>(length) + 1, '\0');
      text(context, number, &fetched[0], length + 1, nullptr);
    }
  }
  if (texts == 0) *why = "no text in any context";
  return texts > 0;
}

// A component's interface, or null; the caller releases it.
template <class Interface>
Interface* Query(interface_kcom_ns::IDC_Unknown* object) {
  interface_kcom_ns::IDC_Unknown* found = nullptr;
  if (object == nullptr || object->QueryInterface(&Interface::kId.guid, &found) != 0) return nullptr;
  return static_cast<Interface*>(found);
}

struct Released {
  void operator()(interface_kcom_ns::IDC_Unknown* object) const {
    if (object != nullptr) object->Release();
  }
};
template <class Interface>
using Held = std::unique_ptr<Interface, Released>;

// The panels library, made and closed by the companion as a host's panel
// has it: a tab item and its available-gadget list, each preset's name and
// menu text (the language library's texts).
bool PanelTexts(HMODULE, std::string* why) {
  HMODULE tandem = Loaded(L"Mirelanta40veltratandemexp.dll");
  auto make = Entry<int (*)(const interface_kcom_ns::IDC_GUID*, interface_kcom_ns::IDC_Unknown**,
                            interface_kcom_ns::IDC_Unknown*)>(tandem, "Veltra_QKCom_aaa");
  auto close = Entry<int (*)()>(tandem, "VeltraTandem_CloseLibraries");
  if (!make || !close) return Missing("the companion's component call", why);
  if (!PointLanguagesAtTexts(Loaded(L"Mirelanta40PhraselLanguageexp.dll"), why)) return false;
  bool done = false;
  {
    interface_kcom_ns::IDC_Unknown* made = nullptr;
    make(&libspfgui::lib_ns::GUID_Prv_SpfGuiTabItem.guid, &made, nullptr);
    Held<interface_kcom_ns::IDC_Unknown> item(made);
    Held<main_ns::kcom_ns::T_SpfGuiTabItem> page(Query<main_ns::kcom_ns::T_SpfGuiTabItem>(item.get()));
    interface_kcom_ns::IDC_Unknown* list_made = nullptr;
    if (page && page->GetAvailGadgetList(&list_made)) {
      Held<interface_kcom_ns::IDC_Unknown> list_object(list_made);
      Held<main_ns::kcom_ns::T_SpfGuiAvailGadgetList> list(
          Query<main_ns::kcom_ns::T_SpfGuiAvailGadgetList>(list_object.get()));
      const int32_t count = list ? list->Count() : 0;
      int named = 0;
      for (int32_t preset = 0; preset < count; ++preset) {
        char name[256];
        char menu[256];
        named += list->GetName(preset, name, sizeof(name)) && list->GetMenuText(preset, menu, sizeof(menu)) &&
                         std::strstr(menu, "*** Phrasel") == nullptr
                     ? 1
                     : 0;
      }
      done = count > 0 && named == count;
      if (!done) *why = "the available-gadget list has " + std::to_string(count) + " presets, " +
                        std::to_string(named) + " with their texts";
    } else {
      *why = "no tab item or no available-gadget list";
    }
  }
  close();
  return done;
}

// The stand-in support library's scripted user in every edit: it asks a
// source frame and changes the project, which a plug-in then stores in its
// host.
void ScriptTheEdit() { SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", "frame 0 0; set 6e6577"); }

template <class T>
void Put(uint8_t* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof(value));
}

// The support library as a plug-in's entries have it: the settings after a
// bind, an instance with the default project, one render of a small frame
// (the common render definition), one edit session with its image callback
// (the stand-in's scripted user asks a source frame and changes the
// project), the changed project applied and read back in two passes.
bool SupportEditAndRender(HMODULE support, std::string* why) {
  auto set = Entry<int32_t (*)(int32_t, const void*, int32_t)>(support, "Ql_SetV_iai");
  auto slie = Entry<int32_t (*)(int32_t)>(support, "Ql_Slie_i");
  auto new_instance = Entry<void* (*)()>(support, "Ql_NewInstance");
  auto free_instance = Entry<int32_t (*)(void*)>(support, "Ql_Free_h");
  auto obtain = Entry<int32_t (*)(void*, int32_t)>(support, "Ql_ObtainPrj_hi");
  auto begin = Entry<int32_t (*)(void*)>(support, "Ql_BeginRenderDef_h");
  auto input = Entry<int32_t (*)(void*, const void*)>(support, "Ql_SetRenderInput_ha");
  auto output = Entry<int32_t (*)(void*, const void*)>(support, "Ql_SetRenderOutput_ha");
  auto info = Entry<int32_t (*)(void*, const void*)>(support, "Ql_SetRenderInfo_ha");
  auto render = Entry<int32_t (*)(void*)>(support, "Ql_Render_h");
  auto new_gui = Entry<void* (*)()>(support, "Ql_NewGui");
  auto free_gui = Entry<int32_t (*)(void*)>(support, "Ql_Free_g");
  auto link = Entry<int32_t (*)(void*, void*)>(support, "Ql_SetLink_gh");
  auto generation = Entry<int32_t (*)(void*)>(support, "Ql_GetGernerationID_g");
  auto apply = Entry<int32_t (*)(void*)>(support, "Ql_Apply_g");
  auto images = Entry<int32_t (*)(void*, int32_t, int32_t, void*, void*)>(support, "Ql_ImageHandler_gisaa");
  auto edit = Entry<int32_t (*)(void*, const void*)>(support, "Ql_DoEdit_ga");
  auto read = Entry<int32_t (*)(void*, int32_t, int32_t, void*, int32_t)>(support, "Ql_Read_giisi");
  if (!set || !slie || !new_instance || !free_instance || !obtain || !begin || !input || !output || !info ||
      !render || !new_gui || !free_gui || !link || !generation || !apply || !images || !edit || !read) {
    return Missing("a Ql_ call", why);
  }
  const int32_t settings[][2] = {{1, 4}, {3, 400}, {2, 1}, {4, 2}};
  for (const auto& setting : settings) set(setting[0], &setting[1], 4);
  slie(8);
  void* instance = new_instance();
  if (instance == nullptr) return Missing("an instance", why);
  bool done = obtain(instance, 0) != 0;
  // A 4 x 2 frame of 32-bit pixels, bottom-up as the plug-ins give them.
  constexpr int kWidth = 4, kHeight = 2, kStride = kWidth * 4;
  uint8_t source[kStride * kHeight] = {1, 2, 3, 4};
  uint8_t target[kStride * kHeight] = {};
  uint8_t in[56] = {}, out[56] = {}, timing[56] = {};
  Put<int32_t>(in, 4, 4);
  Put<void*>(in, 8, source + kStride * (kHeight - 1));
  Put<int32_t>(in, 16, -kStride);
  Put<int32_t>(in, 28, kWidth);
  Put<int32_t>(in, 32, kHeight);
  Put<int32_t>(out, 0, 4);
  Put<void*>(out, 8, target + kStride * (kHeight - 1));
  Put<int32_t>(out, 16, -kStride);
  Put<int32_t>(out, 28, kWidth);
  Put<int32_t>(out, 32, kHeight);
  Put<double>(timing, 0, 25.0);
  Put<float>(timing, 24, 1.0f);
  Put<int32_t>(timing, 36, 0x40);
  Put<float>(timing, 40, 1.0f);
  Put<int32_t>(timing, 44, 2);
  begin(instance);
  input(instance, in);
  output(instance, out);
  info(instance, timing);
  done = render(instance) != 0 && done;
  if (void* gui = new_gui()) {
    link(gui, instance);
    const int32_t first = generation(gui);
    auto frames = [](void*) -> int32_t { return 0; };
    images(gui, 2, 0, reinterpret_cast<void*>(+frames), nullptr);
    uint8_t frame[56] = {};
    Put<double>(frame, 16, 25.0);
    Put<int32_t>(frame, 40, kWidth);
    Put<int32_t>(frame, 44, kHeight);
    ScriptTheEdit();
    edit(gui, frame);
    images(gui, 2, 0, nullptr, nullptr);
    const bool changed = generation(gui) != first;
    if (changed) {
      apply(gui);
      const int32_t size = read(gui, 1, 0, nullptr, 0);
      std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
      done = size == 3 && read(gui, 1, 0, bytes.data(), size) == size && done;
    }
    done = changed && done;
    free_gui(gui);
  } else {
    done = false;
  }
  free_instance(instance);
  if (!done) *why = "the default project, the render or the edit session failed";
  return done;
}

// The data tree: a tree built, saved to a stream file, loaded back and read,
// a call that fails, and the tree removed again.
bool TreeSaveAndLoad(HMODULE veltra, std::string* why) {
  auto make_dir = Entry<int (*)(void*, void*, const char*)>(veltra, "Veltra_MakeDir_tps");
  auto make_string = Entry<int (*)(void*, void*, const char*, const char*)>(veltra, "Veltra_MakeString_tpss");
  auto make_int = Entry<int (*)(void*, void*, const char*, int)>(veltra, "Veltra_Make32Bit_tpsi");
  auto save = Entry<int (*)(void*, void*, const char*, const char*, const char*)>(veltra, "Veltra_Save_tpsss");
  auto load = Entry<int (*)(void*, void*, const char*, const char*, const char*)>(veltra, "Veltra_Load_tpsss");
  auto read = Entry<int (*)(void*, void*, const char*, char*, int)>(veltra, "Veltra_ReadString_tpssi");
  auto remove = Entry<int (*)(void*, void*, const char*, int)>(veltra, "Veltra_Remove_tpsi");
  if (!make_dir || !make_string || !make_int || !save || !load || !read || !remove) {
    return Missing("a tree call", why);
  }
  char temp[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp, length < MAX_PATH ? length : 0) + "unload-tree-" +
                           std::to_string(GetCurrentProcessId()) + ".veltra";
  bool done = make_dir(nullptr, nullptr, "/unload") && make_string(nullptr, nullptr, "/unload/name", "cycled") &&
              make_int(nullptr, nullptr, "/unload/count", 7) &&
              save(nullptr, nullptr, "/unload", file.c_str(), "unload") &&
              load(nullptr, nullptr, "/unload-loaded", file.c_str(), "unload");
  char text[64] = {};
  done = done && read(nullptr, nullptr, "/unload-loaded/name", text, sizeof(text)) &&
         std::strcmp(text, "cycled") == 0;
  // Failing calls: a node that is not there, a stream file that is not there.
  done = done && !read(nullptr, nullptr, "/unload/missing", text, sizeof(text)) &&
         !load(nullptr, nullptr, "/unload-none", (file + ".none").c_str(), nullptr);
  remove(nullptr, nullptr, "/unload", 1);
  remove(nullptr, nullptr, "/unload-loaded", 1);
  DeleteFileA(file.c_str());
  if (!done) *why = "building, saving or loading the tree failed";
  return done;
}

// The canvas library's document model through its C interface: a document
// with a path, a marker and a label, selected, copied, cleared and released.
bool CanvasDocumentWork(HMODULE canvas, std::string* why) {
  auto new_document = Entry<void* (*)()>(canvas, "NewSceneDocument");
  auto clone = Entry<void* (*)(void*)>(canvas, "CloneObject");
  auto release = Entry<void (*)(void*)>(canvas, "ReleaseObject");
  auto color = Entry<int32_t (*)(void*, int32_t, int32_t, int32_t)>(canvas, "SetDrawColor");
  auto begin_path = Entry<int32_t (*)(void*, int32_t, int32_t)>(canvas, "BeginPath");
  auto point = Entry<int32_t (*)(void*, double, double)>(canvas, "AddPoint");
  auto end = Entry<int32_t (*)(void*, int32_t, int32_t, int32_t)>(canvas, "EndElement");
  auto marker = Entry<int32_t (*)(void*, int32_t)>(canvas, "BeginEdgeMarker");
  auto label = Entry<int32_t (*)(void*, double, double, const char*)>(canvas, "AddLabel");
  auto select_all = Entry<int32_t (*)(void*, int32_t)>(canvas, "SelectAll");
  auto selected = Entry<int32_t (*)(void*)>(canvas, "CountSelected");
  auto clear = Entry<int32_t (*)(void*, int32_t, int32_t, int32_t)>(canvas, "ClearDocument");
  if (!new_document || !clone || !release || !color || !begin_path || !point || !end || !marker || !label ||
      !select_all || !selected || !clear) {
    return Missing("a document call", why);
  }
  void* document = new_document();
  if (document == nullptr) return Missing("a document", why);
  color(document, 200, 100, 50);
  begin_path(document, 1, 1);
  point(document, 0, 0);
  point(document, 10, 0);
  point(document, 10, 10);
  end(document, 0, 0, 0);
  marker(document, 2);
  point(document, 5, 5);
  end(document, 0, 0, 0);
  label(document, 1, 2, "cycled");
  select_all(document, 1);
  const int32_t count = selected(document);
  void* copy = clone(document);
  clear(document, 0, 0, 0);
  release(copy);
  release(document);
  if (count <= 0) *why = "the document's elements were not selected";
  return count > 0;
}

// The plug-ins find the support library through the product's key; the
// test's prefix is its own (the medium's library, named once per process).
bool NameSupportLibrary(std::string* why) {
  static const bool named = [] {
    const std::string path = Narrow(FullPath(UNLOAD_MEDIUM_FOLDER)) + "\\Mirelanta40DsSupport.dll";
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korval\\Mirelanta", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const bool set = RegSetValueExA(key, "DShowSupportDLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                    static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
  }();
  if (!named) *why = "the support library could not be named in the registry";
  return named;
}

// The plug-in's file, as a host that loads it by its path has it.
bool PluginPath(HMODULE plugin, std::string* path, std::string* why) {
  wchar_t wide[MAX_PATH];
  const DWORD length = GetModuleFileNameW(plugin, wide, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return Missing("the plug-in's path", why);
  *path = Narrow(std::wstring(wide, length));
  return true;
}

// What a stand-in host that loads the plug-in by its path needs: the
// plug-in's file, the support library named, the edit scripted.
bool HostOfPlugin(HMODULE plugin, std::string* path, std::string* why) {
  if (!NameSupportLibrary(why) || !PluginPath(plugin, path, why)) return false;
  ScriptTheEdit();
  return true;
}

// The answers of a plug-in's entries in a stand-in host, by step: the work
// is done when every step answered as the host wants and the plug-in had
// bound the support library while the host held it.
class HostSteps {
 public:
  // A step whose answer is a result code: done when it succeeded.
  long Step(const char* name, long answer) { return Step(name, answer, answer >= 0); }
  long Step(const char* name, long answer, bool done) {
    answers_.push_back({name, answer, done});
    return answer;
  }
  void Bound() { bound_ = Loaded(L"Mirelanta40DsSupport.dll") != nullptr; }

  bool Done(std::string* why) const {
    bool done = bound_;
    std::string text;
    for (const Answer& answer : answers_) {
      done = done && answer.done;
      char line[64];
      std::snprintf(line, sizeof(line), "%s 0x%08lx, ", answer.name, static_cast<unsigned long>(answer.value));
      text += line;
    }
    if (!done) *why = text + "support library " + (bound_ ? "bound" : "not bound");
    return done;
  }

 private:
  struct Answer {
    const char* name;
    long value;
    bool done;
  };
  std::vector<Answer> answers_;
  bool bound_ = false;
};

// The RTFx plug-in in the stand-in RTFx host: a filter made, one frame
// rendered and the edit dialog run through the plug-in's entries, which bind
// the support library and render and edit through it; then the host's
// Shutdown.
bool RtfxRenderAndEdit(HMODULE plugin, std::string* why) {
  auto create = Entry<RTFxV2::CreateEffectInstanceFn>(plugin, "CreateEffectInstance");
  auto shutdown = Entry<HRESULT (*)()>(plugin, "Shutdown");
  if (!create || !shutdown) return Missing("an RTFx entry", why);
  if (!NameSupportLibrary(why)) return false;
  ScriptTheEdit();
  HostSteps steps;
  {
    rtfx_host::TestHost host(create, pinnacle_ns::kClassFilter, 1);
    if (SUCCEEDED(steps.Step("instance", host.createResult()))) {
      steps.Step("create", host.Create());
      steps.Step("render", host.Render());
      steps.Step("edit", host.Edit());
    }
  }
  steps.Bound();
  shutdown();
  return steps.Done(why);
}

// The AVX2 plug-in in the stand-in AVX2 host (its own load on top of the
// test's): registered, its filter's effect and edit objects made and
// initialised, one frame rendered and one edit run, the objects released
// (the plug-in then says it may be unloaded) and the plug-in freed.
bool AvidRenderAndEdit(HMODULE plugin, std::string* why) {
  std::string path;
  if (!HostOfPlugin(plugin, &path, why)) return false;
  HostSteps steps;
  {
    avx2_host::TestHost host(path, false);
    if (!host.loaded()) return Missing("the host's load of the plug-in", why);
    if (steps.Step("register", host.Register()) >= 0 && steps.Step("objects", host.CreateObjects()) >= 0) {
      steps.Step("initialize", host.Initialize());
      steps.Step("render", host.Render());
      steps.Step("edit", host.Edit());
    }
    steps.Bound();
    const long release = steps.Step("release", host.ReleaseObjects());
    steps.Step("can unload", release, release == avx2::kAvxOk);
  }
  return steps.Done(why);
}

// The Edius plug-in in the stand-in Edius host: Startup, a filter made
// through its registered prototype, one frame rendered as two field calls on
// threads of their own, one edit on this thread's message loop, the settings
// block saved, the effect released, Shutdown and the host's free.
bool EdiusRenderAndEdit(HMODULE plugin, std::string* why) {
  std::string path;
  if (!HostOfPlugin(plugin, &path, why)) return false;
  HostSteps steps;
  edius_host::TestHost host(path);
  if (!host.loaded()) return Missing("the host's load of the plug-in", why);
  const long started = host.Startup();
  steps.Step("startup", started, started == 1);
  {
    edius_host::HostEffect effect;
    if (steps.Step("create", host.MakeEffect(false, nullptr, &effect)) >= 0) {
      edius_host::ImageSetup image;
      image.fill = 0x10;
      edius_host::Ref<edius_host::HostImage> source(new edius_host::HostImage(image));
      image.fill = 0;
      edius_host::Ref<edius_host::HostImage> output(new edius_host::HostImage(image));
      for (HRESULT answer : effect.RenderFrame(source.get(), nullptr, output.get(), 50, 10, 2)) {
        steps.Step("render", answer);
      }
      const HWND window = edius_host::MakeHostWindow();
      steps.Step("edit", effect.Edit(&host.services(), window));
      DestroyWindow(window);
      HRESULT saved = E_FAIL;
      effect.Save(&saved);
      steps.Step("save", saved);
    }
    steps.Bound();
  }
  const long shut = host.Shutdown();
  steps.Step("shutdown", shut, shut == 1);
  host.Unload();
  return steps.Done(why);
}

// The CyberLink DSP module in the stand-in CyberLink host: the module's
// descriptors, a filter created, one frame and the thumbnail rendered, one
// edit on the host's window, the effect closed and destroyed, the module's
// DeInit and the host's free.
bool CyberlinkRenderAndEdit(HMODULE plugin, std::string* why) {
  std::string path;
  if (!HostOfPlugin(plugin, &path, why)) return false;
  const cyberlink_host::PluginModule module = cyberlink_host::LoadPlugin(path);
  T_ModuleHandle held(module.module);
  if (!module.init || !module.deinit) return Missing("the module's entries", why);
  HostSteps steps;
  {
    cyberlink_host::TestHost host(module, false);
    if (host.dsp() == nullptr) return Missing("the filter's descriptor", why);
    steps.Step("create", host.Create());
    steps.Step("render", host.Render());
    steps.Step("thumbnail", host.Thumbnail());
    steps.Step("edit", host.Edit());
    steps.Step("changed", host.changed, host.changed != 0);
    steps.Bound();
  }
  steps.Step("deinit", module.deinit());
  return steps.Done(why);
}

// The Magix plug-in in the stand-in Magix host: the host object handed
// over, a filter made through the class object with its site, initialised,
// one frame rendered and one edit run, the effect released; the plug-in
// must then say it may be unloaded, and the host frees it.
bool MagixRenderAndEdit(HMODULE plugin, std::string* why) {
  std::string path;
  if (!HostOfPlugin(plugin, &path, why)) return false;
  const magix_host::PluginModule module = magix_host::LoadPlugin(path);
  T_ModuleHandle held(module.module);
  if (!module.setHost || !module.getClassObject || !module.canUnloadNow) return Missing("the plug-in's entries", why);
  HostSteps steps;
  steps.Step("set host", module.setHost(&magix_host::App(), nullptr));
  {
    magix_host::TestHost host(module, false);
    if (steps.Step("create", host.createResult()) >= 0) {
      steps.Step("initialize", host.Initialize());
      steps.Step("render", host.Render());
      steps.Step("edit", host.Edit());
    }
    steps.Bound();
  }
  const long unload = module.canUnloadNow();
  steps.Step("can unload", unload, unload == S_OK);
  return steps.Done(why);
}

// The OpenFX plug-in in the stand-in OpenFX host: loaded by the host (its
// own load on top of the test's), described, a filter instance made, one
// frame of test pictures rendered through the support library, the instance
// destroyed and the plug-in unloaded by the host.
bool OfxRender(HMODULE plugin, std::string* why) {
  std::string path;
  if (!NameSupportLibrary(why) || !PluginPath(plugin, &path, why)) return false;
  ofx_host::Host host;
  if (!host.Load(path)) return Missing("plug-in 0", why);
  OfxStatus status = host.LoadAction();
  host.Describe();
  ofx_host::Effect* instance = host.CreateInstance(kOfxImageEffectContextFilter);
  OfxStatus rendered = kOfxStatFailed;
  // The instance holds the support library; its end gives it back.
  bool bound = false;
  if (instance != nullptr) {
    uint8_t seed = 10;
    for (const std::string& clip : instance->clipOrder) {
      ofx_host::Host::FillClip(instance->FindClip(clip), 16, 8, seed += 40);
    }
    rendered = host.Render(instance, 0.0, OfxRectI{0, 0, 16, 8});
    bound = Loaded(L"Mirelanta40DsSupport.dll") != nullptr;
    host.DestroyInstance(instance);
  }
  const std::vector<std::string> failures = host.TakeFailures();
  host.Unload();
  if (status == kOfxStatOK && rendered == kOfxStatOK && bound && failures.empty()) return true;
  *why = "load action " + std::to_string(status) + ", render " + std::to_string(rendered) + ", support library " +
         (bound ? "bound" : "not bound") + (failures.empty() ? std::string() : ", " + failures[0]);
  return false;
}

bool ThrowAndCatch(HMODULE module, std::string* why) {
  auto call = Entry<int (*)()>(module, "ThrowAndCatch");
  if (call == nullptr) return Missing("ThrowAndCatch", why);
  return call() != 0;
}

struct KnownWork {
  const wchar_t* file;
  const char* name;
  Work work;
};
const KnownWork kWorks[] = {
    {L"Mirelanta40PhraselLanguageexp.dll", "texts", LanguageTexts},
    {L"Mirelanta40SpfGuiexp.dll", "tab item's gadget texts", PanelTexts},
    {L"Mirelanta40DsSupport.dll", "render and edit", SupportEditAndRender},
    {L"Mirelanta40veltra1exp.dll", "save and load", TreeSaveAndLoad},
    {L"CanvasEditorLib.dll", "document", CanvasDocumentWork},
    {L"korval-mirelanta2.fex", "render and edit in the RTFx host", RtfxRenderAndEdit},
    {L"Mirelanta.ofx", "render in the OpenFX host", OfxRender},
    {L"korval-mirelanta.avx", "render and edit in the AVX2 host", AvidRenderAndEdit},
    {L"korval-mirelanta.tpi", "render and edit in the Edius host", EdiusRenderAndEdit},
    {L"KorvalMirelanta20.dll", "render and edit in the CyberLink host", CyberlinkRenderAndEdit},
    {L"korval-mirelanta_x64.dll", "render and edit in the Magix host", MagixRenderAndEdit},
};

// A DLL to cycle, and the work done at each load, if any.
struct DllCase {
  std::wstring path;
  const char* work_name;
  Work work;
};

DllCase CaseOf(const std::wstring& path) {
  for (const KnownWork& known : kWorks) {
    if (CompareStringOrdinal(FileName(path).c_str(), -1, known.file, -1, TRUE) == CSTR_EQUAL) {
      return {path, known.name, known.work};
    }
  }
  return {path, nullptr, nullptr};
}

// One load and free; false (with the failure noted) when the load or the
// work fails or one of our modules stays.
bool Cycle(const DllCase& dll, int number) {
  T_ModuleHandle module(LoadLibraryExW(dll.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!module) {
    ADD_FAILURE() << "load " << number << " failed with error " << GetLastError();
    return false;
  }
  if (dll.work != nullptr) {
    std::string why;
    if (!dll.work(module.get(), &why)) {
      ADD_FAILURE() << "at load " << number << ", the " << dll.work_name << " failed: " << why;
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
  *out << Narrow(FileName(dll.path)) << (dll.work_name != nullptr ? std::string(" with its ") + dll.work_name : "");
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
  std::printf("%-40s %5d cycles: free TLS %d -> %d, free FLS %d -> %d, handles %d -> %d, threads %d -> %d, "
              "modules %d -> %d, committed private %+lld bytes, heap %+lld bytes\n",
              Narrow(FileName(dll.path)).c_str(), g_cycles, before.free_tls, after.free_tls, before.free_fls,
              after.free_fls, before.handles, after.handles, before.threads, after.threads, before.modules,
              after.modules, growth, heap_growth);
  EXPECT_EQ(after.free_tls, before.free_tls) << "TLS indexes taken and kept";
  EXPECT_EQ(after.free_fls, before.free_fls) << "fiber-local indexes taken and kept";
  EXPECT_LE(after.handles, before.handles + kHandleSlack) << "handles left behind by the loads";
  EXPECT_LE(after.threads, before.threads) << "threads left running by the loads";
  EXPECT_EQ(after.modules, before.modules) << "modules left loaded";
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
  for (const std::wstring& dll : ShippedDlls()) cases.push_back(CaseOf(dll));
  cases.push_back({FullPath(UNLOAD_THROWING_DLL), "exception", ThrowAndCatch});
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
