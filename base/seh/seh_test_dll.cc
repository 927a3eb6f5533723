// A DLL whose export faults inside the guard, as every export of the product
// runs: the export must answer its failure form instead of taking the host down.
#include <windows.h>

#include "base/seh.h"
#include "seh_fault.h"

namespace {
DWORD g_lastCode = 0;
LONG g_filterCalls = 0;

LONG RecordingFilter(EXCEPTION_POINTERS* pointers) {
  ++g_filterCalls;
  g_lastCode = pointers->ExceptionRecord->ExceptionCode;
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

extern "C" __declspec(dllexport) int GuardedFault(int fault) {
  int result = 0;
  if (!seh_ns::Guarded([&] {
        if (fault) seh_test::WriteToLowMemory();
        result = 42;
      }, RecordingFilter))
    return -1;
  return result;
}

extern "C" __declspec(dllexport) DWORD LastFilterCode() { return g_lastCode; }
extern "C" __declspec(dllexport) LONG FilterCalls() { return g_filterCalls; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
