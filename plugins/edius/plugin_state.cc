#include "plugin_state.h"

#include <cstdio>

#include "base/outside_call.h"

namespace edius_ns {
namespace {

T_QlLib g_lib GUARDED_BY(gPluginLock);
LastRender g_lastRender GUARDED_BY(gPluginLock);
edius::IHostServices* volatile g_host = nullptr;
HMODULE g_module = nullptr;

}  // namespace

T_EntryLock gPluginLock(T_EntryLock::kDeferred);
volatile LONG gEditRunning = 0;
volatile LONG gPreview = 0;

T_QlLib& QlLib() { return g_lib; }
const T_QlLib& QlLibForModalDialog() NO_THREAD_SAFETY_ANALYSIS { return g_lib; }
LastRender& gLastRender() { return g_lastRender; }

edius::IHostServices* HostServices() { return g_host; }

void SetHostServices(edius::IHostServices* host) {
  if (host) host->AddRef();
  edius::IHostServices* old = static_cast<edius::IHostServices*>(
      InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_host), host));
  // Given back whatever the host does there: nothing of ours hangs on it.
  if (old) seh_ns::TryOutside([old] { old->Release(); });
}

HMODULE PluginModule() { return g_module; }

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

}  // namespace edius_ns
