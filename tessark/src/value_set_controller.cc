/*
 * Implements a value set whose public methods pass target_, as the primary set, to overridable
 * Control_ hooks, and a derived controller that answers those hooks from a static key table, the
 * primary set and a secondary set. Changing calls ask Control_IsWritable first and raise modified_
 * only after the hook succeeds. Guarded methods throw their failures and get them back as return
 * codes with an error line, while GetCount, ContainsGUID and GetValueData pass the hook's answer
 * on quietly. The derived controller looks keys up in the order static, primary, secondary and
 * writes only to the primary set.
 */
#include "tessark/value_set_controller.h"

#include <string>

#include "tessark/com_ptr.h"
#include "tessark/enumerator.h"
#include "tessark/exception.h"
#include "tessark/guards.h"
#include "tessark/guid.h"
#include "tessark/result.h"
#include "tessark/value.h"

namespace Korval::Tessark::Building {

namespace {

constexpr char kFile[] = "..\\..\\src\\CValueSetController";

// The argument has to be a string literal, because the class prefix is joined to it by literal
// concatenation: "Clear" gives "Korval::Tessark::Building::CValueSetController::Clear".
#define CONTROLLER_HERE(op) TESSARK_HERE(kFile, "Korval::Tessark::Building::CValueSetController::" op)

// A changing operation: refused for a read-only controller, its hook's
// failure raised with `what`, the counter raised after a success.
template <class Hook>
HRESULT Change(bool writable, volatile LONG* counter, const SourceLocation& here,
               const char* what, Hook&& hook) {
  return Guarded(here, [&] {
    // Comes before the hook, so a read-only controller answers E_ACCESSDENIED whatever the
    // arguments are, even for a null value.
    if (!writable) ThrowHResult(E_ACCESSDENIED, here, "Readonly");
    const HRESULT hr = hook();
    // The throw leaves the lambda, so a failed change never reaches the counter.
    if (FAILED(hr)) ThrowHResult(hr, here, what);
    InterlockedIncrement(counter);
    // Other success codes of the hook, such as S_FALSE, end here as S_OK.
    return S_OK;
  });
}

// Refuses through the same throwing path as a real failure, so the call leaves an error line under
// its own location. The lambda names its return type because its body only throws, and void would
// be deduced otherwise.
HRESULT NotOffered(const SourceLocation& here, const char* what) {
  return Guarded(here, [&]() -> HRESULT { ThrowHResult(E_NOTIMPL, here, what); });
}

}  // namespace

CValueSetController::~CValueSetController() {
  if (target_ != nullptr) target_->Release();
}

// Takes the new reference before giving up the old one, so setting the same target again cannot
// drop its count to zero in between. The field is switched before the Release, so code run by that
// Release already sees the new target. Null just clears the target.
void CValueSetController::SetTarget(IValueSet* target) {
  if (target != nullptr) target->AddRef();
  IValueSet* old = target_;
  target_ = target;
  if (old != nullptr) old->Release();
}

HRESULT CValueSetController::GetEnumerator(REFIID riid, void** ppv) {
  const SourceLocation here = CONTROLLER_HERE("GetEnumerator");
  return Guarded(here, [&] {
    const HRESULT hr = Control_GetEnumerator(target_, riid, ppv);
    if (FAILED(hr)) ThrowHResult(hr, here, "Control_GetEnumerator");
    // Unlike in Change, the hook's own success code is kept.
    return hr;
  });
}

// A negative result is an HRESULT failure, not a count, and it leaves no error line.
int32_t CValueSetController::GetCount() { return Control_GetCount(target_); }

HRESULT CValueSetController::Clear() {
  return Change(Control_IsWritable(target_), &modified_, CONTROLLER_HERE("Clear"), "Control_Clear",
                [&] { return Control_Clear(target_); });
}

// Both answers are success codes, so callers have to compare with S_OK; SUCCEEDED would be true
// for a writable controller too.
HRESULT CValueSetController::IsReadOnly() { return Control_IsWritable(target_) ? S_FALSE : S_OK; }

HRESULT CValueSetController::AddGUID([[maybe_unused]] REFGUID key) {
  return NotOffered(CONTROLLER_HERE("AddGUID"), "AddGUID not supported");
}

HRESULT CValueSetController::RemoveGUID(REFGUID key) {
  return Change(Control_IsWritable(target_), &modified_, CONTROLLER_HERE("RemoveGUID"), "Control_Remove",
                [&] { return Control_Remove(target_, key); });
}

// Three kinds of answer come through: S_OK for present, S_FALSE for absent, or a failure code.
HRESULT CValueSetController::ContainsGUID(REFGUID key) { return Control_Contains(target_, key); }

HRESULT CValueSetController::GetValueGUID(REFGUID key, REFIID riid, void** ppv) {
  const SourceLocation here = CONTROLLER_HERE("GetValueGUID");
  return Guarded(here, [&] {
    // Tested before the hook, so overrides of Control_GetValue can count on a non-null ppv.
    if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
    const HRESULT hr = Control_GetValue(target_, key, riid, ppv);
    // Probing for keys leaves no error lines.
    if (SUCCEEDED(hr) || hr == E_TESSARK_NOT_FOUND) return hr;
    // The key is put into the message only on this path, so a quiet miss costs no string building.
    ThrowHResult(hr, here, "GetValue key:" + GuidToString(key));
  });
}

// The value is handed on unchecked; judging a null is left to the hook or the set behind it.
HRESULT CValueSetController::SetValueGUID(REFGUID key, IUnknown* value) {
  return Change(Control_IsWritable(target_), &modified_, CONTROLLER_HERE("SetValueGUID"), "SetValue",
                [&] { return Control_SetValue(target_, key, value); });
}

HRESULT CValueSetController::GetValues([[maybe_unused]] REFIID riid, [[maybe_unused]] void** ppv) {
  return NotOffered(CONTROLLER_HERE("GetValues"), "GetValues not supported");
}

HRESULT CValueSetController::GetKeys([[maybe_unused]] REFIID riid, [[maybe_unused]] void** ppv) {
  return NotOffered(CONTROLLER_HERE("GetKeys"), "GetKeys not supported");
}

HRESULT CValueSetController::GetValueIdentifier([[maybe_unused]] IUnknown* value, [[maybe_unused]] GUID* key) {
  return NotOffered(CONTROLLER_HERE("GetValueIdentifier"), "GetValueIdentifier");
}

// The answer may be a positive number: with null data, a static property reports its size this
// way, which Change or a plain S_OK would lose.
HRESULT CValueSetController::GetValueData(REFGUID key, REFGUID type, void* data, int32_t size) {
  return Control_GetValueData(target_, key, type, data, size);
}

HRESULT CValueSetController::SetValueData(REFGUID key, REFGUID type, const void* data, int32_t size) {
  return Change(Control_IsWritable(target_), &modified_, CONTROLLER_HERE("SetValueData"),
                "Control_SetValueData", [&] { return Control_SetValueData(target_, key, type, data, size); });
}

HRESULT CValueSetController::GetDataType(REFGUID key, GUID* type) {
  const SourceLocation here = CONTROLLER_HERE("GetDataType");
  return Guarded(here, [&] {
    if (type == nullptr) ThrowHResult(E_POINTER, here, "type");
    const HRESULT hr = Control_GetDataType(target_, key, type);
    // Unlike GetValueGUID, this raises E_TESSARK_NOT_FOUND as well, so asking the type of an
    // absent key does leave an error line.
    if (FAILED(hr)) ThrowHResult(hr, here, "GetDataType");
    return hr;
  });
}

// The bare controller: read-only, nothing to answer with.
bool CValueSetController::Control_IsWritable(IValueSet*) { return false; }
// The failure travels as a count: 0x80004001 read as int32_t is -2147467263, and callers tell it
// from a real count by its sign.
int32_t CValueSetController::Control_GetCount(IValueSet*) { return E_NOTIMPL; }
// Clear does not get this far while Control_IsWritable is false, since Change refuses first. A
// subclass that turns writing on but leaves this hook alone gets E_NOTIMPL instead of
// E_ACCESSDENIED.
HRESULT CValueSetController::Control_Clear(IValueSet*) { return E_NOTIMPL; }
HRESULT CValueSetController::Control_Remove(IValueSet*, REFGUID) { return E_NOTIMPL; }
HRESULT CValueSetController::Control_Contains(IValueSet*, REFGUID) { return E_NOTIMPL; }
HRESULT CValueSetController::Control_GetDataType(IValueSet*, REFGUID, GUID*) { return E_NOTIMPL; }
HRESULT CValueSetController::Control_GetValueData(IValueSet*, REFGUID, REFGUID, void*, int32_t) { return E_NOTIMPL; }
HRESULT CValueSetController::Control_SetValueData(IValueSet*, REFGUID, REFGUID, const void*, int32_t) {
  return E_NOTIMPL;
}
HRESULT CValueSetController::Control_SetValue(IValueSet*, REFGUID, IUnknown*) { return E_NOTIMPL; }
HRESULT CValueSetController::Control_GetValue(IValueSet*, REFGUID, REFIID, void**) { return E_NOTIMPL; }
HRESULT CValueSetController::Control_GetEnumerator(IValueSet*, REFIID, void**) { return E_NOTIMPL; }

// Gives back only the secondary reference; the base destructor then releases target_.
CPropertyValueSetController::~CPropertyValueSetController() {
  if (secondary_ != nullptr) secondary_->Release();
}

// Keeps the same order as SetTarget, AddRef before Release, so that setting the present set again
// is harmless.
void CPropertyValueSetController::SetSecondary(IValueSet* secondary) {
  if (secondary != nullptr) secondary->AddRef();
  IValueSet* old = secondary_;
  secondary_ = secondary;
  if (old != nullptr) old->Release();
}

// A subclass that sets static keys has to override these three. The size comes back as a
// non-negative HRESULT, and an unknown key must give E_TESSARK_NOT_FOUND: with the default
// E_NOTIMPL, Control_GetValueData would stop at the static keys and never ask the two sets.
HRESULT CPropertyValueSetController::Value_GetDataSize(REFGUID) { return E_NOTIMPL; }
HRESULT CPropertyValueSetController::Value_GetDataType(REFGUID, GUID*) { return E_NOTIMPL; }
HRESULT CPropertyValueSetController::Value_GetData(REFGUID, REFGUID, void*, int32_t) { return E_NOTIMPL; }

bool CPropertyValueSetController::IsStaticKey(REFGUID key) const {
  if (keys_ == nullptr) return false;
  for (int32_t i = keyCount_ - 1; i >= 0; --i) {
    // Compares the GUIDs themselves, not their addresses, so a caller's own copy of a key matches.
    if (*keys_[i] == key) return true;
  }
  return false;
}

// Writable as a whole, so that changes reach the primary set; static keys are refused one by one
// in the setters.
bool CPropertyValueSetController::Control_IsWritable(IValueSet*) { return true; }

// Adds up the sources without comparing their keys: 3 static keys, 4 in the primary and 2 in the
// secondary set give 9, even if one key is in two of them.
int32_t CPropertyValueSetController::Control_GetCount(IValueSet* primary) {
  int32_t count = keyCount_;
  for (IValueSet* set : {primary, secondary_}) {
    if (set == nullptr) continue;
    const int32_t more = set->GetCount();
    // A negative count is a failure code and replaces the sum; added in, it would pass for some
    // other number.
    if (more < 0) return more;
    count += more;
  }
  return count;
}

HRESULT CPropertyValueSetController::Control_Clear(IValueSet*) { return E_NOTIMPL; }

// Refuses each key, including those that live in the primary set.
HRESULT CPropertyValueSetController::Control_Remove(IValueSet*, REFGUID) { return E_ACCESSDENIED; }

HRESULT CPropertyValueSetController::Control_Contains(IValueSet* primary, REFGUID key) {
  if (IsStaticKey(key)) return S_OK;
  HRESULT answer = S_FALSE;
  if (primary != nullptr) {
    answer = primary->ContainsGUID(key);
    if (answer == S_OK) return S_OK;
  }
  // The secondary set has the last word: a failure or S_FALSE from the primary is dropped for its
  // answer. With neither set present, S_FALSE stands.
  if (secondary_ != nullptr) return secondary_->ContainsGUID(key);
  return answer;
}

// Tries the sources in turn and moves on after any failure, also one of the static keys. When
// nothing succeeds, the caller gets the failure of the last source asked, or E_FAIL if there was
// none.
HRESULT CPropertyValueSetController::Control_GetDataType(IValueSet* primary, REFGUID key, GUID* type) {
  HRESULT last = E_FAIL;
  if (keys_ != nullptr) {
    last = Value_GetDataType(key, type);
    if (SUCCEEDED(last)) return last;
  }
  if (primary != nullptr) {
    last = primary->GetDataType(key, type);
    if (SUCCEEDED(last)) return last;
  }
  if (secondary_ != nullptr) return secondary_->GetDataType(key, type);
  return last;
}

HRESULT CPropertyValueSetController::Control_GetValueData(IValueSet* primary, REFGUID key, REFGUID type, void* data,
                                                          int32_t size) {
  HRESULT last = E_FAIL;
  if (keys_ != nullptr) {
    // Null data asks for the size only, so size and type are not looked at in that case.
    last = data == nullptr ? Value_GetDataSize(key) : Value_GetData(key, type, data, size);
    // Only E_TESSARK_NOT_FOUND lets the search go on. Another failure, such as a wrong size for a
    // static key, is final, so a set holding the same key cannot answer in its place.
    if (SUCCEEDED(last) || last != E_TESSARK_NOT_FOUND) return last;
  }
  if (primary != nullptr) {
    last = primary->GetValueData(key, type, data, size);
    if (SUCCEEDED(last)) return last;
  }
  if (secondary_ != nullptr) return secondary_->GetValueData(key, type, data, size);
  return last;
}

HRESULT CPropertyValueSetController::Control_SetValueData(IValueSet* primary, REFGUID key, REFGUID type,
                                                          const void* data, int32_t size) {
  if (IsStaticKey(key)) return E_ACCESSDENIED;
  // Writes go to the primary set alone; a key found only in the secondary set is not changed
  // there, and without a primary set the answer is E_FAIL.
  return primary != nullptr ? primary->SetValueData(key, type, data, size) : E_FAIL;
}

HRESULT CPropertyValueSetController::Control_SetValue(IValueSet* primary, REFGUID key, IUnknown* value) {
  if (IsStaticKey(key)) return E_ACCESSDENIED;
  return primary != nullptr ? primary->SetValueGUID(key, value) : E_FAIL;
}

// Builds a new value object on each read of a static property, from its size, type and data in
// that order. A failure in any of those steps falls through to the primary and then the secondary
// set.
HRESULT CPropertyValueSetController::Control_GetValue(IValueSet* primary, REFGUID key, REFIID riid, void** ppv) {
  HRESULT last = E_FAIL;
  if (keys_ != nullptr) {
    // One HRESULT carries size or failure: a four-byte number gives 4, which SUCCEEDED accepts and
    // which is then the buffer length.
    const HRESULT size = Value_GetDataSize(key);
    last = size;
    if (SUCCEEDED(size)) {
      TStackBuffer buffer;
      GUID type = GUID_NULL;
      last = buffer.Alloc(size);
      if (SUCCEEDED(last)) last = Value_GetDataType(key, &type);
      if (SUCCEEDED(last)) last = Value_GetData(key, type, buffer.Data(), size);
      if (SUCCEEDED(last)) {
        // From here every answer is final.
        TComPtr<IValue> value;
        HRESULT hr = CreateValue(value.Out());
        if (FAILED(hr)) return hr;
        hr = value->SetValue(type, buffer.Data(), size);
        if (FAILED(hr)) return hr;
        // The caller's reference comes from QueryInterface, while the smart pointer drops its own
        // on return. If riid is refused, the new value therefore goes away here.
        return value->QueryInterface(riid, ppv);
      }
    }
  }
  if (primary != nullptr) {
    last = primary->GetValueGUID(key, riid, ppv);
    if (SUCCEEDED(last)) return last;
  }
  if (secondary_ != nullptr) return secondary_->GetValueGUID(key, riid, ppv);
  return last;
}

// Every source that is present, chained in the order secondary set, static
// keys, primary set; a single source answers by itself.
HRESULT CPropertyValueSetController::Control_GetEnumerator(IValueSet* primary, REFIID riid, void** ppv) {
  // The pointer decides, not keyCount_, so a table with zero keys still counts as a source.
  const bool hasStatic = keys_ != nullptr;
  const int sources = (secondary_ != nullptr ? 1 : 0) + (hasStatic ? 1 : 0) + (primary != nullptr ? 1 : 0);
  if (sources == 0) return E_TESSARK_NOT_SUPPORTED;
  if (sources == 1) {
    // Passing Owner() lets the enumerator hold this component, whose key table it walks.
    if (hasStatic) return CEnumeratorStaticGUID::CreateObject(riid, ppv, Owner(), keys_, keyCount_);
    return (secondary_ != nullptr ? secondary_ : primary)->GetEnumerator(riid, ppv);
  }
  // parts own the enumerators and release them on each return; chain only borrows their raw
  // pointers for the call at the end. count is both the next free slot and the number filled: with
  // no secondary set, the static keys take slot 0, the primary slot 1, and count ends at 2.
  TComPtr<IEnumerator> parts[3];
  IUnknown* chain[3] = {};
  int32_t count = 0;
  HRESULT hr;
  if (secondary_ != nullptr) {
    // The parts are asked for as IEnumerator whatever the caller wants; riid is applied only to
    // the finished list.
    hr = secondary_->GetEnumerator(IEnumerator::kIid, parts[count].OutVoid());
    if (FAILED(hr)) return hr;
    chain[count] = parts[count].Get();
    ++count;
  }
  if (hasStatic) {
    hr = CEnumeratorStaticGUID::CreateObject(IEnumerator::kIid, parts[count].OutVoid(), Owner(), keys_, keyCount_);
    if (FAILED(hr)) return hr;
    chain[count] = parts[count].Get();
    ++count;
  }
  if (primary != nullptr) {
    hr = primary->GetEnumerator(IEnumerator::kIid, parts[count].OutVoid());
    if (FAILED(hr)) return hr;
    chain[count] = parts[count].Get();
    ++count;
  }
  return CEnumeratorList::CreateObject(riid, ppv, Owner(), chain, count);
}

}  // namespace Korval::Tessark::Building
