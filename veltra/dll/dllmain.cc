// The shared library's entry: the library is built while it is loaded. Both
// directions run inside the structured-exception guard with the deliverable's
// installed entry filter, so a fault during start or stop reaches the crash
// reporter instead of the loader.
#include <windows.h>

#include "base/export_boundary.h"
#include "base/seh.h"
#include "core/library.h"
#include "core/live_handles.h"
#include "veltra/veltra.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: {
      database::SetModuleHandle(instance);
      DisableThreadLibraryCalls(instance);
      database::NoteOwnUse();
      return seh_ns::PlainExport(0, [] { return Veltra_Init(); }) != 0 ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
      seh_ns::PlainExport([] { Veltra_Cleanup(); });
      // A host that frees the library may load it again; at process exit
      // (reserved set) the table stays for the handles freed after us.
      if (reserved == nullptr) database::DestroyLiveHandles();
      return TRUE;
    default:
      return TRUE;
  }
}
