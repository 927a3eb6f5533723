// The export boundary: how every Veltra_ export runs its operation and sets
// the library-wide last error. No C++ exception leaves an export.
//
//  - RaisingExport: the operation raises on failure. Success sets the last
//    error to 0; database::error_type sets its mapped code, anything else 1;
//    then `on_failure` runs (it empties out-parameters) and the failure value
//    is answered.
//  - StatusExport: the operation receives a status word (an internal code,
//    starting at 0) for its expected failures; the last error is set from the
//    status in every case and the operation decides its own answer from it.
//    Exceptions as in RaisingExport.
//  - ClearingExport: the last error is set to 0 first; the operation has no
//    failure path of its own and is not guarded.
//  - ClearThenRaisingExport: the last error is set to 0, then RaisingExport.
//  - Exports that touch no last error call their operation directly.
#ifndef VELTRA_SRC_EXPORT_BOUNDARY_H_
#define VELTRA_SRC_EXPORT_BOUNDARY_H_

#include <cstdint>

#include "errors.h"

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

template <class R, class Work, class OnFailure = NoFailureAction>
R RaisingExport(R failure, Work&& work, OnFailure&& on_failure = OnFailure()) {
  try {
    R result = work();
    SetLastPublicError(0);
    return result;
  } catch (...) {
    SetLastErrorFromCurrentException();
  }
  on_failure();
  return failure;
}

template <class R, class Work, class OnFailure = NoFailureAction>
R StatusExport(R on_exception, Work&& work, OnFailure&& on_failure = OnFailure()) {
  try {
    int32_t status = 0;
    R result = work(status);
    SetLastInternalError(status);
    return result;
  } catch (...) {
    SetLastErrorFromCurrentException();
  }
  on_failure();
  return on_exception;
}

template <class Work>
decltype(auto) ClearingExport(Work&& work) {
  SetLastPublicError(0);
  return work();
}

template <class R, class Work, class OnFailure = NoFailureAction>
R ClearThenRaisingExport(R failure, Work&& work, OnFailure&& on_failure = OnFailure()) {
  SetLastPublicError(0);
  return RaisingExport(failure, static_cast<Work&&>(work), static_cast<OnFailure&&>(on_failure));
}

}  // namespace database

#endif  // VELTRA_SRC_EXPORT_BOUNDARY_H_
