// Conversions between the public handles of notifications, notify pools and
// iterators and the records behind them.
#ifndef VELTRA_SRC_NOTIFY_NOTIFY_HANDLES_H_
#define VELTRA_SRC_NOTIFY_NOTIFY_HANDLES_H_

#include "core/iterator.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"
#include "veltra/veltra.h"

namespace database {

inline T_Notify* NotifyOf(Veltra_Notify handle) { return reinterpret_cast<T_Notify*>(handle); }
inline Veltra_Notify HandleOf(T_Notify* notify) { return reinterpret_cast<Veltra_Notify>(notify); }
inline T_NotifyPool* PoolOf(Veltra_NotifyPool handle) {
  return reinterpret_cast<T_NotifyPool*>(handle);
}
inline Veltra_NotifyPool HandleOf(T_NotifyPool* pool) {
  return reinterpret_cast<Veltra_NotifyPool>(pool);
}
inline Veltra_Iterator HandleOf(T_IteratorHandle* iterator) {
  return reinterpret_cast<Veltra_Iterator>(iterator);
}
inline NotifyCallback CallbackOf(Veltra_NotifyCallback callback) {
  return reinterpret_cast<NotifyCallback>(callback);
}

}  // namespace database

#endif  // VELTRA_SRC_NOTIFY_NOTIFY_HANDLES_H_
