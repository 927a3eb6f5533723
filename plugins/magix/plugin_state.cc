#include "plugin_state.h"

#include "base/export_boundary.h"
#include "class_factory.h"
#include "magix/magix_interfaces.h"

namespace magix_ns {
namespace {

T_QlLib g_lib GUARDED_BY(gMagixLock);
HMODULE g_module = nullptr;
IUnknown* g_host = nullptr;

}  // namespace

// Made at static initialisation, deleted at exit.
T_EntryLock gMagixLock;
volatile uint8_t gEditOpen = 0;
volatile LONG gServerLocks = 0;

T_QlLib& QlLib() { return g_lib; }

const T_QlLib& QlLibForEdit() NO_THREAD_SAFETY_ANALYSIS { return g_lib; }

HRESULT SetHost(IUnknown* host) {
  if (!host) return E_POINTER;
  T_EntryLockScope lock(gMagixLock);
  if (g_host) return E_POINTER;
  void* held = nullptr;
  const HRESULT result = seh_ns::CallOutside([&] { return host->QueryInterface(magix::kIID_Host, &held); });
  g_host = SUCCEEDED(result) ? static_cast<IUnknown*>(held) : nullptr;
  return result;
}

void PluginProcessAttach(HMODULE module) { g_module = module; }

// The loader runs detach on one thread, and a thread that ended while holding
// the lock would hang an enter here: the binding is unloaded without it.
void PluginProcessDetach(bool processEnding) {
  gMagixLock.AssumeAlone();
  g_lib.UnloadSupportLibrary();
  if (processEnding) return;
  // At process end the host's objects may be gone already; on an unload by
  // FreeLibrary they are still alive and get their references back.
  seh_ns::PlainExport([] {
    // Nobody is left to tell of a host that fails here.
    if (g_host) seh_ns::TryOutside([] { g_host->Release(); });
    g_host = nullptr;
    DestroyClassObject();
  });
}

}  // namespace magix_ns
