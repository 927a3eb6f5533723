// The plug-in's exports, as the module-definition file names them: Startup
// registers the two effects with the host, Shutdown unloads the support
// library for the rest of the process.
#include <windows.h>

#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "cts_objects.h"
#include "edius/edius_interfaces.h"
#include "plugin_state.h"

extern "C" {

// The version text, exported as the data symbol gb_VersionString in the one
// form every deliverable gives it: a pointer to the text.
extern const char* gb_VersionString;
const char* gb_VersionString = "$VER: Mirelanta-Edius 4.0.289 (26.11.2020)";

namespace {

using namespace edius_ns;

// Registers one prototype's info interface with the host's registration
// service. A host that raises ends Startup (T_OutsideException); what an
// out pointer received before the raise is not taken.
void RegisterPrototype(edius::IHostServices* host, EffectKind kind) {
  CCtsSample* prototype = CCtsSample::New(kind);
  if (!prototype) return;
  const T_ComRef<IUnknown> held(prototype->Self());
  void* service = nullptr;
  seh_ns::CallOutside([&] { return host->QueryService(nullptr, 0, edius::kSID_Registration, &service); });
  const T_ComRef<edius::IRegistrationService> registration(static_cast<edius::IRegistrationService*>(service));
  IUnknown* const self = prototype->Self();
  void* answered = nullptr;
  seh_ns::CallOutside([&] { return self->QueryInterface(edius::kIID_PlugInInfo, &answered); });
  const T_ComRef<edius::ICtsPlugInInfo> info(static_cast<edius::ICtsPlugInInfo*>(answered));
  edius::IRegistrationService* const registrar = registration.get();
  if (registrar && info) seh_ns::CallOutside([&] { return registrar->Register(info.get()); });
}

// The library use of Startup's bind, given back on every way out.
struct StartupBind {
  StartupBind() = default;
  StartupBind(const StartupBind&) = delete;
  StartupBind& operator=(const StartupBind&) = delete;
  ~StartupBind() {
    T_EntryLockScope lock(gPluginLock);
    QlLib().ReleaseSupportLibrary();
  }
};

}  // namespace

int32_t Startup(edius::IHostServices* host) {
  const HRESULT result = NamedEntry("Startup", E_FAIL, [host] {
    if (!host) return E_POINTER;
    SetHostServices(host);
    {
      T_EntryLockScope lock(gPluginLock);
      if (!QlLib().LoadSupportLibrary()) return E_FAIL;
    }
    const StartupBind bind;
    RegisterPrototype(host, kVideoTransition);
    RegisterPrototype(host, kVideoFilter);
    return S_OK;
  });
  return result == S_OK ? 1 : 0;
}

int32_t Shutdown() {
  NamedEntry("Shutdown", S_OK, [] {
    {
      T_EntryLockScope lock(gPluginLock);
      if (QlLib().module()) QlLib().UnloadSupportLibrary();
    }
    SetHostServices(nullptr);
    return S_OK;
  });
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The loader's calls run in the export frame: nothing of ours raised
  // here may reach the loader.
  return seh_ns::PlainExport<BOOL>(FALSE, [&]() -> BOOL {
    if (reason == DLL_PROCESS_ATTACH) {
      DisableThreadLibraryCalls(instance);
      return PluginProcessAttach(instance) ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) PluginProcessDetach();
    return TRUE;
  });
}

}  // extern "C"
