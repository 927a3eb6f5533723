/*
 * Turns a class identifier into a factory, and the factory into an effect or edit object.
 * GetClassFactory finds the row in kComponents and gives the factory the matching Create
 * instantiation; CreateInstance later runs it and asks the new object for the wanted interface.
 */
#include "class_factory.h"

#include <new>

#include "avid/identifiers.h"
#include "edit_ui.h"
#include "effect.h"

namespace avid_ns {
namespace {

template <class Object>
AvxResult Create(IUnknown* host, IUnknown* outer, int32_t effectKind, IUnknown** nondelegating) {
  Object* object = new (std::nothrow) Object(outer, effectKind);
  if (!object) return avx2::kAvxOutOfMemory;
  object->SetHost(host);
  *nondelegating = object->nondelegating();
  return avx2::kAvxOk;
}

}  // namespace

AvxResult T_AvxClassFactory::CreateInstance(IUnknown* host, IUnknown* outer, const GUID& iid, void** out) {
  if (!creator_) return E_UNEXPECTED;
  if (!host || !out) return avx2::kAvxBadArgument;
  return AvxGuarded(avx2::kAvxUnexpected, [&]() -> AvxResult {
    *out = nullptr;
    // An outer object needs the nondelegating IUnknown; any other interface would lead its calls
    // back to itself.
    if (outer && !IsEqualGUID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    // Holds the reference the object was born with. A successful QueryInterface makes the count 2
    // and leaving drops it to 1, the caller's; after a failed one, leaving deletes the object.
    T_ComRef<IUnknown> object;
    const AvxResult made = creator_(host, outer, effectKind_, object.out());
    if (made != avx2::kAvxOk) return made;
    return static_cast<AvxResult>(CallOutside([&] { return object->QueryInterface(iid, out); }));
  });
}

AvxResult GetClassFactory(const GUID& cls, const GUID& iid, void** out) {
  for (const ComponentRow& row : kComponents) {
    if (!IsEqualGUID(cls, row.cls)) continue;
    auto* factory = new (std::nothrow)
        T_AvxClassFactory(row.effect ? &Create<T_AvxEffect> : &Create<T_AvxEditUI>, row.effectKind);
    if (!factory) return avx2::kAvxOutOfMemory;
    const T_ComRef<IUnknown> object(factory->nondelegating());
    return static_cast<AvxResult>(CallOutside([&] { return object->QueryInterface(iid, out); }));
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace avid_ns
