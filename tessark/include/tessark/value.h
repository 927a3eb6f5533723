// Values: one typed datum per component object. A value holds a type
// identifier and an opaque payload; it is read back only as the stored type
// and exact size, never converted.
#ifndef TESSARK_VALUE_H_
#define TESSARK_VALUE_H_

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "tessark/object.h"

namespace Korval::Tessark {

// The framework's named value types. Any identifier may serve as a type; only
// the two float types change behaviour (they compare numerically).
constexpr GUID ValueType_GUID = {0xA7667EE9, 0x3A90, 0x4233, {0xB9, 0x9B, 0x8D, 0xE6, 0x8A, 0x06, 0xEE, 0x5A}};
constexpr GUID ValueType_SINT32 = {0x524C24DD, 0xBCBE, 0x452A, {0x8C, 0x66, 0x8D, 0x0E, 0x00, 0x71, 0xEB, 0xDA}};
constexpr GUID ValueType_SINT16 = {0x4BAFC7DE, 0x6DA8, 0x4E32, {0x85, 0x25, 0x1D, 0xCE, 0x03, 0xA6, 0x11, 0x73}};
constexpr GUID ValueType_SINT8 = {0x2A3D838F, 0x4DFB, 0x4F63, {0x97, 0xA8, 0xF9, 0xF5, 0x19, 0x53, 0xA7, 0x2E}};
constexpr GUID ValueType_SINT64 = {0x8DC2C7FF, 0x0155, 0x4523, {0xA1, 0xDF, 0x2E, 0x92, 0xC5, 0xB9, 0xFB, 0x5F}};
constexpr GUID ValueType_FLOAT32 = {0x7DB084EB, 0xE4BE, 0x4471, {0x9A, 0xF8, 0xB4, 0x83, 0x9B, 0x3C, 0xB0, 0x18}};
constexpr GUID ValueType_FLOAT64 = {0xFE562FC0, 0xE8EF, 0x4716, {0xB3, 0xE2, 0x00, 0xCC, 0x38, 0xBD, 0x99, 0x15}};
constexpr GUID ValueType_CharString = {0x012D8865, 0x2985, 0x43ED, {0xB7, 0x55, 0x5C, 0x2E, 0xDA, 0xAF, 0xC0, 0x7E}};
constexpr GUID ValueType_UniString = {0x5FC2151B, 0x2DB0, 0x4D7C, {0x94, 0x9E, 0xDC, 0x84, 0x9E, 0x7C, 0x63, 0x47}};
constexpr GUID ValueType_Container = {0x93601B8D, 0x89F7, 0x481F, {0xA1, 0x86, 0x87, 0xD3, 0x35, 0xBC, 0x56, 0x7E}};
constexpr GUID ValueType_Node = {0x014D6174, 0x0F9F, 0x4D7C, {0xB7, 0x76, 0x92, 0x6A, 0xE8, 0x62, 0x4F, 0xB3}};
constexpr GUID ValueType_Point2D_SINT32 = {
    0x80B627A5, 0xA5B7, 0x444A, {0x92, 0xF3, 0xD2, 0xD2, 0x29, 0x34, 0x88, 0x57}};
constexpr GUID ValueType_Point2D_FLOAT32 = {
    0xD7318E81, 0x8620, 0x4B8A, {0x96, 0xF0, 0x74, 0xA2, 0xD2, 0xBB, 0x8E, 0xC6}};
constexpr GUID ValueType_CubicBezier1D_FLOAT32 = {
    0xFAD68231, 0x106A, 0x417E, {0x9B, 0x60, 0xBF, 0xB9, 0x0F, 0xC9, 0x76, 0x9F}};
constexpr GUID ValueType_CubicBezier2D_FLOAT32 = {
    0x439F263C, 0xA8C6, 0x490F, {0xB7, 0xA8, 0x74, 0x04, 0xC6, 0xCF, 0xB2, 0xAC}};
constexpr GUID ValueType_CubicBezier3D_FLOAT32 = {
    0x25786903, 0x8FED, 0x4258, {0x92, 0x19, 0x22, 0x0D, 0x90, 0xA8, 0xCC, 0x2D}};
constexpr GUID ValueType_StatusProperty = {
    0x706833C9, 0x7240, 0x4226, {0x91, 0x26, 0x10, 0x28, 0x5C, 0x97, 0xFE, 0x83}};
constexpr GUID ValueType_ProfileProperty = {
    0x607A03BE, 0xC79F, 0x474C, {0x89, 0xF9, 0x01, 0x93, 0x04, 0x7D, 0x1D, 0x33}};

// {EB745675-051D-4863-BBAB-A0EC187CF425}, "Value"
constexpr GUID CLSID_Value = {0xEB745675, 0x051D, 0x4863, {0xBB, 0xAB, 0xA0, 0xEC, 0x18, 0x7C, 0xF4, 0x25}};
// {8DFE7961-F0BA-4A8A-9202-A0AF7B9B0A57}, "Read-Only Value"
constexpr GUID CLSID_ReadOnlyValue = {0x8DFE7961, 0xF0BA, 0x4A8A, {0x92, 0x02, 0xA0, 0xAF, 0x7B, 0x9B, 0x0A, 0x57}};

// {389A1174-F380-4CCA-A15E-46248F36AA4E}
struct IValue : public IUnknown {
  static constexpr GUID kIid = {0x389A1174, 0xF380, 0x4CCA, {0xA1, 0x5E, 0x46, 0x24, 0x8F, 0x36, 0xAA, 0x4E}};
  // The payload's byte count; a null buffer with size 0 only asks for it.
  // With a buffer, size must be the payload size exactly.
  virtual HRESULT STDMETHODCALLTYPE GetValue(REFGUID type, void* data, int32_t size) = 0;
  // GUID_NULL as the type (with no data) empties the value.
  virtual HRESULT STDMETHODCALLTYPE SetValue(REFGUID type, const void* data, int32_t size) = 0;
  // GUID_NULL while the value holds nothing.
  virtual HRESULT STDMETHODCALLTYPE GetType(GUID* type) = 0;
};
inline constexpr const GUID& IID_IValue = IValue::kIid;

// {27A9CF91-40E4-47FB-98A4-5FBB8BDF76B0}
struct INamedObject : public IUnknown {
  static constexpr GUID kIid = {0x27A9CF91, 0x40E4, 0x47FB, {0x98, 0xA4, 0x5F, 0xBB, 0x8B, 0xDF, 0x76, 0xB0}};
  // A null text stores the empty text.
  virtual HRESULT STDMETHODCALLTYPE SetName(const char* name) = 0;
  // The name's length. A null buffer only asks for it; a capacity below the
  // length empties the buffer (when it has room for that) and answers
  // E_INVALIDARG; a terminator follows only where the capacity exceeds it.
  virtual HRESULT STDMETHODCALLTYPE GetName(char* buffer, int32_t capacity) = 0;
};

// {4EB7A24D-6576-4D22-965B-E44DBEEAB1EC}
struct IComparable : public IUnknown {
  static constexpr GUID kIid = {0x4EB7A24D, 0x6576, 0x4D22, {0x96, 0x5B, 0xE4, 0x4D, 0xBE, 0xEA, 0xB1, 0xEC}};
  // A positive result: this value sorts after the other.
  virtual HRESULT STDMETHODCALLTYPE Compare(IUnknown* other, int32_t* result) = 0;
};

// {4D6ECFF8-DE40-4957-8E96-1D0B0C057C0E}
struct ICloneable : public IUnknown {
  static constexpr GUID kIid = {0x4D6ECFF8, 0xDE40, 0x4957, {0x8E, 0x96, 0x1D, 0x0B, 0x0C, 0x05, 0x7C, 0x0E}};
  virtual HRESULT STDMETHODCALLTYPE Clone(REFIID riid, void** ppv) = 0;
};

// {42B250EE-A9B9-4127-BCDD-0E0CD9153D20}
struct IValueBuffer : public IUnknown {
  static constexpr GUID kIid = {0x42B250EE, 0xA9B9, 0x4127, {0xBC, 0xDD, 0x0E, 0x0C, 0xD9, 0x15, 0x3D, 0x20}};
  // Unlocked: the pointer stays valid until the value is next assigned,
  // resized or cleared.
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(void** data, int64_t* size) = 0;
};

// {9B8CDCE1-70DB-4DBA-BCA8-1253C9CE77BC}, also answered under
// {252F6C08-CABB-4511-823E-F24F3AEFD82C}. A byte array with explicit indices:
// there is no stream position.
struct IValueStream : public IUnknown {
  static constexpr GUID kIid = {0x9B8CDCE1, 0x70DB, 0x4DBA, {0xBC, 0xA8, 0x12, 0x53, 0xC9, 0xCE, 0x77, 0xBC}};
  static constexpr GUID kIid2 = {0x252F6C08, 0xCABB, 0x4511, {0x82, 0x3E, 0xF2, 0x4F, 0x3A, 0xEF, 0xD8, 0x2C}};
  virtual HRESULT STDMETHODCALLTYPE Read(void* data, uint64_t size, uint64_t* done) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* data, uint64_t size, uint64_t* done) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(uint64_t size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(int64_t position, int32_t origin) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAccessFlags(uint32_t* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(void* destination, uint64_t start, uint64_t size) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyFrom(const void* source, uint64_t start, uint64_t size) = 0;
};

// New values through CreateClassObject.
HRESULT CreateValue(IValue** value);
HRESULT CreateReadOnlyValue(IValue** value);

// The rules of GetName and GetObjectName over a fixed text. `emptyOnShort`
// writes an empty text into a too small buffer (GetName does, GetObjectName
// does not).
HRESULT CopyNameText(const char* text, size_t length, char* buffer, int32_t capacity, bool emptyOnShort);

}  // namespace Korval::Tessark

#endif  // TESSARK_VALUE_H_
