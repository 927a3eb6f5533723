// The one-word owners of nodes and positions. Everything that hands out a
// new node or position returns one of these, and everything that takes one
// over takes one, so that no early return or raised error leaks either.
#ifndef VELTRA_SRC_CORE_HOLDERS_H_
#define VELTRA_SRC_CORE_HOLDERS_H_

#include <memory>

namespace database {

class T_Node;
class T_Position;

// Destroys a node that nothing holds any longer and gives its memory back.
struct NodeReleaser {
  void operator()(T_Node* node) const;
};
// A node that is not (or no longer) in the tree.
using NodeHolder = std::unique_ptr<T_Node, NodeReleaser>;

struct PositionDeleter {
  void operator()(T_Position* position) const;
};
// A position owned by the code that made it.
using PositionHolder = std::unique_ptr<T_Position, PositionDeleter>;

}  // namespace database

#endif  // VELTRA_SRC_CORE_HOLDERS_H_
