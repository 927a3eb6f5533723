// The tree builders' failure reaches their caller as an exception of
// Microsoft's C++ compiler: the applications that call the library are
// built by it, and their catch sees nothing else (ours raise another code).
// The records below are that compiler's throw information for x64: every
// reference in them is an offset from the image base of the module that
// holds them, handed over with the exception.
#ifndef PROJECT_SRC_CALLER_EXCEPTION_H_
#define PROJECT_SRC_CALLER_EXCEPTION_H_

#include <windows.h>

#include <cstdint>

#include "project/project.h"

namespace project_ns {

inline constexpr DWORD kCallerExceptionCode = 0xE06D7363;  // "msc" | 0xE0000000
inline constexpr ULONG_PTR kCallerExceptionMagic = 0x19930520;
// The decorated type name of the enumeration, as the catch compares it.
inline constexpr char kErrorTypeName[] = ".?AW4Project_Error_Enum@@";

// A type as a catch names it: the type_info table of the catching runtime
// (a catch compares names, not this pointer), a spare word, the name.
struct CallerTypeDescriptor {
  const void* type_info_table;
  void* spare;
  char name[sizeof(kErrorTypeName)];
};

// One type the thrown object can be caught as; 1 in `properties`: a scalar,
// copied by its size.
struct CallerCatchableType {
  uint32_t properties;
  int32_t type;  // CallerTypeDescriptor
  int32_t member_displacement;
  int32_t base_displacement;
  int32_t table_displacement;
  int32_t size;
  int32_t copy_function;
};

struct CallerCatchableTypes {
  int32_t count;
  int32_t types[1];  // CallerCatchableType
};

struct CallerThrowInfo {
  uint32_t attributes;
  int32_t unwind_function;
  int32_t forward_compat;
  int32_t catchable_types;  // CallerCatchableTypes
};

// The parameters of the exception record: the magic word, the thrown
// object, the throw information and the image base its offsets start from.
enum : DWORD { kParamMagic, kParamObject, kParamThrowInfo, kParamImageBase, kParamCount };

// Raises `error` to the caller as that compiler's `throw error;` does.
[[noreturn]] void ThrowToCaller(Project_Error_Enum error);

}  // namespace project_ns

#endif  // PROJECT_SRC_CALLER_EXCEPTION_H_
