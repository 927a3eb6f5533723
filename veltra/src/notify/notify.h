// Notifications: a caller's callback attached to a place where events arise
// (a child's list, a container's own list, a notify pool's command list) or
// free-standing.
//
// An event runs the callbacks of a list in order, then climbs to the parent
// container unless a callback took it. A notification connected to a notify
// pool does not run its callback at once: the event waits in a queue of the
// pool until the caller processes it.
#ifndef VELTRA_SRC_NOTIFY_NOTIFY_H_
#define VELTRA_SRC_NOTIFY_NOTIFY_H_

#include <cstddef>
#include <cstdint>

#include "base/list.h"
#include "notify/command_table.h"
#include "veltra/veltra.h"

namespace database {

class T_Node;
class T_Position;
struct T_Notify;
struct T_NotifyPool;
struct T_NotifyList;

using NotifyCallback = int32_t (*)(T_Notify* notify);
// The exported callback has the same form, with the handle for the record.
inline NotifyCallback CallbackOf(Veltra_NotifyCallback callback) {
  return reinterpret_cast<NotifyCallback>(callback);
}

// A counted payload that an event may carry (a command record). The code
// that attaches one gives its operations with it, so notifications pass it
// on without knowing what it is.
struct T_EventPayloadHooks {
  void (*retain)(void* payload);
  void (*release)(void* payload);
  // True while no callback may receive the event (its payload's target is
  // inside its own callback).
  bool (*held_back)(void* payload);
  // Run after each callback that received the event.
  void (*serve)(void* payload);
};

// What happened. The touch event has all three flags clear, command -1 and
// no payload.
struct T_EventDescriptor {
  uint8_t set = 0;
  uint8_t made = 0;
  uint8_t removed = 0;
  int32_t command = -1;
  void* payload = nullptr;  // counted through payload_hooks
  const T_EventPayloadHooks* payload_hooks = nullptr;
};

// What a callback sees.
struct T_NotifyEvent {
  T_Position* position = nullptr;  // where it was raised (borrowed), or none
  T_EventDescriptor event;
  T_Node* container = nullptr;     // the container it came up to, or none
};

// Copies a descriptor, taking a reference on its payload.
void CopyDescriptor(T_EventDescriptor* to, const T_EventDescriptor& from);
// Drops the descriptor's payload reference and clears it.
void ReleaseDescriptor(T_EventDescriptor* descriptor);

// One entry of a node list or of a pool's command list.
struct T_NotifyConnection {
  T_ListNode link;
  T_Notify* notify;
  T_NotifyList* list;
};

// Entries in descending order of their notifications' order; equal orders
// keep the order of joining.
struct T_NotifyList {
  T_List entries;
};

struct T_Notify {
 public:
  // The four operations, in this order.
  virtual void Destroy();
  virtual int32_t Deliver(T_NotifyEvent* record);
  virtual void DetachFromList();
  virtual int32_t Order();

  T_CommandTable enabled_commands;  // empty: every command passes
  void* argument = nullptr;
  NotifyCallback callback = nullptr;
  T_NotifyConnection* entry = nullptr;
  T_NotifyEvent* current = nullptr;
  T_NotifyPool* pool = nullptr;
  float delay = -1e-6f;
  int8_t priority = 0;
  uint8_t queue_type = 3;
  int32_t order = 0;
  int16_t enable = 0;
  int16_t references = 1;
  uint8_t multicast = 1;
  // The caller has let go of its reference (a blocked notification still
  // held): a second release has nothing to drop.
  uint8_t released = 0;
  // Link in the connected set of `pool`.
  struct {
    T_ListNode link{nullptr, nullptr};
    T_Notify* owner = nullptr;
  } connected_link;

  // Runs the callback for an event that passed the delivery checks (also for
  // events taken from a queue, which are not checked again). May destroy the
  // notification when the callback freed it; the caller must not touch it
  // afterwards unless it holds a reference of its own.
  int32_t RunCallback(T_NotifyEvent* record);

 protected:
  T_Notify() = default;
  ~T_Notify() = default;
  // Releases what the notification holds: its queued entries, its list
  // entry and its command-enable set.
  void ReleaseParts();
};

// A new free-standing notification with one reference; raises internal 1
// when memory cannot be had.
T_Notify* NewNotify(NotifyCallback callback, void* argument);

// References. AddRef/ReleaseRef are the library's own holds; UserRelease is
// the caller's release, which also blocks and disconnects a notification
// that something still holds.
void AddRef(T_Notify* notify);
void ReleaseRef(T_Notify* notify);
void UserRelease(T_Notify* notify);

// Notifications attached to lists, all lists together (node lists and the
// pools' command lists): while there are none, no event can reach anyone.
extern int64_t g_notify_connections;

// Node lists.
T_NotifyList* NewNotifyList();
// Detaches every notification (they stay valid, attached to nothing) and
// frees the list; null is ignored.
void DestroyNotifyList(T_NotifyList* list);
// Makes the list on first use and attaches the notification at the place
// for its order. Raises internal 1 when memory cannot be had.
void AttachNotify(T_NotifyList** list, T_Notify* notify);
// Attaches to a list that exists (a pool's command list).
void AttachNotifyTo(T_NotifyList* list, T_Notify* notify);
// Moves an attached notification to the place for its current order.
void ReorderNotify(T_Notify* notify);

// Runs the delivery routine of every notification of the list, in order;
// true when one of them took the event. Notifications freed or detached by
// an earlier callback of the same round are skipped.
bool DeliverToList(T_NotifyList* list, T_NotifyEvent* record);

// Raising an event on the list of `owner` (a child's entry list or a
// container's own list): the list's notifications, then, when none took
// it, the owner's parent's DeliverEvent with that parent as the container.
bool RaiseEvent(T_NotifyList* list, T_Node* owner, T_NotifyEvent* record);

// Delivers the static touch event (all flags clear, command -1).
int32_t TouchNotify(T_Notify* notify);

// Notification memory: zeroed blocks of one size, recycled through a free
// list that gives half of its blocks back when it reaches its limit.
constexpr size_t kNotifyBlockSize = 192;
constexpr uint32_t kNotifyFreeListLimit = 102;
void* AllocNotifyBlock();
void FreeNotifyBlock(void* block);
// Blocks kept for reuse.
uint32_t CachedNotifyBlocks();
// Releases the notification free list (library cleanup).
void FreeNotifyRecycling();

}  // namespace database

#endif  // VELTRA_SRC_NOTIFY_NOTIFY_H_
