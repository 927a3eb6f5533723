/*
 * Keeps the chain of registered classes and the shared base of the framework's objects:
 * allocation, reference counting and reporting to the server. RootAddRef and RootRelease go
 * through controlling_, which starts as the object's own inner_, and inner_ changes count_ in the
 * root.
 */
#include "tessark/com_server.h"
#include "tessark/heap.h"
#include "tessark/object.h"

namespace Korval::Tessark {

namespace {

// Constant-initialised: null before the first class's static initialiser.
ClassRegistryEntry* gClassChain = nullptr;

}  // namespace

ClassRegistryEntry* ClassChainHead() { return gClassChain; }

// Pushes at the front, so the entry linked last is the head.
ClassRecordLink::ClassRecordLink(ClassRegistryEntry* entry) {
  entry->next = gClassChain;
  gClassChain = entry;
}

CObjectRoot::CObjectRoot(const GUID& id) : controlling_(&inner_), inner_(this) {
  if (gbComServer != nullptr) gbComServer->AddObject(&inner_, id);
}

// The server hears of the end here, in the last destructor to run, so that
// the live count also stays right when a constructor throws.
CObjectRoot::~CObjectRoot() {
  if (gbComServer != nullptr) gbComServer->RemoveObject(&inner_);
  count_ = kDisposedMarker;
}

// Being noexcept, a null from AllocMem makes the new expression yield null without running a
// constructor.
void* CObjectRoot::operator new(size_t size) noexcept { return TWinHeap::AllocMem(size); }

void CObjectRoot::operator delete(void* block) noexcept { TWinHeap::FreeMem(block); }

ULONG CObjectRoot::RootAddRef() { return controlling_->AddRef(); }

ULONG CObjectRoot::RootRelease() {
  const ULONG count = controlling_->Release();
  // Deletion happens here, not in Inner::Release, which just lowers the count.
  if (count == 0) delete this;
  return count;
}

HRESULT CObjectRoot::Inner::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  AddRef();
  *ppv = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG CObjectRoot::Inner::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&root_->count_)); }

ULONG CObjectRoot::Inner::Release() { return static_cast<ULONG>(InterlockedDecrement(&root_->count_)); }

HRESULT GetObjectCLSID(IUnknown* object, GUID* clsid) {
  if (object == nullptr) return E_POINTER;
  IObjectIdentity* identity = nullptr;
  HRESULT hr = object->QueryInterface(IObjectIdentity::kIid, reinterpret_cast<void**>(&identity));
  if (FAILED(hr)) return hr;
  hr = identity->GetObjectCLSID(clsid);
  // Released whether or not the class identifier could be read.
  identity->Release();
  return hr;
}

}  // namespace Korval::Tessark
