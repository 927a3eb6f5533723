// T_GlobalSingleton: the table of shared objects, and its key enumerator.
#include <cstdio>
#include <cstring>
#include <map>

#include "tessark/object_name.h"
#include "tessark/com_ptr.h"
#include "tessark/enumerator.h"
#include "tessark/exception.h"
#include "tessark/global_singleton.h"
#include "tessark/guards.h"
#include "tessark/guid.h"
#include "tessark/result.h"
#include "tessark/trace.h"
#include "tessark/value.h"

namespace Korval::Tessark {

namespace {

constexpr char kFile[] = "..\\..\\src\\ObjectGlobalSingleton";
constexpr char kRefusalTail[] = " | Use CLSID_GlobalObjectFactory instead of CLSID_ObjectFactory";

// op is joined to the class name as adjacent string literals, so it has to be a literal itself.
#define SINGLETON_HERE(op) TESSARK_HERE(kFile, "Korval::Tessark::T_GlobalSingleton::" op)
#define ENUMERATOR_HERE(op) TESSARK_HERE(kFile, "Korval::Tessark::T_GlobalSingleton::T_Enumerator::" op)

// GetClassObject and GetClassObject2 turn these two identifiers away. A caller who wants the
// shared object factory passes CLSID_GlobalObjectFactory, which InternalGetClassObject maps back
// to CLSID_ObjectFactory after this check.
bool Refused(const GUID& id) { return id == CLSID_ObjectFactory || id == CLSID_GlobalSingleton; }

// "%p " of the object, its name and class name when it has them, and the
// key's text when there is room: what the singleton's traces show.
void DescribeObject(char (&buffer)[128], IUnknown* object, const GUID* key) {
  buffer[0] = '\0';
  size_t used = 0;
  const auto room = [&] { return sizeof buffer - used; };
  if (object != nullptr) {
    used += static_cast<size_t>(snprintf(buffer, sizeof buffer, "%p ", static_cast<void*>(object)));
    const auto appendName = [&](auto* named, auto getter) {
      if (room() <= 2) return;
      // Two bytes are kept back for the space and the terminator. With 17 of the 128 bytes used,
      // room() is 111 and the getter may write 109: a full name then ends at index 125, the space
      // takes 126 and the terminator 127.
      const int32_t capacity = static_cast<int32_t>(room() - 2);
      const HRESULT length = (named->*getter)(buffer + used, capacity);
      if (length > 0) {
        used += static_cast<size_t>(length);
        buffer[used++] = ' ';
        buffer[used] = '\0';
      } else {
        buffer[used] = '\0';
      }
    };
    TComPtr<INamedObject> named;
    if (SUCCEEDED(QueryInto(object, named))) appendName(named.Get(), &INamedObject::GetName);
    TComPtr<IObjectIdentity> identity;
    if (SUCCEEDED(QueryInto(object, identity))) appendName(identity.Get(), &IObjectIdentity::GetObjectName);
  }
  // The key's text needs 36 characters and a terminator, so more than 39 free bytes are enough.
  // With less room the key is left out rather than cut.
  if (key != nullptr && room() > 39) GuidToText(buffer + used, *key);
}

// Each table entry owns one reference to its object, taken when the entry is made and given back
// by UnregisterObject or InternalClear. The interface methods that search or change the table do
// so inside FrameworkCriticalSection(). A change also raises modified_, by which enumerators
// notice that they are out of date.
class T_GlobalSingleton final : public TComObject<T_GlobalSingleton, IGlobalSingleton, IEnumerable, IObjectIdentity> {
 public:
  using Table = std::map<GUID, IUnknown*, GuidKeyLess>;

  T_GlobalSingleton() : TComObject(CLSID_GlobalSingleton) {}
  ~T_GlobalSingleton() override { InternalClear(); }

  HRESULT STDMETHODCALLTYPE GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) override {
    const SourceLocation here = SINGLETON_HERE("GetClassObject");
    return GuardedAlloc(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      if (Refused(clsid)) {
        ThrowHResult(E_INVALIDARG, here,
                     std::string("Not allowd CLSID by singleton: ") + GuidToString(clsid) + kRefusalTail);
      }
      TCriticalSectionGuard lock(FrameworkCriticalSection());
      InternalGetClassObject(clsid, clsid, riid, ppv, here);
      return S_OK;
    });
  }

  // Keeps the object under alias instead of under its class, so one class can have several shared
  // objects. When alias already has an entry, that object is used and clsid plays no further part.
  // With GUID_NULL as clsid the call can only look up, since there is no class to create.
  HRESULT STDMETHODCALLTYPE GetClassObject2(REFCLSID clsid, REFGUID alias, REFIID riid, void** ppv) override {
    const SourceLocation here = SINGLETON_HERE("GetClassObject2");
    return GuardedAlloc(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      if (Refused(clsid) || Refused(alias)) {
        ThrowHResult(E_INVALIDARG, here,
                     std::string("Not allowd CLSID by singleton: rclsid:") + GuidToString(clsid) + " alias:" +
                         GuidToString(alias) + kRefusalTail);
      }
      TCriticalSectionGuard lock(FrameworkCriticalSection());
      InternalGetClassObject(clsid, alias, riid, ppv, here);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE RegisterObject(REFGUID key, IUnknown* object) override {
    const SourceLocation here = SINGLETON_HERE("RegisterObject");
    return GuardedAlloc(here, [&] {
      if (object == nullptr) ThrowHResult(E_POINTER, here, "obj");
      if (key == CLSID_GlobalSingleton) {
        ThrowHResult(E_INVALIDARG, here, "CLSID_GlobalSingleton - cannot use singleton from singleton");
      }
      const uint32_t mask = GetGlobalObserverLevel();
      char description[128];
      TCriticalSectionGuard lock(FrameworkCriticalSection());
      // The first registration stands. A second one for the same key answers S_FALSE, keeps no
      // reference to the new object and leaves modified_ alone, so enumerators stay valid.
      if (table_.find(key) != table_.end()) {
        if ((mask & kTraceWarning) != 0) {
          DescribeObject(description, object, &key);
          TracePrint(kTraceWarning, &here, "Singleton already registered: %s\n", description);
        }
        return S_FALSE;
      }
      table_.emplace(key, object);
      // Taken after emplace, which may throw when memory runs out; in this order a failed insert
      // leaves no stray reference.
      object->AddRef();
      ++modified_;
      if ((mask & kTraceVerbose) != 0) {
        DescribeObject(description, object, &key);
        TracePrint(kTraceVerbose, &here, "Singleton register %s\n", description);
      }
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE UnregisterObject(REFGUID key) override {
    const SourceLocation here = SINGLETON_HERE("UnregisterObject");
    return GuardedAlloc(here, [&] {
      const uint32_t mask = GetGlobalObserverLevel();
      char description[128];
      TCriticalSectionGuard lock(FrameworkCriticalSection());
      const auto found = table_.find(key);
      if (found == table_.end()) {
        if ((mask & kTraceWarning) != 0) {
          DescribeObject(description, nullptr, &key);
          TracePrint(kTraceWarning, &here, "Singleton unregister %s not found\n", description);
        }
        return S_FALSE;
      }
      // held is declared after lock and so destroyed before it: its Release, and any destructor
      // that starts, runs inside the critical section but after the entry is gone. Until then the
      // object stays alive for the trace below.
      TComPtr<IUnknown> held(found->second);  // the table's reference, now ours
      table_.erase(found);
      ++modified_;
      if ((mask & kTraceVerbose) != 0) {
        DescribeObject(description, held.Get(), &key);
        TracePrint(kTraceVerbose, &here, "Singleton unregister %s\n", description);
      }
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE ClearObjects() override {
    const SourceLocation here = SINGLETON_HERE("ClearObjects");
    return GuardedAlloc(here, [&] {
      TCriticalSectionGuard lock(FrameworkCriticalSection());
      InternalClear();
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE ContainsClsid(REFGUID key) override {
    TCriticalSectionGuard lock(FrameworkCriticalSection());
    return table_.find(key) != table_.end() ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE GetEnumerator(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* id) override { return AnswerObjectCLSID(CLSID_GlobalSingleton, id); }
  HRESULT STDMETHODCALLTYPE GetObjectName(char* buffer, int32_t size) override {
    return AnswerObjectName("GlobalSingleton", buffer, size);
  }

 private:
  friend class T_SingletonEnumerator;

  // Finds the entry for key, or makes it from clsid, and then queries it for riid. The caller must
  // hold the framework critical section so that search and insert form one step. Failures leave by
  // ThrowHResult, so the call belongs inside a guard such as GuardedAlloc.
  void InternalGetClassObject(const GUID& clsid, const GUID& key, REFIID riid, void** ppv,
                              const SourceLocation& here) {
    auto found = table_.find(key);
    if (found == table_.end()) {
      if (clsid == GUID_NULL) ThrowHResult(E_TESSARK_NOT_FOUND, here, "alias: " + GuidToString(key));
      // GetClassObject(CLSID_GlobalObjectFactory) thus creates CLSID_ObjectFactory but stores it
      // under CLSID_GlobalObjectFactory, the key InternalClear looks for.
      const GUID& made = clsid == CLSID_GlobalObjectFactory ? CLSID_ObjectFactory : clsid;
      TComPtr<IUnknown> created;
      const HRESULT hr = CreateClassObject(made, IID_IUnknown, created.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "CreateClassObject()");
      found = table_.emplace(key, created.Get()).first;
      // The table's own reference. Creation gives one to created, this adds another, and the
      // table's remains when created goes out of scope.
      created->AddRef();
      ++modified_;
      if ((GetGlobalObserverLevel() & kTraceVerbose) != 0) {
        char description[128];
        DescribeObject(description, created.Get(), &made);
        TracePrint(kTraceVerbose, &here, "Singleton created %s as %s\n", description, GuidToString(key).c_str());
      }
    }
    // Runs for found and new entries alike. When riid is not supported the call fails, yet a newly
    // made object stays in the table for the next caller.
    const HRESULT hr = found->second->QueryInterface(riid, ppv);
    if (FAILED(hr)) ThrowHResult(hr, here, "QueryInterface()");
  }

  // The object factory, when registered, goes last: the others may still
  // need it while they are released.
  void InternalClear() {
    const SourceLocation here = SINGLETON_HERE("InternalClear");
    const uint32_t mask = GetGlobalObserverLevel();
    const bool verbose = (mask & kTraceVerbose) != 0;
    TComPtr<IUnknown> factory;
    const auto factoryEntry = table_.find(CLSID_GlobalObjectFactory);
    if (factoryEntry != table_.end() && factoryEntry->second != nullptr) {
      // A reference beyond the table's own. If nobody else holds the factory, the loops below take
      // it from two to one, and it lives until factory.Reset().
      factoryEntry->second->AddRef();
      factory = TComPtr<IUnknown>(factoryEntry->second);
    }
    if (verbose) TracePrint(kTraceVerbose, &here, "\n");
    if ((mask & kTraceInfo) != 0) {
      TracePrint(kTraceInfo, &here, "Clear Singleton Objects: this=%p\n", static_cast<void*>(this));
    }
    char description[128];
    // With either trace level on, objects are released here in key order, so that a verbose trace
    // stands directly before the release it announces. With both off, the loop further down does
    // all the releasing.
    if ((mask & (kTraceInfo | kTraceVerbose)) != 0) {
      if (verbose && factory) {
        DescribeObject(description, factory.Get(), &CLSID_GlobalObjectFactory);
        TracePrint(kTraceVerbose, &here, "Singleton lock object and release later: %s\n", description);
      }
      for (auto& entry : table_) {
        if (entry.second == nullptr) continue;
        if (verbose) {
          DescribeObject(description, entry.second, &entry.first);
          TracePrint(kTraceVerbose, &here, "Singleton release object %s\n", description);
        }
        IUnknown* object = entry.second;
        // Cleared before Release so that the second loop passes over this entry and its reference
        // is not given back twice.
        entry.second = nullptr;
        object->Release();
      }
    }
    Table entries;
    // Empties table_ before the remaining releases. The critical section lets its owning thread in
    // again, so a destructor that calls the singleton from the loop below finds an empty table and
    // does not disturb the iteration.
    entries.swap(table_);
    for (auto& entry : entries) {
      if (entry.second != nullptr) entry.second->Release();
    }
    ++modified_;
    factory.Reset();
    if (verbose) TracePrint(kTraceVerbose, &here, "---\n");
  }

  volatile LONG spin_ = 0;
  Table table_;
  volatile LONG modified_ = 0;
};

// Yields the singleton's keys in key order as read-only GUID values; any
// change of the table after it was made invalidates it.
class T_SingletonEnumerator final : public TComObject<T_SingletonEnumerator, IEnumerator> {
 public:
  T_SingletonEnumerator() : TComObject(IEnumerator::kIid) {}
  ~T_SingletonEnumerator() override {
    if (owner_ != nullptr) owner_->Release();
  }

  // Has to be called before Reset, MoveNext or GetCurrent, which use owner_ without a null check;
  // the destructor alone allows for a missing owner. The reference taken here keeps the singleton,
  // and with it the table behind the iterators, alive.
  void Connect(T_GlobalSingleton* owner) {
    owner->AddRef();
    owner_ = owner;
    TSpinLockGuard lock(&owner_->spin_);
    first_ = owner_->table_.begin();
    end_ = owner_->table_.end();
    current_ = end_;
    snapshot_ = owner_->modified_;
    state_ = 1;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    const SourceLocation here = ENUMERATOR_HERE("Reset");
    return Guarded(here, [&] {
      TSpinLockGuard lock(&owner_->spin_);
      CheckUnchanged(here);
      // Also lifts the E_FAIL left by running off the end. snapshot_ is not renewed, so after a
      // change of the table a new enumerator is needed.
      state_ = 1;
      current_ = end_;
      return S_OK;
    });
  }

  // With two keys, successive calls give S_OK, S_OK, S_FALSE and then E_FAIL until Reset. On an
  // empty table first_ equals end_, so the first call already gives S_FALSE.
  HRESULT STDMETHODCALLTYPE MoveNext() override {
    const SourceLocation here = ENUMERATOR_HERE("MoveNext");
    return Guarded(here, [&]() -> HRESULT {
      TSpinLockGuard lock(&owner_->spin_);
      CheckUnchanged(here);
      if (state_ < 0) return state_;
      if (state_ == 1) {
        state_ = 0;
        current_ = first_;
      } else {
        ++current_;
      }
      if (current_ == end_) {
        state_ = E_FAIL;
        return S_FALSE;
      }
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE GetCurrent(REFIID riid, void** ppv) override {
    const SourceLocation here = ENUMERATOR_HERE("GetCurrent");
    return Guarded(here, [&]() -> HRESULT {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      TSpinLockGuard lock(&owner_->spin_);
      CheckUnchanged(here);
      if (state_ < 0) return state_;
      // Reached before the first MoveNext, when Connect or Reset has parked current_ at end_.
      // After the last entry the negative state_ has already returned.
      if (current_ == end_) ThrowHResult(E_FAIL, here, "Enumerator at End");
      TComPtr<IValue> value;
      HRESULT hr = CreateReadOnlyValue(value.Out());
      if (FAILED(hr)) ThrowHResult(hr, here, "CreateReadOnlyValue(&Val)");
      // The read-only value accepts this first SetValue; a later one by the caller is refused with
      // E_ACCESSDENIED.
      hr = value->SetValue(ValueType_GUID, &current_->first, sizeof(GUID));
      if (FAILED(hr)) ThrowHResult(hr, here, "SetValueGUID(Val, mCurrent->first)");
      return value->QueryInterface(riid, ppv);
    });
  }

 private:
  // Has to come before the iterators are used, since erasing an entry leaves iterators to it
  // dangling.
  void CheckUnchanged(const SourceLocation& here) {
    if (owner_->modified_ != snapshot_) {
      ThrowHResult(E_ACCESSDENIED, here, "List was modified, the enumerator is invalid now");
    }
  }

  T_GlobalSingleton* owner_ = nullptr;
  T_GlobalSingleton::Table::iterator first_;
  T_GlobalSingleton::Table::iterator end_;
  T_GlobalSingleton::Table::iterator current_;
  LONG snapshot_ = 0;
  // 1 before the first MoveNext, 0 while on an entry, E_FAIL after the end. A negative value is
  // handed to the caller as it stands.
  HRESULT state_ = 1;
};

HRESULT T_GlobalSingleton::GetEnumerator(REFIID riid, void** ppv) {
  const SourceLocation here = SINGLETON_HERE("GetEnumerator");
  return Guarded(here, [&] {
    if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
    auto* enumerator = new T_SingletonEnumerator();
    if (enumerator == nullptr) ThrowHResult(E_OUTOFMEMORY, here, "new T_Enumerator");
    // held takes over this reference, so a throw or a failed QueryInterface destroys the
    // enumerator; on success the caller's reference keeps it.
    enumerator->AddRef();
    TComPtr<IEnumerator> held(enumerator);
    enumerator->Connect(this);
    return enumerator->QueryInterface(riid, ppv);
  });
}

}  // namespace

// Both identifiers are served by the same class, and GetObjectCLSID answers CLSID_GlobalSingleton
// for either.
TESSARK_REGISTER_CLASS(GlobalSingleton, T_GlobalSingleton, CLSID_GlobalSingleton, "GlobalSingleton")
TESSARK_REGISTER_CLASS(DebugSingleton, T_GlobalSingleton, CLSID_DebugSingleton, "DebugSingleton")

}  // namespace Korval::Tessark
