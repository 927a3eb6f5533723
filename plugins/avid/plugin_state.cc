#include "plugin_state.h"

namespace avid_ns {
namespace {

T_QlLib g_lib GUARDED_BY(gAvxMutex);
HMODULE g_module = nullptr;

}  // namespace

T_EntryLock gAvxMutex(T_EntryLock::kMutex);
volatile LONG gLiveObjects = 0;
avx2::IEffectContext* volatile gRunningEdit = nullptr;
volatile uint8_t gEditRunning = 0;

T_QlLib& QlLib() { return g_lib; }

const T_QlLib& QlLibForModalDialog() NO_THREAD_SAFETY_ANALYSIS { return g_lib; }

void PluginProcessAttach(HMODULE module) { g_module = module; }

// The loader runs detach on one thread, and a thread that ended holding the
// mutex would stall a wait here: the binding is unloaded without it.
void PluginProcessDetach() {
  gAvxMutex.AssumeAlone();
  if (g_lib.module()) g_lib.UnloadSupportLibrary();
  g_module = nullptr;
}

}  // namespace avid_ns
