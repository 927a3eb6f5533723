// The tree builders' failure reaches their caller as an exception of
// Microsoft's C++ compiler (interfaces/ms_exception.h): the applications
// that call the library are built by it, and their catch sees nothing else
// (ours raise another code).
#ifndef PROJECT_SRC_CALLER_EXCEPTION_H_
#define PROJECT_SRC_CALLER_EXCEPTION_H_

#include <windows.h>

#include <cstdint>

#include "ms_exception.h"
#include "project/project.h"

namespace project_ns {

// The decorated type name of the enumeration, as the catch compares it.
inline constexpr char kErrorTypeName[] = ".?AW4Project_Error_Enum@@";
using CallerTypeDescriptor = ms_exception_ns::TypeDescriptor<sizeof(kErrorTypeName)>;

// Raises `error` to the caller as that compiler's `throw error;` does.
[[noreturn]] void ThrowToCaller(Project_Error_Enum error);

}  // namespace project_ns

#endif  // PROJECT_SRC_CALLER_EXCEPTION_H_
