// Catching the tree builders' failure in this program: the library raises
// it in the form of the compiler that builds its callers, which our own
// catch does not see. The filter reads the throw information as that
// compiler's catch does (by the type's decorated name) and copies the
// thrown value.
#ifndef PROJECT_TESTS_CALLER_EXCEPTION_CATCH_H_
#define PROJECT_TESTS_CALLER_EXCEPTION_CATCH_H_

#include <windows.h>

#include <cstring>

#include "base/seh.h"
#include "project/project.h"
#include "project/src/caller_exception.h"

namespace project_test {

inline int g_caught_error = 0;

inline LONG ProjectErrorFilter(EXCEPTION_POINTERS* pointers) {
  using namespace project_ns;
  using namespace ms_exception_ns;
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode != kCode || record->NumberParameters != kParamCount ||
      record->ExceptionInformation[kParamMagic] != kMagic)
    return EXCEPTION_CONTINUE_SEARCH;
  const char* base = reinterpret_cast<const char*>(record->ExceptionInformation[kParamImageBase]);
  const auto* info = reinterpret_cast<const ThrowInfo*>(record->ExceptionInformation[kParamThrowInfo]);
  const auto* types = reinterpret_cast<const CatchableTypeArray*>(base + info->catchable_types);
  for (int32_t i = 0; i < types->count; ++i) {
    const auto* type = reinterpret_cast<const CatchableType*>(base + types->types[i]);
    const auto* descriptor = reinterpret_cast<const CallerTypeDescriptor*>(base + type->type);
    if (std::strcmp(descriptor->name, kErrorTypeName) != 0 || type->size != sizeof(Project_Error_Enum)) continue;
    std::memcpy(&g_caught_error, reinterpret_cast<const void*>(record->ExceptionInformation[kParamObject]),
                sizeof(g_caught_error));
    return EXCEPTION_EXECUTE_HANDLER;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// Runs `work`; true when it raised Project_Error_Enum, whose value goes to
// *error.
template <class Work>
bool CatchesProjectError(Work&& work, Project_Error_Enum* error) {
  g_caught_error = 0;
  if (seh_ns::Guarded(work, ProjectErrorFilter)) return false;
  *error = static_cast<Project_Error_Enum>(g_caught_error);
  return true;
}

}  // namespace project_test

#endif  // PROJECT_TESTS_CALLER_EXCEPTION_CATCH_H_
