// The multi data value: one scalar (int32, int64, double or text) read and
// written through four typed interfaces, converted on reading; kept in the
// object or, once bound, in a data-tree node, with writes recorded through
// the caller's undo record when it offers one. Made inside the library only.
#ifndef SPFGUI_SRC_MULTI_DATA_VALUE_H_
#define SPFGUI_SRC_MULTI_DATA_VALUE_H_

#include "kcom/component.h"
#include "kcom/tree_holders.h"
#include "kcom/tree_interfaces.h"

namespace libkcom_ns {
inline constexpr interface_kcom_ns::IDC_NamedGUID GUID_MultiDataValue = {
    {0x286BAFE3, 0xCF35, 0x4172, {0xB5, 0x14, 0x42, 0xC5, 0x3A, 0xE0, 0x5E, 0x06}}, "libkcom_ns::GUID_MultiDataValue"};
}  // namespace libkcom_ns

namespace spfgui_ns {

class T_MultiDataValue
    : public kcom::TComponent<T_MultiDataValue, libkcom_ns::T_32BitValue, libkcom_ns::T_64BitValue,
                              libkcom_ns::T_FloatValue, libkcom_ns::T_CStrValue, veltra_ns::T_Container,
                              veltra_ns::T_ObjectInstance> {
 public:
  enum Kind : int32_t { kEmpty = 0, kInt32 = 1, kInt64 = 2, kDouble = 3, kText = 4 };

  static const interface_kcom_ns::IDC_NamedGUID& ClassRecord() { return libkcom_ns::GUID_MultiDataValue; }
  static kcom::T_ClassLock& ClassLock();
  // The class identifier is not among the answers.
  static constexpr bool kAnswersClassId = false;

  ~T_MultiDataValue() override;

  bool Set(int32_t value, interface_kcom_ns::IDC_Unknown* undo) override;
  bool Get(int32_t* out) override;
  bool Set(int64_t value) override;
  bool Get(int64_t* out) override;
  bool Set(double value, interface_kcom_ns::IDC_Unknown* undo) override;
  bool Get(double* out) override;
  bool Set(const char* text, interface_kcom_ns::IDC_Unknown* undo) override;
  bool Get(char* buffer, int32_t size) override;
  int32_t Size() override;

  int32_t Load(Veltra_Iterator iterator, Veltra_Path path, const char* text) override;
  int32_t Store(Veltra_Iterator iterator, Veltra_Path path, const char* text) override;
  int32_t Clear() override;
  bool IsEmpty() override;

  bool Discard() override;
  bool Create(interface_kcom_ns::IDC_Unknown* context, Veltra_Iterator iterator, Veltra_Path path,
              const char* text) override;
  bool Close() override;
  bool Open(Veltra_Iterator iterator, Veltra_Path path, const char* text) override;

  Kind kind() const { return kind_; }

 private:
  bool Bound() const { return iterator_ || path_; }
  // A bound write of int32, double or text: through the undo record when
  // the context offers one; a failure empties the value.
  template <class T>
  bool GetNumber(T* out);
  template <class Direct, class Recorded>
  bool WriteBound(interface_kcom_ns::IDC_Unknown* undo, Direct direct, Recorded recorded);

  Kind kind_ = kEmpty;
  union {
    int32_t i32;
    int64_t i64;
    double f64;
  } value_ = {};
  char* text_ = nullptr;  // process heap
  kcom::IteratorHolder iterator_;
  kcom::PathHolder path_;
};

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_MULTI_DATA_VALUE_H_
