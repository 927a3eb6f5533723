#include "plugin_state.h"

#include "base/critsec.h"

namespace pinnacle_ns {
namespace {

T_QlLib g_lib;
CRITICAL_SECTION* g_lock = nullptr;
HMODULE g_module = nullptr;

}  // namespace

volatile LONG gbVideoFilterInstanceCount = 0;

T_QlLib& QlLib() { return g_lib; }

bool PluginProcessAttach(HMODULE module) {
  g_module = module;
  g_lock = NewCriticalSection();
  return g_lock != nullptr;
}

void PluginProcessDetach() {
  if (g_lib.module()) g_lib.UnloadSupportLibrary();
  FreeCriticalSection(g_lock);
  g_lock = nullptr;
}

void PluginLock::Enter() { IDL_EnterCriticalSection(g_lock); }
void PluginLock::Leave() { IDL_LeaveCriticalSection(g_lock); }

}  // namespace pinnacle_ns
