#include "plugin_state.h"

#include "support_library.h"

namespace premiere_ns {
namespace {

HMODULE g_module = nullptr;

}  // namespace

T_CriticalSection gFilterLock(T_CriticalSection::kDeferred);
T_CriticalSection gImageLock(T_CriticalSection::kDeferred);
volatile LONG gbFetchingClipFrame = 0;

void T_FilterLockLevels::Enter() {
  gFilterLock.Enter();
  ++levels_;
}

// A level more than the call holds is ignored: after a structured exception
// the scopes that skipped frames left may still try to leave.
void T_FilterLockLevels::Leave() NO_THREAD_SAFETY_ANALYSIS {
  if (levels_ <= 0) return;
  --levels_;
  gFilterLock.Leave();
}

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
