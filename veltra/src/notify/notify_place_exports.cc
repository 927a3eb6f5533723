// Notification exports that attach to a place in the tree, and the iterator
// on the place of the event being delivered.
#include <utility>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/iterator.h"
#include "core/node.h"
#include "core/position.h"
#include "core/tree_ops.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"
#include "veltra/veltra.h"

namespace database {
namespace {

T_Address AddressOf(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return T_Address{FromHandle(iterator), FromHandle(path), text};
}

// A new notification attached by `attach` to a list found from the resolved
// address; released when that fails.
template <class Attach>
Veltra_Notify AllocPlacedNotify(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                Veltra_NotifyCallback callback, void* argument, Attach attach) {
  return RaisingExport<Veltra_Notify>(nullptr, [&] {
    // The address is resolved before anything is allocated, so a failure here or a missing place
    // leaves no notification to release.
    AddressedPosition at = ResolveAddress(AddressOf(iterator, path, text), nullptr);
    if (!at) ThrowDatabaseError(kErrNotFound);
    T_Notify* notify = NewNotify(CallbackOf(callback), argument);
    try {
      attach(*at, notify);
    } catch (...) {
      // The handle has not been handed out yet, so this reference would otherwise be lost. The
      // rethrow leaves the error to the export wrapper.
      ReleaseRef(notify);
      throw;
    }
    return ToHandle(notify);
  });
}

}  // namespace
}  // namespace database

using namespace database;

Veltra_Notify Veltra_AllocObjNotify_tps(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, Veltra_NotifyCallback callback,
                                        void* argument) {
  // The watcher goes through the resolved position itself, which registers it for the child
  // designated there. Veltra_AllocDirNotify_tps goes one level further in.
  return AllocPlacedNotify(iterator, path, text, callback, argument,
                           [](T_Position& at, T_Notify* notify) { at.ConnectChildWatcher(notify); });
}

Veltra_Notify Veltra_AllocDirNotify_tps(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, Veltra_NotifyCallback callback,
                                        void* argument) {
  return AllocPlacedNotify(iterator, path, text, callback, argument,
                           [](T_Position& at, T_Notify* notify) {
                             // The step inside is taken on a clone, so the resolved position stays
                             // where it was. The watcher then lands on the list of the container
                             // that was entered, not on that of the container holding it.
                             PositionHolder inside = at.Clone();
                             EnterDesignated(inside);
                             inside->ConnectContainerWatcher(notify);
                           });
}

// Answers null when no event is current or when the event has no place. Events delivered from a
// queue are of the second kind, because EnqueueEvent clears both position and container, and so
// are events whose node ended during delivery.
Veltra_Iterator Veltra_AllocNotifyIterator(Veltra_Notify notify) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&]() -> Veltra_Iterator {
    const T_NotifyEvent* event = notify != nullptr ? RecordOf(notify).current : nullptr;
    if (event == nullptr) return nullptr;
    PositionHolder position;
    // The container comes first: when it is set, the event is reported as having come up to that
    // container, and the iterator has to stand inside it rather than at the original position.
    if (event->container != nullptr) {
      position = event->container->OpenPosition(nullptr);
    } else if (event->position != nullptr) {
      // The iterator gets a position of its own, so moving it does not move the one the event
      // still refers to for other watchers.
      position = event->position->Clone();
    }
    if (!position) return nullptr;
    return ToHandle(NewIteratorHandle(std::move(position)));
  });
}
