// Notify pools: events of connected notifications wait in one of three
// queues, ordered by the time at which they fall due, until the caller
// processes the queue. A pool also carries the command machinery.
#ifndef VELTRA_SRC_NOTIFY_NOTIFY_POOL_H_
#define VELTRA_SRC_NOTIFY_NOTIFY_POOL_H_

#include <cstdint>

#include "base/list.h"
#include "notify/command_table.h"
#include "notify/notify.h"

namespace database {

// Kept in a pool by the command code; a pool only stores it.
struct T_Command;

// A queued event. The notification is held without a reference: whatever
// disconnects or destroys it removes its entries first.
struct T_QueueEntry {
  T_ListNode link;
  T_Notify* notify;
  T_NotifyEvent record;  // never carries a position or a container
  double due;
};

// What the command code keeps in a pool (the definition, the last result,
// the selector, recycled records) is let go through these, which that code
// installs when it first puts anything there.
struct T_PoolCommandHooks {
  // At the pool's destruction, after its command notifications are detached.
  void (*drop_state)(T_NotifyPool* pool);
  // When the pool's memory goes.
  void (*free_memory)(T_NotifyPool* pool);
};

struct T_NotifyPool {
  void* entry_free_list = nullptr;    // recycled T_QueueEntry blocks
  void* command_free_list = nullptr;  // recycled T_Command blocks
  T_List queue_one;                   // queue 1
  T_List queue_zero;                  // queue 0
  T_List queue_minus_one;             // queue -1
  T_List connected;                   // connected notifications
  T_CommandTable multicast_table;
  uint8_t alive = 1;
  int8_t multicast_override = 0;
  void* selector = nullptr;           // counted selector record
  T_Command* definition = nullptr;    // counted
  T_Command* last_result = nullptr;   // counted
  T_NotifyList commands;              // command notifications
  const T_PoolCommandHooks* command_hooks = nullptr;
  // Holds that keep the memory: the pool's own (dropped by its
  // destruction), every live command record, every running queue loop or
  // synchronous send. A callback may destroy the pool while one of these
  // runs; the memory goes when the last hold does.
  int32_t holds = 1;
};

// Most entries one call of ProcessQueue delivers from queue 1.
constexpr int kQueueOneBatch = 50;
// Most entries a synchronous send runs from queue 0 in one go.
constexpr int kSyncSendBatch = 1000;

// A new empty pool; raises internal 1 when memory cannot be had.
T_NotifyPool* NewNotifyPool();
// Destroys the pool (the global pool too, which is then forgotten, so that
// the next use makes a new one); null is ignored.
void DestroyNotifyPool(T_NotifyPool* pool);

// The global pool, made when `make` is true and there is none; else null
// when there is none.
T_NotifyPool* GlobalNotifyPool(bool make);
// A null pool is the global pool (made on first use).
T_NotifyPool* PoolOrGlobal(T_NotifyPool* pool);
// Library cleanup: destroys the global pool when one was made.
void DestroyGlobalNotifyPool();

void HoldPool(T_NotifyPool* pool);
void ReleasePoolHold(T_NotifyPool* pool);

// Keeps a pool's memory for a scope.
class T_PoolHold {
 public:
  explicit T_PoolHold(T_NotifyPool* pool) : pool_(pool) { HoldPool(pool_); }
  ~T_PoolHold() { ReleasePoolHold(pool_); }
  T_PoolHold(const T_PoolHold&) = delete;
  T_PoolHold& operator=(const T_PoolHold&) = delete;

 private:
  T_NotifyPool* pool_;
};

// The queue of number 1, 0 or -1; null for any other number.
T_List* PoolQueue(T_NotifyPool* pool, int32_t queue);

// Connection.
void ConnectNotify(T_NotifyPool* pool, T_Notify* notify);
void DisconnectNotify(T_Notify* notify);

// Puts an event for a connected notification into the queue its priority
// selects, following its queue type. Events of other priorities or queue
// types are dropped.
void EnqueueEvent(T_NotifyPool* pool, T_Notify* notify, const T_NotifyEvent& record);

// Runs due entries of one queue: up to `limit`, or until `stop` answers
// true after a delivery. Answers the number of entries delivered.
int RunDueEntries(T_NotifyPool* pool, T_List* queue, int limit,
                  bool (*stop)(void* context), void* context);
// Veltra_ProcessQueue_mi: 1 when the queue still holds entries afterwards.
int32_t ProcessQueue(T_NotifyPool* pool, int32_t queue);

// The waits of Veltra_GetDelay_m and Veltra_GetDelay_mi.
double PoolDelay(T_NotifyPool* pool);
double QueueDelay(T_NotifyPool* pool, int32_t queue);

bool QueueHoldsNotify(T_NotifyPool* pool, const T_Notify* notify);
bool QueueHoldsCommand(T_List* queue, int32_t command);
// Removes entries: of one notification, of one command number, or carrying
// one payload.
void RemoveNotifyEntries(T_NotifyPool* pool, const T_Notify* notify);
void RemoveCommandEntries(T_NotifyPool* pool, T_List* queue, int32_t command);
void RemovePayloadEntries(T_NotifyPool* pool, const void* payload);

}  // namespace database

#endif  // VELTRA_SRC_NOTIFY_NOTIFY_POOL_H_
