// Owners of data tree handles, so that no early exit leaks one.
#ifndef PROJECT_SRC_VELTRA_HOLDERS_H_
#define PROJECT_SRC_VELTRA_HOLDERS_H_

#include <memory>
#include <type_traits>

#include "veltra/veltra.h"

namespace project_ns {

struct IteratorFree {
  void operator()(Veltra_Iterator iterator) const { Veltra_Free_t(iterator); }
};
using IteratorHolder = std::unique_ptr<std::remove_pointer_t<Veltra_Iterator>, IteratorFree>;

}  // namespace project_ns

#endif  // PROJECT_SRC_VELTRA_HOLDERS_H_
