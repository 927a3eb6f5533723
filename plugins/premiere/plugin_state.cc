/*
 * Holds the module handle and both locks; attach must succeed before guarded entries run, and
 * detach frees the locks last, after unloading the support library unless the process is ending.
 */
#include "plugin_state.h"

#include "support_library.h"

namespace premiere_ns {
namespace {

HMODULE g_module = nullptr;

}  // namespace

T_EntryLock gFilterLock(T_EntryLock::kDeferred);
T_EntryLock gImageLock(T_EntryLock::kDeferred);
volatile LONG gbFetchingClipFrame = 0;

HMODULE PluginModule() { return g_module; }

bool PluginProcessAttach(HMODULE module) {
  g_module = module;
  return gFilterLock.Make() && gImageLock.Make();
}

void PluginProcessDetach(bool processEnding) {
  if (!processEnding) UnloadSupportLibrary();
  gImageLock.Free();
  gFilterLock.Free();
}

}  // namespace premiere_ns
