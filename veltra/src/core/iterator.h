// Iterator handles and the position routines the library moves positions
// with.
#ifndef VELTRA_SRC_CORE_ITERATOR_H_
#define VELTRA_SRC_CORE_ITERATOR_H_

#include <cstdint>

#include "core/position.h"

namespace database {

struct T_NameAtom;

// What a Veltra_Iterator points to: one word owning one position. Records
// come from the handle free list.
struct T_IteratorHandle {
  T_Position* position;
};

// A new handle owning the position (taken over even when this raises);
// without a position, code 5 (the node has no inside) and no handle.
T_IteratorHandle* NewIteratorHandle(PositionHolder position);
// Destroys the position and gives the record back; null is accepted.
void FreeIteratorHandle(T_IteratorHandle* handle);

// Makes a position designate the final node: while it stands at a child that
// is a container or a link, it is replaced by the position inside that child
// (code 5 when entering gives nothing).
void FollowAndEnter(PositionHolder& position);
// While the position stands at a link, replaces it by the link's target
// position. A target that cannot be had leaves no position (null); the
// error is dropped.
void FollowLinks(PositionHolder& position);
// Follows links, then enters the current child when there is one: no
// position is code 4, nothing to enter code 5.
void EnterDesignated(PositionHolder& position);
// Replaces the position n times by its parent position (code 8 at the top).
void ParentSteps(PositionHolder& position, int32_t n);

}  // namespace database

#endif  // VELTRA_SRC_CORE_ITERATOR_H_
