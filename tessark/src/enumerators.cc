// The framework's two general enumerators: over a fixed identifier array, and
// over a list of other enumerators.
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/enumerator.h"
#include "tessark/exception.h"
#include "tessark/object.h"
#include "tessark/value.h"

namespace Korval::Tessark::Building {

namespace {

constexpr char kStaticFile[] = "..\\..\\src\\CEnumeratorStaticGUID";
constexpr char kListFile[] = "..\\..\\src\\CEnumeratorList";

// op is joined to the name by literal concatenation, so it must be a string literal.
#define STATIC_HERE(op) TESSARK_HERE(kStaticFile, "Korval::Tessark::Building::CEnumeratorStaticGUID::" op)
#define LIST_HERE(op) TESSARK_HERE(kListFile, "Korval::Tessark::Building::CEnumeratorList::" op)

// Reset and MoveNext are one operation under both interfaces; Derived
// supplies DoReset and DoMoveNext.
template <class Derived>
class TDualEnumerator : public TComObject<Derived, IEnumerator, IEnumeratorGUID> {
 public:
  // The cast binds to Derived at compile time; DoReset and DoMoveNext must therefore be accessible
  // from this base.
  HRESULT STDMETHODCALLTYPE Reset() override { return static_cast<Derived*>(this)->DoReset(); }
  HRESULT STDMETHODCALLTYPE MoveNext() override { return static_cast<Derived*>(this)->DoMoveNext(); }

 protected:
  // Known to the server under the enumerator interface: it has no class.
  TDualEnumerator() : TComObject<Derived, IEnumerator, IEnumeratorGUID>(IEnumerator::kIid) {}
};

// Hands out a new reference of `object` under riid and drops the caller's.
HRESULT HandOut(IUnknown* object, REFIID riid, void** ppv) {
  // The temporary reference passes to held, which drops it on return. If QueryInterface refuses
  // riid, that destroys the object; if it succeeds, the reference it took for the caller keeps the
  // object alive.
  object->AddRef();
  TComPtr<IUnknown> held(object);
  return object->QueryInterface(riid, ppv);
}

// Walks a borrowed array of pointers. index_ is -1 before the first element, 0 to count_ - 1 on an
// element and count_ past the end. Neither the array nor the identifiers are copied, so they must
// outlive the enumerator; an owner that holds them can be passed in and is kept referenced until
// destruction.
class StaticGuidEnumerator final : public TDualEnumerator<StaticGuidEnumerator> {
 public:
  StaticGuidEnumerator(IUnknown* owner, const GUID* const* elements, int32_t count)
      : owner_(owner), elements_(elements), count_(count) {
    if (owner_ != nullptr) owner_->AddRef();
  }
  ~StaticGuidEnumerator() override {
    if (owner_ != nullptr) owner_->Release();
  }

  HRESULT DoReset() {
    if (elements_ == nullptr) return E_POINTER;
    index_ = -1;
    return S_OK;
  }
  HRESULT DoMoveNext() {
    if (elements_ == nullptr) return E_POINTER;
    // Stops the index at count_. With two elements the calls give S_OK at 0 and 1, S_FALSE at 2,
    // and from then on E_FAIL without moving, until a reset.
    if (index_ >= count_) return E_FAIL;
    ++index_;
    return index_ == count_ ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCurrent(REFIID riid, void** ppv) override {
    const SourceLocation here = STATIC_HERE("GetCurrent");
    return Guarded(here, [&] {
      // Covers both ends: before the first MoveNext and after the one that answered S_FALSE. The
      // throw becomes the returned code and a trace line.
      if (index_ < 0 || index_ >= count_) ThrowHResult(E_FAIL, here, "enumerator is invalid");
      TComPtr<IValue> value;
      HRESULT hr = CreateValue(value.Out());
      if (FAILED(hr)) ThrowHResult(hr, here, "CreateValue");
      if (!value) ThrowHResult(E_POINTER, here, "GetValueGUID");
      hr = value->SetValue(ValueType_GUID, elements_[index_], sizeof(GUID));
      if (FAILED(hr)) ThrowHResult(hr, here, "GetValueGUID");
      // The local pointer lets go of the value on return, so the caller's reference is the one
      // taken here. A refused riid is returned as a plain code, without a throw.
      return value->QueryInterface(riid, ppv);
    });
  }
  HRESULT STDMETHODCALLTYPE GetCurrentGUID(GUID* id) override {
    const SourceLocation here = STATIC_HERE("GetCurrentGUID");
    return Guarded(here, [&] {
      if (index_ < 0 || index_ >= count_) ThrowHResult(E_FAIL, here, "enumerator is invalid");
      if (id == nullptr) ThrowHResult(E_POINTER, here, "pguid");
      *id = *elements_[index_];
      return S_OK;
    });
  }

 private:
  // A raw pointer that may be null; constructor and destructor pair its AddRef and Release by
  // hand.
  IUnknown* owner_;
  const GUID* const* elements_;
  int32_t count_;
  int32_t index_ = -1;
};

// Joins several enumerators into one walk on two levels. listEnum_ steps through the enumerators,
// while elementEnum_ and elementGuid_ are two interfaces of the one being walked. When both are
// empty, the next MoveNext fetches another enumerator from listEnum_.
class EnumeratorList final : public TDualEnumerator<EnumeratorList> {
 public:
  explicit EnumeratorList(IUnknown* owner) : owner_(owner) {
    if (owner_ != nullptr) owner_->AddRef();
  }
  ~EnumeratorList() override {
    if (owner_ != nullptr) owner_->Release();
  }

  // Throws at `here` on failure.
  void Connect(IUnknown* const* enumerators, int32_t count, const SourceLocation& here) {
    // This reference ends with the method; afterwards the walk depends on listEnum_ alone.
    TComPtr<ICollection> list;
    HRESULT hr = CreateClassObject(CLSID_NodeList, ICollection::kIid, list.OutVoid());
    if (FAILED(hr)) ThrowHResult(hr, here, "CreateNodeList");
    for (int32_t i = 0; i < count; ++i) {
      hr = list->Add(enumerators[i]);
      if (FAILED(hr)) ThrowHResult(hr, here, "EnumList->Add()");
    }
    hr = list->GetEnumerator(IEnumerator::kIid, listEnum_.OutVoid());
    if (FAILED(hr)) ThrowHResult(hr, here, "EnumList->GetEnumerator()");
  }

  HRESULT DoReset() {
    if (!listEnum_) return E_POINTER;
    // Forgetting the current part makes the next MoveNext start from the first one. The parts
    // themselves are not reset here but when DoMoveNext reaches them.
    DropElement();
    return listEnum_->Reset();
  }

  HRESULT DoMoveNext() {
    if (!listEnum_) return E_POINTER;
    // Loops so that empty parts stay invisible. For parts of 2, 0 and 1 elements, the third call
    // gets S_FALSE from the first part, S_FALSE from the second and S_OK from the third before it
    // returns.
    for (;;) {
      HRESULT r;
      if (elementEnum_) {
        r = elementEnum_->MoveNext();
      } else if (elementGuid_) {
        r = elementGuid_->MoveNext();
      } else {
        const HRESULT step = listEnum_->MoveNext();
        if (FAILED(step) || step == S_FALSE) return step;
        // A part may offer just one of the two interfaces, so the pointers are tested below
        // instead of these results.
        listEnum_->GetCurrent(IEnumerator::kIid, elementEnum_.OutVoid());
        listEnum_->GetCurrent(IEnumeratorGUID::kIid, elementGuid_.OutVoid());
        if (!elementEnum_ && !elementGuid_) return E_FAIL;
        // A part may have been walked before, by its creator or before a reset of this list, so it
        // has to start over.
        if (elementEnum_) {
          r = elementEnum_->Reset();
          if (FAILED(r)) return r;
        }
        if (elementGuid_) {
          r = elementGuid_->Reset();
          if (FAILED(r)) return r;
        }
        // Only one interface is moved even when both are there: where they share a position, as in
        // the enumerators here, moving both would skip elements.
        r = elementEnum_ ? elementEnum_->MoveNext() : elementGuid_->MoveNext();
      }
      // An element or a failure ends the call with the part still held; S_FALSE alone leads on to
      // the next part.
      if (r != S_FALSE) return r;
      DropElement();
    }
  }

  HRESULT STDMETHODCALLTYPE GetCurrent(REFIID riid, void** ppv) override {
    const SourceLocation here = LIST_HERE("GetCurrent");
    return Guarded(here, [&] {
      // Reached before the first MoveNext, after the end, and for a part that offers only
      // IEnumeratorGUID.
      if (!elementEnum_) ThrowHResult(E_NOINTERFACE, here, "IEnumerator not available");
      const HRESULT hr = elementEnum_->GetCurrent(riid, ppv);
      if (FAILED(hr)) ThrowHResult(hr, here, "mEnum->GetCurrent()");
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE GetCurrentGUID(GUID* id) override {
    const SourceLocation here = LIST_HERE("GetCurrentGUID");
    return Guarded(here, [&] {
      // Asks the part directly where it can; otherwise the identifier is read out of the value
      // that the general interface yields.
      if (elementGuid_) {
        const HRESULT hr = elementGuid_->GetCurrentGUID(id);
        if (FAILED(hr)) ThrowHResult(hr, here, "mEnum->GetCurrentGUID()");
        return S_OK;
      }
      if (!elementEnum_) ThrowHResult(E_NOINTERFACE, here, "IEnumerator not available");
      TComPtr<IValue> value;
      HRESULT hr = elementEnum_->GetCurrent(IID_IValue, value.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "mEnum->GetCurrent()");
      if (!value) ThrowHResult(E_POINTER, here, "GetValueGUID");
      hr = value->GetValue(ValueType_GUID, id, sizeof(GUID));
      // GetValue answers with the number of bytes on success, so a positive result is normal here
      // and the lambda returns S_OK itself.
      if (FAILED(hr)) ThrowHResult(hr, here, "GetValueGUID");
      return S_OK;
    });
  }

 private:
  // Both must go together, since either one left behind would make DoMoveNext continue with the
  // old part.
  void DropElement() {
    elementEnum_.Reset();
    elementGuid_.Reset();
  }

  // Set at the end of Connect; while it is empty, DoReset and DoMoveNext answer E_POINTER.
  TComPtr<IEnumerator> listEnum_;
  TComPtr<IEnumerator> elementEnum_;
  TComPtr<IEnumeratorGUID> elementGuid_;
  IUnknown* owner_;
};

}  // namespace

// The checks run in the order ppv, array, count, and the first that fails decides the code. A
// count of 0 is allowed and gives an empty walk.
HRESULT CEnumeratorStaticGUID::CreateObject(REFIID riid, void** ppv, IUnknown* owner, const GUID* const* elements,
                                            int32_t count) {
  const SourceLocation here = STATIC_HERE("CreateObject");
  return Guarded(here, [&] {
    if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
    if (elements == nullptr) ThrowHResult(E_POINTER, here, "elementArray");
    if (count < 0) ThrowHResult(E_INVALIDARG, here, "count >= 0");
    auto* enumerator = new StaticGuidEnumerator(owner, elements, count);
    if (enumerator == nullptr) ThrowHResult(E_OUTOFMEMORY, here, "new CEnumeratorStaticGUID");
    // The object contains IUnknown once per interface, so the cast picks one of them; a direct
    // conversion would be ambiguous.
    return HandOut(static_cast<IEnumerator*>(enumerator), riid, ppv);
  });
}

// The array is read only during this call, while the node list is filled, so it need not outlive
// the enumerator as the static one's must.
HRESULT CEnumeratorList::CreateObject(REFIID riid, void** ppv, IUnknown* owner, IUnknown* const* enumerators,
                                      int32_t count) {
  const SourceLocation here = LIST_HERE("CreateObject");
  return Guarded(here, [&] {
    if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
    if (enumerators == nullptr) ThrowHResult(E_POINTER, here, "enumArray");
    auto* enumerator = new EnumeratorList(owner);
    if (enumerator == nullptr) ThrowHResult(E_OUTOFMEMORY, here, "new CEnumeratorList");
    // Held from here, so that a failed connection destroys it.
    enumerator->AddRef();
    TComPtr<IEnumerator> held(enumerator);
    enumerator->Connect(enumerators, count, here);
    return enumerator->QueryInterface(riid, ppv);
  });
}

}  // namespace Korval::Tessark::Building
