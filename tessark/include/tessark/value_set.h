// Value sets: the framework's dictionaries from 16-byte keys to values, kept
// in key order, with a modification counter that invalidates enumerators.
// Three classes differ only in their guard: a spin lock, a critical section
// that a client may hold across calls (ILockable), or none.
#ifndef TESSARK_VALUE_SET_H_
#define TESSARK_VALUE_SET_H_

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "tessark/enumerator.h"
#include "tessark/value.h"

namespace Korval::Tessark {

// {B3500CEC-E7AB-443C-A3BE-18564ADF9221}, "ValueSet"
constexpr GUID CLSID_ValueSet = {0xB3500CEC, 0xE7AB, 0x443C, {0xA3, 0xBE, 0x18, 0x56, 0x4A, 0xDF, 0x92, 0x21}};
// {F8F73952-B2D1-46B3-BDA6-2924F0EBFD68}: a second record of the same class.
constexpr GUID CLSID_ValueSet2 = {0xF8F73952, 0xB2D1, 0x46B3, {0xBD, 0xA6, 0x29, 0x24, 0xF0, 0xEB, 0xFD, 0x68}};
// {AAE91A72-35F8-4691-9566-0BD4E4E7B0BD}, "LockableValueSet"
constexpr GUID CLSID_LockableValueSet = {
    0xAAE91A72, 0x35F8, 0x4691, {0x95, 0x66, 0x0B, 0xD4, 0xE4, 0xE7, 0xB0, 0xBD}};
// {D0BCC845-0012-428E-BD6D-E00BD14A95B4}, "UnsafeValueSet"
constexpr GUID CLSID_UnsafeValueSet = {0xD0BCC845, 0x0012, 0x428E, {0xBD, 0x6D, 0xE0, 0x0B, 0xD1, 0x4A, 0x95, 0xB4}};

struct IValuePageWriter;
struct IValuePageReader;

// {08BF40CF-8A6D-494B-BDBF-DDECE2D2C206}
struct IDictionaryGUID : public ICollectionGUID {
  static constexpr GUID kIid = {0x08BF40CF, 0x8A6D, 0x494B, {0xBD, 0xBF, 0xDD, 0xEC, 0xE2, 0xD2, 0xC2, 0x06}};
  // An absent key answers 0x80500001 and leaves ppv untouched.
  virtual HRESULT STDMETHODCALLTYPE GetValueGUID(REFGUID key, REFIID riid, void** ppv) = 0;
  // The object must offer IValue; the set holds one reference on it.
  virtual HRESULT STDMETHODCALLTYPE SetValueGUID(REFGUID key, IUnknown* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValues(REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKeys(REFIID riid, void** ppv) = 0;
  // The first key in key order under which this very object is stored.
  virtual HRESULT STDMETHODCALLTYPE GetValueIdentifier(IUnknown* value, GUID* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValueData(REFGUID key, REFGUID type, void* data, int32_t size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValueData(REFGUID key, REFGUID type, const void* data, int32_t size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataType(REFGUID key, GUID* type) = 0;
};

// {554FCEBA-546A-4C03-A92B-013CE2D127CE}: the same table as IDictionaryGUID.
struct IValueSet : public IDictionaryGUID {
  static constexpr GUID kIid = {0x554FCEBA, 0x546A, 0x4C03, {0xA9, 0x2B, 0x01, 0x3C, 0xE2, 0xD1, 0x27, 0xCE}};
};

// {FB1BA7BD-FFB0-499E-AB81-7B49E0C9075E}
struct IValueSerializable : public IUnknown {
  static constexpr GUID kIid = {0xFB1BA7BD, 0xFFB0, 0x499E, {0xAB, 0x81, 0x7B, 0x49, 0xE0, 0xC9, 0x07, 0x5E}};
  virtual HRESULT STDMETHODCALLTYPE SerializeValue(IValuePageWriter* writer) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeserializeValue(IValuePageReader* reader) = 0;
};

// {0F6CA281-0A91-442A-8FC4-D0BA1F2D4F26}
struct IModifiedCounter : public IUnknown {
  static constexpr GUID kIid = {0x0F6CA281, 0x0A91, 0x442A, {0x8F, 0xC4, 0xD0, 0xBA, 0x1F, 0x2D, 0x4F, 0x26}};
  virtual HRESULT STDMETHODCALLTYPE GetModifiedCounter(int32_t* counter) = 0;
};

// {3B7DE56C-2E09-4EA1-A1E4-239BDA813C34}
struct IModifiable : public IUnknown {
  static constexpr GUID kIid = {0x3B7DE56C, 0x2E09, 0x4EA1, {0xA1, 0xE4, 0x23, 0x9B, 0xDA, 0x81, 0x3C, 0x34}};
  virtual HRESULT STDMETHODCALLTYPE TouchModified() = 0;
};

// {182E5A57-EE4E-4CBC-BE15-DC6BC6D8557D}
struct IClearable : public IUnknown {
  static constexpr GUID kIid = {0x182E5A57, 0xEE4E, 0x4CBC, {0xBE, 0x15, 0xDC, 0x6B, 0xC6, 0xD8, 0x55, 0x7D}};
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};

// {65C8DFB0-E5F7-47F2-BF84-7A8CCE9DFCEA}: holds the set's critical section
// across several calls; every Lock is matched by an Unlock on that thread.
struct ILockable : public IUnknown {
  static constexpr GUID kIid = {0x65C8DFB0, 0xE5F7, 0x47F2, {0xBF, 0x84, 0x7A, 0x8C, 0xCE, 0x9D, 0xFC, 0xEA}};
  virtual HRESULT STDMETHODCALLTYPE Lock() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
};

}  // namespace Korval::Tessark

#endif  // TESSARK_VALUE_SET_H_
