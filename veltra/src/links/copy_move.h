// Copy, move and swap: the operations that take a node (or a run of
// siblings) from one address to another.
//
// They decide what happens when the destination name exists (replace with
// the overwrite flag, merge into a container, else refuse), how anonymous
// and multiname destinations take nodes, and where the nodes land in the
// sibling order. A destination inside what is being copied, moved or
// swapped is refused before anything changes: the copy would never end and
// a move or swap would cut the nodes off the tree.
//
// Every failure is raised; the changes made before it stay.
#ifndef VELTRA_SRC_LINKS_COPY_MOVE_H_
#define VELTRA_SRC_LINKS_COPY_MOVE_H_

#include <cstdint>

#include "core/errors.h"
#include "core/position.h"

namespace database {

struct T_Address;

// Where the source is taken (index and mode select a child as a resolution
// at an index does) and where the result lands in the sibling order (a
// position is given when either is not 0; mode -1 counts from the end).
struct T_Placement {
  int32_t index = 0;
  int32_t mode = 0;

  bool IsGiven() const { return index != 0 || mode != 0; }
};

struct T_CopyFlags {
  bool overwrite = false;  // replace an existing destination node
  bool recursive = false;  // copy sub-containers too
};

// Copies `count` nodes; answers the position on what was copied last (the
// caller touches it), or null when nothing was copied (a count below 1, or a
// node copied onto itself).
PositionHolder CopyNodes(const T_Address& source, T_Placement from, const T_Address& destination,
                         T_Placement to, int32_t count, T_CopyFlags flags);

// Moves `count` nodes. When the source is the caller's own iterator alone,
// that iterator moves with the operation and ends on the sibling that
// followed the moved node.
void MoveNodes(const T_Address& source, T_Placement from, const T_Address& destination,
               T_Placement to, int32_t count, bool overwrite);

// Exchanges two nodes: each takes the other's entry, name and place.
void SwapNodes(const T_Address& first, const T_Address& second);

// The code raised for a destination that lies inside the source.
constexpr InternalError kErrDestinationInsideSource = kErrWrongKind;

}  // namespace database

#endif  // VELTRA_SRC_LINKS_COPY_MOVE_H_
