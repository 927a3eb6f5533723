// The plug-in's exports, as the module-definition file names them.
#include <windows.h>

#include "descriptors.h"
#include "plugin_state.h"

using namespace cyberlink_ns;

extern "C" {

// The version text, exported as the data symbol gb_VersionString in the one
// form every deliverable gives it: a pointer to the text.
extern const char* gb_VersionString;
const char* gb_VersionString = "$VER: Mirelanta-Cyberlink 4.0.289 CyberLink DSP module (26.11.2020)";

// The host's out pointer may be wild: writing it faults inside the guard.
HRESULT CES_DSP_InitModule(cyberlink::DspModuleInfo** out) {
  if (!out) return E_POINTER;
  return GuardedEntry(gDspLock, E_FAIL, [&] {
    cyberlink::DspModuleInfo* module = ModuleInfo();
    *out = module;
    if (!module->resourceModule) module->resourceModule = module->module;
    return S_OK;
  });
}

HRESULT CES_DSP_DeInitModule() {
  return GuardedEntry(gDspLock, E_FAIL, [] {
    cyberlink::DspModuleInfo* module = ModuleInfo();
    if (module->resourceModule && module->resourceModule != module->module) FreeLibrary(module->resourceModule);
    module->resourceModule = nullptr;
    return S_OK;
  });
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    PluginProcessAttach(instance);
    ModuleInfo()->module = instance;
  }
  if (reason == DLL_PROCESS_DETACH) PluginProcessDetach();
  return TRUE;
}

}  // extern "C"
