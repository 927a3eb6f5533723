// Owners of data tree handles, so that no early exit leaks one.
#ifndef KCOM_TREE_HOLDERS_H_
#define KCOM_TREE_HOLDERS_H_

#include <memory>
#include <type_traits>

#include "veltra/veltra.h"

namespace kcom {

struct IteratorFree {
  void operator()(Veltra_Iterator iterator) const { Veltra_Free_t(iterator); }
};
struct PathFree {
  void operator()(Veltra_Path path) const { Veltra_Free_p(path); }
};
struct TypeFree {
  void operator()(Veltra_Type type) const { Veltra_Free_y(type); }
};
using IteratorHolder = std::unique_ptr<std::remove_pointer_t<Veltra_Iterator>, IteratorFree>;
using PathHolder = std::unique_ptr<std::remove_pointer_t<Veltra_Path>, PathFree>;
using TypeHolder = std::unique_ptr<std::remove_pointer_t<Veltra_Type>, TypeFree>;

}  // namespace kcom

#endif  // KCOM_TREE_HOLDERS_H_
