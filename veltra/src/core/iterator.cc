/*
 * Makes and frees the records behind iterator handles, and moves positions by replacing what a
 * holder owns. Each step assigns the next position to the caller's holder, which destroys the one
 * before it. FollowAndEnter goes on through links and containers alike, while EnterDesignated
 * follows links first and then enters once. Where either of them raises because entering gave
 * nothing, the holder still owns the position it had reached.
 */
#include "core/iterator.h"

#include <new>

#include "core/block_pool.h"
#include "core/errors.h"
#include "core/live_handles.h"
#include "core/node.h"
#include "core/resolution_budget.h"

namespace database {

T_IteratorHandle* NewIteratorHandle(PositionHolder position) {
  // An iterator always stands somewhere: without a position the exports
  // given it would take it for no iterator and act at the root.
  if (!position) ThrowDatabaseError(kErrCannotEnter);
  void* record = HandleFreeList().Take();
  auto* handle = static_cast<T_IteratorHandle*>(record);
  handle->position = position.release();
  AddLiveHandle(handle, HandleKind::kIterator);
  return handle;
}

void CheckRecordUsable(T_IteratorHandle* handle) {
  if (handle->position != nullptr && handle->position->IsDead()) ThrowDatabaseError(kErrGeneral);
}

void FreeIteratorHandle(T_IteratorHandle* handle) {
  if (handle == nullptr) return;
  // The handle leaves the live table before its record returns to the free list, where the next
  // new iterator may take the same address.
  RemoveLiveHandle(handle);
  delete handle->position;
  HandleFreeList().Give(handle);
}

void FollowAndEnter(PositionHolder& position) {
  ResolutionScope scope;
  while (position->AtChild() && (position->IsContainer() || position->IsLink())) {
    PositionHolder inside = position->Enter();
    if (!inside) ThrowDatabaseError(kErrCannotEnter);
    position = std::move(inside);
  }
}

void FollowLinks(PositionHolder& position) {
  ResolutionScope scope;
  // The null test ends the loop after a target that could not be had.
  while (position && position->AtChild() && position->IsLink()) {
    PositionHolder target;
    try {
      target = position->Enter();
    } catch (const error_type&) {
      target.reset();
    }
    position = std::move(target);
  }
}

void EnterDesignated(PositionHolder& position) {
  FollowLinks(position);
  if (!position) ThrowDatabaseError(kErrNotFound);
  if (!position->AtChild()) return;
  PositionHolder inside = position->Enter();
  if (!inside) ThrowDatabaseError(kErrCannotEnter);
  position = std::move(inside);
}

void ParentSteps(PositionHolder& position, int32_t n) {
  for (int32_t i = 0; i < n; ++i) position = position->ParentPosition();
}

}  // namespace database
