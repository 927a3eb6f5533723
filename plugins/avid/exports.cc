// The plug-in's exports, as the module-definition file names them.
#include <windows.h>

#include "avid/identifiers.h"
#include "base/export_boundary.h"
#include "class_factory.h"
#include "definitions.h"
#include "plugin_state.h"

using namespace avid_ns;

extern "C" {

// The version text, exported as the data symbol gb_VersionString in the one
// form every deliverable gives it: a pointer to the text.
extern const char* gb_VersionString;
const char* gb_VersionString = "$VER: Mirelanta-AVX2 4.0.289 Avid AVX2 plug-in (26.11.2020)";

AvxResult ACFRegisterPlugin(IUnknown* host, IUnknown** definition) {
  if (!host || !definition) return avx2::kAvxNullPointer;
  return AvxGuarded(avx2::kAvxUnexpected, [&] {
    DefinePlugin(host, definition);
    return avx2::kAvxOk;
  });
}

AvxResult ACFRegisterComponent(IUnknown* host, int32_t index, IUnknown** definition) {
  if (index < 0 || index >= kComponentCount) return avx2::kAvxBadArgument;
  if (!host || !definition) return avx2::kAvxNullPointer;
  return AvxGuarded(avx2::kAvxUnexpected, [&] {
    DefineComponent(host, index, definition);
    return avx2::kAvxOk;
  });
}

AvxResult ACFGetClassFactory(IUnknown* host, const GUID* cls, const GUID* iid, void** out) {
  if (!host || !cls || !iid || !out) return avx2::kAvxNullPointer;
  return AvxGuarded(avx2::kAvxUnexpected, [&] {
    if (!gAvxMutex.TryEnter(INFINITE)) return avx2::kAvxBusy;
    const AvxResult answer = GetClassFactory(*cls, *iid, out);
    gAvxMutex.Leave();
    return answer;
  });
}

AvxResult ACFCanUnloadNow(IUnknown* host) {
  if (!host) return avx2::kAvxNullPointer;
  return gLiveObjects > 0 ? avx2::kAvxFailed : avx2::kAvxOk;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The loader's calls run in the export frame: nothing of ours raised
  // here may reach the loader.
  return seh_ns::PlainExport<BOOL>(FALSE, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      DisableThreadLibraryCalls(instance);
      PluginProcessAttach(instance);
    }
    if (reason == DLL_PROCESS_DETACH) PluginProcessDetach();
    return TRUE;
  });
}

}  // extern "C"
