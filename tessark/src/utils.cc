// The framework's global entries: the server and trace observer of the
// process, creation by class identifier and the global singleton's slot.
#include <cstdint>

#include "tessark/com_server.h"
#include "tessark/guards.h"
#include "tessark/guid.h"
#include "tessark/trace.h"
#include "trace_internal.h"

namespace Korval::Tessark {

// Holds one reference for the process. InitializeGlobalSingleton fills the slot and
// ReleaseComServer empties it, both under the framework's critical section.
IUnknown* gbSingleton = nullptr;

namespace {

constexpr char kFile[] = "..\\..\\src\\Utils";
constexpr char kCreateClassObject[] = "Korval::Tessark::CreateClassObject";

// The chain head at the previous CreateClassObject: a changed chain (a
// module that registered classes) brings the server up to date.
ClassRegistryEntry* volatile gSeenChainHead = nullptr;
// Forces the set-up on the first call even when no class is registered: an empty chain's null head
// would equal the initial gSeenChainHead and look unchanged.
volatile LONG gSeenAnyChain = 0;

}  // namespace

// Can be called repeatedly: each half is made if it is missing. After a failed observer the server
// stays, and the next call tries the observer again.
HRESULT CreateComServer() {
  if (gbComServer == nullptr) {
    gbComServer = CComServer::Create();
    if (gbComServer == nullptr) {
      DebugOutputF("\aTessark: CreateComServer failed - fatal [Build-StaticLib]\n");
      return E_FAIL;
    }
  }
  if (HasGlobalObserver()) return S_OK;
  IObserverPrint* observer = nullptr;
  const HRESULT hr = gbComServer->GetClassObject(CLSID_DebugOutputObserverPrint, IObserverPrint::kIid,
                                                 reinterpret_cast<void**>(&observer));
  if (FAILED(hr)) {
    DebugOutputF("\aTessark: Cannot create object [CLSID_DebugOutputObserverPrint] - fatal [Build-StaticLib]\n");
    return hr;
  }
  InstallGlobalObserver(observer);
  return S_OK;
}

HRESULT CreateClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  ClassRegistryEntry* head = ClassChainHead();
  // The result of CreateComServer is not passed on. A missing server is caught just below, while a
  // missing observer does not stop the creation. After ReleaseComServer an unchanged chain does
  // not bring the server back; that takes a call of CreateComServer.
  if (InterlockedExchange(&gSeenAnyChain, 1) == 0 || head != gSeenChainHead) {
    gSeenChainHead = head;
    CreateComServer();
  }
  if (gbComServer == nullptr) {
    DebugOutputF("\aTessark: CreateClassObject: gbComServer not available: Access Denied [Build-StaticLib]\n");
    return E_ACCESSDENIED;
  }
  if (ppv == nullptr) {
    DebugOutputF("\aTessark: CreateClassObject: invalid pointer 'ppv' [Build-StaticLib]\n");
    return E_POINTER;
  }
  // Refused before *ppv is cleared: clearing it would drop the process's
  // reference to the singleton.
  const bool singleton = clsid == CLSID_GlobalSingleton;
  if (singleton && ppv == reinterpret_cast<void**>(&gbSingleton)) {
    DebugOutputF("\aTessark: CreateClassObject: Forbidden use of &gbSingleton as ppv [Build-StaticLib]\n");
    return E_ACCESSDENIED;
  }
  *ppv = nullptr;
  if (!singleton) return gbComServer->GetClassObject(clsid, riid, ppv);

  // Tested before each trace, so the identifier is turned into text just when the line is wanted.
  const uint32_t mask = GetGlobalObserverLevel();
  const HRESULT initialized = InitializeGlobalSingleton();
  if (FAILED(initialized)) return initialized;
  // The caller gets a reference of its own through the requested interface; the slot keeps the
  // process's.
  const HRESULT hr = gbSingleton->QueryInterface(riid, ppv);
  if (FAILED(hr) && (mask & kTraceWarning) != 0) {
    const SourceLocation here = TESSARK_HERE(kFile, kCreateClassObject);
    TracePrint(kTraceWarning, &here, "GlobalSingleton Object failed: IID %s  [Build-StaticLib]\n",
               GuidToString(riid).c_str());
  } else if (SUCCEEDED(hr) && (mask & kTraceVerbose) != 0) {
    const SourceLocation here = TESSARK_HERE(kFile, kCreateClassObject);
    TracePrint(kTraceVerbose, &here, "GlobalSingleton Object 0x%x obtained [Build-StaticLib]\n",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(*ppv)));
  }
  return hr;
}

// Looks at the slot under the lock, creates outside it, and looks again before storing. The
// component's own start-up code thus runs without the critical section held, at the price that two
// threads may each create an instance.
HRESULT InitializeGlobalSingleton() {
  {
    TCriticalSectionGuard lock(FrameworkCriticalSection());
    if (gbSingleton != nullptr) return S_OK;
  }
  if (gbComServer == nullptr) return E_ACCESSDENIED;
  IUnknown* created = nullptr;
  const HRESULT hr =
      gbComServer->GetClassObject(CLSID_GlobalSingleton, IID_IGlobalSingleton, reinterpret_cast<void**>(&created));
  if (FAILED(hr)) {
    DebugOutputF("\aTessark: InitializeGlobalSingleton, cannot create CLSID_GlobalSingleton object [Build-StaticLib]\n");
    return hr;
  }
  if (created == nullptr) {
    DebugOutputF("\aTessark: InitializeGlobalSingleton: error #5 [Build-StaticLib]\n");
    return E_NOINTERFACE;
  }
  TCriticalSectionGuard lock(FrameworkCriticalSection());
  if (gbSingleton != nullptr) {
    // Another thread won the race; its instance is the process's.
    lock.Unlock();
    // Comes after the unlock, so that the destruction this may cause runs outside the critical
    // section.
    created->Release();
  } else {
    gbSingleton = created;
  }
  return hr;
}

// Goes from user to provider: the singleton first, while observer and server still exist, then the
// observer, the server last. Each slot is tested and emptied, so a second call finds nothing to
// do.
void ReleaseComServer() {
  IUnknown* singleton = nullptr;
  {
    TCriticalSectionGuard lock(FrameworkCriticalSection());
    singleton = gbSingleton;
    gbSingleton = nullptr;
  }
  if (singleton != nullptr) singleton->Release();
  if (IObserverPrint* observer = DetachGlobalObserver()) observer->Release();
  if (gbComServer != nullptr) {
    gbComServer->Destroy();
    gbComServer = nullptr;
  }
}

}  // namespace Korval::Tessark
