// The component model shared by the component libraries (panels, canvas)
// and the outside libraries that load them: 16-byte identifiers and their
// named records, the root interface whose five operations begin every
// interface table, and the small interfaces that every panel component
// shares. Objects are reference counted; a component is made by its class
// identifier and asked for further interfaces by their identifiers.
//
// Table order is fixed: the declarations below are in the order of the
// tables, the deleting destructor first.
#ifndef KCOM_KCOM_H_
#define KCOM_KCOM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace main_ns {
class T_Base;  // the outside application base
class T_Gui;   // the GUI toolkit's application gadget
}  // namespace main_ns

namespace interface_kcom_ns {

// An identifier in the Windows GUID layout.
struct IDC_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(IDC_GUID) == 16, "an identifier has 16 bytes");

// An identifier and the qualified name of what it names. Each library keeps
// one record per identifier in static data and compares against it.
struct IDC_NamedGUID {
  IDC_GUID guid;
  const char* name;
};
static_assert(sizeof(IDC_NamedGUID) == 24 && offsetof(IDC_NamedGUID, name) == 16,
              "a named identifier has 24 bytes");

// Equal when all four 32-bit words are; there is no order.
inline bool IsEqualGuid(const IDC_GUID& a, const IDC_GUID& b) {
  uint32_t wa[4], wb[4];
  memcpy(wa, &a, sizeof(wa));
  memcpy(wb, &b, sizeof(wb));
  return wa[0] == wb[0] && wa[1] == wb[1] && wa[2] == wb[2] && wa[3] == wb[3];
}

class IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, "interface_kcom_ns::IDC_Unknown"};

 protected:
  // The first slot, where the other compiler puts a virtual destructor:
  // destroys the object and, with bit 0 of `flags`, gives its memory back;
  // answers the object. Only the object's own last Release calls it. There
  // is no C++ destructor in the table: our build would give it two slots.
  virtual void* DeletingDestructor(uint32_t flags) = 0;
  ~IDC_Unknown() = default;

 public:
  // 0 with *out set to an interface whose count was raised, -1 with *out
  // unchanged when the interface is not offered.
  virtual int32_t QueryInterface(const IDC_GUID* id, IDC_Unknown** out) = 0;
  // The count after the increment.
  virtual uint32_t AddRef() = 0;
  // 0 when the object was destroyed, else the count left.
  virtual uint32_t Release() = 0;
  // The record of the object's class.
  virtual void ReadGuid(IDC_NamedGUID* out) {
    if (out != nullptr) *out = kId;
  }
};

}  // namespace interface_kcom_ns

namespace libkcom_ns {

// Copies the class record and answers true.
class T_ReadGuid : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xEF00414D, 0x8289, 0x40C9, {0x82, 0x04, 0x90, 0xB0, 0xA8, 0xBB, 0xAA, 0x22}}, "libkcom_ns::T_ReadGuid"};
  virtual bool ReadClass(interface_kcom_ns::IDC_NamedGUID* out) = 0;
};

}  // namespace libkcom_ns

namespace main_ns::kcom_ns {

// How an owner gives a component a counted reference to itself.
class T_Bind : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x085E5932, 0x0076, 0x4E85, {0xA7, 0x78, 0x31, 0x8A, 0x63, 0xCC, 0x3D, 0x1F}}, "main_ns::kcom_ns::T_Bind"};
  // 0 when the key is accepted and the object taken, -1 when the key is
  // refused.
  virtual int32_t Bind(const interface_kcom_ns::IDC_GUID* key, interface_kcom_ns::IDC_Unknown* object) = 0;
};

class T_GetBase : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0xCF8D75A6, 0xD4BF, 0x4B4F, {0xA2, 0xB5, 0xFA, 0x33, 0xFF, 0xF0, 0x3C, 0x91}}, "main_ns::kcom_ns::T_GetBase"};
  // The application base, which may be null.
  virtual main_ns::T_Base* GetBase() = 0;
};

class T_MakeGui : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x4EAB5A20, 0x8D1D, 0x4D1B, {0xAF, 0x9F, 0x8E, 0x87, 0xE3, 0xCF, 0x4C, 0xE7}}, "main_ns::kcom_ns::T_MakeGui"};
  // A new gadget owned by the caller, null on failure.
  virtual main_ns::T_Gui* MakeGui() = 0;
};

}  // namespace main_ns::kcom_ns

// Identifiers that name no interface.
namespace kcom_ns {

// The key under which a component is bound to the application base.
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_MainBase = {
    {0xEF179731, 0x680D, 0x42C9, {0x98, 0xA2, 0xBC, 0x01, 0x45, 0x6A, 0xBB, 0xE7}}, "kcom_ns::GUID_MainBase"};
// Asked of a model component, each makes a new T_MakeGui object: its
// settings editor, its run-time GUI maker.
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_ModelSettings = {
    {0x675573EE, 0xE873, 0x4774, {0xBE, 0x9D, 0x85, 0x63, 0x1F, 0xF1, 0xFE, 0x59}}, "kcom_ns::GUID_ModelSettings"};
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_ModelSpecifyGui = {
    {0xA1F86D80, 0x4BDC, 0x4D5A, {0xA7, 0xB9, 0x5D, 0xFE, 0x65, 0x18, 0x85, 0x48}}, "kcom_ns::GUID_ModelSpecifyGui"};

}  // namespace kcom_ns

#endif  // KCOM_KCOM_H_
