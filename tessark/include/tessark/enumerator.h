// Enumerators and collections: the interfaces through which the framework
// walks its collections, and the two general enumerators of the framework
// (over a fixed array of identifiers, and over a list of enumerators).
#ifndef TESSARK_ENUMERATOR_H_
#define TESSARK_ENUMERATOR_H_

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

namespace Korval::Tessark {

// {803334AA-A1F3-47BF-B83E-D136E768BA87}
struct IEnumerable : public IUnknown {
  static constexpr GUID kIid = {0x803334AA, 0xA1F3, 0x47BF, {0xB8, 0x3E, 0xD1, 0x36, 0xE7, 0x68, 0xBA, 0x87}};
  virtual HRESULT STDMETHODCALLTYPE GetEnumerator(REFIID riid, void** ppv) = 0;
};

// {47201FEF-E263-4506-8DB2-84BA8AE8F1FE}. MoveNext answers S_OK on an
// element, S_FALSE when it moved past the last one, a failure otherwise.
struct IEnumerator : public IUnknown {
  static constexpr GUID kIid = {0x47201FEF, 0xE263, 0x4506, {0x8D, 0xB2, 0x84, 0xBA, 0x8A, 0xE8, 0xF1, 0xFE}};
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveNext() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrent(REFIID riid, void** ppv) = 0;
};

// {ED544346-4B49-4286-BDEE-A5645D647FEB}
struct IEnumeratorGUID : public IUnknown {
  static constexpr GUID kIid = {0xED544346, 0x4B49, 0x4286, {0xBD, 0xEE, 0xA5, 0x64, 0x5D, 0x64, 0x7F, 0xEB}};
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveNext() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentGUID(GUID* id) = 0;
};

// {CD918C8D-1082-47CF-9A24-4B0448E6BE09}
struct ICollection : public IEnumerable {
  static constexpr GUID kIid = {0xCD918C8D, 0x1082, 0x47CF, {0x9A, 0x24, 0x4B, 0x04, 0x48, 0xE6, 0xBE, 0x09}};
  virtual int32_t STDMETHODCALLTYPE GetCount() = 0;  // a count, not an HRESULT
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsReadOnly() = 0;
  virtual HRESULT STDMETHODCALLTYPE Add(IUnknown* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(IUnknown* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE Contains(IUnknown* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IUnknown** items, int32_t index) = 0;
};

// {C324F378-8D34-4FEC-AF0C-6EBAFEEB1312}
struct IList : public ICollection {
  static constexpr GUID kIid = {0xC324F378, 0x8D34, 0x4FEC, {0xAF, 0x0C, 0x6E, 0xBA, 0xFE, 0xEB, 0x13, 0x12}};
  virtual HRESULT STDMETHODCALLTYPE IndexOf(IUnknown* item, int32_t* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE Insert(int32_t index, IUnknown* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAt(int32_t index) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItemAt(int32_t index, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetItemAt(int32_t index, IUnknown* item) = 0;
};

// {2E48EF0C-D057-44A3-BE1E-B50AC18B610A}
struct ICollectionGUID : public IEnumerable {
  static constexpr GUID kIid = {0x2E48EF0C, 0xD057, 0x44A3, {0xBE, 0x1E, 0xB5, 0x0A, 0xC1, 0x8B, 0x61, 0x0A}};
  virtual int32_t STDMETHODCALLTYPE GetCount() = 0;  // a count, not an HRESULT
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  // S_OK when read-only, S_FALSE when not.
  virtual HRESULT STDMETHODCALLTYPE IsReadOnly() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddGUID(REFGUID key) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGUID(REFGUID key) = 0;
  // S_OK when present, S_FALSE when absent.
  virtual HRESULT STDMETHODCALLTYPE ContainsGUID(REFGUID key) = 0;
};

// {D71E732E-F4E4-4836-B073-34F660CC375C}
struct IListGUID : public ICollectionGUID {
  static constexpr GUID kIid = {0xD71E732E, 0xF4E4, 0x4836, {0xB0, 0x73, 0x34, 0xF6, 0x60, 0xCC, 0x37, 0x5C}};
  virtual HRESULT STDMETHODCALLTYPE IndexOfGUID(REFGUID key, int32_t* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE InsertGUID(int32_t index, REFGUID key) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGUIDAt(int32_t index) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGUIDAt(int32_t index, GUID* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGUIDAt(int32_t index, REFGUID key) = 0;
};

// The node-list collection that CEnumeratorList keeps its enumerators in. No
// class of the framework provides it: a module that chains enumerators
// registers one (an ICollection whose enumerator hands out the elements in
// the order they were added).
// {CAB670AA-F607-4FDB-9A90-80AD4965A732}
constexpr GUID CLSID_NodeList = {0xCAB670AA, 0xF607, 0x4FDB, {0x9A, 0x90, 0x80, 0xAD, 0x49, 0x65, 0xA7, 0x32}};

namespace Building {

// An enumerator over `count` identifiers that the array points to; its
// GetCurrent hands out each one as a new GUID value. The array is not copied:
// `owner` (one reference held, may be null) keeps it alive.
class CEnumeratorStaticGUID {
 public:
  static HRESULT CreateObject(REFIID riid, void** ppv, IUnknown* owner, const GUID* const* elements, int32_t count);
};

// An enumerator that runs through the given enumerators (each offering
// IEnumerator, IEnumeratorGUID or both) in array order. Needs the node-list
// class; without one it answers E_NOINTERFACE.
class CEnumeratorList {
 public:
  static HRESULT CreateObject(REFIID riid, void** ppv, IUnknown* owner, IUnknown* const* enumerators, int32_t count);
};

}  // namespace Building

}  // namespace Korval::Tessark

#endif  // TESSARK_ENUMERATOR_H_
