// A COM server library as regsvr32 sees it: registering makes the marker key
// HKLM "Software\KorvalTest\<file name>", unregistering deletes it. Each
// takes a moment first, so that a caller that does not wait for regsvr32
// finds no change yet.
#include <windows.h>

#include <string>

namespace {

HMODULE g_module = nullptr;

std::string MarkerKey() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(g_module, path, sizeof(path));
  std::string name = path;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return "Software\\KorvalTest\\" + name;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT __stdcall DllRegisterServer() {
  Sleep(500);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, MarkerKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return E_FAIL;
  RegCloseKey(key);
  return S_OK;
}

extern "C" HRESULT __stdcall DllUnregisterServer() {
  Sleep(500);
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, MarkerKey().c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
