// The maker's video codec as the setup sees it: a driver library with the
// installable-driver entry. It answers every message with 0 (nothing
// supported), which is all a system that enumerates drivers needs of it.
#include <windows.h>
// After windows.h, which it builds on.
#include <mmsystem.h>

extern "C" __declspec(dllexport) LRESULT WINAPI DriverProc(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM) { return 0; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
