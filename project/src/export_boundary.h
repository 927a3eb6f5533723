// The export boundary of the project library: how each export runs its
// operation. Every form runs inside the structured-exception guard whose
// installed filter (the crash reporter) sees a fault; no C++ exception
// leaves an export except the tree builders' Project_Error_Enum, which their
// callers catch by design, in the form of the compiler that builds them
// (caller_exception.h).
//
//  - PlainExport (base/export_boundary.h): the operation answers through
//    its result alone (making nodes and handles, the protocol); a fault or a
//    C++ exception answers the failure value.
//  - HandleExport: the last error is set to 0 first, then as PlainExport;
//    the operation may set another code itself.
//  - TreeBuilderExport: the last error is set to 0, the builder runs, and a
//    failed step (Project_Error_Enum or any other C++ exception, an outside
//    library's too, which the border's guard turns into ours at the call,
//    base/outside_call.h) is raised to the caller as Project_Error_Step
//    outside the guard; a fault answers 0.
#ifndef PROJECT_SRC_EXPORT_BOUNDARY_H_
#define PROJECT_SRC_EXPORT_BOUNDARY_H_

#include <type_traits>
#include <utility>

#include "base/export_boundary.h"
#include "base/seh.h"
#include "caller_exception.h"
#include "last_error.h"
#include "project/project.h"

namespace project_ns {

using seh_ns::PlainExport;

template <class R, class Work>
R HandleExport(R failure, Work&& work) {
  SetProjectError(kErrorNone);
  return PlainExport(failure, std::forward<Work>(work));
}

template <class Work>
void HandleExport(Work&& work) {
  SetProjectError(kErrorNone);
  PlainExport(std::forward<Work>(work));
}

template <class Work>
int TreeBuilderExport(Work&& work) {
  SetProjectError(kErrorNone);
  bool step_failed = false;
  const bool ran = seh_ns::Guarded([&] {
    try {
      work();
    } catch (...) {
      // The throw itself happens outside the guard, whose filter would
      // otherwise take the exception for a fault.
      step_failed = true;
    }
  });
  if (step_failed) ThrowToCaller(Project_Error_Step);
  return ran ? 1 : 0;
}

}  // namespace project_ns

#endif  // PROJECT_SRC_EXPORT_BOUNDARY_H_
