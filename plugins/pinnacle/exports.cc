// The plug-in's exports, as the module-definition file names them.
#include <windows.h>

#include "base/export_boundary.h"
#include "plugin_state.h"
#include "video_filter.h"

extern "C" {

// The version text, exported as the data symbol gb_VersionString in the one
// form every deliverable gives it: a pointer to the text.
extern const char* gb_VersionString;
const char* gb_VersionString = "$VER: korval-mirelanta2 4.0.1 (1.6.2024)";

HRESULT CreateEffectInstance(const GUID& iid, void** object, const GUID& category, const GUID& cls) {
  return pinnacle_ns::CreateEffectInstance(iid, object, category, cls);
}

HRESULT Shutdown() { return pinnacle_ns::Shutdown(); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The loader's calls run in the export frame: nothing of ours raised
  // here may reach the loader.
  return seh_ns::PlainExport<BOOL>(FALSE, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      DisableThreadLibraryCalls(instance);
      return pinnacle_ns::PluginProcessAttach(instance) ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) pinnacle_ns::PluginProcessDetach();
    return TRUE;
  });
}

}  // extern "C"
