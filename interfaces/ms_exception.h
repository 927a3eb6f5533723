// A C++ exception as code built by Microsoft's compiler raises it on x64:
// a structured exception of its own code whose four parameters are the
// form's version, the thrown object, the throw information and the image
// base that every reference inside the throw information is an offset from
// (those records live in the thrower's image). Our code raises its own
// exceptions in another form, so each side meets the other's only through
// these records: the project library throws in this form to its callers,
// and the guard around calls into outside code takes it.
#ifndef INTERFACES_MS_EXCEPTION_H_
#define INTERFACES_MS_EXCEPTION_H_

#include <cstddef>
#include <cstdint>

namespace ms_exception_ns {

inline constexpr uint32_t kCode = 0xE06D7363;  // 'msc' | 0xE0000000

// The versions of the form that name an object and its throw information.
inline constexpr uintptr_t kMagic = 0x19930520;
inline constexpr uintptr_t kMagicNoexceptTypes = 0x19930521;
inline constexpr uintptr_t kMagicLatest = 0x19930522;

// The parameters of the exception record.
enum : uint32_t { kParamMagic, kParamObject, kParamThrowInfo, kParamImageBase, kParamCount };

// A type as a catch names it: the type_info table of the catching runtime
// (a catch compares names, not this pointer), a spare word, the decorated
// name (".?AV...@@"), of the length the name has.
template <size_t kNameSize>
struct TypeDescriptor {
  const void* type_info_table;
  void* spare;
  char name[kNameSize];
};
// Where the name begins in any TypeDescriptor.
inline constexpr size_t kTypeDescriptorNameOffset = 2 * sizeof(void*);

// One type the thrown object can be caught as; 1 in `properties`: a scalar,
// copied by its size.
struct CatchableType {
  uint32_t properties;
  int32_t type;  // TypeDescriptor
  int32_t member_displacement;
  int32_t base_displacement;
  int32_t table_displacement;
  int32_t size;
  int32_t copy_function;
};

// The types the object can be caught as, the thrown type's own first.
struct CatchableTypeArray {
  int32_t count;
  int32_t types[1];  // CatchableType
};

struct ThrowInfo {
  uint32_t attributes;
  // The object's destructor (0: none), called with the object alone; the
  // catch that takes the exception ends the object through it once.
  int32_t unwind_function;
  int32_t forward_compat;
  int32_t catchable_types;  // CatchableTypeArray
};

// The destructor an unwind_function offset names.
using ObjectDestructor = void (*)(void* object);

}  // namespace ms_exception_ns

#endif  // INTERFACES_MS_EXCEPTION_H_
