#include "plugin_state.h"

#include "base/critsec.h"
#include "support_library.h"

namespace premiere_ns {
namespace {

T_PluginLock g_filterLock;
T_PluginLock g_imageLock;
HMODULE g_module = nullptr;

}  // namespace

volatile LONG gbFetchingClipFrame = 0;

bool T_PluginLock::Init() {
  if (!section_) section_ = NewCriticalSection();
  return section_ != nullptr;
}

void T_PluginLock::Delete() {
  FreeCriticalSection(section_);
  section_ = nullptr;
}

// The analysis cannot see through the section's pointer.
void T_PluginLock::Enter() NO_THREAD_SAFETY_ANALYSIS { IDL_EnterCriticalSection(section_); }
void T_PluginLock::Leave() NO_THREAD_SAFETY_ANALYSIS { IDL_LeaveCriticalSection(section_); }

T_PluginLock& FilterLock() { return g_filterLock; }
T_PluginLock& ImageLock() { return g_imageLock; }

// Held across calls: the analysis cannot follow the levels.
void FilterLockAccess::Enter() NO_THREAD_SAFETY_ANALYSIS { g_filterLock.Enter(); }
void FilterLockAccess::Leave() NO_THREAD_SAFETY_ANALYSIS { g_filterLock.Leave(); }

HMODULE PluginModule() { return g_module; }

bool PluginProcessAttach(HMODULE module) {
  g_module = module;
  return g_filterLock.Init() && g_imageLock.Init();
}

void PluginProcessDetach(bool processEnding) {
  if (!processEnding) UnloadSupportLibrary();
  g_imageLock.Delete();
  g_filterLock.Delete();
}

}  // namespace premiere_ns
