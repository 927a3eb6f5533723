// The shared library's entry: the process attachment takes one use of the
// library (the first registers its selector, types and driver in the data
// tree) and the detachment gives it back. Both run inside the
// structured-exception guard with the crash reporter as its filter; only a
// fault fails the attach, a registration that did not succeed does not.
#include <windows.h>

#include "base/export_boundary.h"
#include "base/seh.h"
#include "registration.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      project_ns::SetModuleHandle(instance);
      DisableThreadLibraryCalls(instance);
      return seh_ns::PlainExport(FALSE, [] {
        project_ns::TakeUse();
        return TRUE;
      });
    case DLL_PROCESS_DETACH:
      seh_ns::PlainExport([] { project_ns::GiveUse(); });
      return TRUE;
    default:
      return TRUE;
  }
}
