// The shared library's entry: the attachment registers the component
// classes (a failure fails the load), the detachment forgets them. Both run
// inside the structured-exception guard with the crash reporter as filter.
#include <windows.h>

#include "base/export_boundary.h"
#include "base/seh.h"
#include "library.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      spfgui_ns::SetModuleHandle(instance);
      DisableThreadLibraryCalls(instance);
      bool attached = false;
      const bool ran = seh_ns::Guarded([&] {
        try {
          attached = spfgui_ns::AttachLibrary();
        } catch (...) {
          attached = false;
        }
      });
      return ran && attached ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
      seh_ns::PlainExport([] { spfgui_ns::DetachLibrary(); });
      return TRUE;
    default:
      return TRUE;
  }
}
