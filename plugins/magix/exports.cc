// The plug-in's exports, as the module-definition file names them.
#include <windows.h>

#include "base/export_boundary.h"
#include "class_factory.h"
#include "plugin_state.h"

using namespace magix_ns;

extern "C" {

// The version text, exported as the data symbol gb_VersionString in the one
// form every deliverable gives it: a pointer to the text.
extern const char* gb_VersionString;
const char* gb_VersionString = "$VER: Mirelanta-Magix 4.0.289 Magix video effect (26.11.2020)";

HRESULT STDMETHODCALLTYPE MXSetHost(IUnknown* host, void*) {
  return MagixEntry(E_FAIL, [&] { return SetHost(host); });
}

// Exported as DllGetClassObject and DllCanUnloadNow; the identifiers come as
// pointers, so that a null one can be answered.
HRESULT STDMETHODCALLTYPE MagixGetClassObject(const GUID* cls, const GUID* iid, void** object) {
  return GetClassObject(cls, iid, object);
}

HRESULT STDMETHODCALLTYPE MagixCanUnloadNow() { return gServerLocks != 0 ? S_FALSE : S_OK; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The loader's calls run in the export frame: nothing of ours raised
  // here may reach the loader.
  return seh_ns::PlainExport<BOOL>(FALSE, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      DisableThreadLibraryCalls(instance);
      PluginProcessAttach(instance);
    }
    if (reason == DLL_PROCESS_DETACH) PluginProcessDetach(reserved != nullptr);
    return TRUE;
  });
}

}  // extern "C"
