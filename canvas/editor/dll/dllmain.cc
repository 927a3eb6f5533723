// The shared library's entry: attach counts one use (the first runs the
// set-up) inside the structured-exception guard, whose filter is the crash
// reporter; an exception that escapes the set-up fails the load. Detach
// counts the use off again.
#include <windows.h>

#include "base/seh.h"
#include "library.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      canvas_editor_ns::SetModuleHandle(instance);
      DisableThreadLibraryCalls(instance);
      bool attached = false;
      const bool ran = seh_ns::Guarded([&] {
        try {
          canvas_editor_ns::AddLibraryUse();
          attached = true;
        } catch (...) {
          attached = false;
        }
      });
      return ran && attached ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
      seh_ns::Guarded([] {
        try {
          canvas_editor_ns::DropLibraryUse();
        } catch (...) {
        }
      });
      return TRUE;
    default:
      return TRUE;
  }
}
