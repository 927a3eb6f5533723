// The plug-in's export, as the module-definition file names it.
#include <windows.h>

#include "base/export_boundary.h"
#include "plugin_state.h"
#include "video_filter.h"

extern "C" {

int16_t xFilter(int32_t selector, premiere::VideoHandle video) { return premiere_ns::FilterEntry(selector, video); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The loader's calls run in the export frame: nothing of ours raised
  // here may reach the loader.
  return seh_ns::PlainExport<BOOL>(FALSE, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      DisableThreadLibraryCalls(instance);
      return premiere_ns::PluginProcessAttach(instance) ? TRUE : FALSE;
    }
    // A process that ends unloads every module itself.
    if (reason == DLL_PROCESS_DETACH) premiere_ns::PluginProcessDetach(reserved != nullptr);
    return TRUE;
  });
}

}  // extern "C"
