#include "notify/notify.h"

#include <new>

#include "base/check.h"
#include "core/block_pool.h"
#include "core/errors.h"
#include "core/live_handles.h"
#include "core/node.h"
#include "core/tree_events.h"
#include "notify/notify_memory.h"
#include "notify/notify_pool.h"

namespace database {
namespace {

// Recycled notification blocks; made on first use, emptied by the cleanup.
FreeList* g_notify_free_list = nullptr;

FreeList& NotifyFreeList() {
  if (g_notify_free_list == nullptr) {
    g_notify_free_list = new FreeList(kNotifyBlockSize, kNotifyFreeListLimit);
  }
  return *g_notify_free_list;
}

T_NotifyConnection* EntryOf(T_ListNode* node) { return reinterpret_cast<T_NotifyConnection*>(node); }

// Links `entry` behind every entry whose order is greater than or equal to
// its notification's order.
void LinkInOrder(T_NotifyList* list, T_NotifyConnection* entry) {
  int32_t order = entry->notify->Order();
  T_ListNode* before = nullptr;
  for (T_ListNode* node = list->entries.Next(nullptr); node != nullptr;
       node = list->entries.Next(node)) {
    if (EntryOf(node)->notify->Order() < order) {
      before = node;
      break;
    }
  }
  if (before == nullptr) {
    list->entries.AddTail(&entry->link);
    return;
  }
  entry->link.succ = before;
  entry->link.pred = before->pred;
  before->pred->succ = &entry->link;
  before->pred = &entry->link;
}

// The plain notification: its callback is the caller's.
class T_CallerNotify final : public T_Notify {
 public:
  T_CallerNotify() = default;
};

static_assert(sizeof(T_CallerNotify) <= kNotifyBlockSize, "notification block too small");

// The static touch event: no flags, command -1, no node.
T_NotifyEvent g_touch_event;

}  // namespace

int64_t g_notify_connections = 0;

void* AllocNotifyBlock() { return NotifyFreeList().Take(1); }

void FreeNotifyBlock(void* block) {
  // After the cleanup emptied the list (the tree still ending), a block goes
  // straight back: a list made again now would outlive the block pool.
  if (g_notify_free_list == nullptr) return NotifyMemFree(block);
  g_notify_free_list->Give(block);
}

uint32_t CachedNotifyBlocks() {
  return g_notify_free_list != nullptr ? g_notify_free_list->CachedCount() : 0;
}

void FreeNotifyRecycling() {
  delete g_notify_free_list;
  g_notify_free_list = nullptr;
}

void CopyDescriptor(T_EventDescriptor* to, const T_EventDescriptor& from) {
  if (from.payload != nullptr) from.payload_hooks->retain(from.payload);
  const T_EventDescriptor old = *to;
  *to = from;
  if (old.payload != nullptr) old.payload_hooks->release(old.payload);
}

void ReleaseDescriptor(T_EventDescriptor* descriptor) {
  void* payload = descriptor->payload;
  const T_EventPayloadHooks* hooks = descriptor->payload_hooks;
  descriptor->payload = nullptr;
  descriptor->payload_hooks = nullptr;
  if (payload != nullptr) hooks->release(payload);
}

T_Notify* NewNotify(NotifyCallback callback, void* argument) {
  void* block = AllocNotifyBlock();
  if (block == nullptr) ThrowDatabaseError(kErrGeneral);
  T_Notify* notify = new (block) T_CallerNotify();
  notify->callback = callback;
  notify->argument = argument;
  AddLiveHandle(notify, HandleKind::kNotify);
  return notify;
}

void T_Notify::ReleaseParts() {
  // Out of its list first: letting its queued events go may complete a
  // command whose target's callback raises events or sends commands, which
  // must not reach (and hold, and end a second time) a notification that is
  // ending.
  DetachFromList();
  enabled_commands.Clear();
  if (pool != nullptr) DisconnectNotify(this);
}

void T_Notify::Destroy() {
  RemoveLiveHandle(this);
  ReleaseParts();
  this->T_Notify::~T_Notify();
  FreeNotifyBlock(this);
}

void T_Notify::DetachFromList() {
  T_NotifyConnection* own = entry;
  if (own == nullptr) return;
  entry = nullptr;
  T_List::Remove(&own->link);
  NotifyMemFree(own);
  --g_notify_connections;
}

int32_t T_Notify::Order() { return order; }

int32_t T_Notify::Deliver(T_NotifyEvent* record) {
  if (enable != 0) return 0;
  const T_EventDescriptor& event = record->event;
  if (event.command >= 0 && !enabled_commands.IsEmpty() &&
      enabled_commands.Flag(event.command) == 0) {
    return 0;
  }
  if (pool != nullptr) {
    // Queuing may let an event go whose command's target frees this
    // notification: the answer is read before.
    const int32_t answer = multicast ? 0 : 1;
    EnqueueEvent(pool, this, *record);
    return answer;
  }
  // The callback's own changes must not reach it again; the hold keeps the
  // counter ours to lower even when the callback frees the notification.
  AddRef(this);
  ++enable;
  int32_t answer = RunCallback(record);
  --enable;
  ReleaseRef(this);
  return answer != 0 ? 1 : 0;
}

int32_t T_Notify::RunCallback(T_NotifyEvent* record) {
  void* payload = record->event.payload;
  const T_EventPayloadHooks* hooks = record->event.payload_hooks;
  if (payload != nullptr && hooks->held_back(payload)) return 0;
  T_NotifyEvent* previous = current;
  current = record;
  AddRef(this);
  // The event's payload must outlive the callback even when the callback
  // drops whatever else held it.
  if (payload != nullptr) hooks->retain(payload);
  int32_t answer = callback != nullptr ? callback(this) : 0;
  current = previous;
  bool counts = multicast == 0;
  if (payload != nullptr) {
    hooks->serve(payload);
    hooks->release(payload);
  }
  ReleaseRef(this);
  return counts ? answer : 0;
}

void AddRef(T_Notify* notify) { ++notify->references; }

void ReleaseRef(T_Notify* notify) {
  if (--notify->references <= 0) notify->Destroy();
}

void UserRelease(T_Notify* notify) {
  if (notify->released) return;
  notify->released = 1;
  if (notify->references <= 1) {
    notify->references = 0;
    notify->Destroy();
    return;
  }
  --notify->references;
  // Still held (inside its own callback, or as a pending command's target):
  // nothing may reach it any more.
  ++notify->enable;
  if (notify->pool != nullptr) DisconnectNotify(notify);
}

T_NotifyList* NewNotifyList() {
  auto* list = static_cast<T_NotifyList*>(NotifyMemAlloc(sizeof(T_NotifyList)));
  if (list == nullptr) ThrowDatabaseError(kErrGeneral);
  list->entries.Init();
  return list;
}

void DestroyNotifyList(T_NotifyList* list) {
  if (list == nullptr) return;
  while (T_ListNode* node = list->entries.RemHead()) {
    T_NotifyConnection* entry = EntryOf(node);
    entry->notify->entry = nullptr;
    NotifyMemFree(entry);
    --g_notify_connections;
  }
  NotifyMemFree(list);
}

void AttachNotify(T_NotifyList** list, T_Notify* notify) {
  if (*list == nullptr) *list = NewNotifyList();
  auto* entry = static_cast<T_NotifyConnection*>(NotifyMemAlloc(sizeof(T_NotifyConnection)));
  if (entry == nullptr) ThrowDatabaseError(kErrGeneral);
  entry->notify = notify;
  entry->list = *list;
  notify->entry = entry;
  LinkInOrder(*list, entry);
  ++g_notify_connections;
}

void AttachNotifyTo(T_NotifyList* list, T_Notify* notify) {
  T_NotifyList* existing = list;
  AttachNotify(&existing, notify);
}

void ReorderNotify(T_Notify* notify) {
  T_NotifyConnection* entry = notify->entry;
  if (entry == nullptr) return;
  T_List::Remove(&entry->link);
  LinkInOrder(entry->list, entry);
}

bool DeliverToList(T_NotifyList* list, T_NotifyEvent* record) {
  if (list == nullptr || list->entries.IsEmpty()) return false;
  // A callback may free notifications of this list, add new ones or destroy
  // the list itself: deliver to the members of the moment, each held.
  constexpr int kInline = 16;
  T_Notify* inline_members[kInline];
  T_Notify** members = inline_members;
  int count = 0;
  for (T_ListNode* node = list->entries.Next(nullptr); node != nullptr;
       node = list->entries.Next(node)) {
    ++count;
  }
  if (count > kInline) {
    members = static_cast<T_Notify**>(NotifyMemAlloc(sizeof(T_Notify*) * count));
    if (members == nullptr) ThrowDatabaseError(kErrGeneral);
  }
  int taken = 0;
  for (T_ListNode* node = list->entries.Next(nullptr); node != nullptr;
       node = list->entries.Next(node)) {
    // Nothing runs between the count and this walk, so the list is the same.
    BASE_DCHECK(taken < count);
    members[taken] = EntryOf(node)->notify;
    AddRef(members[taken]);
    ++taken;
  }
  bool handled = false;
  for (int i = 0; i < taken; ++i) {
    T_Notify* notify = members[i];
    if (notify->entry == nullptr) continue;  // detached meanwhile
    if (notify->Deliver(record) > 0) handled = true;
  }
  for (int i = 0; i < taken; ++i) ReleaseRef(members[i]);
  if (members != inline_members) NotifyMemFree(members);
  return handled;
}

bool RaiseEvent(T_NotifyList* list, T_Node* owner, T_NotifyEvent* record) {
  if (owner == nullptr) return DeliverToList(list, record);
  return OfferThenClimb(list, *owner, *record);
}

int32_t TouchNotify(T_Notify* notify) {
  T_NotifyEvent touch = g_touch_event;
  return notify->Deliver(&touch);
}

}  // namespace database
