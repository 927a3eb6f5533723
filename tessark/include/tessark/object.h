// Framework objects: reference-counted components on the private heap, made
// by class identifier through the class chain and the component server.
//
// A class derives from TComObject<Class, Interfaces...>: its interface tables
// come first, then the object root (root table, controlling unknown, count,
// inner unknown). Every interface's AddRef and Release go to the root; the
// Release that brings the count to 0 destroys the object.
//
//   class T_Thing : public TComObject<T_Thing, IThing> {
//    public:
//     T_Thing() : TComObject(CLSID_Thing) {}
//     ... IThing operations ...
//   };
//   TESSARK_REGISTER_CLASS(Thing, T_Thing, CLSID_Thing, "Thing")
//
// Each interface struct derives from IUnknown and names its identifier as
// `static constexpr GUID kIid`. A class that answers more identifiers (an
// interface under two, a base interface) adds FindExtraInterface.
#ifndef TESSARK_OBJECT_H_
#define TESSARK_OBJECT_H_

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

namespace Korval::Tessark {

// {39EDF038-7BDB-4A36-8850-5B314B7513C7}
struct IObjectIdentity : public IUnknown {
  static constexpr GUID kIid = {0x39EDF038, 0x7BDB, 0x4A36, {0x88, 0x50, 0x5B, 0x31, 0x4B, 0x75, 0x13, 0xC7}};
  virtual HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* id) = 0;
  // Answers the length of the name.
  virtual HRESULT STDMETHODCALLTYPE GetObjectName(char* buffer, int32_t size) = 0;
};

class CObjectRoot : public IUnknown {
 public:
  // The count of a destroyed object.
  static constexpr LONG kDisposedMarker = static_cast<LONG>(0x8fff0000);

  virtual ~CObjectRoot();
  CObjectRoot(const CObjectRoot&) = delete;
  CObjectRoot& operator=(const CObjectRoot&) = delete;

  // Objects live on TWinHeap; a failed allocation makes `new` answer null.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  // The object's root (what IID_IUnknown answers).
  IUnknown* RootUnknown() { return this; }
  // The inner unknown, under which the object is known to the server.
  IUnknown* InnerUnknown() { return &inner_; }
  LONG ReferenceCount() const { return count_; }

 protected:
  // Reports the new object to the server with `id` (its class identifier,
  // or its main interface's for classes made without one).
  explicit CObjectRoot(const GUID& id);
  ULONG RootAddRef();
  ULONG RootRelease();

 private:
  // Counts without destroying: the object's owner is the root.
  class Inner final : public IUnknown {
   public:
    explicit Inner(CObjectRoot* root) : root_(root) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    CObjectRoot* root_;
  };

  IUnknown* controlling_;
  volatile LONG count_ = 0;
  Inner inner_;
};

template <class Derived, class... Interfaces>
class TComObject : public Interfaces..., public CObjectRoot {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    IUnknown* found = nullptr;
    if (riid == IID_IUnknown) {
      found = RootUnknown();
    } else {
      ((found == nullptr && riid == Interfaces::kIid ? (found = static_cast<Interfaces*>(this), 0) : 0), ...);
      if (found == nullptr) found = static_cast<Derived*>(this)->FindExtraInterface(riid);
    }
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    *ppv = found;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return RootAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return RootRelease(); }

 protected:
  explicit TComObject(const GUID& id) : CObjectRoot(id) {}
  IUnknown* FindExtraInterface([[maybe_unused]] REFIID riid) { return nullptr; }
};

// Creates an object of a class: (outer object, ignored; out root) -> HRESULT.
// The new object's count is still 0.
using ClassCreateFunction = HRESULT (*)(IUnknown* outer, IUnknown** root);

template <class T>
HRESULT CreateClassInstance([[maybe_unused]] IUnknown* outer, IUnknown** root) {
  if (root == nullptr) return E_POINTER;
  T* object = new T();
  if (object == nullptr) {
    *root = nullptr;
    return E_OUTOFMEMORY;
  }
  *root = object->RootUnknown();
  return S_OK;
}

// One static record per registered class, linked in front of the chain by
// the class's static initialiser.
struct ClassRegistryEntry {
  GUID clsid;
  ClassRegistryEntry* next;
  ClassCreateFunction create;
  const char* name;
};

// The first record, null before any class registered.
ClassRegistryEntry* ClassChainHead();

class ClassRecordLink {
 public:
  explicit ClassRecordLink(ClassRegistryEntry* entry);
};

// Registers `Class` under `clsid` and `name`; `tag` names the record (one
// class may be registered twice under two tags).
#define TESSARK_REGISTER_CLASS(tag, Class, clsid, name)                                                   \
  namespace {                                                                                             \
  ::Korval::Tessark::ClassRegistryEntry tessark_class_record_##tag = {                                  \
      clsid, nullptr, &::Korval::Tessark::CreateClassInstance<Class>, name};                             \
  const ::Korval::Tessark::ClassRecordLink tessark_class_link_##tag(&tessark_class_record_##tag);       \
  }

}  // namespace Korval::Tessark

#endif  // TESSARK_OBJECT_H_
