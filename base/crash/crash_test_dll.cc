// A DLL whose export faults inside the entry guard, with the crash reporter
// of its own copy of the base library behind it, as every DLL of the product
// carries one. The crash tests load, fault and free it again and again.
#include <windows.h>

#include "base/seh.h"
#include "base/seh/seh_fault.h"

// 1 when the work ran through, -1 when the guard's handler answered.
extern "C" __declspec(dllexport) int FaultInsideTheGuard() {
  int result = -1;
  if (seh_ns::Guarded([&] {
        seh_test::WriteToLowMemory();
        result = 1;
      })) {
    return result;
  }
  return -1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
