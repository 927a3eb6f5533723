// Stand-in for the outside data-tree companion library
// "Mirelanta40veltratandemexp.dll".
//
// It keeps the application type and opens libraries by the type name they
// serve: it loads the library file, reads its autoconfig entries (item 5, the
// kind, first: a data-type library of kind 2 answers its texts inline at
// offset 8 of the query, a component library of kind 7 copies them into the
// buffer whose pointer stands at offset 8), opens the library for the type
// and keeps the function table it hands out. It reads the protocol's records
// by byte offsets on purpose: it shares no declaration with the libraries.
//
// Test controls (tandem_controls.h): where libraries are, an opt-in call
// trace shared with the stand-in libraries, scripted failures and the
// application object.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "own_components.h"
#include "trace_format.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_components_controls.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

#define TANDEM_EXPORT extern "C"

namespace {

// The protocol as the companion calls it.
using AutoconfigFn = int32_t (*)(void* query);
using TypeFn = int32_t (*)(Veltra_Type type);
using TablesFn = void* (*)(Veltra_Type type);
using QKComFn = int32_t (*)(Veltra_Type type, interface_kcom_ns::IDC_Unknown** out,
                            interface_kcom_ns::IDC_Unknown* context);

constexpr int32_t kKindDataType = 2;
constexpr int32_t kKindComponent = 7;
// The answer area of a query: large enough for any text a library answers.
constexpr size_t kAnswerArea = 1024;

// One autoconfig entry as read.
struct Entry {
  int32_t kind = 0;
  std::string texts[4];  // items 1 to 4; empty when absent
  bool has_guid[3] = {};
  uint8_t guids[3][16] = {};
};

// An opened library; going, it gives back its type handle, then unloads.
struct LibraryRecord {
  ~LibraryRecord() { Veltra_Free_y(type); }

  std::string name;
  std::string file;
  T_ModuleHandle module;
  Veltra_Type type = nullptr;
  TypeFn close = nullptr;
  QKComFn qkcom = nullptr;  // component libraries only
  void* info = nullptr;
  void* const* base = nullptr;
  std::vector<Entry> entries;
};

struct State {
  int32_t application_type = 0;
  bool trace_on = false;
  std::string trace;
  std::string trace_file;  // also written line by line when not empty
  std::map<std::string, std::string> files;  // type name -> file ("" hides)
  std::string folder;                        // empty: the companion's own
  std::map<std::string, int32_t> failures;
  std::vector<std::unique_ptr<LibraryRecord>> libraries;  // in opening order
  std::vector<std::string> component_libraries = {"Mirelanta40SpfGuiexp"};
};

State& S() {
  static State state;
  return state;
}

// A line goes to the file at once, so a process that faults or is stopped
// still leaves the calls it made.
void AppendToTraceFile(const std::string& line) {
  FILE* out = fopen(S().trace_file.c_str(), "ab");
  if (out == nullptr) return;
  fprintf(out, "%s\n", line.c_str());
  fclose(out);
}

void Trace(const std::string& line) {
  if (!S().trace_on) return;
  S().trace += line + "\n";
  if (!S().trace_file.empty()) AppendToTraceFile(line);
}

using standin_trace::Format;

HMODULE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnModule), &module);
  return module;
}

std::string DefaultFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(OwnModule(), path, sizeof(path));
  std::string folder(path);
  const size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::string FileOf(const std::string& name) {
  auto chosen = S().files.find(name);
  if (chosen != S().files.end()) return chosen->second;
  const std::string folder = S().folder.empty() ? DefaultFolder() : S().folder;
  return folder + "\\" + name + ".dll";
}

std::string BaseName(const std::string& file) {
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// One autoconfig call; with a text buffer its pointer stands at offset 8
// (the component libraries' texts).
int32_t Ask(AutoconfigFn autoconfig, int32_t item, int32_t index, uint8_t* query, char* text_buffer) {
  memset(query, 0, 8 + kAnswerArea);
  memcpy(query, &item, 4);
  memcpy(query + 4, &index, 4);
  if (text_buffer != nullptr) {
    text_buffer[0] = 0;
    memcpy(query + 8, &text_buffer, sizeof(text_buffer));
  }
  return autoconfig(query);
}

// Reads every entry of the library: item 5 first, then the items of its kind.
std::vector<Entry> ReadEntries(AutoconfigFn autoconfig, const std::string& file) {
  std::vector<Entry> entries;
  std::vector<uint8_t> query(8 + kAnswerArea);
  std::vector<char> text(kAnswerArea);
  for (int32_t index = 0; index < 64; ++index) {
    const int32_t kind_answer = Ask(autoconfig, 5, index, query.data(), nullptr);
    Entry entry;
    memcpy(&entry.kind, query.data() + 8, 4);
    Trace(Format("tandem.autoconfig %s item=5 index=%d -> %d kind=%d", BaseName(file).c_str(), index,
                 kind_answer, kind_answer == 0 ? entry.kind : 0));
    if (kind_answer != 0) break;
    for (int32_t item = 1; item <= 4; ++item) {
      int32_t answer;
      if (entry.kind == kKindComponent) {
        answer = Ask(autoconfig, item, index, query.data(), text.data());
        if (answer == 0) entry.texts[item - 1] = text.data();
      } else {
        answer = Ask(autoconfig, item, index, query.data(), nullptr);
        if (answer == 0) entry.texts[item - 1] = reinterpret_cast<const char*>(query.data() + 8);
      }
      Trace(Format("tandem.autoconfig %s item=%d index=%d -> %d%s%s", BaseName(file).c_str(), item, index,
                   answer, answer == 0 ? " " : "", entry.texts[item - 1].c_str()));
    }
    if (entry.kind == kKindComponent) {
      for (int32_t item = 7; item <= 9; ++item) {
        if (Ask(autoconfig, item, index, query.data(), nullptr) != 0) continue;
        entry.has_guid[item - 7] = true;
        memcpy(entry.guids[item - 7], query.data() + 8, 16);
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

LibraryRecord* Find(const std::string& name) {
  for (auto& library : S().libraries)
    if (library->name == name) return library.get();
  return nullptr;
}

LibraryRecord* Open(const std::string& name) {
  // A name made unavailable stays so, also when it was opened before.
  const std::string file = FileOf(name);
  if (!file.empty())
    if (LibraryRecord* open = Find(name)) return open;
  if (file.empty()) {
    Trace(Format("tandem.open %s -> no library", name.c_str()));
    return nullptr;
  }
  auto record = std::make_unique<LibraryRecord>();
  record->module.reset(LoadLibraryA(file.c_str()));
  if (!record->module) {
    Trace(Format("tandem.open %s -> not loaded", name.c_str()));
    return nullptr;
  }
  auto autoconfig = record->module.Proc<AutoconfigFn>("autoconfig");
  auto open = record->module.Proc<TypeFn>("Library_Open_y");
  auto close = record->module.Proc<TypeFn>("Library_Close_y");
  auto info = record->module.Proc<TablesFn>("Library_Info_y");
  auto base = record->module.Proc<TablesFn>("Library_Base_y");
  if (!autoconfig || !open || !close || !info || !base) {
    Trace(Format("tandem.open %s -> no protocol", name.c_str()));
    return nullptr;
  }
  record->name = name;
  record->file = file;
  record->close = close;
  record->entries = ReadEntries(autoconfig, file);
  // A component library's entries carry no names: it serves the base name
  // of its file.
  bool served = false;
  for (const Entry& entry : record->entries) {
    if ((entry.kind == kKindDataType || entry.kind == kKindComponent) &&
        entry.texts[0] + "." + entry.texts[1] == name)
      served = true;
    if (entry.kind == kKindComponent && BaseName(file) == name + ".dll") served = true;
  }
  record->qkcom = record->module.Proc<QKComFn>("Library_QKCom_yaa");
  if (!served) {
    Trace(Format("tandem.open %s -> no entry", name.c_str()));
    return nullptr;
  }
  record->type = Veltra_AllocType_si(name.c_str(), 0);
  const int32_t opened = open(record->type);
  Trace(Format("tandem.Library_Open_y %s -> %d", name.c_str(), opened));
  if (opened == 0) return nullptr;
  record->info = info(record->type);
  record->base = static_cast<void* const*>(base(record->type));
  Trace(Format("tandem.Library_Base_y %s -> %s", name.c_str(), record->base ? "table" : "null"));
  S().libraries.push_back(std::move(record));
  return S().libraries.back().get();
}

// The type under which a library registers a class identifier.
std::string GuidTypeName(const interface_kcom_ns::IDC_GUID& guid) {
  return "kcom." + tandem_components::GuidText(guid);
}

bool Offers(const LibraryRecord& library, const interface_kcom_ns::IDC_GUID& guid) {
  if (library.qkcom == nullptr) return false;
  for (const Entry& entry : library.entries)
    if (entry.kind == kKindComponent && entry.has_guid[0] && memcmp(entry.guids[0], &guid, 16) == 0) return true;
  return false;
}

// The library offering the class: an opened one, else the first of the
// component libraries that opens and offers it.
LibraryRecord* LibraryOffering(const interface_kcom_ns::IDC_GUID& guid) {
  for (auto& library : S().libraries)
    if (Offers(*library, guid)) return library.get();
  for (const std::string& name : S().component_libraries) {
    LibraryRecord* library = Open(name);
    if (library != nullptr && Offers(*library, guid)) return library;
  }
  return nullptr;
}

// The application object: a table of words whose word 52 is the one the
// project library calls.
struct ApplicationObject {
  void* const* table;
  int32_t answer;
};

int32_t ApplicationWord52(ApplicationObject* self, int32_t a, int32_t b) {
  Trace(Format("application.word52 %d %d -> %d", a, b, self->answer));
  return self->answer;
}

int32_t ApplicationOtherWord() { return 0; }

void* const* ApplicationTable() {
  static void* table[64];
  for (void*& word : table) word = reinterpret_cast<void*>(&ApplicationOtherWord);
  table[52] = reinterpret_cast<void*>(&ApplicationWord52);
  return table;
}

}  // namespace

// ---- The companion's interface -------------------------------------------

TANDEM_EXPORT int Veltra_SetApplicationType(int type) {
  const int previous = S().application_type;
  S().application_type = type;
  Trace(Format("tandem.SetApplicationType %d -> %d", type, previous));
  return previous;
}

TANDEM_EXPORT int Veltra_GetApplicationType(void) { return S().application_type; }

TANDEM_EXPORT Veltra_Library Veltra_OpenLibrary_ys(Veltra_Type type, const char* name) {
  std::string wanted;
  if (type != nullptr) {
    char buffer[512] = {};
    if (Veltra_ReadString_ysi(type, buffer, sizeof(buffer)) != 1) return nullptr;
    wanted = buffer;
  } else if (name != nullptr) {
    wanted = name;
  }
  if (wanted.empty()) return nullptr;
  return reinterpret_cast<Veltra_Library>(Open(wanted));
}

TANDEM_EXPORT void* const* Veltra_LibraryBase_j(Veltra_Library library) {
  return library ? reinterpret_cast<LibraryRecord*>(library)->base : nullptr;
}

TANDEM_EXPORT int Veltra_AppendGuid_lai(Veltra_Selector selector, const interface_kcom_ns::IDC_GUID* guid,
                                        int number) {
  if (selector == nullptr || guid == nullptr) return 0;
  const std::string type_name = GuidTypeName(*guid);
  int appended = 0;
  if (VeltraTandem_TakeFailure("tandem.AppendGuid") == 0) {
    Veltra_Type type = Veltra_AllocType_si(type_name.c_str(), 0);
    appended = type != nullptr && Veltra_Append_lysi(selector, type, nullptr, number) == 1 ? 1 : 0;
    Veltra_Free_y(type);
  }
  Trace(Format("tandem.AppendGuid %s %d -> %d", type_name.c_str(), number, appended));
  return appended;
}

TANDEM_EXPORT int Veltra_QKCom_aaa(const interface_kcom_ns::IDC_GUID* guid, interface_kcom_ns::IDC_Unknown** out,
                                   interface_kcom_ns::IDC_Unknown* context) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (guid == nullptr) return -1;
  const std::string type_name = GuidTypeName(*guid);
  int32_t answer = -1;
  if (VeltraTandem_TakeFailure("tandem.QKCom") != 0) {
    answer = -1;
  } else if (tandem_components::MakeOwn(*guid, out, context)) {
    answer = *out != nullptr ? 0 : -1;
  } else if (LibraryRecord* library = LibraryOffering(*guid)) {
    Veltra_Type type = Veltra_AllocType_si(type_name.c_str(), 0);
    answer = library->qkcom(type, out, context);
    Veltra_Free_y(type);
  }
  Trace(Format("tandem.QKCom %s -> %d", type_name.c_str(), answer));
  return answer;
}

// ---- Test controls ---------------------------------------------------------

TANDEM_EXPORT void VeltraTandem_SetComponentLibraries(const char* names) {
  S().component_libraries.clear();
  const std::string list = names != nullptr ? names : "Mirelanta40SpfGuiexp";
  size_t at = 0;
  while (at <= list.size()) {
    const size_t comma = list.find(',', at);
    const std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!name.empty()) S().component_libraries.push_back(name);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
}

TANDEM_EXPORT void VeltraTandem_SetLibraryFile(const char* type_name, const char* file) {
  if (type_name == nullptr) return;
  if (file == nullptr) {
    S().files.erase(type_name);
  } else {
    S().files[type_name] = file;
  }
}

TANDEM_EXPORT void VeltraTandem_SetLibraryFolder(const char* folder) { S().folder = folder ? folder : ""; }

TANDEM_EXPORT int VeltraTandem_CloseLibraries(void) {
  int closed = 0;
  while (!S().libraries.empty()) {
    std::unique_ptr<LibraryRecord> record = std::move(S().libraries.back());
    S().libraries.pop_back();
    record->close(record->type);
    Trace(Format("tandem.Library_Close_y %s", record->name.c_str()));
    ++closed;
  }
  return closed;
}

TANDEM_EXPORT void VeltraTandem_EnableTrace(int on) { S().trace_on = on != 0; }

TANDEM_EXPORT void VeltraTandem_Trace(const char* line) { Trace(line ? line : ""); }

TANDEM_EXPORT int VeltraTandem_ReadTrace(char* buffer, int size) {
  const int needed = static_cast<int>(S().trace.size()) + 1;
  if (buffer != nullptr && size >= needed) memcpy(buffer, S().trace.c_str(), static_cast<size_t>(needed));
  return needed;
}

TANDEM_EXPORT void VeltraTandem_ClearTrace(void) { S().trace.clear(); }

TANDEM_EXPORT void VeltraTandem_FailCall(const char* call, int count) {
  if (call == nullptr) {
    S().failures.clear();
  } else {
    S().failures[call] = count;
  }
}

TANDEM_EXPORT int VeltraTandem_TakeFailure(const char* call) {
  auto found = S().failures.find(call ? call : "");
  if (found == S().failures.end() || found->second <= 0) return 0;
  --found->second;
  return 1;
}

TANDEM_EXPORT void* VeltraTandem_ApplicationObject(int answer) {
  static ApplicationObject object{nullptr, 0};
  object.table = ApplicationTable();
  object.answer = answer;
  return &object;
}

namespace {

// The environment's controls, for a program that a test starts (see
// tandem_controls.h).
void TakeEnvironmentControls() {
  if (getenv("VELTRATANDEM_TRACE") != nullptr) S().trace_on = true;
  if (const char* file = getenv("VELTRATANDEM_TRACE_FILE")) {
    S().trace_on = true;
    S().trace_file = file;
  }
  if (const char* calls = getenv("VELTRATANDEM_FAIL")) {
    for (const char* at = calls; *at != 0;) {
      const char* comma = strchr(at, ',');
      const std::string call(at, comma ? static_cast<size_t>(comma - at) : strlen(at));
      if (!call.empty()) ++S().failures[call];
      at = comma ? comma + 1 : at + strlen(at);
    }
  }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    TakeEnvironmentControls();
  }
  return TRUE;
}
