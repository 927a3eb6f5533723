// Serializing dictionaries to pages and back, copying dictionaries and
// values.
#include "tessark/serialization.h"

#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/enumerator.h"
#include "tessark/exception.h"
#include "tessark/guards.h"
#include "tessark/trace.h"

namespace Korval::Tessark {

namespace {

constexpr char kSerializerFile[] = "..\\..\\src\\RudoviValueSerializerBuilding";
constexpr char kCopyFile[] = "..\\..\\src\\RudoviCopyElements";
constexpr char kValueSetFile[] = "..\\..\\src\\RudoviValueSet";

// The function name is joined to the prefix by literal concatenation, so it has to be a string
// literal.
#define SERIALIZER_HERE(function) TESSARK_HERE(kSerializerFile, "Korval::Tessark::Building::" function)
#define COPY_HERE(function) TESSARK_HERE(kCopyFile, "Korval::Tessark::" function)

// Walks the keys of a dictionary in its enumeration order; failures are
// thrown with the callers' texts.
class KeyWalk {
 public:
  // Leaves the enumerator before the first key; Next has to succeed once before there is a current
  // key.
  KeyWalk(IDictionaryGUID* set, const SourceLocation& here) : here_(here) {
    const HRESULT hr = set->GetEnumerator(IEnumeratorGUID::kIid, enumerator_.OutVoid());
    if (FAILED(hr)) ThrowHResult(hr, here_, "GetEnumerator");
  }
  // False at the end. An error of MoveNext is thrown with `moveText`.
  bool Next(GUID* key, const char* moveText) {
    // S_FALSE is a success code, so FAILED lets it through and the next test reads it as the end.
    // The key is then left as it was.
    const HRESULT hr = enumerator_->MoveNext();
    if (FAILED(hr)) ThrowHResult(hr, here_, moveText);
    if (hr == S_FALSE) return false;
    const HRESULT got = enumerator_->GetCurrentGUID(key);
    if (FAILED(got)) ThrowHResult(got, here_, "GetCurrentGUID");
    return true;
  }

 private:
  TComPtr<IEnumeratorGUID> enumerator_;
  SourceLocation here_;
};

}  // namespace

namespace Building {

// Splits the entries in two: plain values go together on one values page, while serializable
// objects get a sub-page each under their key. Errors are thrown inside the lambda and leave
// Guarded as an HRESULT.
HRESULT SerializeDictionary(IValuePageWriter* writer, IDictionaryGUID* set) {
  const SourceLocation here = SERIALIZER_HERE("SerializeDictionary");
  return Guarded(here, [&] {
    if (writer == nullptr) ThrowHResult(E_POINTER, here, "pWriter");
    if (set == nullptr) ThrowHResult(E_POINTER, here, "pSet");
    TComPtr<IValueSet> page;
    // Opened before the walk, so an empty dictionary still produces a values page.
    HRESULT hr = writer->OpenPage(SerializePageType_Values, GUID_NULL, IValueSet::kIid, page.OutVoid());
    if (FAILED(hr)) ThrowHResult(hr, here, "From");
    KeyWalk walk(set, here);
    GUID key;
    while (walk.Next(&key, "MoveNext")) {
      TComPtr<IUnknown> entry;
      hr = set->GetValueGUID(key, IID_IUnknown, entry.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "GetValueGUID");
      TComPtr<IValueSerializable> serializable;
      TComPtr<IValue> value;
      // Asked first, so an entry that offers both interfaces is written as a sub-page and not as a
      // plain value.
      if (SUCCEEDED(QueryInto(entry.Get(), serializable))) {
        GUID clsid;
        hr = GetObjectCLSID(entry.Get(), &clsid);
        if (FAILED(hr)) ThrowHResult(hr, here, "GetObjectCLSID");
        SubPageSerializeValue(writer, serializable.Get(), key, clsid);
      } else if (SUCCEEDED(QueryInto(entry.Get(), value))) {
        // Hands over the live value object, not a copy of its bytes.
        hr = page->SetValueGUID(key, value.Get());
        if (FAILED(hr)) ThrowHResult(hr, here, "SetValueGUID");
      } else {
        ThrowHResult(E_FAIL, here, "Serialization requires IValueSerializable or IValue Interface");
      }
    }
    return S_OK;
  });
}

// Reports failure by throwing, so call it from inside a Guarded block, as SerializeDictionary
// does.
void SubPageSerializeValue(IValuePageWriter* writer, IValueSerializable* object, const GUID& key,
                           const GUID& clsid) {
  const SourceLocation here = SERIALIZER_HERE("SubPageSerializeValue");
  if (writer == nullptr) ThrowHResult(E_INVALIDARG, here, "CreateEnum");
  TComPtr<IValuePageWriter> subPage;
  HRESULT hr = writer->OpenPage(SerializePageType_SubPage, key, IValuePageWriter::kIid, subPage.OutVoid());
  // A page that is reported open but comes back null is turned into an error before it is used.
  if (SUCCEEDED(hr) && !subPage) hr = E_POINTER;
  // DeserializeCreateValue needs this class identifier to know what to create when the sub-page is
  // read.
  if (SUCCEEDED(hr)) hr = subPage->SetObjectCLSID(clsid);
  if (FAILED(hr)) ThrowHResult(hr, here, "CreateEnum");
  hr = object->SerializeValue(subPage.Get());
  if (FAILED(hr)) ThrowHResult(hr, here, "SerializeValue");
  // Reached after the object has written itself without error; a failure above leaves the sub-page
  // uncommitted.
  hr = subPage->CommitFinished(0);
  if (FAILED(hr)) ThrowHResult(hr, here, "CommitFinished");
}

// Reads the plain values first, then the sub-pages. Nothing is rolled back: when a sub-page fails,
// the values and sub-pages already stored stay in the set.
HRESULT DeserializeDictionary(IValuePageReader* reader, IDictionaryGUID* set) {
  const SourceLocation here = SERIALIZER_HERE("DeserializeDictionary");
  const uint32_t mask = GetGlobalObserverLevel();
  return Guarded(here, [&] {
    if (reader == nullptr) ThrowHResult(E_POINTER, here, "pReader");
    if (set == nullptr) ThrowHResult(E_POINTER, here, "pSet");
    TComPtr<IValueSet> page;
    HRESULT hr = reader->OpenPage(SerializePageType_Values, GUID_NULL, IValueSet::kIid, page.OutVoid());
    if (FAILED(hr)) ThrowHResult(hr, here, "From");
    // A shallow copy: the set receives the page's own value objects. Keys it already holds are
    // replaced, and keys the page lacks are left alone.
    hr = CopyElements(page.Get(), set, false);
    if (FAILED(hr)) ThrowHResult(hr, here, "CopyElements");

    TComPtr<IDictionaryGUID> subPages;
    hr = reader->OpenPage(SerializePageType_SubPageDictionary, GUID_NULL, IDictionaryGUID::kIid,
                          subPages.OutVoid());
    if (FAILED(hr)) ThrowHResult(hr, here, "GetObject");
    if (subPages->GetCount() == 0) return S_OK;
    KeyWalk walk(subPages.Get(), here);
    GUID key;
    while (walk.Next(&key, "MoveNext")) {
      TComPtr<IValuePageReader> subPage;
      hr = subPages->GetValueGUID(key, IValuePageReader::kIid, subPage.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "GetValueGUID");
      const HRESULT contained = set->ContainsGUID(key);
      if (FAILED(contained)) ThrowHResult(contained, here, "ContainsGUID");
      // S_FALSE means the key is absent, so a new object is built from the stored class. For a key
      // already present, the object in the set is refilled, and other holders of it see the new
      // content.
      if (contained == S_FALSE) {
        TComPtr<IUnknown> created;
        DeserializeCreateValue(subPage.Get(), created.Out());
        hr = set->SetValueGUID(key, created.Get());
        if (FAILED(hr)) ThrowHResult(hr, here, "SetValueGUID");
        continue;
      }
      GUID stored;
      hr = subPage->GetObjectCLSID(&stored);
      if (FAILED(hr)) ThrowHResult(hr, here, "GetObjectCLSID");
      TComPtr<IValueSerializable> existing;
      // The present entry must offer IValueSerializable; otherwise the call fails here and the
      // entry is not replaced.
      hr = set->GetValueGUID(key, IValueSerializable::kIid, existing.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "GetValueGUID");
      GUID present;
      hr = GetObjectCLSID(existing.Get(), &present);
      if (FAILED(hr)) ThrowHResult(hr, here, "GetObjectCLSID");
      // A class mismatch is no error: it is traced if warnings are on, and the present object
      // still reads the page.
      if (stored != present && (mask & kTraceWarning) != 0) {
        TracePrint(kTraceWarning, &here, "Difference in CLSID\n");
      }
      hr = existing->DeserializeValue(subPage.Get());
      if (FAILED(hr)) ThrowHResult(hr, here, "DeserializeValue");
    }
    return S_OK;
  });
}

// Creates an object of the stored class, lets it read the page and hands it out. It throws on
// failure, so the caller needs a Guarded block.
void DeserializeCreateValue(IValuePageReader* reader, IUnknown** out) {
  const SourceLocation here = SERIALIZER_HERE("DeserializeCreateValue");
  GUID clsid;
  HRESULT hr = reader->GetObjectCLSID(&clsid);
  if (FAILED(hr)) ThrowHResult(hr, here, "GetObjectCLSID");
  TComPtr<IValueSerializable> object;
  hr = CreateClassObject(clsid, IValueSerializable::kIid, object.OutVoid());
  if (FAILED(hr)) ThrowHResult(hr, here, "CreateClassObject");
  hr = object->DeserializeValue(reader);
  if (FAILED(hr)) ThrowHResult(hr, here, "DeserializeValue");
  // Comes last, so a half-read object is never handed out. The query adds the caller's reference,
  // and the local pointer then drops its own.
  hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  if (FAILED(hr)) ThrowHResult(hr, here, "qury");
}

}  // namespace Building

// Sets each source entry in the target under the same key; target entries under other keys stay. A
// shallow copy shares the objects, a deep one stores clones. After a failure the entries copied so
// far remain.
HRESULT CopyElements(IDictionaryGUID* source, IDictionaryGUID* target, bool deep) {
  const SourceLocation here = COPY_HERE("CopyElements");
  return Guarded(here, [&] {
    if (source == nullptr) ThrowHResult(E_POINTER, here, "source");
    if (target == nullptr) ThrowHResult(E_POINTER, here, "target");
    // Copying onto itself does nothing, even when deep, so the dictionary is never changed while
    // it is being walked.
    if (source == target) return S_OK;
    KeyWalk walk(source, here);
    GUID key;
    while (walk.Next(&key, "Enum->MoveNext")) {
      TComPtr<IUnknown> entry;
      HRESULT hr = source->GetValueGUID(key, IID_IUnknown, entry.OutVoid());
      if (FAILED(hr)) ThrowHResult(hr, here, "GetValueGUID");
      if (deep) {
        TComPtr<IUnknown> clone;
        _CloneValue(entry.Get(), clone.Out());
        hr = target->SetValueGUID(key, clone.Get());
      } else {
        hr = target->SetValueGUID(key, entry.Get());
      }
      if (FAILED(hr)) ThrowHResult(hr, here, "SetValueGUID");
    }
    return S_OK;
  });
}

// Tries IValue first, then ICloneable; an object with neither makes it throw.
void _CloneValue(IUnknown* object, IUnknown** out) {
  const SourceLocation here = COPY_HERE("_CloneValue");
  TComPtr<IValue> value;
  if (SUCCEEDED(QueryInto(object, value))) {
    // The cast relies on an IValue pointer also serving as an IUnknown pointer at the same
    // address.
    const HRESULT hr = CloneValue(value.Get(), reinterpret_cast<IValue**>(out));
    if (FAILED(hr)) ThrowHResult(hr, here, "CloneValue");
    return;
  }
  TComPtr<ICloneable> cloneable;
  HRESULT hr = QueryInto(object, cloneable);
  if (SUCCEEDED(hr)) hr = cloneable->Clone(IID_IUnknown, reinterpret_cast<void**>(out));
  // One text covers both a missing interface and a Clone that failed.
  if (FAILED(hr)) ThrowHResult(hr, here, "QueryInterface ICloneable");
}

// Lets a value that is ICloneable copy itself; otherwise it makes a new value and copies type and
// bytes. Errors are returned, not thrown.
HRESULT CloneValue(IValue* value, IValue** out) {
  if (value == nullptr || out == nullptr) return E_POINTER;
  TComPtr<ICloneable> cloneable;
  if (SUCCEEDED(QueryInto(value, cloneable))) return cloneable->Clone(IID_IValue, reinterpret_cast<void**>(out));
  TComPtr<IValue> copy;
  HRESULT hr = CreateValue(copy.Out());
  if (FAILED(hr)) return hr;
  // If this fails, the new value is released by its smart pointer and the caller's pointer is not
  // written.
  hr = CopyValue(value, copy.Get());
  if (FAILED(hr)) return hr;
  *out = copy.Detach();
  return S_OK;
}

// Copies by type and raw bytes, so source and target may be of different classes.
HRESULT CopyValue(IValue* source, IValue* target) {
  const SourceLocation here = TESSARK_HERE(kValueSetFile, "Korval::Tessark::CopyValue");
  return Guarded(here, [&] {
    if (source == nullptr) ThrowHResult(E_POINTER, here, "source");
    if (target == nullptr) ThrowHResult(E_POINTER, here, "target");
    GUID type;
    HRESULT hr = source->GetType(&type);
    if (FAILED(hr)) ThrowHResult(hr, here, "GetType");
    // With no buffer, GetValue answers the byte size as a non-negative HRESULT: 4 for a 32-bit
    // integer. Negative results are errors.
    const HRESULT size = source->GetValue(type, nullptr, 0);
    if (FAILED(size)) ThrowHResult(size, here, "GetValue size");
    TStackBuffer buffer;
    hr = buffer.Alloc(size);
    if (FAILED(hr)) ThrowHResult(hr, here, "Alloc");
    // An empty value needs no second read, but its type is still set on the target with size 0.
    if (size > 0) {
      hr = source->GetValue(type, buffer.Data(), size);
      if (FAILED(hr)) ThrowHResult(hr, here, "GetValue");
    }
    hr = target->SetValue(type, buffer.Data(), size);
    if (FAILED(hr)) ThrowHResult(hr, here, "SetValue");
    return S_OK;
  });
}

}  // namespace Korval::Tessark
