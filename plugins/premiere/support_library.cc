/*
 * Finds the support library's folder, loads the library, makes the support objects the filter
 * works with, and carries log lines and error boxes to the user. A load runs from the folder
 * lookup through LoadLibraryExA and Plugin_New to the version check; a step that fails shows a box
 * and returns null. The folder, the module and the log entry are shared by the process and outlive
 * a single object. Log lines are dropped until a load has set both the folder and the log entry.
 */
#include "support_library.h"

#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <utility>

#include "base/entry_point.h"
#include "base/env.h"
#include "base/files.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/outside_call.h"
#include "base/paths.h"
#include "base/registry.h"

namespace premiere_ns {

using seh_ns::CallOutside;
using seh_ns::TryOutside;

namespace {

constexpr size_t kFolderSize = 2048;

// The library's folder, found once per process; the module loaded from it,
// kept until process detach, and its log entry. Written under the filter
// lock only.
char g_folder[kFolderSize];
// Once true, later loads skip the registry, so a changed path takes effect only in a new process.
bool g_folderKnown = false;
T_ModuleHandle g_library;
PluginVPrintfFn g_vprintf = nullptr;
volatile LONG g_boxBudget = kErrorBoxBudget;

bool RegistryValueExists(const char* key) {
  return IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, key, kSupportFolderValue) != 0;
}

bool ReadRegistryFolder(const char* key) {
  return IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, key, kSupportFolderValue, g_folder, sizeof(g_folder)) != 0;
}

// The install folder that the setup wrote wins over the current folder: a
// library planted beside a project would otherwise run inside the editor.
// The current folder serves only where no registry value names a folder.
bool FindSupportFolder() {
  if (g_folderKnown) return true;
  IDL_RegisteryClearError();
  if (ReadRegistryFolder(kSupportVersionKey) || ReadRegistryFolder(kSupportProductKey)) {
    g_folderKnown = true;
    return true;
  }
  // A value that exists but could not be read still bars the current folder: the lookup then ends
  // in the error box.
  if (!RegistryValueExists(kSupportVersionKey) && !RegistryValueExists(kSupportProductKey)) {
    char current[kFolderSize];
    char candidate[kFolderSize];
    if (IDL_CurrentDir(current, sizeof(current))) {
      strcpy(candidate, current);
      // Only the probe gets the file name. g_folder keeps the bare folder, since LoadSupportObject
      // appends the name itself.
      if (IDL_AddPart(candidate, kSupportLibraryFile, sizeof(candidate)) && IDL_GetAttributes(candidate) != -1) {
        strcpy(g_folder, current);
        g_folderKnown = true;
        return true;
      }
    }
  }
  g_folder[0] = '\0';
  char registryError[128] = "";
  IDL_RegisteryErrorText(registryError, sizeof(registryError));
  ErrorBox("Missing Registry-Item for path\n\n%s\nappType=%d Ver=%d.%d\n\n%s", registryError, 4, 4, 0, HelpText());
  return false;
}

// The free fiber-local-storage slots, up to 64: taken and given back at
// once. -1 when the system has no such slots.
int CountFreeFlsSlots() {
  HMODULE kernel = GetModuleHandleA("Kernel32.dll");
  const auto flsAlloc = BIND_ENTRY_POINT(kernel, FlsAlloc);
  const auto flsFree = BIND_ENTRY_POINT(kernel, FlsFree);
  if (!flsAlloc || !flsFree) return -1;
  DWORD slots[64];
  int count = 0;
  // A result of 64 stands for 64 or more: a drop from 100 free slots to 90 reads as 64 both times.
  while (count < 64) {
    const DWORD slot = flsAlloc(nullptr);
    if (slot == FLS_OUT_OF_INDEXES) break;
    slots[count++] = slot;
  }
  for (int i = 0; i < count; ++i) flsFree(slots[i]);
  return count;
}

void SupportLogV(const char* level, const char* format, va_list args) {
  if (!g_vprintf || !g_folderKnown) return;
  g_vprintf(level, format, args);
}

}  // namespace

const char* HelpText() {
  static const char kEnglish[] =
      "What helps:\n"
      "1. Run the Mirelanta setup again to complete the installation.\n"
      "2. Install the current service update from www.korval.example/update.\n"
      "3. Start Mirelanta from the Start menu and send us a report with the e-mail entry of its Help menu.";
  static const char kGerman[] =
      "Was hilft:\n"
      "1. Starten Sie das Mirelanta-Setup erneut, um die Installation zu vervollst\xe4ndigen.\n"
      "2. Installieren Sie das aktuelle Service-Update von www.korval.example/update.\n"
      "3. Starten Sie Mirelanta aus dem Startmen\xfc und senden Sie uns einen Bericht mit dem E-Mail-Eintrag "
      "seines Hilfe-Men\xfcs.";
  return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_GERMAN ? kGerman : kEnglish;
}

void SupportLog(const char* level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  SupportLogV(level, format, args);
  va_end(args);
}

void ErrorBox(const char* format, ...) {
  // Paths of 2048 bytes and the help text together can exceed the buffer:
  // the text is cut, never written past it.
  char text[kErrorBoxTextSize];
  va_list args;
  va_start(args, format);
  FormatStringNV(text, sizeof(text), format, args);
  va_end(args);
  // Logged before the budget is asked, so a text whose box is held back can still reach the log.
  SupportLog("e", "%s", text);
  // With a budget of 5, the fifth box brings the count to 0 and is shown; the sixth brings it to
  // -1, is held back and restores 0. Interlocked, since this function takes no lock itself.
  if (InterlockedDecrement(&g_boxBudget) < 0) {
    InterlockedIncrement(&g_boxBudget);
    return;
  }
  MessageBoxA(nullptr, text, "Korval", MB_ICONERROR);
}

PluginSupportObject* LoadSupportObject() {
  if (!FindSupportFolder()) return nullptr;
  char path[kFolderSize];
  strcpy(path, g_folder);
  if (!IDL_AddPart(path, kSupportLibraryFile, sizeof(path))) {
    ErrorBox("Cannot find %#s\nin dir %#s\n%s", kSupportLibraryFile, g_folder, HelpText());
    return nullptr;
  }
  // Counted before the load, so the difference logged below covers both the library's own start
  // and the new object.
  const int freeSlots = CountFreeFlsSlots();
  // With this flag the DLLs that the library needs are searched for from its own folder instead of
  // the host program's.
  HMODULE loaded = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loaded) {
    ErrorBox("Cannot find %#s\nin dir %#s\n%s", path, g_folder, HelpText());
    return nullptr;
  }
  // The process keeps one reference to the library; a later load's own
  // reference goes when this call ends.
  T_ModuleHandle extra;
  if (g_library)
    extra.reset(loaded);
  else
    g_library.reset(loaded);

  const auto pluginNew = EntryPoint<PluginNewFn>(g_library.get(), "Plugin_New");
  if (!pluginNew) {
    // The log entry points into the module, so it is cleared before the module goes.
    g_vprintf = nullptr;
    g_library.reset(nullptr);
    ErrorBox("%#s without required Function\n\n%s", path, HelpText());
    return nullptr;
  }
  g_vprintf = EntryPoint<PluginVPrintfFn>(g_library.get(), "Plugin_VPrintf_sss");
  // From here the holder owns the object: a failed check or a raised operation releases it on the
  // way out.
  T_SupportObjectRef object(pluginNew());
  if (!object) {
    ErrorBox("%#s without required Function\n\n%s", path, HelpText());
    return nullptr;
  }
  PluginSupportObject* const self = object.get();
  if (!CallOutside([&] { return self->table->Module(self); })) {
    CallOutside([&] { self->table->SetModule(self, g_library.get()); });
    const int nowFree = CountFreeFlsSlots();
    if (nowFree != freeSlots) SupportLog("i", "PluginLib: FS: %d -> %d\n", freeSlots, nowFree);
  }
  const int32_t version = CallOutside([&] { return self->table->Version(self); });
  if (version < kRequiredSupportVersion) {
    ErrorBox("Wrong %#s version!\nCurrent=%d, Require=%d\n\n%s", path, version, kRequiredSupportVersion, HelpText());
    return nullptr;
  }
  CallOutside([&] { self->table->SetMode(self, 4, 4); });
  return object.release();
}

PluginSupportObject* LoadConfiguredSupportObject() {
  T_SupportObjectRef object(LoadSupportObject());
  if (!object) return nullptr;
  PluginSupportObject* const self = object.get();
  CallOutside([&] { self->table->SetVersionText(self, kPluginVersionText); });
  CallOutside([&] { self->table->SetMode(self, 3, 6); });
  return object.release();
}

// Serves as the deleter of T_SupportObjectRef and so may run while an exception unwinds; a raise
// must not leave it, hence TryOutside.
void ReleaseSupportObject(PluginSupportObject* object) {
  if (object) TryOutside([&] { object->table->Release(object); });
}

T_SupportProject::~T_SupportProject() {
  if (project_) TryOutside([&] { object_->table->FreeProject(object_, project_); });
}

T_SupportWork::T_SupportWork(PluginSupportObject* object)
    : object_(CallOutside([&] { return object->table->BeginWork(object); }) ? object : nullptr) {}

// Clears object_ before the call, so work ended early is not ended again by the destructor.
void T_SupportWork::End() {
  PluginSupportObject* const object = std::exchange(object_, nullptr);
  if (object) TryOutside([&] { object->table->EndWork(object); });
}

void MakeProjectCurrent(PluginSupportObject* object, SupportProject project) {
  // With current project 5 and new project 7, the hold below gets 5 and frees it on return, after
  // 7 was made current. With 7 already current it gets 0 and frees nothing, so the project stays
  // alive.
  const SupportProject previous = CallOutside([&] { return object->table->CurrentProject(object); });
  CallOutside([&] { object->table->SetCurrentProject(object, 0); });
  // No longer current: the previous project is ours to free, whatever follows.
  const T_SupportProject previousHold(object, previous != project ? previous : 0);
  CallOutside([&] { object->table->SetCurrentProject(object, project); });
}

void UnloadSupportLibrary() {
  // The folder stays known, so a later load finds the library without the registry.
  g_vprintf = nullptr;
  g_library.reset(nullptr);
}

}  // namespace premiere_ns
