/*
 * Keeps one scalar either in the object, as a kind with its number or text, or in a data-tree node
 * once Open has bound an iterator, a path or both. The typed reads and writes and Size ask Bound()
 * first: a local value is converted from kind_, a bound one goes to the node and leaves the
 * conversion to the tree. Load and Store instead copy between the local value and a node the
 * caller names, whatever the binding. Open refuses a second binding until Close has ended the
 * first. The work runs inside CalledOperation, whose first argument is the answer when something
 * raises.
 */
#include "multi_data_value.h"

#include <climits>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/export_boundary.h"
#include "base/format.h"
#include "base/number_text.h"
#include "base/mempool.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;

kcom::T_ClassLock g_lock;

// Sizes from which the text forms fit (the answer must exceed them).
constexpr int32_t kInt32TextSize = 16;
constexpr int32_t kWideTextSize = 64;

// Truncation toward zero; a double outside the range (or NaN) gives the
// lowest value, as the processor's conversion does, instead of undefined
// behaviour.
template <class Integer>
Integer Truncate(double value) {
  constexpr double kLow = static_cast<double>(std::numeric_limits<Integer>::min());
  // Taken from the lowest value, which is a power of two and exact as a double; the int64 maximum,
  // 2^63 - 1, is not and would round up to 2^63.
  constexpr double kHigh = -kLow;  // 2^31 or 2^63, the first value out of range
  // The test is written as a negated "in range" so that NaN, which fails every comparison, lands
  // here too. For int32 the lower bound is -2147483649, so -2147483648.5 still passes and
  // truncates to -2147483648. For int64, subtracting 1.0 changes nothing at that size; -2^63
  // itself is then caught here and gives the same lowest value.
  if (!(value > kLow - 1.0 && value < kHigh)) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(value);
}

void EmptyText(char* buffer, int32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
}

}  // namespace

kcom::T_ClassLock& T_MultiDataValue::ClassLock() { return g_lock; }

// The text buffer outlives a change of kind, so it is freed here whatever kind_ says.
T_MultiDataValue::~T_MultiDataValue() { IDL_FreeVec(text_); }

bool T_MultiDataValue::Set(int32_t value, IDC_Unknown* undo) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // A local write replaces value and kind and does not look at the undo context; only writes to
    // a node are recorded.
    if (!Bound()) {
      value_.i32 = value;
      kind_ = kInt32;
      return true;
    }
    return WriteBound(
        undo, [&] { return Veltra_Set32Bit_tpsi(iterator_.get(), path_.get(), nullptr, value); },
        [&](libkcom_ns::T_VeltraUndoRecord* record) {
          // The undo record is the caller's (outside code's): one that raised is a failed write.
          return seh_ns::TryOutside([&] { return record->Write32Bit(iterator_.get(), path_.get(), nullptr, value); }).value_or(false);
        });
  });
}

// This interface passes no undo context, so a bound write goes straight to the node. A failure
// empties the value, as in WriteBound.
bool T_MultiDataValue::Set(int64_t value) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!Bound()) {
      value_.i64 = value;
      kind_ = kInt64;
      return true;
    }
    if (Veltra_Set64Bit_tpsq(iterator_.get(), path_.get(), nullptr, value) != 0) return true;
    kind_ = kEmpty;
    return false;
  });
}

bool T_MultiDataValue::Set(double value, IDC_Unknown* undo) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!Bound()) {
      value_.f64 = value;
      kind_ = kDouble;
      return true;
    }
    return WriteBound(
        undo, [&] { return Veltra_SetFloat_tpsf(iterator_.get(), path_.get(), nullptr, value); },
        [&](libkcom_ns::T_VeltraUndoRecord* record) {
          return seh_ns::TryOutside([&] { return record->WriteFloat(iterator_.get(), path_.get(), nullptr, value); }).value_or(false);
        });
  });
}

bool T_MultiDataValue::Set(const char* text, IDC_Unknown* undo) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // A null text is stored as an empty one: the kind becomes kText, Size() gives 0 and the number
    // reads give 0.
    const char* value = text != nullptr ? text : "";
    if (Bound()) {
      return WriteBound(
          undo, [&] { return Veltra_SetCString_tpss(iterator_.get(), path_.get(), nullptr, value); },
          [&](libkcom_ns::T_VeltraUndoRecord* record) {
            return seh_ns::TryOutside([&] { return record->WriteCString(iterator_.get(), path_.get(), nullptr, value); }).value_or(false);
          });
    }
    const size_t length = strlen(value);
    // The result goes to a local first: when the allocation fails, text_ still holds the old
    // pointer for the destructor to free, and only the kind turns empty.
    char* grown = static_cast<char*>(IDL_ReAllocVec(text_, length + 1, 0));
    if (grown == nullptr) {
      kind_ = kEmpty;
      return false;
    }
    text_ = grown;
    memcpy(text_, value, length + 1);
    kind_ = kText;
    return true;
  });
}

// Asks the undo context for the record interface: when it answers, the record alone does the
// write, otherwise the direct call does, so a value is not written twice. The record's reference
// is held until its call is over.
template <class Direct, class Recorded>
bool T_MultiDataValue::WriteBound(IDC_Unknown* undo, Direct direct, Recorded recorded) {
  int written;
  if (IDC_AutoSPtr<libkcom_ns::T_VeltraUndoRecord> record = kcom::QueryAs<libkcom_ns::T_VeltraUndoRecord>(undo)) {
    written = recorded(record.Get());
  } else {
    written = direct();
  }
  if (written != 0) return true;
  // Only the kind is emptied; the binding stays, so a later write can still reach the node.
  kind_ = kEmpty;
  return false;
}

// How each number type reads the node and converts the other kinds.
template <class T>
struct NumberRules;

template <>
struct NumberRules<int32_t> {
  static int Read(Veltra_Iterator iterator, Veltra_Path path, int32_t* out) {
    return Veltra_Read32Bit_tpsi(iterator, path, nullptr, out);
  }
  // Keeps the low 32 bits and does not clamp: 0x100000005 gives 5.
  static int32_t FromInt64(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
  static int32_t FromDouble(double value) { return Truncate<int32_t>(value); }
  // Reads the leading number and ignores the rest: "12ab" gives 12, "-3.5" gives -3, and a text
  // without a number gives 0.
  static int32_t FromText(const char* text) { return static_cast<int32_t>(atol(text)); }
};

template <>
struct NumberRules<int64_t> {
  static int Read(Veltra_Iterator iterator, Veltra_Path path, int64_t* out) {
    return Veltra_Read64Bit_tpsq(iterator, path, nullptr, out);
  }
  static int64_t FromInt64(int64_t value) { return value; }
  static int64_t FromDouble(double value) { return Truncate<int64_t>(value); }
  static int64_t FromText(const char* text) { return _atoi64(text); }
};

template <>
struct NumberRules<double> {
  static int Read(Veltra_Iterator iterator, Veltra_Path path, double* out) {
    return Veltra_ReadFloat_tpsf(iterator, path, nullptr, out);
  }
  // Beyond 2^53 not every integer has a double, so the result may be rounded: 2^53 + 1 becomes
  // 2^53.
  static double FromInt64(int64_t value) { return static_cast<double>(value); }
  static double FromDouble(double value) { return value; }
  static double FromText(const char* text) { return AtofC(text); }
};

// Shared by the three number reads; NumberRules<T> supplies the node read and the conversions. The
// output is zeroed before anything else, so an empty local value answers false with 0 in *out.
template <class T>
bool T_MultiDataValue::GetNumber(T* out) {
  using Rules = NumberRules<T>;
  if (out == nullptr) return false;
  *out = 0;
  if (Bound()) return Rules::Read(iterator_.get(), path_.get(), out) != 0;
  switch (kind_) {
    case kInt32:
      // Sign-extended first: an int32 reads the same in every type.
      *out = Rules::FromInt64(value_.i32);
      return true;
    case kInt64:
      *out = Rules::FromInt64(value_.i64);
      return true;
    case kDouble:
      *out = Rules::FromDouble(value_.f64);
      return true;
    // Set gives the value this kind only after text_ holds a terminated copy, so the pointer is
    // not null here.
    case kText:
      *out = Rules::FromText(text_);
      return true;
    default:
      return false;
  }
}

bool T_MultiDataValue::Get(int32_t* out) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GetNumber(out); });
}
bool T_MultiDataValue::Get(int64_t* out) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GetNumber(out); });
}
bool T_MultiDataValue::Get(double* out) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GetNumber(out); });
}

// A bound read hands buffer and size to the tree unchecked. A local read that is refused leaves an
// empty string in the buffer if there is room for one.
bool T_MultiDataValue::Get(char* buffer, int32_t size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (Bound()) return Veltra_ReadString_tpssi(iterator_.get(), path_.get(), nullptr, buffer, size) != 0;
    if (buffer == nullptr) return false;
    switch (kind_) {
      case kInt32:
        // The limit depends on the kind, not on the digits: -42 is refused in 16 bytes and written
        // in 17.
        if (size <= kInt32TextSize) break;
        FormatStringN(buffer, static_cast<size_t>(size), "%d", value_.i32);
        return true;
      case kInt64:
        if (size <= kWideTextSize) break;
        FormatStringN(buffer, static_cast<size_t>(size), "%Ld", value_.i64);
        return true;
      case kDouble:
        if (size <= kWideTextSize) break;
        FormatStringN(buffer, static_cast<size_t>(size), "%f", value_.f64);
        return true;
      case kText:
        // A negative size is sorted out before the cast, which would turn it into a huge one. The
        // terminator needs room as well: "12ab" has length 4 and takes a buffer of 5.
        if (size < 0 || strlen(text_) >= static_cast<size_t>(size)) break;
        memcpy(buffer, text_, strlen(text_) + 1);
        return true;
      default:
        break;
    }
    EmptyText(buffer, size);
    return false;
  });
}

// The answer is not yet a sufficient buffer size for a local value: Get wants at least one byte
// more, since the number limits must be exceeded and a text's length leaves out its terminator.
int32_t T_MultiDataValue::Size() {
  return seh_ns::CalledOperation(0, [&]() -> int32_t {
    if (Bound()) {
      int size = 0;
      return Veltra_ReadSize_tpsi(iterator_.get(), path_.get(), nullptr, &size) != 0 ? size : 0;
    }
    switch (kind_) {
      case kInt32:
        return kInt32TextSize;
      case kInt64:
      case kDouble:
        return kWideTextSize;
      case kText:
        return static_cast<int32_t>(strlen(text_));
      default:
        return 0;
    }
  });
}

int32_t T_MultiDataValue::Load(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return seh_ns::CalledOperation(0, [&]() -> int32_t {
    // Emptied before the first step that can fail, so a failed load does not leave the former
    // value behind.
    kind_ = kEmpty;
    kcom::TypeHolder type(Veltra_AllocType_tps(iterator, path, text));
    if (!type) return 0;
    char name[16] = {};
    if (Veltra_ReadString_ysi(type.get(), name, sizeof(name)) != 1) return 0;
    int read = 0;
    // The node's type name picks the reader. Any other type, a string for one, matches no branch,
    // so the answer is 0 and the value stays empty.
    if (strcmp(name, "int") == 0) {
      int value = 0;
      read = Veltra_Read32Bit_tpsi(iterator, path, text, &value);
      value_.i32 = value;
      if (read != 0) kind_ = kInt32;
    } else if (strcmp(name, "quad") == 0) {
      int64_t value = 0;
      read = Veltra_Read64Bit_tpsq(iterator, path, text, &value);
      value_.i64 = value;
      if (read != 0) kind_ = kInt64;
    } else if (strcmp(name, "float") == 0) {
      double value = 0;
      read = Veltra_ReadFloat_tpsf(iterator, path, text, &value);
      value_.f64 = value;
      if (read != 0) kind_ = kDouble;
    }
    return read;
  });
}

// Writes the local value to the node given by the arguments, not to the bound one. Text and empty
// values write nothing and answer 0.
int32_t T_MultiDataValue::Store(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return seh_ns::CalledOperation(0, [&]() -> int32_t {
    switch (kind_) {
      case kInt32:
        return Veltra_Set32Bit_tpsi(iterator, path, text, value_.i32);
      case kInt64:
        return Veltra_Set64Bit_tpsq(iterator, path, text, value_.i64);
      case kDouble:
        return Veltra_SetFloat_tpsf(iterator, path, text, value_.f64);
      default:
        return 0;
    }
  });
}

int32_t T_MultiDataValue::Clear() {
  return seh_ns::CalledOperation(0, [&]() -> int32_t {
    // Only the kind changes: the text buffer is kept for the next Set, and neither the binding nor
    // the bound node is touched.
    kind_ = kEmpty;
    return 1;
  });
}

// Tells about kind_ alone. Open and successful bound writes leave it as it was, so it does not say
// whether the bound node holds a value.
bool T_MultiDataValue::IsEmpty() { return kind_ == kEmpty; }

bool T_MultiDataValue::Discard() { return false; }

// Makes no node: it answers whether the address is still free, and false when the value is bound
// or no address is given.
bool T_MultiDataValue::Create(IDC_Unknown*, Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (Bound() || (iterator == nullptr && path == nullptr && text == nullptr)) return false;
    return Veltra_IsExists_tps(iterator, path, text) == 0;
  });
}

// Drops the local value along with the binding; the node keeps what was written to it.
bool T_MultiDataValue::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    kind_ = kEmpty;
    iterator_.reset();
    path_.reset();
    return true;
  });
}

bool T_MultiDataValue::Open(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (Bound()) return false;
    const bool node_itself = path == nullptr && text == nullptr;
    if (iterator == nullptr && node_itself) return false;
    // Clone and path are built in locals and moved into the members last, so any failure leaves
    // the value unbound. Cloning gives the value an iterator of its own, apart from the caller's.
    kcom::IteratorHolder clone;
    if (iterator != nullptr) {
      clone.reset(Veltra_Clone_t(iterator));
      if (!clone) return false;
    }
    kcom::PathHolder bound_path;
    if (!node_itself) {
      bound_path.reset(Veltra_AllocPath_ps(path, text));
      // Not half bound: without its path the value stays unbound.
      if (!bound_path) return false;
    }
    iterator_ = std::move(clone);
    path_ = std::move(bound_path);
    return true;
  });
}

}  // namespace spfgui_ns
