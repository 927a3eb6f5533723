// The export boundary: how every Veltra_ export runs its operation and sets
// the library-wide last error. No C++ exception leaves an export, and every
// guarded form runs inside the structured-exception guard whose installed
// filter reports the fault (the export then answers its failure value with
// the last error 1).
//
//  - RaisingExport: the operation raises on failure. Success sets the last
//    error to 0; database::error_type sets its mapped code, anything else 1;
//    then `on_failure` runs (it empties out-parameters) and the failure value
//    is answered. `on_failure` writes through the caller's pointers, which
//    may be the very ones that faulted, so it runs under a guard of its own
//    (RunFailureAction).
//  - StatusExport: the operation receives a status word (an internal code,
//    starting at 0) for its expected failures; the last error is set from the
//    status in every case and the operation decides its own answer from it.
//    Exceptions as in RaisingExport.
//  - ClearingExport: the last error is set to 0 first; the operation has no
//    failure path of its own (a refused handle raises; its code is set).
//  - ClearThenRaisingExport: the last error is set to 0, then RaisingExport.
//  - Exports that touch no last error call their operation directly.
#ifndef VELTRA_SRC_CORE_EXPORT_BOUNDARY_H_
#define VELTRA_SRC_CORE_EXPORT_BOUNDARY_H_

#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/seh.h"
#include "core/errors.h"
#include "core/library.h"
#include "core/resolution_budget.h"
#include "core/tree_shape.h"

namespace database {

struct NoFailureAction {
  void operator()() const {}
};

// Inside a catch block: the last error from the exception being handled,
// the mapped code of database::error_type or 1 for anything else.
inline void SetLastErrorFromCurrentException() {
  try {
    throw;
  } catch (const error_type& error) {
    SetLastInternalError(error.code);
  } catch (...) {
    SetLastPublicError(kPublicGeneral);
  }
}

// The filter of every export's guard. The crash reporter reports a fault
// while its report budget lasts and declines once it is spent; the export
// answers its failure value either way, so that a host that made one bad
// call too many is not ended by it.
inline LONG ExportFaultFilter(EXCEPTION_POINTERS* pointers) {
  seh_ns::EntryExceptionFilter(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The filter of the failure action's guard after the work's own fault was
// reported: the action writes the pointers the work was given, so a fault
// there is the same fault again, and one report says all there is.
inline LONG RepeatedFaultFilter(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

// Runs a failure action (it empties the caller's out-parameters) inside a
// guard: a caller's pointer that cannot be written must not fault outside
// every guard, where it would end the host. A fault there answers code 1.
template <class OnFailure>
void RunFailureAction(OnFailure& on_failure, bool fault_reported) {
  if constexpr (!std::is_same_v<std::decay_t<OnFailure>, NoFailureAction>) {
    // The actions only store, but one of ours that raised would reach the
    // reporter's filter as if it were a fault.
    bool raised = false;
    const bool ran = seh_ns::Guarded(
        [&] {
          try {
            on_failure();
          } catch (...) {
            raised = true;
          }
        },
        fault_reported ? RepeatedFaultFilter : ExportFaultFilter);
    if (!ran || raised) {
      SetLastPublicError(kPublicGeneral);
    }
  }
}

// Runs `work` (which answers R) inside the structured-exception guard;
// `failed` is set when the guard's handler ran.
template <class R, class Work>
R RunInEntryGuard(R fallback, Work&& work, bool& failed) {
  // Outside the guard: its handler skips what the work's frames would undo.
  LibraryCall call;
  ResolutionScope scope;
  NoteShapeChange();
  R result = fallback;
  failed = !seh_ns::Guarded([&] { result = work(); }, ExportFaultFilter);
  return result;
}

template <class R, class Work, class OnFailure = NoFailureAction>
R RaisingExport(R failure, Work&& work, OnFailure&& on_failure = OnFailure()) {
  bool failed = false;
  bool raised = false;
  R result = RunInEntryGuard(failure, [&]() -> R {
    try {
      R value = work();
      SetLastPublicError(0);
      return value;
    } catch (...) {
      SetLastErrorFromCurrentException();
      raised = true;
      return failure;
    }
  }, failed);
  if (failed) SetLastPublicError(kPublicGeneral);
  if (failed || raised) {
    RunFailureAction(on_failure, failed);
    return failure;
  }
  return result;
}

template <class R, class Work, class OnFailure = NoFailureAction>
R StatusExport(R on_exception, Work&& work, OnFailure&& on_failure = OnFailure()) {
  bool failed = false;
  bool raised = false;
  R result = RunInEntryGuard(on_exception, [&]() -> R {
    try {
      int32_t status = 0;
      R value = work(status);
      SetLastInternalError(status);
      return value;
    } catch (...) {
      SetLastErrorFromCurrentException();
      raised = true;
      return on_exception;
    }
  }, failed);
  if (failed) SetLastPublicError(kPublicGeneral);
  if (failed || raised) {
    RunFailureAction(on_failure, failed);
    return on_exception;
  }
  return result;
}

template <class R, class Work>
R ClearingExport(R on_fault, Work&& work) {
  SetLastPublicError(0);
  bool failed = false;
  // A refused handle is the one failure such work can raise.
  R result = RunInEntryGuard(on_fault, [&]() -> R {
    try {
      return work();
    } catch (...) {
      SetLastErrorFromCurrentException();
      return on_fault;
    }
  }, failed);
  if (failed) SetLastPublicError(kPublicGeneral);
  return result;
}

// The same with the work's own result type; a fault answers a
// value-initialised result (nothing for void work).
template <class Work>
auto ClearingExport(Work&& work) -> decltype(work()) {
  using R = decltype(work());
  if constexpr (std::is_void_v<R>) {
    ClearingExport(0, [&] {
      work();
      return 0;
    });
  } else {
    return ClearingExport(R{}, std::forward<Work>(work));
  }
}

template <class R, class Work, class OnFailure = NoFailureAction>
R ClearThenRaisingExport(R failure, Work&& work, OnFailure&& on_failure = OnFailure()) {
  SetLastPublicError(0);
  return RaisingExport(failure, std::forward<Work>(work), std::forward<OnFailure>(on_failure));
}

}  // namespace database

#endif  // VELTRA_SRC_CORE_EXPORT_BOUNDARY_H_
