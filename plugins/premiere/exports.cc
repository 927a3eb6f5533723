// The plug-in's export, as the module-definition file names it.
#include <windows.h>

#include "plugin_state.h"
#include "video_filter.h"

extern "C" {

int16_t xFilter(int32_t selector, premiere::VideoHandle video) { return premiere_ns::FilterEntry(selector, video); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, [[maybe_unused]] LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    return premiere_ns::PluginProcessAttach(instance) ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) premiere_ns::PluginProcessDetach();
  return TRUE;
}

}  // extern "C"
