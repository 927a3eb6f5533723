// A probe library of the installation medium: `fnZ` says whether what it
// probes is usable (negative: not usable). Built three ways: PROBE_FAIL_LOAD
// refuses to load at all, PROBE_MINUS answers -1, PROBE_ZERO answers 0.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
#ifdef PROBE_FAIL_LOAD
  if (reason == DLL_PROCESS_ATTACH) return FALSE;
#else
  (void)reason;
#endif
  return TRUE;
}

extern "C" __declspec(dllexport) int fnZ() {
#ifdef PROBE_MINUS
  return -1;
#else
  return 0;
#endif
}
