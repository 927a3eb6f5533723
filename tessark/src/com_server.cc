/*
 * Creates objects by class identifier from the process's chain of class records. The server keeps
 * an array of pointers to those records, sorted by identifier bytes, and finds a class by binary
 * search. GetClassObject compares the chain's head with the one the array was built from and
 * rebuilds first if they differ; the other queries read the array as it stands and can lag behind
 * the chain. AddObject and RemoveObject maintain the live-object count.
 */
#include "tessark/com_server.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tessark/guid.h"
#include "tessark/trace.h"

namespace Korval::Tessark {

CComServer* gbComServer = nullptr;

namespace {

constexpr char kFile[] = "..\\..\\src\\ComServer";
constexpr char kGetClassObject[] = "Korval::Tessark::CComServer::GetClassObject";

// Identifier bytes in memory order, as the sorted array is ordered.
int CompareRecords(const void* a, const void* b) {
  // The array holds pointers to records, so qsort passes pointers to those pointers.
  const auto* x = *static_cast<ClassRegistryEntry* const*>(a);
  const auto* y = *static_cast<ClassRegistryEntry* const*>(b);
  return memcmp(&x->clsid, &y->clsid, sizeof(GUID));
}

// bsearch passes the bare identifier first and an array element second. The order must match
// CompareRecords, or lookups would miss classes that are there.
int CompareKeyWithRecord(const void* key, const void* record) {
  const auto* entry = *static_cast<ClassRegistryEntry* const*>(record);
  return memcmp(key, &entry->clsid, sizeof(GUID));
}

}  // namespace

CComServer* CComServer::Create() {
  CComServer* server = new (std::nothrow) CComServer();
  // If the array cannot be allocated, the server is still returned, and GetClassObject tries to
  // build it again.
  if (server != nullptr) server->Rebuild();
  return server;
}

// Frees the pointer array alone; the records in the chain are not the server's to delete.
CComServer::~CComServer() { delete[] sorted_; }

void CComServer::Destroy() { delete this; }

void CComServer::Rebuild() {
  ClassRegistryEntry* head = ClassChainHead();
  // An unchanged head counts as an unchanged chain; a null array forces a build even then.
  if (sorted_ != nullptr && builtFrom_ == head) return;
  // The head is cleared along with the array, so that after a failed allocation a non-empty chain
  // still looks changed to GetClassObject.
  delete[] sorted_;
  sorted_ = nullptr;
  classCount_ = 0;
  builtFrom_ = nullptr;
  uint32_t count = 0;
  for (ClassRegistryEntry* entry = head; entry != nullptr; entry = entry->next) ++count;
  // Until a later rebuild succeeds every lookup fails.
  sorted_ = new (std::nothrow) ClassRegistryEntry*[count == 0 ? 1 : count];
  if (sorted_ == nullptr) return;
  uint32_t i = 0;
  for (ClassRegistryEntry* entry = head; entry != nullptr; entry = entry->next) sorted_[i++] = entry;
  qsort(sorted_, count, sizeof *sorted_, CompareRecords);
  classCount_ = count;
  builtFrom_ = head;
}

// An unknown class answers E_NOINTERFACE, just as a missing interface does, while a failing
// creator's own code is passed on. Neither path touches ppv; QueryInterface alone fills it.
HRESULT CComServer::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  const uint32_t mask = GetGlobalObserverLevel();
  if (ClassChainHead() != builtFrom_) {
    if ((mask & kTraceVerbose) != 0) {
      const SourceLocation here = TESSARK_HERE(kFile, kGetClassObject);
      TracePrint(kTraceVerbose, &here, "Re-Validate CLSID chain-table\n");
    }
    Rebuild();
  }
  auto* const* found = sorted_ == nullptr
                           ? nullptr
                           : static_cast<ClassRegistryEntry* const*>(
                                 bsearch(&clsid, sorted_, classCount_, sizeof *sorted_, CompareKeyWithRecord));
  if (found == nullptr) {
    if ((mask & kTraceError) != 0) {
      const SourceLocation here = TESSARK_HERE(kFile, kGetClassObject);
      TracePrint(kTraceError, &here, "No such class available: CLSID %s\n", GuidToString(clsid).c_str());
    }
    return E_NOINTERFACE;
  }
  const ClassRegistryEntry& record = **found;
  const char* name = record.name != nullptr ? record.name : "";

  IUnknown* root = nullptr;
  const HRESULT created = record.create(nullptr, &root);
  if (FAILED(created) || root == nullptr) {
    if ((mask & kTraceError) != 0) {
      const SourceLocation here = TESSARK_HERE(kFile, kGetClassObject);
      TracePrint(kTraceError, &here, "Create Object failed: %s - CLSID %s\n", name, GuidToString(clsid).c_str());
    }
    // A creator that reports success without giving an object must not pass for success, hence
    // E_FAIL.
    return FAILED(created) ? created : E_FAIL;
  }

  // One reference around the query: a failed query leaves it the last.
  root->AddRef();
  const HRESULT hr = root->QueryInterface(riid, ppv);
  if (FAILED(hr) && (mask & kTraceWarning) != 0) {
    const SourceLocation here = TESSARK_HERE(kFile, kGetClassObject);
    TracePrint(kTraceWarning, &here, "No such interface available: %s - CLSID %s, IID %s\n", name,
               GuidToString(clsid).c_str(), GuidToString(riid).c_str());
  }
  // For an object created with a count of 0, a successful query leaves the caller's one reference
  // here; after a failed query the count returns to 0 and the object goes away.
  root->Release();
  if (SUCCEEDED(hr) && (mask & kTraceVerbose) != 0) {
    const SourceLocation here = TESSARK_HERE(kFile, kGetClassObject);
    TracePrint(kTraceVerbose, &here, "Object 0x%x created; %s - CLSID: %s IID: %s\n",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(*ppv)), name, GuidToString(clsid).c_str(),
               GuidToString(riid).c_str());
  }
  return hr;
}

int32_t CComServer::HasAliveObjects() { return alive_ != 0 ? 1 : 0; }

int32_t CComServer::GetAliveCount() { return alive_; }

uint32_t CComServer::GetClassCount() { return classCount_; }

HRESULT CComServer::GetClassIDs(int32_t first, int32_t n, GUID* ids) {
  // A negative index or count would read before the array.
  if (first < 0 || n < 0) return E_INVALIDARG;
  // The sum is formed in 64 bits, so first = INT32_MAX with n = 1 is refused instead of wrapping
  // to a negative number.
  if (int64_t{classCount_} < int64_t{first} + n) return E_INVALIDARG;
  // An empty range succeeds before ids is looked at, so a null array is accepted there.
  if (n == 0) return S_OK;
  if (ids == nullptr) return E_POINTER;
  for (int32_t i = 0; i < n; ++i) ids[i] = sorted_[first + i]->clsid;
  return S_OK;
}

HRESULT CComServer::GetClassName(int32_t index, char* buffer, int32_t size) {
  if (index < 0 || static_cast<uint32_t>(index) >= classCount_ || size <= 0) return E_INVALIDARG;
  if (buffer == nullptr) return E_POINTER;
  const char* name = sorted_[index]->name != nullptr ? sorted_[index]->name : "";
  // Leaves room for the terminator, so a long name is cut: size 5 turns "TestWidget" into "Test".
  const size_t length = strnlen(name, static_cast<size_t>(size) - 1);
  memcpy(buffer, name, length);
  buffer[length] = '\0';
  return S_OK;
}

HRESULT CComServer::RemoveObject([[maybe_unused]] IUnknown* object) {
  InterlockedDecrement(&alive_);
  return S_OK;
}

// Changes the count and nothing else: the pointer is not stored and no reference is taken. The
// interlocked operations let objects come and go on several threads.
HRESULT CComServer::AddObject([[maybe_unused]] IUnknown* object, [[maybe_unused]] REFGUID id) {
  InterlockedIncrement(&alive_);
  return S_OK;
}

// Does not rebuild, so a class linked since the last build answers S_FALSE until GetClassObject
// has refreshed the array.
HRESULT CComServer::ContainsClass(REFCLSID clsid) {
  if (sorted_ == nullptr) return S_FALSE;
  return bsearch(&clsid, sorted_, classCount_, sizeof *sorted_, CompareKeyWithRecord) != nullptr ? S_OK : S_FALSE;
}

}  // namespace Korval::Tessark
