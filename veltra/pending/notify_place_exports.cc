// Notification exports that need the tree's resolution and iterator handles
// (ResolveAddress, EnterDesignated, NewIteratorHandle). Move this file to
// src/ and their names back into exports/notify.def once those exist.
#include <utility>

#include "errors.h"
#include "export_boundary.h"
#include "node.h"
#include "notify_handles.h"
#include "position.h"
#include "tree_ops.h"
#include "veltra/veltra.h"

namespace database {
namespace {

// Repackages the public opaque handles as one internal address. The casts change the type alone,
// so a null handle stays null, and nothing is looked up until ResolveAddress runs.
T_Address AddressOf(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return T_Address{reinterpret_cast<T_IteratorHandle*>(iterator), reinterpret_cast<T_Path*>(path),
                   text};
}

// A new notification attached through `connect`; released when that fails.
template <class Connect>
T_Notify* NewAttachedNotify(Veltra_NotifyCallback callback, void* argument, Connect connect) {
  T_Notify* notify = NewNotify(CallbackOf(callback), argument);
  try {
    connect(notify);
  } catch (...) {
    // Connecting can throw, for instance when the place has no list to join. The reference from
    // NewNotify is then given up here, because the caller never receives the handle, and the
    // rethrow lets RaisingExport answer nullptr.
    ReleaseRef(notify);
    throw;
  }
  return notify;
}

}  // namespace
}  // namespace database

using namespace database;

Veltra_Notify Veltra_AllocObjNotify_tps(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, Veltra_NotifyCallback callback,
                                        void* argument) {
  return RaisingExport<Veltra_Notify>(nullptr, [&] {
    // Watches the resolved node from where it stands in its parent, so the position is used as it
    // is, without being entered. The root stands in no parent and is refused by the connect step.
    AddressedPosition at = ResolveAddress(AddressOf(iterator, path, text), nullptr);
    if (!at) ThrowDatabaseError(kErrNotFound);
    return HandleOf(NewAttachedNotify(callback, argument, [&](T_Notify* notify) {
      at->ConnectChildWatcher(notify);
    }));
  });
}

Veltra_Notify Veltra_AllocDirNotify_tps(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, Veltra_NotifyCallback callback,
                                        void* argument) {
  return RaisingExport<Veltra_Notify>(nullptr, [&] {
    AddressedPosition at = ResolveAddress(AddressOf(iterator, path, text), nullptr);
    if (!at) ThrowDatabaseError(kErrNotFound);
    // A container watcher joins the list inside the node, so a clone of the resolved position is
    // moved inward. A node that cannot be entered, such as an int, fails here, before any
    // notification exists to release.
    PositionHolder inside(at->Clone());
    EnterDesignated(inside);
    return HandleOf(NewAttachedNotify(callback, argument, [&](T_Notify* notify) {
      inside->ConnectContainerWatcher(notify);
    }));
  });
}

// Answers nullptr for a null notification, outside a running event, and for an event that carries
// no place, as queued ones do. Otherwise the caller owns the new iterator and must free it.
Veltra_Iterator Veltra_AllocNotifyIterator(Veltra_Notify notify) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&]() -> Veltra_Iterator {
    const T_NotifyEvent* event = notify != nullptr ? NotifyOf(notify)->current : nullptr;
    if (event == nullptr) return nullptr;
    PositionHolder position;
    // The container takes precedence, so a directory watcher is given the directory itself and not
    // the child that changed.
    if (event->container != nullptr) {
      position.reset(event->container->OpenPosition(nullptr));
    } else if (event->position != nullptr) {
      // Cloned so that the new iterator has a position of its own, apart from the one the event
      // holds.
      position.reset(event->position->Clone());
    }
    if (!position) return nullptr;
    return HandleOf(NewIteratorHandle(std::move(position)));
  });
}
