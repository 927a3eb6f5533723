// The notification exports: thin guarded wrappers around notify.h.
#include "core/errors.h"
#include "core/export_boundary.h"
#include "notify/notify_handles.h"
#include "veltra/veltra.h"

namespace database {
namespace {

const T_NotifyEvent* CurrentEvent(Veltra_Notify handle) {
  return handle != nullptr ? NotifyOf(handle)->current : nullptr;
}

}  // namespace
}  // namespace database

using namespace database;

Veltra_Notify Veltra_AllocNotify_aa(Veltra_NotifyCallback callback, void* argument) {
  return RaisingExport<Veltra_Notify>(nullptr, [&] {
    return HandleOf(NewNotify(CallbackOf(callback), argument));
  });
}

void Veltra_Free_n(Veltra_Notify notify) {
  ClearingExport(0, [&] {
    if (notify != nullptr) UserRelease(NotifyOf(notify));
    return 0;
  });
}

int Veltra_Connect_mn(Veltra_NotifyPool pool, Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    if (notify == nullptr) return 1;
    ConnectNotify(PoolOrGlobal(PoolOf(pool)), NotifyOf(notify));
    return 1;
  });
}

int Veltra_Disconnect_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    if (notify != nullptr) DisconnectNotify(NotifyOf(notify));
    return 1;
  });
}

Veltra_NotifyPool Veltra_GetConnect_n(Veltra_Notify notify) {
  return ClearingExport<Veltra_NotifyPool>(nullptr, [&] {
    return notify != nullptr ? HandleOf(NotifyOf(notify)->pool) : nullptr;
  });
}

Veltra_NotifyPool Veltra_NotifyConnect_n(Veltra_Notify notify) {
  return notify != nullptr ? HandleOf(NotifyOf(notify)->pool) : nullptr;
}

int Veltra_IsQueue_n(Veltra_Notify notify) {
  return ClearingExport(0, [&] {
    if (notify == nullptr || NotifyOf(notify)->pool == nullptr) return 0;
    return QueueHoldsNotify(NotifyOf(notify)->pool, NotifyOf(notify)) ? 1 : 0;
  });
}

int Veltra_CleanQueue_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    if (notify != nullptr && NotifyOf(notify)->pool != nullptr) {
      RemoveNotifyEntries(NotifyOf(notify)->pool, NotifyOf(notify));
    }
    return 1;
  });
}

int Veltra_Touch_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    if (notify != nullptr) TouchNotify(NotifyOf(notify));
    return 1;
  });
}

void Veltra_Enable_n(Veltra_Notify notify) {
  ClearingExport(0, [&] {
    if (notify != nullptr) ++NotifyOf(notify)->enable;
    return 0;
  });
}

void Veltra_Disable_n(Veltra_Notify notify) {
  ClearingExport(0, [&] {
    if (notify != nullptr) --NotifyOf(notify)->enable;
    return 0;
  });
}

int Veltra_SetPriority_ni(Veltra_Notify notify, int priority) {
  return ClearingExport(0, [&] {
    if (notify != nullptr) NotifyOf(notify)->priority = static_cast<int8_t>(priority & 0xFF);
    return 1;
  });
}

int Veltra_SetQueueType_ni(Veltra_Notify notify, int type) {
  return ClearingExport(0, [&] {
    if (notify != nullptr) NotifyOf(notify)->queue_type = static_cast<uint8_t>(type & 0xFF);
    return 1;
  });
}

int Veltra_SetDelay_nf(Veltra_Notify notify, double seconds) {
  return ClearingExport(0, [&] {
    // The small bias keeps an event queued with delay 0 due at the reading
    // that queued it.
    if (notify != nullptr) NotifyOf(notify)->delay = static_cast<float>(seconds - 1e-6);
    return 1;
  });
}

int Veltra_SetOrder_ni(Veltra_Notify notify, int order) {
  return ClearingExport(0, [&] {
    if (notify == nullptr) return 0;
    T_Notify* own = NotifyOf(notify);
    if (own->order != order) {
      own->order = order;
      ReorderNotify(own);
    }
    return 1;
  });
}

int Veltra_Monocast_ni(Veltra_Notify notify, int flag) {
  return ClearingExport(0, [&] {
    if (notify != nullptr) NotifyOf(notify)->multicast = flag == 0 ? 1 : 0;
    return 1;
  });
}

void* Veltra_NotifyArg(Veltra_Notify notify) {
  return notify != nullptr ? NotifyOf(notify)->argument : nullptr;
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
  return event != nullptr ? event->event.command : -1;
}
