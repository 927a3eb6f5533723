// Component interfaces over the data tree: components that live on a node
// (object instance, node iterator, value container), the typed values,
// undo-recording writes and the outside list container. Nodes are addressed
// by the data tree's triple (iterator, path object, path text).
#ifndef KCOM_TREE_INTERFACES_H_
#define KCOM_TREE_INTERFACES_H_

#include <cstdint>

#include "kcom/kcom.h"
#include "rzlibbase/autosptr.h"
#include "veltra/veltra.h"

namespace veltra_ns {

// A value kept in a node by the caller's address, whatever binding the
// component has.
class T_Container : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x83AEEBB1, 0x45B4, 0x4087, {0xBB, 0xC9, 0x3B, 0x53, 0xE3, 0x70, 0xE6, 0x55}}, "veltra_ns::T_Container"};
  virtual int32_t Load(Veltra_Iterator iterator, Veltra_Path path, const char* text) = 0;
  virtual int32_t Store(Veltra_Iterator iterator, Veltra_Path path, const char* text) = 0;
  virtual int32_t Clear() = 0;
  virtual bool IsEmpty() = 0;
};

class T_AllocIterator : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xC999E248, 0xE64C, 0x44A0, {0xAD, 0x4B, 0xEE, 0xBD, 0x91, 0x65, 0xCF, 0xF3}}, "veltra_ns::T_AllocIterator"};
  // A new iterator on the component's node (the caller frees it), null
  // without a node.
  virtual Veltra_Iterator AllocIterator() = 0;
};

// A component stored at a node: made new there (Create) or read back
// (Open), let go with (Close) or without (Discard) success.
class T_ObjectInstance : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xCDD95ACF, 0xED53, 0x4833, {0xA1, 0xC8, 0xC7, 0xC6, 0xAC, 0x9B, 0xB1, 0x06}}, "veltra_ns::T_ObjectInstance"};
  virtual bool Discard() = 0;
  virtual bool Create(interface_kcom_ns::IDC_Unknown* context, Veltra_Iterator iterator, Veltra_Path path,
                      const char* text) = 0;
  virtual bool Close() = 0;
  virtual bool Open(Veltra_Iterator iterator, Veltra_Path path, const char* text) = 0;
};

}  // namespace veltra_ns

namespace libkcom_ns {

// Writes that are recorded for undo; each answers non-zero on success.
class T_VeltraUndoRecord : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xCF92B527, 0x9732, 0x4AC1, {0xAD, 0x0C, 0x24, 0x7F, 0x5C, 0x19, 0x37, 0x68}}, "libkcom_ns::T_VeltraUndoRecord"};
  virtual int32_t Write32Bit(Veltra_Iterator iterator, Veltra_Path path, const char* text, int32_t value) = 0;
  virtual int32_t WriteFloat(Veltra_Iterator iterator, Veltra_Path path, const char* text, double value) = 0;
  virtual int32_t WriteCString(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                               const char* value) = 0;
};

// The typed values. Set answers whether the value was taken; Get whether
// one could be delivered.
class T_32BitValue : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xDC27DC50, 0x6956, 0x426E, {0xB6, 0xDA, 0xC3, 0x88, 0x6D, 0x36, 0x9B, 0x03}}, "libkcom_ns::T_32BitValue"};
  virtual bool Set(int32_t value, interface_kcom_ns::IDC_Unknown* undo) = 0;
  virtual bool Get(int32_t* out) = 0;
};

class T_64BitValue : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xF475A126, 0xB7CB, 0x4A96, {0xAF, 0x3C, 0xE4, 0x1B, 0x60, 0xC1, 0xB3, 0xDC}}, "libkcom_ns::T_64BitValue"};
  virtual bool Set(int64_t value) = 0;
  virtual bool Get(int64_t* out) = 0;
};

class T_FloatValue : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x4CAEB4E9, 0xF8F0, 0x43A6, {0x9D, 0xE0, 0x02, 0xF7, 0x99, 0xAA, 0x53, 0x66}}, "libkcom_ns::T_FloatValue"};
  virtual bool Set(double value, interface_kcom_ns::IDC_Unknown* undo) = 0;
  virtual bool Get(double* out) = 0;
};

class T_CStrValue : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x3028695F, 0xC818, 0x43F3, {0xBB, 0x56, 0x85, 0xCA, 0x90, 0xD6, 0x0B, 0x85}}, "libkcom_ns::T_CStrValue"};
  virtual bool Set(const char* text, interface_kcom_ns::IDC_Unknown* undo) = 0;
  virtual bool Get(char* buffer, int32_t size) = 0;
  virtual int32_t Size() = 0;
};

// The class of the outside list container.
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_VeltraItcContainer = {
    {0x08E51A95, 0xD03D, 0x40F6, {0xB2, 0xA9, 0x7A, 0x4D, 0x8D, 0x9C, 0x5D, 0xC7}}, "libkcom_ns::GUID_VeltraItcContainer"};

}  // namespace libkcom_ns

namespace apputil_ns::libkcom_ns {

// An ordered list of component references.
class T_ContainerSmartVec : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x8EE09099, 0x4AB5, 0x4349, {0xA2, 0x9D, 0x9C, 0x42, 0xCD, 0x0C, 0x51, 0x24}},
      "apputil_ns::libkcom_ns::T_ContainerSmartVec"};
  virtual int32_t Count() = 0;
  // Takes over the reference in the holder; non-zero when appended (the
  // element is released at once otherwise).
  virtual int32_t Append(IDC_AutoSPtr<interface_kcom_ns::IDC_Unknown> element) = 0;
  // Non-zero with a new reference to the element at index in *out.
  virtual int32_t Get(interface_kcom_ns::IDC_Unknown** out, uint32_t index) = 0;
};

// Changes of the list; the first argument is an undo context (may be null).
class T_ContainerVecEdit : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x1B404D11, 0xF0CD, 0x4EC0, {0x9E, 0x35, 0xAD, 0x43, 0x6F, 0x75, 0x17, 0xAE}},
      "apputil_ns::libkcom_ns::T_ContainerVecEdit"};
  virtual int32_t Insert(interface_kcom_ns::IDC_Unknown* undo, uint32_t index,
                         IDC_AutoSPtr<interface_kcom_ns::IDC_Unknown> element) = 0;
  virtual int32_t Remove(interface_kcom_ns::IDC_Unknown* undo, uint32_t index, uint32_t count) = 0;
  virtual int32_t Clear(interface_kcom_ns::IDC_Unknown* undo) = 0;
  // 1 when the elements were moved.
  virtual int32_t Move(interface_kcom_ns::IDC_Unknown* undo, uint32_t from, uint32_t to, uint32_t count) = 0;
};

}  // namespace apputil_ns::libkcom_ns

#endif  // KCOM_TREE_INTERFACES_H_
