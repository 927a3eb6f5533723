// The notification exports: thin guarded wrappers around notify.h.
#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/iterator.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"
#include "veltra/veltra.h"

namespace database {
namespace {

// The exports without a last error of their own answer "none" for a handle
// that is no live notification.
T_Notify* LiveNotify(Veltra_Notify handle) {
  // The cast result is handed out only after the lookup has accepted the handle, so callers may
  // read the record without a further check.
  return IsLiveHandle(handle, HandleKind::kNotify) ? reinterpret_cast<T_Notify*>(handle) : nullptr;
}

// Null covers two cases, a handle that is not live and a live notification with no event current,
// and the exports built on this answer both alike.
const T_NotifyEvent* CurrentEvent(Veltra_Notify handle) {
  T_Notify* notify = LiveNotify(handle);
  return notify != nullptr ? notify->current : nullptr;
}

}  // namespace
}  // namespace database

using namespace database;

Veltra_Notify Veltra_AllocNotify_aa(Veltra_NotifyCallback callback, void* argument) {
  return RaisingExport<Veltra_Notify>(nullptr, [&] {
    return ToHandle(NewNotify(CallbackOf(callback), argument));
  });
}

void Veltra_Free_n(Veltra_Notify notify) {
  ClearingExport(0, [&] {
    if (notify != nullptr) UserRelease(FromHandle(notify));
    return 0;
  });
}

int Veltra_Connect_mn(Veltra_NotifyPool pool, Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    // The pool is judged first: a freed one is refused with or without a
    // notification to connect.
    T_NotifyPool* target = FromHandle(pool);
    if (notify == nullptr) return 1;
    // A null pool becomes the global pool, made here on first use. Connecting again to the same
    // pool changes nothing, while a notification that still belongs to another pool raises
    // kErrConnectedElsewhere and must be disconnected first.
    ConnectNotify(PoolOrGlobal(target), FromHandle(notify));
    return 1;
  });
}

int Veltra_Disconnect_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    // Disconnecting also takes the notification's waiting entries out of all three queues, so
    // events not yet processed are lost.
    if (notify != nullptr) DisconnectNotify(FromHandle(notify));
    return 1;
  });
}

Veltra_NotifyPool Veltra_GetConnect_n(Veltra_Notify notify) {
  return ClearingExport<Veltra_NotifyPool>(nullptr, [&] {
    return notify != nullptr ? ToHandle(RecordOf(notify).pool) : nullptr;
  });
}

// For a live handle this gives the same pool as Veltra_GetConnect_n, but the handle goes through
// the lookup instead of RecordOf, and a dead one simply gives null.
Veltra_NotifyPool Veltra_NotifyConnect_n(Veltra_Notify notify) {
  T_Notify* live = LiveNotify(notify);
  return live != nullptr ? ToHandle(live->pool) : nullptr;
}

int Veltra_IsQueue_n(Veltra_Notify notify) {
  return ClearingExport(0, [&] {
    // Without a pool there is no queue to search: entries leave the queues when their notification
    // is disconnected.
    if (notify == nullptr || RecordOf(notify).pool == nullptr) return 0;
    return QueueHoldsNotify(RecordOf(notify).pool, FromHandle(notify)) ? 1 : 0;
  });
}

int Veltra_CleanQueue_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    if (notify != nullptr && RecordOf(notify).pool != nullptr) {
      // Only the waiting entries go, from all three queues and without being delivered. The
      // connection stays, so later events queue as before.
      RemoveNotifyEntries(RecordOf(notify).pool, FromHandle(notify));
    }
    return 1;
  });
}

int Veltra_Touch_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    if (notify != nullptr) TouchNotify(FromHandle(notify));
    return 1;
  });
}

void Veltra_Enable_n(Veltra_Notify notify) {
  ClearingExport(0, [&] {
    // A counter rather than a flag: two calls of Veltra_Disable_n need two of this one to get back
    // to the starting value.
    if (notify != nullptr) ++RecordOf(notify).enable;
    return 0;
  });
}

void Veltra_Disable_n(Veltra_Notify notify) {
  ClearingExport(0, [&] {
    if (notify != nullptr) --RecordOf(notify).enable;
    return 0;
  });
}

int Veltra_SetPriority_ni(Veltra_Notify notify, int priority) {
  return ClearingExport(0, [&] {
    // Only the low byte is kept and read as signed, so 255 becomes -1 and selects queue -1, while
    // 256 becomes 0. EnqueueEvent drops events of priorities other than 1, 0 and -1. Entries
    // already waiting stay in the queue they were put in.
    if (notify != nullptr) RecordOf(notify).priority = static_cast<int8_t>(priority & 0xFF);
    return 1;
  });
}

int Veltra_SetQueueType_ni(Veltra_Notify notify, int type) {
  return ClearingExport(0, [&] {
    // The low byte alone counts, so 256 gives type 0. Types above 4 are stored as well, but
    // EnqueueEvent then drops the events.
    if (notify != nullptr) RecordOf(notify).queue_type = static_cast<uint8_t>(type & 0xFF);
    return 1;
  });
}

// The delay is added to the clock when an event is queued, so a change leaves the due times of
// waiting entries alone. A negative delay makes an entry overdue at once.
int Veltra_SetDelay_nf(Veltra_Notify notify, double seconds) {
  return ClearingExport(0, [&] {
    // The small bias keeps an event queued with delay 0 due at the reading
    // that queued it.
    if (notify != nullptr) RecordOf(notify).delay = static_cast<float>(seconds - 1e-6);
    return 1;
  });
}

int Veltra_SetOrder_ni(Veltra_Notify notify, int order) {
  return ClearingExport(0, [&] {
    // Null answers 0 here, unlike the neighbouring setters, which answer 1 for it.
    if (notify == nullptr) return 0;
    T_Notify* own = FromHandle(notify);
    // An unchanged order skips the reordering, so the notification keeps its place.
    if (own->order != order) {
      own->order = order;
      ReorderNotify(own);
    }
    return 1;
  });
}

int Veltra_Monocast_ni(Veltra_Notify notify, int flag) {
  return ClearingExport(0, [&] {
    // The record stores the opposite sense: flag 0 turns multicast on, any other value turns it
    // off.
    if (notify != nullptr) RecordOf(notify).multicast = flag == 0 ? 1 : 0;
    return 1;
  });
}

void* Veltra_NotifyArg(Veltra_Notify notify) {
  T_Notify* live = LiveNotify(notify);
  return live != nullptr ? live->argument : nullptr;
}

int Veltra_IsSetNotify(Veltra_Notify notify) {
  const T_NotifyEvent* event = CurrentEvent(notify);
  return event != nullptr && event->event.set ? 1 : 0;
}

int Veltra_IsNewNotify(Veltra_Notify notify) {
  const T_NotifyEvent* event = CurrentEvent(notify);
  return event != nullptr && event->event.made ? 1 : 0;
}

int Veltra_IsRemNotify(Veltra_Notify notify) {
  const T_NotifyEvent* event = CurrentEvent(notify);
  return event != nullptr && event->event.removed ? 1 : 0;
}

int Veltra_NotifyCmdID_n(Veltra_Notify notify) {
  const T_NotifyEvent* event = CurrentEvent(notify);
  // -1 means that no event is current. It cannot be taken for a command, since the queues treat
  // negative numbers as carrying none.
  return event != nullptr ? event->event.command : -1;
}
