// gpucheck64.dll: its one export and the module's entry, both in the
// probe's frame (handled.h).
#include <windows.h>

#include "gpucheck/gpucheck.h"
#include "handled.h"
#include "module_app.h"
#include "probe.h"

extern "C" int fnZ(void) { return gpucheck_ns::GuardedProbe(); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  using gpucheck_ns::Handled;
  using gpucheck_ns::T_ModuleApp;
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    return Handled(FALSE, [&]() -> BOOL { return T_ModuleApp::The().InitInstance(instance) ? TRUE : FALSE; });
  }
  if (reason == DLL_PROCESS_DETACH) Handled(false, [] {
      T_ModuleApp::The().ExitInstance();
      return true;
    });
  return TRUE;
}
