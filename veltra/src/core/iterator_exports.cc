// Iterator exports.
#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/iterator.h"
#include "core/path_walker.h"
#include "core/tree_ops.h"
#include "veltra/veltra.h"

using namespace database;

namespace {

// A null handle gives a null start and raises nothing, unlike PositionOf. Any other handle still
// passes the checks of RecordOf, so a dead or foreign one raises here.
T_Position* StartOf(Veltra_Iterator iterator) {
  return iterator != nullptr ? RecordOf(iterator).position : nullptr;
}

// The position of a handle that an operation needs; code 1 for null.
// An iterator that stands nowhere (a value-like driver node's, made in its
// callback) has none either.
T_Position& PositionOf(Veltra_Iterator iterator) {
  if (iterator == nullptr) ThrowDatabaseError(kErrGeneral);
  T_Position* position = RecordOf(iterator).position;
  if (position == nullptr) ThrowDatabaseError(kErrGeneral);
  return *position;
}

Veltra_Iterator Wrap(PositionHolder position) { return ToHandle(NewIteratorHandle(std::move(position))); }

// The status form of the iterator allocations: a failure code of the
// resolution becomes the last error, and 1 when there was neither a
// position nor a code.
Veltra_Iterator AllocIteratorExport(bool follow, PositionHolder (*resolve)(int32_t&, void*),
                                    void* context) {
  // Failures leave in two ways: a resolver that finds nothing reports through the status and a
  // null result, while FollowAndEnter and Wrap raise. The holder owns the position until Wrap
  // takes it, so it is destroyed when following fails.
  return StatusExport<Veltra_Iterator>(nullptr, [&](int32_t& status) -> Veltra_Iterator {
    PositionHolder position = resolve(status, context);
    if (!position) {
      if (status == 0) status = kErrGeneral;
      return nullptr;
    }
    if (follow) FollowAndEnter(position);
    return Wrap(std::move(position));
  });
}

// A boolean move of the iterator's position; 0 with the last error 1 for a
// null iterator.
template <class Move>
int MoveExport(Veltra_Iterator iterator, Move&& move) {
  // Null is answered here, before PositionOf would raise for it. A move that finds nothing also
  // answers 0, but sets no error in this function.
  return ClearingExport(0, [&] {
    if (iterator == nullptr) {
      SetLastPublicError(kPublicGeneral);
      return 0;
    }
    return move(PositionOf(iterator)) ? 1 : 0;
  });
}

// The arguments of an allocation export, passed as the untyped context because the resolvers are
// plain function pointers. It lives on the export's stack, and the resolver reads it before that
// call returns.
struct AddressArgs {
  Veltra_Iterator iterator;
  Veltra_Path path;
  const char* text;
  int32_t index;
  int32_t mode;
};

PositionHolder ResolveArgs(int32_t& status, void* context) {
  const auto& a = *static_cast<AddressArgs*>(context);
  return Resolve(&status, StartOf(a.iterator), FromHandle(a.path), a.text, false);
}

PositionHolder ResolveArgsAt(int32_t& status, void* context) {
  const auto& a = *static_cast<AddressArgs*>(context);
  PositionHolder position =
      ResolveAt(&status, StartOf(a.iterator), FromHandle(a.path), a.text, a.index, a.mode);
  // Without this, a miss that came with no code would get the general code from
  // AllocIteratorExport instead of not found.
  if (!position && status == 0) status = kErrNotFound;
  return position;
}

}  // namespace

Veltra_Iterator Veltra_AllocIterator_tps(Veltra_Iterator iterator, Veltra_Path path,
                                         const char* text) {
  AddressArgs args{iterator, path, text, 0, 0};
  return AllocIteratorExport(true, ResolveArgs, &args);
}

// With follow 0 the new iterator stays at the addressed child; otherwise it ends inside the final
// container or at the final value.
Veltra_Iterator Veltra_AllocIterator_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                          const char* text, int follow) {
  AddressArgs args{iterator, path, text, 0, 0};
  return AllocIteratorExport(follow != 0, ResolveArgs, &args);
}

Veltra_Iterator Veltra_AllocIterator_tpsiii(Veltra_Iterator iterator, Veltra_Path path,
                                            const char* text, int index, int mode, int follow) {
  AddressArgs args{iterator, path, text, index, mode};
  return AllocIteratorExport(follow != 0, ResolveArgsAt, &args);
}

Veltra_Iterator Veltra_Clone_t(Veltra_Iterator iterator) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&] {
    return Wrap(PositionOf(iterator).Clone());
  });
}

void Veltra_Free_t(Veltra_Iterator iterator) {
  ClearingExport(0, [&] {
    // Always allowed, also for an iterator whose node is gone.
    if (iterator == nullptr) return 0;
    // Only the handle is checked, not its record: RecordOf would raise for an iterator whose node
    // was removed, and such an iterator could then never be freed.
    CheckLiveHandle(iterator, HandleKind::kIterator);
    // A callback may free the iterator of the call running it, which goes
    // on with its position.
    RemoveLiveHandle(iterator);
    // The handle is already out of the live table, so a later use of it is refused even while the
    // record waits for running calls to end.
    FreeAfterCalls([](void* record) { FreeIteratorHandle(static_cast<T_IteratorHandle*>(record)); }, iterator);
    return 0;
  });
}

// Null equals nothing, not even another null, and is answered before the export boundary is
// entered.
int Veltra_IsEqual_tt(Veltra_Iterator a, Veltra_Iterator b) {
  if (a == nullptr || b == nullptr) return 0;
  return ClearingExport(0, [&] {
    return PositionOf(a).IsEqual(PositionOf(b)) ? 1 : 0;
  });
}

// Climbs on a clone, so the caller's iterator stays where it is even when the climb raises. Levels
// 0 gives a plain copy, 3 climbs three parents, and any negative number climbs one.
Veltra_Iterator Veltra_AllocParent_ti(Veltra_Iterator iterator, int levels) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&] {
    PositionHolder position = PositionOf(iterator).Clone();
    if (levels != 0) ParentSteps(position, levels < 0 ? 1 : levels);
    return Wrap(std::move(position));
  });
}

// Enters exactly once, without the repeated following of FollowAndEnter, and leaves the given
// iterator where it stood.
Veltra_Iterator Veltra_AllocEnter_t(Veltra_Iterator iterator) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&] {
    PositionHolder inside = PositionOf(iterator).Enter();
    if (!inside) ThrowDatabaseError(kErrCannotEnter);
    return Wrap(std::move(inside));
  });
}

int Veltra_Begin_t(Veltra_Iterator iterator) {
  return MoveExport(iterator, [](T_Position& p) { return p.Begin(); });
}

int Veltra_Begin_ti(Veltra_Iterator iterator, int index) {
  // A negative index wraps to a huge unsigned one: -1 becomes 4294967295.
  return MoveExport(iterator, [&](T_Position& p) { return p.GoToIndex(static_cast<uint32_t>(index)); });
}

int Veltra_Begin_tii(Veltra_Iterator iterator, int offset, int mode) {
  return MoveExport(iterator, [&](T_Position& p) {
    // Computed in 64 bits so that no offset can overflow. Mode -1 counts back from the end: with 5
    // children, offset 0 gives index 4 and offset 5 gives -1. Mode 0 counts from the current
    // child: at index 2, offset -1 gives 1. Any other mode takes the offset as the index itself.
    int64_t index;
    if (mode == -1) {
      index = int64_t{p.ChildCount()} - offset - 1;
    } else if (mode != 0) {
      index = offset;
    } else {
      index = int64_t{offset} + static_cast<int32_t>(p.CurrentIndex());
    }
    // A negative index finds nothing, as an index past the end does.
    return p.GoToIndex(index < 0 ? kNoIndex : static_cast<uint32_t>(index));
  });
}

int Veltra_Next_t(Veltra_Iterator iterator) {
  return MoveExport(iterator, [](T_Position& p) { return p.Next(); });
}

int Veltra_Find_ts(Veltra_Iterator iterator, const char* name) {
  return MoveExport(iterator, [&](T_Position& p) {
    // A null name is looked up as the empty name. The reference holds the atom for the length of
    // the search.
    AtomRef atom(NewFreeAtom(name != nullptr ? name : ""));
    return p.Find(*atom);
  });
}

int Veltra_Find_tpi(Veltra_Iterator iterator, Veltra_Path path, int index) {
  return MoveExport(iterator, [&](T_Position& p) {
    // The null test must come first, since RecordOf raises for null. With 3 parts, indexes 0 to 2
    // are accepted; the rest answer 0 with the last error set here.
    if (path == nullptr || index < 0 || index >= RecordOf(path).Count()) {
      SetLastPublicError(kPublicGeneral);
      return false;
    }
    return p.Find(RecordOf(path).Part(index));
  });
}

int Veltra_Match_ts(Veltra_Iterator iterator, const char* pattern) {
  return MoveExport(iterator, [&](T_Position& p) { return p.Match(pattern); });
}

// A null iterator, or one without a position, has nothing to switch and still answers 1.
int Veltra_EnableNotify_t(Veltra_Iterator iterator) {
  return ClearingExport(1, [&] {
    if (T_Position* position = StartOf(iterator)) position->EnableEvents(true);
    return 1;
  });
}

int Veltra_DisableNotify_t(Veltra_Iterator iterator) {
  return ClearingExport(1, [&] {
    if (T_Position* position = StartOf(iterator)) position->EnableEvents(false);
    return 1;
  });
}

int Veltra_Touch_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return RaisingExport(0, [&] {
    // No status is passed to Resolve, so an address that leads nowhere is raised below as not
    // found. The touch then goes to the final node, past links and into containers, not to the
    // entry first addressed.
    PositionHolder position = Resolve(nullptr, StartOf(iterator), FromHandle(path), text, false);
    if (!position) ThrowDatabaseError(kErrNotFound);
    FollowAndEnter(position);
    position->Touch();
    return 1;
  });
}
