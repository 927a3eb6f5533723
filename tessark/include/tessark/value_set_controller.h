// A component that presents its own data as a value set, without a
// dictionary of its own: every value-set operation checks writability, hands
// the work to a control hook, turns a failed hook into an error with a fixed
// text and counts successful changes.
//
// CPropertyValueSetController answers the hooks from a static table of
// property keys (whose values the component computes on demand through the
// three Value_ operations), a primary and a secondary value set.
//
//   class T_Thing : public TControlledValueSet<T_Thing, CPropertyValueSetController, IThing> {
//     T_Thing() : TControlledValueSet(CLSID_Thing) { SetStaticKeys(kKeys, 3); }
//     HRESULT Value_GetDataSize(REFGUID key) override;  ...
//   };
#ifndef TESSARK_VALUE_SET_CONTROLLER_H_
#define TESSARK_VALUE_SET_CONTROLLER_H_

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "tessark/object.h"
#include "tessark/value_set.h"

namespace Korval::Tessark::Building {

// The hooks; every one receives the controller's target set first. Its
// slots count from 0: there is no QueryInterface, AddRef or Release.
struct IValueSetControl {
  virtual bool Control_IsWritable(IValueSet* target) = 0;
  virtual int32_t Control_GetCount(IValueSet* target) = 0;
  virtual HRESULT Control_Clear(IValueSet* target) = 0;
  virtual HRESULT Control_Remove(IValueSet* target, REFGUID key) = 0;
  virtual HRESULT Control_Contains(IValueSet* target, REFGUID key) = 0;
  virtual HRESULT Control_GetDataType(IValueSet* target, REFGUID key, GUID* type) = 0;
  virtual HRESULT Control_GetValueData(IValueSet* target, REFGUID key, REFGUID type, void* data, int32_t size) = 0;
  virtual HRESULT Control_SetValueData(IValueSet* target, REFGUID key, REFGUID type, const void* data,
                                       int32_t size) = 0;
  virtual HRESULT Control_SetValue(IValueSet* target, REFGUID key, IUnknown* value) = 0;
  virtual HRESULT Control_GetValue(IValueSet* target, REFGUID key, REFIID riid, void** ppv) = 0;
  virtual HRESULT Control_GetEnumerator(IValueSet* target, REFIID riid, void** ppv) = 0;

 protected:
  ~IValueSetControl() = default;
};

// Read-only and empty-handed until a derived class answers its hooks.
// QueryInterface, AddRef and Release come from the derived component.
class CValueSetController : public IValueSet, public IValueSetControl {
 public:
  HRESULT STDMETHODCALLTYPE GetEnumerator(REFIID riid, void** ppv) override;
  int32_t STDMETHODCALLTYPE GetCount() override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE IsReadOnly() override;
  HRESULT STDMETHODCALLTYPE AddGUID(REFGUID key) override;
  HRESULT STDMETHODCALLTYPE RemoveGUID(REFGUID key) override;
  HRESULT STDMETHODCALLTYPE ContainsGUID(REFGUID key) override;
  HRESULT STDMETHODCALLTYPE GetValueGUID(REFGUID key, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE SetValueGUID(REFGUID key, IUnknown* value) override;
  HRESULT STDMETHODCALLTYPE GetValues(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE GetKeys(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE GetValueIdentifier(IUnknown* value, GUID* key) override;
  HRESULT STDMETHODCALLTYPE GetValueData(REFGUID key, REFGUID type, void* data, int32_t size) override;
  HRESULT STDMETHODCALLTYPE SetValueData(REFGUID key, REFGUID type, const void* data, int32_t size) override;
  HRESULT STDMETHODCALLTYPE GetDataType(REFGUID key, GUID* type) override;

  bool Control_IsWritable(IValueSet* target) override;
  int32_t Control_GetCount(IValueSet* target) override;
  HRESULT Control_Clear(IValueSet* target) override;
  HRESULT Control_Remove(IValueSet* target, REFGUID key) override;
  HRESULT Control_Contains(IValueSet* target, REFGUID key) override;
  HRESULT Control_GetDataType(IValueSet* target, REFGUID key, GUID* type) override;
  HRESULT Control_GetValueData(IValueSet* target, REFGUID key, REFGUID type, void* data, int32_t size) override;
  HRESULT Control_SetValueData(IValueSet* target, REFGUID key, REFGUID type, const void* data,
                               int32_t size) override;
  HRESULT Control_SetValue(IValueSet* target, REFGUID key, IUnknown* value) override;
  HRESULT Control_GetValue(IValueSet* target, REFGUID key, REFIID riid, void** ppv) override;
  HRESULT Control_GetEnumerator(IValueSet* target, REFIID riid, void** ppv) override;

  int32_t ModifiedCounter() const { return modified_; }

 protected:
  CValueSetController() = default;
  virtual ~CValueSetController();
  CValueSetController(const CValueSetController&) = delete;
  CValueSetController& operator=(const CValueSetController&) = delete;

  // Takes a reference on the new target, drops the old one.
  void SetTarget(IValueSet* target);
  IValueSet* Target() const { return target_; }

 private:
  volatile LONG modified_ = 0;
  IValueSet* target_ = nullptr;
};

class CPropertyValueSetController : public CValueSetController {
 public:
  // What the component knows of its static properties. Not Found
  // (0x80500001) for a key it does not know.
  virtual HRESULT Value_GetDataSize(REFGUID key);
  virtual HRESULT Value_GetDataType(REFGUID key, GUID* type);
  virtual HRESULT Value_GetData(REFGUID key, REFGUID type, void* data, int32_t size);

  bool Control_IsWritable(IValueSet* target) override;
  int32_t Control_GetCount(IValueSet* target) override;
  HRESULT Control_Clear(IValueSet* target) override;
  HRESULT Control_Remove(IValueSet* target, REFGUID key) override;
  HRESULT Control_Contains(IValueSet* target, REFGUID key) override;
  HRESULT Control_GetDataType(IValueSet* target, REFGUID key, GUID* type) override;
  HRESULT Control_GetValueData(IValueSet* target, REFGUID key, REFGUID type, void* data, int32_t size) override;
  HRESULT Control_SetValueData(IValueSet* target, REFGUID key, REFGUID type, const void* data,
                               int32_t size) override;
  HRESULT Control_SetValue(IValueSet* target, REFGUID key, IUnknown* value) override;
  HRESULT Control_GetValue(IValueSet* target, REFGUID key, REFIID riid, void** ppv) override;
  HRESULT Control_GetEnumerator(IValueSet* target, REFIID riid, void** ppv) override;

 protected:
  CPropertyValueSetController() = default;
  ~CPropertyValueSetController() override;

  // The key table is not copied; every element must point at a key.
  void SetStaticKeys(const GUID* const* keys, int32_t count) {
    keys_ = keys;
    keyCount_ = count;
  }
  // The primary set is the controller's target.
  void SetPrimary(IValueSet* primary) { SetTarget(primary); }
  void SetSecondary(IValueSet* secondary);

 private:
  bool IsStaticKey(REFGUID key) const;
  // Owner of the static-key enumerator: the component itself.
  IUnknown* Owner() { return static_cast<IValueSet*>(this); }

  IValueSet* secondary_ = nullptr;
  const GUID* const* keys_ = nullptr;
  int32_t keyCount_ = 0;
};

// A component whose value-set face is a controller: its object root serves
// the controller's QueryInterface, AddRef and Release, and IValueSet (also as
// IDictionaryGUID, ICollectionGUID and IEnumerable) is the controller.
template <class Derived, class Controller, class... Interfaces>
class TControlledValueSet : public TComObject<Derived, Interfaces...>, public Controller {
  using Root = TComObject<Derived, Interfaces...>;

 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return Root::QueryInterface(riid, ppv); }
  ULONG STDMETHODCALLTYPE AddRef() override { return Root::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return Root::Release(); }

  IUnknown* FindExtraInterface(REFIID riid) {
    if (riid == IValueSet::kIid || riid == IDictionaryGUID::kIid || riid == ICollectionGUID::kIid ||
        riid == IEnumerable::kIid) {
      return static_cast<IValueSet*>(this);
    }
    return nullptr;
  }

 protected:
  explicit TControlledValueSet(const GUID& id) : Root(id) {}
};

}  // namespace Korval::Tessark::Building

#endif  // TESSARK_VALUE_SET_CONTROLLER_H_
