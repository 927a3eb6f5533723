// How a library export runs its operation: inside the structured-exception
// guard whose installed filter (the crash reporter) sees a fault, with every
// C++ exception caught inside it (one that unwound through the guard would
// not come back). A fault or an exception answers the failure value.
// Libraries with a last error or other answer forms build theirs on these.
#ifndef BASE_EXPORT_BOUNDARY_H
#define BASE_EXPORT_BOUNDARY_H

#include "base/seh.h"

namespace seh_ns {

template <class R, class Work>
R PlainExport(R failure, Work&& work) {
  R result = failure;
  Guarded([&] {
    try {
      result = work();
    } catch (...) {
      result = failure;
    }
  });
  return result;
}

// The same for operations without a result.
template <class Work>
void PlainExport(Work&& work) {
  Guarded([&] {
    try {
      work();
    } catch (...) {
    }
  });
}

// How a window procedure handed to the system runs its work. The system
// calls it from a message loop that may be a host's, built by another
// compiler, where none of our C++ exceptions can be caught: one that the
// work lets pass ends here, is written to the debugger output, and the
// message answers 0. A structured exception passes on as it came.
void LogWindowProcedureException();

template <class Work>
LRESULT WindowProcedure(Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    LogWindowProcedureException();
    return 0;
  }
}

// How an operation of one of our objects runs when code we do not build
// calls it through the object's table (a component's operations, a
// gadget's or a view's): none of our C++ exceptions may unwind into that
// caller. One that the work lets pass ends here, is written to the debugger
// output, and the operation answers its failure. A structured exception
// passes on as it came, to the caller's guard.
void LogOperationException();

template <class R, class Work>
R CalledOperation(R failure, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    LogOperationException();
    return failure;
  }
}

// The same for operations without a result.
template <class Work>
void CalledOperation(Work&& work) noexcept {
  try {
    work();
  } catch (...) {
    LogOperationException();
  }
}

}  // namespace seh_ns

#endif  // BASE_EXPORT_BOUNDARY_H
