#include "notify/notify_pool.h"

#include <initializer_list>
#include <new>

#include "base/timeutil.h"
#include "core/errors.h"
#include "core/live_handles.h"
#include "notify/notify_memory.h"

namespace database {
namespace {

T_NotifyPool* g_global_pool = nullptr;

T_QueueEntry* EntryOf(T_ListNode* node) { return reinterpret_cast<T_QueueEntry*>(node); }
// The connected link's list node is its first member.
T_Notify* NotifyOfLink(T_ListNode* link) {
  return reinterpret_cast<decltype(T_Notify::connected_link)*>(link)->owner;
}

T_QueueEntry* TakeEntry(T_NotifyPool* pool) {
  void* block = pool->entry_free_list;
  if (block != nullptr) {
    pool->entry_free_list = *static_cast<void**>(block);
  } else {
    block = NotifyMemAlloc(sizeof(T_QueueEntry));
    if (block == nullptr) ThrowDatabaseError(kErrGeneral);
  }
  return new (block) T_QueueEntry();
}

// Releases the entry's event and recycles the entry; an entry of a pool
// whose destruction has begun is freed instead.
void RecycleEntry(T_NotifyPool* pool, T_QueueEntry* entry) {
  // Letting the event go may complete a command whose target's callback
  // frees the pool: its memory is held until the entry is put away.
  T_PoolHold hold(pool);
  ReleaseDescriptor(&entry->record.event);
  if (pool->alive) {
    *reinterpret_cast<void**>(entry) = pool->entry_free_list;
    pool->entry_free_list = entry;
  } else {
    NotifyMemFree(entry);
  }
}

// Links `entry` behind every entry due at or before it.
void InsertByDue(T_List* queue, T_QueueEntry* entry) {
  T_ListNode* node = queue->tailpred;
  while (node != reinterpret_cast<T_ListNode*>(queue) && EntryOf(node)->due > entry->due) {
    node = node->pred;
  }
  entry->link.pred = node;
  entry->link.succ = node->succ;
  node->succ->pred = &entry->link;
  node->succ = &entry->link;
}

// The entry takes the new event; the one it held goes to `replaced`, to be
// let go by the caller.
void TakeOverEvent(T_QueueEntry* entry, const T_EventDescriptor& event, T_EventDescriptor& replaced) {
  replaced = entry->record.event;
  entry->record.event = T_EventDescriptor();
  CopyDescriptor(&entry->record.event, event);
}

bool Matches(const T_QueueEntry* entry, const T_Notify* notify, int32_t command) {
  if (entry->notify != notify) return false;
  return command < 0 || entry->record.event.command == command;
}

// Removes every entry for which `unwanted` answers true from the queues.
// All of them leave the queues before any event goes: letting an event go
// may complete a command whose target's callback processes or cleans these
// queues, frees the pool or ends the notification whose entries these are,
// and none of that may meet an entry being removed.
template <typename Predicate>
void RemoveWhere(T_NotifyPool* pool, std::initializer_list<T_List*> queues, Predicate unwanted) {
  T_PoolHold hold(pool);
  T_List taken;
  taken.Init();
  for (T_List* queue : queues) {
    T_ListNode* node = queue->Next(nullptr);
    while (node != nullptr) {
      T_ListNode* next = queue->Next(node);
      if (unwanted(EntryOf(node))) {
        T_List::Remove(node);
        taken.AddTail(node);
      }
      node = next;
    }
  }
  while (T_ListNode* node = taken.RemHead()) RecycleEntry(pool, EntryOf(node));
}

template <typename Predicate>
void RemoveEverywhere(T_NotifyPool* pool, Predicate unwanted) {
  RemoveWhere(pool, {&pool->queue_one, &pool->queue_zero, &pool->queue_minus_one}, unwanted);
}

void FreeChain(void** chain) {
  while (*chain != nullptr) {
    void* block = *chain;
    *chain = *static_cast<void**>(block);
    NotifyMemFree(block);
  }
}

}  // namespace

T_NotifyPool* NewNotifyPool() {
  void* block = NotifyMemAlloc(sizeof(T_NotifyPool));
  if (block == nullptr) ThrowDatabaseError(kErrGeneral);
  auto* pool = new (block) T_NotifyPool();
  pool->queue_one.Init();
  pool->queue_zero.Init();
  pool->queue_minus_one.Init();
  pool->connected.Init();
  pool->commands.entries.Init();
  AddLiveHandle(pool, HandleKind::kNotifyPool);
  return pool;
}

void HoldPool(T_NotifyPool* pool) { ++pool->holds; }

void ReleasePoolHold(T_NotifyPool* pool) {
  if (--pool->holds > 0) return;
  FreeChain(&pool->entry_free_list);
  if (pool->command_hooks != nullptr) pool->command_hooks->free_memory(pool);
  pool->~T_NotifyPool();
  NotifyMemFree(pool);
}

void DestroyNotifyPool(T_NotifyPool* pool) {
  if (pool == nullptr || !pool->alive) return;
  RemoveLiveHandle(pool);
  if (pool == g_global_pool) g_global_pool = nullptr;
  pool->alive = 0;
  while (T_ListNode* link = pool->connected.RemHead()) {
    T_Notify* notify = NotifyOfLink(link);
    notify->pool = nullptr;
  }
  // Command notifications stay valid handles, attached to nothing.
  while (T_ListNode* node = pool->commands.entries.RemHead()) {
    auto* entry = reinterpret_cast<T_NotifyConnection*>(node);
    entry->notify->entry = nullptr;
    NotifyMemFree(entry);
    --g_notify_connections;
  }
  if (pool->command_hooks != nullptr) pool->command_hooks->drop_state(pool);
  pool->multicast_table.Clear();
  RemoveEverywhere(pool, [](const T_QueueEntry*) { return true; });
  ReleasePoolHold(pool);
}

T_NotifyPool* GlobalNotifyPool(bool make) {
  if (g_global_pool == nullptr && make) g_global_pool = NewNotifyPool();
  return g_global_pool;
}

T_NotifyPool* PoolOrGlobal(T_NotifyPool* pool) {
  return pool != nullptr ? pool : GlobalNotifyPool(true);
}

void DestroyGlobalNotifyPool() { DestroyNotifyPool(g_global_pool); }

T_List* PoolQueue(T_NotifyPool* pool, int32_t queue) {
  switch (queue) {
    case 1:
      return &pool->queue_one;
    case 0:
      return &pool->queue_zero;
    case -1:
      return &pool->queue_minus_one;
    default:
      return nullptr;
  }
}

void ConnectNotify(T_NotifyPool* pool, T_Notify* notify) {
  if (notify->pool == pool) return;
  // A pool whose destruction has begun has emptied its connected set.
  if (!pool->alive) ThrowDatabaseError(kErrGeneral);
  if (notify->pool != nullptr) ThrowDatabaseError(kErrConnectedElsewhere);
  notify->pool = pool;
  notify->connected_link.owner = notify;
  pool->connected.AddTail(&notify->connected_link.link);
}

void DisconnectNotify(T_Notify* notify) {
  T_NotifyPool* pool = notify->pool;
  if (pool == nullptr) return;
  notify->pool = nullptr;
  if (!pool->alive) return;
  T_List::Remove(&notify->connected_link.link);
  RemoveNotifyEntries(pool, notify);
}

void EnqueueEvent(T_NotifyPool* pool, T_Notify* notify, const T_NotifyEvent& record) {
  T_List* queue = PoolQueue(pool, notify->priority);
  if (queue == nullptr || notify->queue_type > 4 || !pool->alive) return;
  // Letting an event go may complete its command, whose target's callback
  // may clean this queue, free this pool or queue more: what the queue
  // gives up is let go only once it holds the new event, and the pool's
  // memory is held until then.
  T_PoolHold hold(pool);
  T_EventDescriptor replaced;
  T_QueueEntry* removed = nullptr;
  struct LetGoAfter {
    T_NotifyPool* pool;
    T_EventDescriptor& replaced;
    T_QueueEntry*& removed;
    ~LetGoAfter() {
      ReleaseDescriptor(&replaced);
      if (removed != nullptr) RecycleEntry(pool, removed);
    }
  } let_go_after{pool, replaced, removed};
  double due = TickClockSeconds() + notify->delay;
  int32_t command = record.event.command;

  T_QueueEntry* first_match = nullptr;
  T_QueueEntry* last_match = nullptr;
  int matches = 0;
  for (T_ListNode* node = queue->Next(nullptr); node != nullptr; node = queue->Next(node)) {
    T_QueueEntry* entry = EntryOf(node);
    if (!Matches(entry, notify, command)) continue;
    if (first_match == nullptr) first_match = entry;
    last_match = entry;
    ++matches;
  }

  switch (notify->queue_type) {
    case 0:
      if (first_match != nullptr) {
        TakeOverEvent(first_match, record.event, replaced);
        return;
      }
      break;
    case 1:
      if (first_match != nullptr) {
        TakeOverEvent(first_match, record.event, replaced);
        first_match->due = due;
        T_List::Remove(&first_match->link);
        InsertByDue(queue, first_match);
        return;
      }
      break;
    case 2:
      if (matches >= 2) {
        T_List::Remove(&last_match->link);
        removed = last_match;
      }
      break;
    case 3:
      break;
    case 4:
      if (first_match != nullptr) return;
      break;
  }

  T_QueueEntry* entry = TakeEntry(pool);
  entry->notify = notify;
  // A queued event keeps no place in the tree: the place may be gone by the
  // time the queue runs.
  entry->record.position = nullptr;
  entry->record.container = nullptr;
  CopyDescriptor(&entry->record.event, record.event);
  entry->due = due;
  InsertByDue(queue, entry);
}

int RunDueEntries(T_NotifyPool* pool, T_List* queue, int limit,
                  bool (*stop)(void* context), void* context) {
  T_PoolHold hold(pool);
  int delivered = 0;
  while (delivered < limit && pool->alive) {
    double now = TickClockSeconds();
    T_ListNode* node = queue->Next(nullptr);
    if (node == nullptr || EntryOf(node)->due > now) break;
    T_QueueEntry* entry = EntryOf(node);
    T_List::Remove(node);
    // The callback may free its notification or this pool; the entry is out
    // of the queue and the hold keeps the pool's memory.
    entry->notify->RunCallback(&entry->record);
    RecycleEntry(pool, entry);
    ++delivered;
    if (stop != nullptr && stop(context)) break;
  }
  return delivered;
}

int32_t ProcessQueue(T_NotifyPool* pool, int32_t queue_number) {
  T_List* queue = PoolQueue(pool, queue_number);
  if (queue == nullptr) return 0;
  T_PoolHold hold(pool);
  RunDueEntries(pool, queue, queue_number == 1 ? kQueueOneBatch : 1, nullptr, nullptr);
  return pool->alive && !queue->IsEmpty() ? 1 : 0;
}

double PoolDelay(T_NotifyPool* pool) {
  double now = TickClockSeconds();
  double smallest = 1e30;
  for (int32_t number : {1, 0, -1}) {
    T_ListNode* first = PoolQueue(pool, number)->Next(nullptr);
    if (first == nullptr) continue;
    double wait = EntryOf(first)->due - now;
    if (wait >= 0 && wait < smallest) smallest = wait;
  }
  return smallest >= 1e29 ? -1.0 : smallest;
}

double QueueDelay(T_NotifyPool* pool, int32_t queue_number) {
  T_List* queue = PoolQueue(pool, queue_number);
  if (queue == nullptr) return -1.0;
  T_ListNode* first = queue->Next(nullptr);
  if (first == nullptr) return 0.0;
  return EntryOf(first)->due - TickClockSeconds();
}

bool QueueHoldsNotify(T_NotifyPool* pool, const T_Notify* notify) {
  for (int32_t number : {1, 0, -1}) {
    T_List* queue = PoolQueue(pool, number);
    for (T_ListNode* node = queue->Next(nullptr); node != nullptr; node = queue->Next(node)) {
      if (EntryOf(node)->notify == notify) return true;
    }
  }
  return false;
}

bool QueueHoldsCommand(T_List* queue, int32_t command) {
  for (T_ListNode* node = queue->Next(nullptr); node != nullptr; node = queue->Next(node)) {
    if (EntryOf(node)->record.event.command == command) return true;
  }
  return false;
}

void RemoveNotifyEntries(T_NotifyPool* pool, const T_Notify* notify) {
  RemoveEverywhere(pool, [notify](const T_QueueEntry* entry) { return entry->notify == notify; });
}

void RemoveCommandEntries(T_NotifyPool* pool, T_List* queue, int32_t command) {
  auto same = [command](const T_QueueEntry* entry) {
    return entry->record.event.command == command;
  };
  if (queue != nullptr) {
    RemoveWhere(pool, {queue}, same);
  } else {
    RemoveEverywhere(pool, same);
  }
}

void RemovePayloadEntries(T_NotifyPool* pool, const void* payload) {
  RemoveEverywhere(pool, [payload](const T_QueueEntry* entry) {
    return entry->record.event.payload == payload;
  });
}

}  // namespace database
