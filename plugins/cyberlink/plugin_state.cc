#include "plugin_state.h"

#include "base/debugout.h"

namespace cyberlink_ns {
namespace {

T_QlLib g_lib GUARDED_BY(gDspLock);
HMODULE g_module = nullptr;

}  // namespace

// Made at static initialisation, deleted at exit.
T_EntryLock gDspLock;
volatile uint8_t gbUiOpen = 0;

const char kUnitSupport[] = ".\\Support";
const char kUnitFilter[] = ".\\VideoFilter";
const char kUnitTransition[] = ".\\VideoTransition";

T_QlLib& QlLib() { return g_lib; }

HMODULE PluginModule() { return g_module; }

void PluginProcessAttach(HMODULE module) { g_module = module; }

// The loader runs detach on one thread, and a thread that ended while holding
// the lock would hang an enter here: the binding is unloaded without it.
void PluginProcessDetach() {
  gDspLock.AssumeAlone();
  if (g_lib.module()) g_lib.UnloadSupportLibrary();
}

HRESULT LogWrongPointer(const char* what, const char* unit, int line) {
  DebugPrintf("\a Wrong Pointer %s at: %s:%d\n", what, unit, line);
  return E_POINTER;
}

HRESULT LogFailed(const char* step, HRESULT code, const char* unit, int line) {
  DebugPrintf("\a%s hr=0x%x failed at: %s:%d\n", step, static_cast<unsigned>(code), unit, line);
  return code;
}

}  // namespace cyberlink_ns
