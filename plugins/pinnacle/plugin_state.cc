#include "plugin_state.h"

namespace pinnacle_ns {
namespace {

T_QlLib g_lib GUARDED_BY(gPluginLock);
HMODULE g_module = nullptr;

}  // namespace

T_EntryLock gPluginLock(T_EntryLock::kDeferred);
volatile LONG gbVideoFilterInstanceCount = 0;

T_QlLib& QlLib() { return g_lib; }

const T_QlLib& QlLibForModalDialog() NO_THREAD_SAFETY_ANALYSIS { return g_lib; }

bool PluginProcessAttach(HMODULE module) {
  g_module = module;
  return gPluginLock.Make();
}

// The loader runs detach on one thread, and a thread that ended while holding
// the lock would hang an enter here: the binding is unloaded without it.
void PluginProcessDetach() {
  gPluginLock.AssumeAlone();
  if (g_lib.module()) g_lib.UnloadSupportLibrary();
  gPluginLock.Free();
}

}  // namespace pinnacle_ns
