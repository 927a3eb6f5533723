// T_ValueSet, T_LockableValueSet and T_UnsafeValueSet: one dictionary
// implementation under three guards, with its key and value enumerators and
// its read-only key and value lists.
#include <cstring>
#include <map>
#include <type_traits>

#include "tessark/object_name.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/exception.h"
#include "tessark/guards.h"
#include "tessark/guid.h"
#include "tessark/result.h"
#include "tessark/serialization.h"
#include "tessark/value_set.h"

namespace Korval::Tessark {

namespace {

// Implements a dictionary from GUID to IValue objects once as templates and instantiates it with a
// spin lock, a critical section or no lock. The entries, their count and a modification counter
// sit in a shared core; the class on top exposes them as COM interfaces, and enumerators and lists
// reach the same core through a counted pointer instead of copying it. Operations on the map open
// a guard scope first, and changes raise the counter. Enumerators remember the counter and refuse
// to go on once it differs, while the lists carry no such check and show the set as it is at each
// call.
constexpr char kFile[] = "..\\..\\src\\ObjectValueSet";

// Every operation that raises, with the text of its location after the
// class's name.
#define TESSARK_VALUE_SET_OPERATIONS(X)                              \
  X(GetEnumerator, "GetEnumerator")                                  \
  X(Clear, "Clear")                                                  \
  X(AddGUID, "AddGUID")                                              \
  X(RemoveGUID, "RemoveGUID")                                        \
  X(ContainsGUID, "ContainsGUID")                                    \
  X(GetValueGUID, "GetValueGUID")                                    \
  X(SetValueGUID, "SetValueGUID")                                    \
  X(GetValues, "GetValues")                                          \
  X(GetKeys, "GetKeys")                                              \
  X(GetValueIdentifier, "GetValueIdentifier")                        \
  X(GetValueData, "GetValueData")                                    \
  X(SetValueData, "SetValueData")                                    \
  X(GetDataType, "GetDataType")                                      \
  X(GetValue, "GetValue")                                            \
  X(SetValue, "SetValue")                                            \
  X(GetType, "GetType")                                              \
  X(SerializeValue, "SerializeValue")                                \
  X(DeserializeValue, "DeserializeValue")                            \
  X(GetModifiedCounter, "GetModifiedCounter")                        \
  X(TouchModified, "TouchModified")                                  \
  X(Clone, "Clone")                                                  \
  X(KeyEnumReset, "T_KeyEnumerator::Reset")                          \
  X(KeyEnumMoveNext, "T_KeyEnumerator::MoveNext")                    \
  X(KeyEnumGetCurrent, "T_KeyEnumerator::GetCurrent")                \
  X(KeyEnumGetCurrentGUID, "T_KeyEnumerator::GetCurrentGUID")        \
  X(ValueEnumReset, "T_ValueEnumerator::Reset")                      \
  X(ValueEnumMoveNext, "T_ValueEnumerator::MoveNext")                \
  X(ValueEnumGetCurrent, "T_ValueEnumerator::GetCurrent")            \
  X(ValueEnumGetCurrentGUID, "T_ValueEnumerator::GetCurrentGUID")    \
  X(KeysGetEnumerator, "T_KeyCollection::GetEnumerator")             \
  X(KeysClear, "T_KeyCollection::Clear")                             \
  X(KeysAddGUID, "T_KeyCollection::AddGUID")                         \
  X(KeysRemoveGUID, "T_KeyCollection::RemoveGUID")                   \
  X(KeysIndexOfGUID, "T_KeyCollection::IndexOfGUID")                 \
  X(KeysInsertGUID, "T_KeyCollection::InsertGUID")                   \
  X(KeysRemoveGUIDAt, "T_KeyCollection::RemoveGUIDAt")               \
  X(KeysGetGUIDAt, "T_KeyCollection::GetGUIDAt")                     \
  X(KeysSetGUIDAt, "T_KeyCollection::SetGUIDAt")                     \
  X(ValuesGetEnumerator, "T_ValueCollection::GetEnumerator")         \
  X(ValuesClear, "T_ValueCollection::Clear")                         \
  X(ValuesAdd, "T_ValueCollection::Add")                             \
  X(ValuesRemove, "T_ValueCollection::Remove")                       \
  X(ValuesContains, "T_ValueCollection::Contains")                   \
  X(ValuesCopyTo, "T_ValueCollection::CopyTo")                       \
  X(ValuesIndexOf, "T_ValueCollection::IndexOf")                     \
  X(ValuesInsert, "T_ValueCollection::Insert")                       \
  X(ValuesRemoveAt, "T_ValueCollection::RemoveAt")                   \
  X(ValuesGetItemAt, "T_ValueCollection::GetItemAt")                 \
  X(ValuesSetItemAt, "T_ValueCollection::SetItemAt")

// Expanding the same list that fills the name tables keeps each enumerator equal to its name's
// index. A new operation therefore belongs in the list, not here.
enum class Op {
#define TESSARK_OP_ENUM(id, text) id,
  TESSARK_VALUE_SET_OPERATIONS(TESSARK_OP_ENUM)
#undef TESSARK_OP_ENUM
};

// Pasting the class name selects one of the three TESSARK_OP_NAME macros below, so each guard gets
// its own table. Op::Clear is the second entry and has the value 1, so in T_ValueSet kNames[1] is
// the text ending in "T_ValueSet::Clear".
#define TESSARK_VALUE_SET_NAMES(cls)                                                               \
  static constexpr const char* Name(Op op) {                                                       \
    constexpr const char* kNames[] = {TESSARK_VALUE_SET_OPERATIONS(TESSARK_OP_NAME_##cls)};        \
    return kNames[static_cast<int>(op)];                                                           \
  }
// These may follow the macro that uses them because they are expanded only where a guard invokes
// it. The adjacent string literals join at compile time, so a lookup builds no string.
#define TESSARK_OP_NAME_T_ValueSet(id, text) "Korval::Tessark::`anonymous-namespace'::T_ValueSet::" text,
#define TESSARK_OP_NAME_T_LockableValueSet(id, text) \
  "Korval::Tessark::`anonymous-namespace'::T_LockableValueSet::" text,
#define TESSARK_OP_NAME_T_UnsafeValueSet(id, text) "Korval::Tessark::`anonymous-namespace'::T_UnsafeValueSet::" text,

// The three guards. Each names its class, its identity and its locations.
struct SpinGuard {
  static constexpr const GUID& kClsid = CLSID_ValueSet;
  static constexpr char kObjectName[] = "ValueSet";
  static constexpr char kCreateText[] = "CreateCLSID_ValueSet";
  TESSARK_VALUE_SET_NAMES(T_ValueSet)

  class Scope {
   public:
    // The scope keeps the lock for its own lifetime, so code after its declaration runs guarded
    // until the enclosing block ends, including when an exception leaves it.
    explicit Scope(SpinGuard& guard) : lock_(&guard.word_) {}

   private:
    TSpinLockGuard lock_;
  };
  volatile LONG word_ = 0;
};

// Also serves ILockable: the set publishes the address of section_, so a caller's Lock and the
// set's own scopes compete for the same section.
struct CriticalSectionGuard {
  static constexpr const GUID& kClsid = CLSID_LockableValueSet;
  static constexpr char kObjectName[] = "LockableValueSet";
  static constexpr char kCreateText[] = "CreateCLSID_LockableValueSet";
  TESSARK_VALUE_SET_NAMES(T_LockableValueSet)

  CriticalSectionGuard() { InitializeCriticalSection(&section_); }
  ~CriticalSectionGuard() { DeleteCriticalSection(&section_); }
  // An initialized critical section must not be copied or moved, and LockableFace keeps its
  // address, so the guard stays where it was built.
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

  class Scope {
   public:
    explicit Scope(CriticalSectionGuard& guard) : lock_(&guard.section_) {}

   private:
    TCriticalSectionGuard lock_;
  };
  CRITICAL_SECTION section_;
};

// Offers the same members as the other guards, so the templates compile unchanged, but its Scope
// does nothing. Callers that share such a set between threads have to serialize their calls
// themselves.
struct NoGuard {
  static constexpr const GUID& kClsid = CLSID_UnsafeValueSet;
  static constexpr char kObjectName[] = "UnsafeValueSet";
  static constexpr char kCreateText[] = "CreateCLSID_UnsafeValueSet";
  TESSARK_VALUE_SET_NAMES(T_UnsafeValueSet)

  class Scope {
   public:
    explicit Scope([[maybe_unused]] NoGuard& guard) {}
  };
};

using Entries = std::map<GUID, IValue*, GuidKeyLess>;

// Builds the location that a failure is raised with. The guard type supplies the class part of the
// text, so shared template code still reports which of the three classes it ran in.
template <class Guard>
SourceLocation Here(Op op) {
  return SourceLocation{kFile, __LINE__, Guard::Name(op)};
}

// Hands out a new object (count 0) under riid; a refused identifier leaves
// nothing behind.
HRESULT HandOut(IUnknown* object, REFIID riid, void** ppv) {
  // The count has to leave 0 before QueryInterface. On success the caller's reference outlives the
  // temporary one; on refusal the temporary one is the last, and its release destroys the object.
  object->AddRef();
  TComPtr<IUnknown> held(object);
  return object->QueryInterface(riid, ppv);
}

template <class Guard>
class TValueSetCore;

// The key and value enumerators: positions in the set's map and the counter
// value at connection; any later change of the set makes them refuse.
template <class Guard, bool kKeys>
class TEntryEnumerator final : public TComObject<TEntryEnumerator<Guard, kKeys>, IEnumerator, IEnumeratorGUID> {
  using Base = TComObject<TEntryEnumerator<Guard, kKeys>, IEnumerator, IEnumeratorGUID>;

 public:
  TEntryEnumerator() : Base(IEnumerator::kIid) {}
  // set_ is still null if the enumerator was never connected. Otherwise this gives back the
  // reference taken in Connect, which may be the last one and end the set.
  ~TEntryEnumerator() override {
    if (set_ != nullptr) set_->RootUnknown()->Release();
  }

  void Connect(TValueSetCore<Guard>* set);

  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE MoveNext() override;
  HRESULT STDMETHODCALLTYPE GetCurrent(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE GetCurrentGUID(GUID* id) override;

 private:
  // Call it with the set's guard held and before any iterator is used: after an erase or a clear
  // the stored positions may refer to freed map nodes.
  void CheckUnchanged(const SourceLocation& here);

  TValueSetCore<Guard>* set_ = nullptr;
  // Positions in the set's live map, not copies. They stay usable only while the counter equals
  // snapshot_, which is why each operation checks that first.
  Entries::iterator first_;
  Entries::iterator end_;
  Entries::iterator current_;
  // Points at modified_ inside the set; the reference held through set_ keeps that memory alive.
  volatile LONG* counter_ = nullptr;
  LONG snapshot_ = 0;
  // 1 means before the first entry, 0 means MoveNext has begun, and a negative value is the error
  // returned after the end was reached. Only Reset leaves the negative state.
  HRESULT state_ = 1;
};

template <class Guard>
class TKeyCollection;
template <class Guard>
class TValueCollection;

template <class Guard, class... Extra>
class TValueSetClass;

// ILockable of T_LockableValueSet: the set's own critical section.
struct LockableFace : public ILockable {
  // Windows critical sections are recursive, so a thread that holds Lock can still call the set's
  // operations and thus group several into one step. Each Lock needs an Unlock on the same thread.
  HRESULT STDMETHODCALLTYPE Lock() override {
    EnterCriticalSection(lockSection_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock() override {
    LeaveCriticalSection(lockSection_);
    return S_OK;
  }
  // Null until the constructor of the set points it at the guard's section.
  CRITICAL_SECTION* lockSection_ = nullptr;
};

// The dictionary itself; TValueSetClass adds the interface tables.
template <class Guard>
class TValueSetCore {
 public:
  // Enumerators and lists hold a pointer to this core, so they depend only on the guard type and
  // not on the extra interfaces of the full class.
  virtual ~TValueSetCore() = default;
  // The core is not a COM object itself; holders of a core pointer count their references on the
  // set through this.
  virtual IUnknown* RootUnknown() = 0;

  // Declared first and therefore destroyed last, after the map and the name.
  Guard guard_;
  // Each non-null pointer owns one reference, which whoever removes or replaces the entry must
  // release. The map's order by GuidKeyLess is also the order of enumeration and of list indexes.
  Entries entries_;
  // Mirrors entries_.size() so that GetCount can answer without taking the guard. Code that adds
  // or removes an entry must adjust it in the same scope.
  volatile LONG entryCount_ = 0;
  // Only tested for inequality with an earlier reading, so the wrap from 2147483647 to -2147483648
  // still counts as a change.
  volatile LONG modified_ = 0;
  bool readOnly_ = false;
  TObjectName name_;
};

template <class Guard, class... Extra>
class TValueSetClass final
    : public TValueSetCore<Guard>,
      public TComObject<TValueSetClass<Guard, Extra...>, IValueSet, IValue, IValueSerializable, IModifiedCounter,
                        IModifiable, ICloneable, IClearable, Extra..., INamedObject, IObjectIdentity> {
  using Base = TComObject<TValueSetClass<Guard, Extra...>, IValueSet, IValue, IValueSerializable, IModifiedCounter,
                          IModifiable, ICloneable, IClearable, Extra..., INamedObject, IObjectIdentity>;
  using Core = TValueSetCore<Guard>;
  using Scope = typename Guard::Scope;

 public:
  TValueSetClass() : Base(Guard::kClsid) {
    // Only the variant with LockableFace among its bases has lockSection_, and only its guard has
    // section_; if constexpr drops the statement for the others, where it would not compile.
    if constexpr (std::is_base_of_v<LockableFace, TValueSetClass>) this->lockSection_ = &this->guard_.section_;
  }
  ~TValueSetClass() override {
    // Runs before the core's members are destroyed, so the map is still intact. No scope is
    // needed: enumerators and lists hold references to the set, so none of them can be left at
    // this point.
    for (auto& entry : this->entries_) {
      if (entry.second != nullptr) entry.second->Release();
    }
  }

  IUnknown* RootUnknown() override { return Base::RootUnknown(); }

  IUnknown* FindExtraInterface(REFIID riid) {
    // These interfaces are not listed among the bases of the class; the IValueSet pointer serves
    // for them. The cast also names one base, since a direct conversion to IUnknown would be
    // ambiguous among the many interfaces.
    if (riid == IDictionaryGUID::kIid || riid == ICollectionGUID::kIid || riid == IEnumerable::kIid) {
      return static_cast<IValueSet*>(this);
    }
    return nullptr;
  }

  // IEnumerable, ICollectionGUID
  HRESULT STDMETHODCALLTYPE GetEnumerator(REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::GetEnumerator);
    return GuardedAlloc(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      // Enumerating the set itself yields its keys; values need GetValues. No scope is opened here
      // because Connect takes the guard itself.
      return NewEnumerator<true>(riid, ppv, here, "new T_KeyEnumerator");
    });
  }
  int32_t STDMETHODCALLTYPE GetCount() override { return this->entryCount_; }
  HRESULT STDMETHODCALLTYPE Clear() override {
    const SourceLocation here = Here<Guard>(Op::Clear);
    return Guarded(here, [&] {
      Scope lock(this->guard_);
      // Raised even if the set is already empty, so a Clear invalidates existing enumerators in
      // any case.
      InterlockedIncrement(&this->modified_);
      this->entryCount_ = 0;
      for (auto& entry : this->entries_) {
        // The map holds raw pointers, so clearing it alone would leak the references. Each pointer
        // is nulled after its release so that no entry refers to a value the set no longer owns.
        if (entry.second != nullptr) entry.second->Release();
        entry.second = nullptr;
      }
      this->entries_.clear();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE IsReadOnly() override { return this->readOnly_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE AddGUID([[maybe_unused]] REFGUID key) override {
    const SourceLocation here = Here<Guard>(Op::AddGUID);
    return Guarded(here, [&]() -> HRESULT {
      // A key without a value cannot be stored in a dictionary; entries come in through
      // SetValueGUID or SetValueData.
      ThrowHResult(E_NOTIMPL, here, "AddGUID not supported by IDictionaryGUID");
    });
  }
  HRESULT STDMETHODCALLTYPE RemoveGUID(REFGUID key) override {
    const SourceLocation here = Here<Guard>(Op::RemoveGUID);
    return Guarded(here, [&] {
      Scope lock(this->guard_);
      // Counts as a change before the search, so removing an absent key also returns S_OK and also
      // invalidates enumerators.
      InterlockedIncrement(&this->modified_);
      const auto found = this->entries_.find(key);
      if (found != this->entries_.end()) {
        if (found->second != nullptr) found->second->Release();
        this->entries_.erase(found);
        InterlockedDecrement(&this->entryCount_);
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE ContainsGUID(REFGUID key) override {
    const SourceLocation here = Here<Guard>(Op::ContainsGUID);
    return Guarded(here, [&] {
      Scope lock(this->guard_);
      // S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED is true for both
      // answers. Only the key matters here, not whether its value is null.
      return this->entries_.find(key) != this->entries_.end() ? S_OK : S_FALSE;
    });
  }

  // IDictionaryGUID
  HRESULT STDMETHODCALLTYPE GetValueGUID(REFGUID key, REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::GetValueGUID);
    return Guarded(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      Scope lock(this->guard_);
      const auto found = this->entries_.find(key);
      // An absent key gives a plain error code without raising, and *ppv is left unwritten.
      if (found == this->entries_.end()) return E_TESSARK_NOT_FOUND;
      if (found->second == nullptr) return E_NOINTERFACE;
      // Asked while the guard is held, so another thread cannot remove and release the value
      // before the caller has a reference of its own.
      return found->second->QueryInterface(riid, ppv);
    });
  }
  HRESULT STDMETHODCALLTYPE SetValueGUID(REFGUID key, IUnknown* value) override {
    const SourceLocation here = Here<Guard>(Op::SetValueGUID);
    return GuardedAlloc(here, [&] {
      if (value == nullptr) ThrowHResult(E_POINTER, here, "value");
      Scope lock(this->guard_);
      TComPtr<IValue> stored;
      // Done before anything changes: an object without IValue raises and leaves entries and
      // counter as they were.
      const HRESULT hr = QueryInto(value, stored);
      if (FAILED(hr)) ThrowHResult(hr, here, "item-object must be IValue");
      InterlockedIncrement(&this->modified_);
      InterlockedIncrement(&this->modified_);
      const auto found = this->entries_.find(key);
      if (found == this->entries_.end()) {
        // The reference for the map is added only after the insertion, so an allocation failure in
        // emplace leaves no surplus. With a caller's count of 1, QueryInto makes it 2 and AddRef
        // 3; when stored goes it is 2, one for the caller and one for the map.
        this->entries_.emplace(key, stored.Get());
        InterlockedIncrement(&this->entryCount_);
        stored->AddRef();
      } else if (found->second != stored.Get()) {
        IValue* old = found->second;
        found->second = stored.Get();
        stored->AddRef();
        // Released last, when the entry already points at the new value, so the map never holds a
        // pointer whose reference is gone.
        if (old != nullptr) old->Release();
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetValues(REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::GetValues);
    return GuardedAlloc(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      // Only IEnumerator gets a direct enumerator. Any other identifier is put to a new list,
      // which accepts or refuses it.
      if (riid == IEnumerator::kIid) return NewEnumerator<false>(riid, ppv, here, "new T_ValueEnumerator");
      return NewList<TValueCollection<Guard>>(riid, ppv, here, "new T_ValueCollection");
    });
  }
  HRESULT STDMETHODCALLTYPE GetKeys(REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::GetKeys);
    return GuardedAlloc(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      // Keys are GUIDs, so a request for the GUID enumerator is met directly as well; everything
      // else goes to the list.
      if (riid == IEnumerator::kIid || riid == IEnumeratorGUID::kIid) {
        return NewEnumerator<true>(riid, ppv, here, "new T_KeyEnumerator");
      }
      return NewList<TKeyCollection<Guard>>(riid, ppv, here, "new T_KeyCollection");
    });
  }
  HRESULT STDMETHODCALLTYPE GetValueIdentifier(IUnknown* value, GUID* key) override {
    const SourceLocation here = Here<Guard>(Op::GetValueIdentifier);
    return Guarded(here, [&] {
      if (value == nullptr) ThrowHResult(E_POINTER, here, "pValue");
      if (key == nullptr) ThrowHResult(E_POINTER, here, "pID");
      TComPtr<IValue> wanted;
      // Stored pointers also came from a query for IValue, so asking the argument for the same
      // interface makes a plain pointer comparison meaningful. It compares identity: an equal but
      // separate value is not found.
      const HRESULT hr = QueryInto(value, wanted);
      if (FAILED(hr)) ThrowHResult(hr, here, "pValue does not provide IValue");
      Scope lock(this->guard_);
      // A linear search in key order. If one object is stored under several keys, the key that
      // sorts first is returned.
      for (const auto& entry : this->entries_) {
        if (entry.second == wanted.Get()) {
          *key = entry.first;
          return S_OK;
        }
      }
      *key = GUID_NULL;
      // By now *key is GUID_NULL, so a caller that ignores the result does not read a stale key.
      // The raised failures above leave *key unwritten.
      return E_TESSARK_NOT_FOUND;
    });
  }
  HRESULT STDMETHODCALLTYPE GetValueData(REFGUID key, REFGUID type, void* data, int32_t size) override {
    const SourceLocation here = Here<Guard>(Op::GetValueData);
    return Guarded(here, [&] {
      Scope lock(this->guard_);
      const auto found = this->entries_.find(key);
      if (found == this->entries_.end() || found->second == nullptr) return E_TESSARK_NOT_FOUND;
      // The value itself judges type and size; its result goes back unchanged.
      return found->second->GetValue(type, data, size);
    });
  }
  HRESULT STDMETHODCALLTYPE SetValueData(REFGUID key, REFGUID type, const void* data, int32_t size) override {
    const SourceLocation here = Here<Guard>(Op::SetValueData);
    return GuardedAlloc(here, [&] {
      Scope lock(this->guard_);
      const auto found = this->entries_.find(key);
      HRESULT result;
      if (found != this->entries_.end() && found->second != nullptr) {
        // Changes the stored object in place, so everyone who obtained this value from the set
        // sees the new data. SetValueGUID, in contrast, exchanges the object.
        result = found->second->SetValue(type, data, size);
      } else {
        TComPtr<IValue> created;
        const HRESULT hr = CreateValue(created.Out());
        if (FAILED(hr)) ThrowHResult(hr, here, "CreateValue(&Value)");
        // The new value is filled before it enters the map, so a refused type or size leaves no
        // half-made entry under the key.
        result = created->SetValue(type, data, size);
        if (SUCCEEDED(result)) {
          if (found != this->entries_.end()) {
            // The key was already present with a null value and is already counted, so entryCount_
            // stays.
            found->second = created.Detach();
          } else {
            // Detach follows the insertion because emplace may throw; until then created still
            // owns the value and would release it. Detach then passes that one reference to the
            // map, so no AddRef is needed.
            this->entries_.emplace(key, created.Get());
            created.Detach();
            InterlockedIncrement(&this->entryCount_);
          }
        }
      }
      // A failed write does not raise the counter, so enumerators stay usable. The raise comes
      // after the change but inside the same scope, so other operations under the guard see both
      // together.
      if (SUCCEEDED(result)) InterlockedIncrement(&this->modified_);
      return result;
    });
  }
  HRESULT STDMETHODCALLTYPE GetDataType(REFGUID key, GUID* type) override {
    const SourceLocation here = Here<Guard>(Op::GetDataType);
    return Guarded(here, [&] {
      Scope lock(this->guard_);
      const auto found = this->entries_.find(key);
      if (found == this->entries_.end() || found->second == nullptr) return E_TESSARK_NOT_FOUND;
      // For a set stored inside this one the answer is ValueType_Container, from its own GetType
      // below.
      return found->second->GetType(type);
    });
  }

  // IValue: a set is a value of type ValueType_Container without bytes.
  HRESULT STDMETHODCALLTYPE GetValue([[maybe_unused]] REFGUID type, [[maybe_unused]] void* data,
                                     [[maybe_unused]] int32_t size) override {
    const SourceLocation here = Here<Guard>(Op::GetValue);
    return Guarded(here, [&]() -> HRESULT {
      // A set can be stored as a value in another set, but it has no bytes to hand over; its
      // contents are reached through the dictionary operations.
      ThrowHResult(E_TESSARK_NOT_SUPPORTED, here, "Call of IValueSet::IValue-Methode not supported");
    });
  }
  HRESULT STDMETHODCALLTYPE SetValue([[maybe_unused]] REFGUID type, [[maybe_unused]] const void* data,
                                     [[maybe_unused]] int32_t size) override {
    const SourceLocation here = Here<Guard>(Op::SetValue);
    return Guarded(here, [&]() -> HRESULT {
      ThrowHResult(E_TESSARK_NOT_SUPPORTED, here, "Call of IValueSet::IValue-Methode not supported");
    });
  }
  HRESULT STDMETHODCALLTYPE GetType(GUID* type) override {
    const SourceLocation here = Here<Guard>(Op::GetType);
    return Guarded(here, [&] {
      if (type == nullptr) ThrowHResult(E_POINTER, here, "type");
      *type = ValueType_Container;
      return S_OK;
    });
  }

  // IValueSerializable
  HRESULT STDMETHODCALLTYPE SerializeValue(IValuePageWriter* writer) override {
    const SourceLocation here = Here<Guard>(Op::SerializeValue);
    return Guarded(here, [&] {
      if (writer == nullptr) ThrowHResult(E_POINTER, here, "pv");
      // No scope is held across the helper, which works on the set passed to it, so operations it
      // calls on the set can take the guard themselves.
      const HRESULT hr = Building::SerializeDictionary(writer, this);
      if (FAILED(hr)) ThrowHResult(hr, here, "SerializeDictionary");
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE DeserializeValue(IValuePageReader* reader) override {
    const SourceLocation here = Here<Guard>(Op::DeserializeValue);
    return Guarded(here, [&] {
      if (reader == nullptr) ThrowHResult(E_POINTER, here, "pv");
      // The set is not cleared here beforehand, and if the reading fails, this method does not
      // roll back entries already added.
      const HRESULT hr = Building::DeserializeDictionary(reader, this);
      if (FAILED(hr)) ThrowHResult(hr, here, "DeserializeDictionary");
      return S_OK;
    });
  }

  // IModifiedCounter, IModifiable
  HRESULT STDMETHODCALLTYPE GetModifiedCounter(int32_t* counter) override {
    const SourceLocation here = Here<Guard>(Op::GetModifiedCounter);
    return Guarded(here, [&] {
      if (counter == nullptr) ThrowHResult(E_POINTER, here, "pCounter");
      *counter = this->modified_;
      return S_OK;
    });
  }
  // Changes no entry, yet existing enumerators refuse to continue afterwards, just as after a real
  // change.
  HRESULT STDMETHODCALLTYPE TouchModified() override {
    const SourceLocation here = Here<Guard>(Op::TouchModified);
    return Guarded(here, [&] {
      Scope lock(this->guard_);
      InterlockedIncrement(&this->modified_);
      return S_OK;
    });
  }

  // ICloneable: a new set of the class with clones of the values. It reads
  // this set through its own guarded operations, so a change meanwhile
  // makes the copy fail through the invalidated enumerator.
  HRESULT STDMETHODCALLTYPE Clone(REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::Clone);
    return Guarded(here, [&] {
      TComPtr<IDictionaryGUID> copy;
      // Created from the guard's class identifier, so cloning an object registered as ValueSet2
      // gives one created under CLSID_ValueSet, which is the same implementation.
      HRESULT hr = CreateClassObject(Guard::kClsid, IDictionaryGUID::kIid, copy.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, Guard::kCreateText);
      hr = CopyElements(this, copy.Get(), true);
      if (FAILED(hr)) ThrowHResult(hr, here, "CopyElements");
      // The caller's reference comes from this query; copy then drops its own. If the copying
      // failed before, dropping it discards the partly filled set.
      hr = copy->QueryInterface(riid, ppv);
      if (FAILED(hr)) ThrowHResult(hr, here, "querry");
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE SetName(const char* name) override { return this->name_.Set(name); }
  HRESULT STDMETHODCALLTYPE GetName(char* buffer, int32_t capacity) override {
    return this->name_.Get(buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* id) override { return AnswerObjectCLSID(Guard::kClsid, id); }
  HRESULT STDMETHODCALLTYPE GetObjectName(char* buffer, int32_t capacity) override {
    return AnswerObjectName(Guard::kObjectName, buffer, capacity);
  }

 private:
  // Connect must come before HandOut, since every enumerator operation uses set_ without testing
  // it. The cast picks one of the two interface bases, as the way to IUnknown would otherwise be
  // ambiguous.
  template <bool kKeys>
  HRESULT NewEnumerator(REFIID riid, void** ppv, const SourceLocation& here, const char* outOfMemory) {
    auto* enumerator = new TEntryEnumerator<Guard, kKeys>();
    if (enumerator == nullptr) ThrowHResult(E_OUTOFMEMORY, here, outOfMemory);
    enumerator->Connect(this);
    return HandOut(static_cast<IEnumerator*>(enumerator), riid, ppv);
  }
  // The list's constructor takes the reference to the set and its destructor returns it, so a
  // refused identifier leaves the set's count unchanged.
  template <class List>
  HRESULT NewList(REFIID riid, void** ppv, const SourceLocation& here, const char* outOfMemory) {
    auto* list = new List(this);
    if (list == nullptr) ThrowHResult(E_OUTOFMEMORY, here, outOfMemory);
    return HandOut(list->RootUnknown(), riid, ppv);
  }
};

template <class Guard, bool kKeys>
void TEntryEnumerator<Guard, kKeys>::Connect(TValueSetCore<Guard>* set) {
  // Keeps the set alive for as long as the enumerator exists, even if the caller releases the set
  // first.
  set->RootUnknown()->AddRef();
  set_ = set;
  // Positions and counter must be read in one scope; a change in between would pair old positions
  // with a new counter value and go unnoticed.
  typename Guard::Scope lock(set_->guard_);
  counter_ = &set_->modified_;
  first_ = set_->entries_.begin();
  end_ = set_->entries_.end();
  // Standing at the end before the first MoveNext makes an early read of the current entry fail
  // instead of touching an entry.
  current_ = end_;
  snapshot_ = *counter_;
  state_ = 1;
}

template <class Guard, bool kKeys>
void TEntryEnumerator<Guard, kKeys>::CheckUnchanged(const SourceLocation& here) {
  if (*counter_ != snapshot_) ThrowHResult(E_ACCESSDENIED, here, "List was modified, the enumerator is invalid now");
}

template <class Guard, bool kKeys>
HRESULT TEntryEnumerator<Guard, kKeys>::Reset() {
  const SourceLocation here = Here<Guard>(kKeys ? Op::KeyEnumReset : Op::ValueEnumReset);
  return Guarded(here, [&] {
    typename Guard::Scope lock(set_->guard_);
    // Reset does not revive an enumerator after a change: it reuses the old positions, so the
    // caller has to request a new enumerator.
    CheckUnchanged(here);
    state_ = 1;
    current_ = end_;
    return S_OK;
  });
}

// With two entries, the calls return S_OK, S_OK, S_FALSE and from then on E_FAIL until Reset. An
// empty set gives S_FALSE at once, because first_ equals end_.
template <class Guard, bool kKeys>
HRESULT TEntryEnumerator<Guard, kKeys>::MoveNext() {
  const SourceLocation here = Here<Guard>(kKeys ? Op::KeyEnumMoveNext : Op::ValueEnumMoveNext);
  return Guarded(here, [&]() -> HRESULT {
    typename Guard::Scope lock(set_->guard_);
    CheckUnchanged(here);
    // Stops before the increment below, since moving an iterator past the end is undefined.
    if (state_ < 0) return state_;
    if (state_ == 1) {
      state_ = 0;
      current_ = first_;
    } else {
      ++current_;
    }
    if (current_ == end_) {
      // Stored for the following calls, while this one reports the end with the success code
      // S_FALSE.
      state_ = E_FAIL;
      return S_FALSE;
    }
    return S_OK;
  });
}

template <class Guard, bool kKeys>
HRESULT TEntryEnumerator<Guard, kKeys>::GetCurrentGUID(GUID* id) {
  const SourceLocation here = Here<Guard>(kKeys ? Op::KeyEnumGetCurrentGUID : Op::ValueEnumGetCurrentGUID);
  return Guarded(here, [&]() -> HRESULT {
    if (id == nullptr) ThrowHResult(E_POINTER, here, "pguid");
    typename Guard::Scope lock(set_->guard_);
    CheckUnchanged(here);
    if (state_ < 0) return state_;
    // Reached when MoveNext has not been called yet: state_ is still 1 and current_ is at the end.
    // After the last entry the test above has already returned.
    if (current_ == end_) ThrowHResult(E_FAIL, here, "Enumerator at End");
    if constexpr (kKeys) {
      *id = current_->first;
      return S_OK;
    } else {
      if (current_->second == nullptr) return E_NOINTERFACE;
      // The value enumerator reads the value's content as a GUID, not its key. What a value of
      // another type answers is up to that value.
      return current_->second->GetValue(ValueType_GUID, id, sizeof(GUID));
    }
  });
}

template <class Guard, bool kKeys>
HRESULT TEntryEnumerator<Guard, kKeys>::GetCurrent(REFIID riid, void** ppv) {
  const SourceLocation here = Here<Guard>(kKeys ? Op::KeyEnumGetCurrent : Op::ValueEnumGetCurrent);
  return Guarded(here, [&]() -> HRESULT {
    if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
    typename Guard::Scope lock(set_->guard_);
    CheckUnchanged(here);
    if (state_ < 0) return state_;
    if (current_ == end_) ThrowHResult(E_FAIL, here, "Enumerator at End");
    if constexpr (kKeys) {
      TComPtr<IValue> value;
      // A key is a bare GUID, so it is wrapped in a value object to be returned as an interface.
      // Each call builds a new one, so two reads of the same entry give different objects with
      // equal content.
      HRESULT hr = CreateReadOnlyValue(value.Out());
      if (FAILED(hr)) ThrowHResult(hr, here, "CreateReadOnlyValue(&Val)");
      hr = value->SetValue(ValueType_GUID, &current_->first, sizeof(GUID));
      if (FAILED(hr)) ThrowHResult(hr, here, "SetValueGUID(Val, mCurrent->first)");
      return value->QueryInterface(riid, ppv);
    } else {
      if (current_->second == nullptr) ThrowHResult(E_POINTER, here, "*mCurrent->second");
      // Unlike the key branch this hands out the stored object itself, so changes made through it
      // reach the set.
      return current_->second->QueryInterface(riid, ppv);
    }
  });
}

// A list's refusal of a change, before any argument is read.
template <class Guard>
HRESULT RefuseChange(Op op, HRESULT hr, const char* what) {
  // Raising inside Guarded gives a refusal the same kind of location as any other failure. The
  // lists also use it, with E_NOTIMPL, for lookups they do not offer.
  const SourceLocation here = Here<Guard>(op);
  return Guarded(here, [&]() -> HRESULT { ThrowHResult(hr, here, what); });
}

// The entry `index` steps from the first in key order, or the end.
inline Entries::iterator EntryAt(Entries& entries, int32_t index) {
  // Negative indexes and those at or above the size both map to the end: with 3 entries, 0 to 2
  // are valid and 3 is not. Call with the guard held and keep it while using the result.
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return entries.end();
  auto position = entries.begin();
  // Map iterators only step one by one, so index 4 costs four steps. Reading a large list by index
  // grows with the square of its size; an enumerator avoids that.
  for (int32_t i = 0; i < index; ++i) ++position;
  return position;
}

// A view of the set's keys, not a copy. An index is a rank in key order, so inserting or removing
// a smaller key shifts the later ones between calls.
template <class Guard>
class TKeyCollection final : public TComObject<TKeyCollection<Guard>, IListGUID> {
  using Base = TComObject<TKeyCollection<Guard>, IListGUID>;

 public:
  explicit TKeyCollection(TValueSetCore<Guard>* set) : Base(IList::kIid), set_(set) {
    set_->RootUnknown()->AddRef();
  }
  ~TKeyCollection() override { set_->RootUnknown()->Release(); }

  IUnknown* FindExtraInterface(REFIID riid) {
    return riid == ICollectionGUID::kIid || riid == IEnumerable::kIid ? static_cast<IListGUID*>(this) : nullptr;
  }

  HRESULT STDMETHODCALLTYPE GetEnumerator(REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::KeysGetEnumerator);
    return Guarded(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      auto* enumerator = new TEntryEnumerator<Guard, true>();
      if (enumerator == nullptr) ThrowHResult(E_OUTOFMEMORY, here, "new T_KeyEnumerator");
      // The enumerator connects to the set, not to this list, so the list may be released while
      // the enumeration goes on.
      enumerator->Connect(set_);
      return HandOut(static_cast<IEnumerator*>(enumerator), riid, ppv);
    });
  }
  // Reads the set's current count, which can change between this call and GetGUIDAt, so a loop
  // over indexes must expect E_INVALIDARG.
  int32_t STDMETHODCALLTYPE GetCount() override { return set_->entryCount_; }
  HRESULT STDMETHODCALLTYPE Clear() override {
    return RefuseChange<Guard>(Op::KeysClear, E_ACCESSDENIED, "Clear() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE IsReadOnly() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AddGUID(REFGUID) override {
    return RefuseChange<Guard>(Op::KeysAddGUID, E_ACCESSDENIED, "Add() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE RemoveGUID(REFGUID) override {
    return RefuseChange<Guard>(Op::KeysRemoveGUID, E_ACCESSDENIED, "Remove() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE ContainsGUID(REFGUID key) override {
    typename Guard::Scope lock(set_->guard_);
    return set_->entries_.find(key) != set_->entries_.end() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE IndexOfGUID(REFGUID, int32_t*) override {
    return RefuseChange<Guard>(Op::KeysIndexOfGUID, E_NOTIMPL, "IndexOfGUID");
  }
  HRESULT STDMETHODCALLTYPE InsertGUID(int32_t, REFGUID) override {
    return RefuseChange<Guard>(Op::KeysInsertGUID, E_ACCESSDENIED, "InsertGUID() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE RemoveGUIDAt(int32_t) override {
    return RefuseChange<Guard>(Op::KeysRemoveGUIDAt, E_ACCESSDENIED, "RemoveGUIDAt() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE GetGUIDAt(int32_t index, GUID* key) override {
    const SourceLocation here = Here<Guard>(Op::KeysGetGUIDAt);
    return Guarded(here, [&] {
      if (key == nullptr) ThrowHResult(E_POINTER, here, "pv");
      typename Guard::Scope lock(set_->guard_);
      const auto position = EntryAt(set_->entries_, index);
      // Returned without raising, and *key is left unwritten. The value list raises the same code
      // for a bad index.
      if (position == set_->entries_.end()) return E_INVALIDARG;
      *key = position->first;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE SetGUIDAt(int32_t, REFGUID) override {
    return RefuseChange<Guard>(Op::KeysSetGUIDAt, E_ACCESSDENIED, "SetGUIDAt() - Readonly collection");
  }

 private:
  TValueSetCore<Guard>* set_;
};

// The counterpart for values, equally live: position i belongs to the same entry here and in the
// key list as long as the set does not change.
template <class Guard>
class TValueCollection final : public TComObject<TValueCollection<Guard>, IList> {
  using Base = TComObject<TValueCollection<Guard>, IList>;

 public:
  explicit TValueCollection(TValueSetCore<Guard>* set) : Base(IList::kIid), set_(set) {
    set_->RootUnknown()->AddRef();
  }
  ~TValueCollection() override { set_->RootUnknown()->Release(); }

  IUnknown* FindExtraInterface(REFIID riid) {
    return riid == ICollection::kIid || riid == IEnumerable::kIid ? static_cast<IList*>(this) : nullptr;
  }

  HRESULT STDMETHODCALLTYPE GetEnumerator(REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::ValuesGetEnumerator);
    return Guarded(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      auto* enumerator = new TEntryEnumerator<Guard, false>();
      if (enumerator == nullptr) ThrowHResult(E_OUTOFMEMORY, here, "new T_ValueEnumerator");
      enumerator->Connect(set_);
      return HandOut(static_cast<IEnumerator*>(enumerator), riid, ppv);
    });
  }
  int32_t STDMETHODCALLTYPE GetCount() override { return set_->entryCount_; }
  HRESULT STDMETHODCALLTYPE Clear() override {
    return RefuseChange<Guard>(Op::ValuesClear, E_ACCESSDENIED, "Clear() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE IsReadOnly() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Add(IUnknown*) override {
    return RefuseChange<Guard>(Op::ValuesAdd, E_ACCESSDENIED, "Add() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE Remove(IUnknown*) override {
    return RefuseChange<Guard>(Op::ValuesRemove, E_ACCESSDENIED, "Remove() - Readonly collection");
  }
  HRESULT STDMETHODCALLTYPE Contains(IUnknown*) override {
    // Membership and position queries answer E_NOTIMPL; GetValueIdentifier on the set finds the
    // key of a value instead.
    return RefuseChange<Guard>(Op::ValuesContains, E_NOTIMPL, "Contains");
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IUnknown**, int32_t) override {
    return RefuseChange<Guard>(Op::ValuesCopyTo, E_NOTIMPL, "CopyTo");
  }
  HRESULT STDMETHODCALLTYPE IndexOf(IUnknown*, int32_t*) override {
    return RefuseChange<Guard>(Op::ValuesIndexOf, E_NOTIMPL, "IndexOf");
  }
  HRESULT STDMETHODCALLTYPE Insert(int32_t, IUnknown*) override {
    // Insert, RemoveAt and SetItemAt refuse with E_NOTIMPL, whereas Clear, Add and Remove use
    // E_ACCESSDENIED, so callers must not rely on one code for refused changes.
    return RefuseChange<Guard>(Op::ValuesInsert, E_NOTIMPL, "Insert");
  }
  HRESULT STDMETHODCALLTYPE RemoveAt(int32_t) override {
    return RefuseChange<Guard>(Op::ValuesRemoveAt, E_NOTIMPL, "RemoveAt");
  }
  HRESULT STDMETHODCALLTYPE GetItemAt(int32_t index, REFIID riid, void** ppv) override {
    const SourceLocation here = Here<Guard>(Op::ValuesGetItemAt);
    return Guarded(here, [&] {
      typename Guard::Scope lock(set_->guard_);
      const auto position = EntryAt(set_->entries_, index);
      // The index is judged before ppv, so a call with both wrong reports the index.
      if (position == set_->entries_.end()) ThrowHResult(E_INVALIDARG, here, "index");
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      if (position->second == nullptr) return E_NOINTERFACE;
      // The query runs under the guard so that the entry cannot be released before the caller
      // holds its reference.
      return position->second->QueryInterface(riid, ppv);
    });
  }
  HRESULT STDMETHODCALLTYPE SetItemAt(int32_t, IUnknown*) override {
    return RefuseChange<Guard>(Op::ValuesSetItemAt, E_NOTIMPL, "SetItemAt");
  }

 private:
  TValueSetCore<Guard>* set_;
};

using T_ValueSet = TValueSetClass<SpinGuard>;
using T_LockableValueSet = TValueSetClass<CriticalSectionGuard, LockableFace>;
using T_UnsafeValueSet = TValueSetClass<NoGuard>;

}  // namespace

// T_ValueSet is registered under two class identifiers. Objects made through either report
// CLSID_ValueSet from GetObjectCLSID, because that answer comes from the guard and not from the
// registration.
TESSARK_REGISTER_CLASS(ValueSet, T_ValueSet, CLSID_ValueSet, "ValueSet")
TESSARK_REGISTER_CLASS(ValueSet2, T_ValueSet, CLSID_ValueSet2, "ValueSet")
TESSARK_REGISTER_CLASS(LockableValueSet, T_LockableValueSet, CLSID_LockableValueSet, "LockableValueSet")
TESSARK_REGISTER_CLASS(UnsafeValueSet, T_UnsafeValueSet, CLSID_UnsafeValueSet, "UnsafeValueSet")

}  // namespace Korval::Tessark
