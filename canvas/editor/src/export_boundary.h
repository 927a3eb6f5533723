// How the library's exports run: inside the structured-exception guard whose
// filter is the crash reporter, with every C++ exception caught inside it. A
// fault or an exception answers the failure value.
#ifndef CANVAS_EDITOR_SRC_EXPORT_BOUNDARY_H_
#define CANVAS_EDITOR_SRC_EXPORT_BOUNDARY_H_

#include "base/seh.h"

namespace canvas_editor_ns {

template <class R, class Work>
R GuardedExport(R failure, Work&& work) {
  R result = failure;
  seh_ns::Guarded([&] {
    try {
      result = work();
    } catch (...) {
      result = failure;
    }
  });
  return result;
}

template <class Work>
void GuardedCall(Work&& work) {
  seh_ns::Guarded([&] {
    try {
      work();
    } catch (...) {
    }
  });
}

}  // namespace canvas_editor_ns

#endif  // CANVAS_EDITOR_SRC_EXPORT_BOUNDARY_H_
