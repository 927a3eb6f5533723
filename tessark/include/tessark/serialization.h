// Moving the contents of dictionaries and values: to serializer pages and
// back, and from one dictionary or value into another.
//
// The framework has no page writer or reader of its own; a caller hands them
// in. A serialized dictionary is one value page (a value set holding every
// plain entry under its key) and one sub page per serializable entry, tagged
// with the entry's class identifier, into which the entry writes itself.
#ifndef TESSARK_SERIALIZATION_H_
#define TESSARK_SERIALIZATION_H_

#include <windows.h>
#include <unknwn.h>

#include "tessark/value.h"
#include "tessark/value_set.h"

namespace Korval::Tessark {

// Page kinds, the first argument of OpenPage.
// {7E55F5F2-01A1-484A-90CC-E85FAE5E4B92}: the value page (key GUID_NULL, IValueSet).
constexpr GUID SerializePageType_Values = {0x7E55F5F2, 0x01A1, 0x484A, {0x90, 0xCC, 0xE8, 0x5F, 0xAE, 0x5E, 0x4B, 0x92}};
// {EB098000-E0F7-4BAD-B65C-F4A94AADC0CD}: a new sub page under an entry's key
// (writer side, IValuePageWriter).
constexpr GUID SerializePageType_SubPage = {0xEB098000, 0xE0F7, 0x4BAD, {0xB6, 0x5C, 0xF4, 0xA9, 0x4A, 0xAD, 0xC0, 0xCD}};
// {978C7D61-C148-4BA0-8161-4365E29FA6AA}: every sub page, as a dictionary of
// readers under the entries' keys (reader side, IDictionaryGUID).
constexpr GUID SerializePageType_SubPageDictionary = {
    0x978C7D61, 0xC148, 0x4BA0, {0x81, 0x61, 0x43, 0x65, 0xE2, 0x9F, 0xA6, 0xAA}};

// {BD5FB9A9-036A-4DE5-A185-061AEDC3DEE8}. The framework calls OpenPage,
// SetObjectCLSID and CommitFinished; the first three operations are the page
// implementation's own reading back of what it holds.
struct IValuePageWriter : public IUnknown {
  static constexpr GUID kIid = {0xBD5FB9A9, 0x036A, 0x4DE5, {0xA1, 0x85, 0x06, 0x1A, 0xED, 0xC3, 0xDE, 0xE8}};
  virtual HRESULT STDMETHODCALLTYPE GetPageKind(GUID* kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPageKey(GUID* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenPage(REFGUID kind, REFGUID key, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetObjectCLSID(REFCLSID clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommitFinished(int32_t flags) = 0;
};

// {75895BAE-91A2-4220-B657-910430AFDA37}. The framework calls
// GetObjectCLSID and OpenPage.
struct IValuePageReader : public IUnknown {
  static constexpr GUID kIid = {0x75895BAE, 0x91A2, 0x4220, {0xB6, 0x57, 0x91, 0x04, 0x30, 0xAF, 0xDA, 0x37}};
  virtual HRESULT STDMETHODCALLTYPE GetPageKind(GUID* kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPageKey(GUID* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenPage(REFGUID kind, REFGUID key, REFIID riid, void** ppv) = 0;
};

namespace Building {

// Writes the set's entries: plain values to the value page (the live value
// objects, not copies), serializable ones to a sub page each.
HRESULT SerializeDictionary(IValuePageWriter* writer, IDictionaryGUID* set);
// Merges the pages into the set: plain values are replaced by the page's
// objects, existing serializable entries read themselves in place, missing
// ones are made by their stored class identifier.
HRESULT DeserializeDictionary(IValuePageReader* reader, IDictionaryGUID* set);
// One serializable object into a new sub page under key; throws.
void SubPageSerializeValue(IValuePageWriter* writer, IValueSerializable* object, const GUID& key,
                           const GUID& clsid);
// A new object of the sub page's class, filled from it; throws.
void DeserializeCreateValue(IValuePageReader* reader, IUnknown** out);

}  // namespace Building

// Every entry of source into target under the same keys: the objects
// themselves (shallow) or clones (deep). Other target entries stay.
HRESULT CopyElements(IDictionaryGUID* source, IDictionaryGUID* target, bool deep);
// A clone of a value (through CloneValue) or of any cloneable object; throws.
void _CloneValue(IUnknown* object, IUnknown** out);
// The value's own clone, else a new value with its type and bytes. Answers
// without an error object.
HRESULT CloneValue(IValue* value, IValue** out);
// The source's type and bytes into target.
HRESULT CopyValue(IValue* source, IValue* target);

}  // namespace Korval::Tessark

#endif  // TESSARK_SERIALIZATION_H_
