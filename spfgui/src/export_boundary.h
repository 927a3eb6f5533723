// How the library's exports run: inside the structured-exception guard
// whose filter is the crash reporter, with every C++ exception caught inside
// it (one that unwound through the guard would not come back). A fault or
// an exception answers the failure value.
#ifndef SPFGUI_SRC_EXPORT_BOUNDARY_H_
#define SPFGUI_SRC_EXPORT_BOUNDARY_H_

#include "base/seh.h"

namespace spfgui_ns {

template <class R, class Work>
R PlainExport(R failure, Work&& work) {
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

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_EXPORT_BOUNDARY_H_
