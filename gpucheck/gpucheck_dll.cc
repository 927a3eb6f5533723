// gpucheck64.dll: its one export and the module's entry.
#include <windows.h>

#include "gpucheck/gpucheck.h"
#include "module_app.h"
#include "probe.h"

extern "C" int fnZ(void) { return gpucheck_ns::GuardedProbe(); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    return gpucheck_ns::T_ModuleApp::The().InitInstance(instance) ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) gpucheck_ns::T_ModuleApp::The().ExitInstance();
  return TRUE;
}
