// The one place where the tree reports its changes to watchers.
//
// Containers and positions call these at every point where a node is made,
// set, removed or touched; the notification area implements them (watcher
// lists, events, queues) in notify_events.cc.
#ifndef VELTRA_SRC_CORE_TREE_EVENTS_H_
#define VELTRA_SRC_CORE_TREE_EVENTS_H_

#include <cstdint>

namespace database {

class T_Node;
class T_Position;
struct T_Notify;
struct T_NotifyList;
struct T_NotifyConnection;
struct T_NotifyEvent;

enum class TreeEvent {
  kMade,     // a child was inserted or moved: a "new" event
  kSet,      // a value was written: a "set" event
  kRemoved,  // a child was removed: a "remove" event
  kTouched,  // a touch: "set" for a child's list, "new" for a container's
};

// Raises the event at `at`: offered first to `watchers` (the list of a child
// entry or of a container; null while nobody watches), then up the tree from
// `node`. True when a watcher took it.
bool RaiseTreeEvent(TreeEvent kind, T_Position& at, T_NotifyList* watchers, T_Node* node);

// Notifications connected anywhere (the notification area counts them): with
// none, no event has a watcher to reach.
extern int64_t g_notify_connections;

// A container's DeliverEvent: offers an event that came up from below to the
// container's own watchers; true when one took it.
bool OfferToWatchers(T_NotifyList* watchers, T_NotifyEvent& event);

// Hands an event that nobody at `from` took to its parent's DeliverEvent, as
// having come up to that parent, so that every level's watchers get an
// iterator inside their own container. False at the top.
bool PassToParent(T_Node& from, T_NotifyEvent& event);

// One level of the climb: offers the event to the watchers of `owner` (its
// own list, or the list of its entry), then, when none took it, passes it to
// the parent. A callback may remove `owner` meanwhile: the climb then ends
// there, and the event no longer carries a place (its iterator is null).
bool OfferThenClimb(T_NotifyList* watchers, T_Node& owner, T_NotifyEvent& event);

// Called by every node as it is destroyed, for the climbs under way.
void ForgetEndingNode(T_Node* node);

// Connects a notification to a watcher list, making the list on first use.
T_NotifyConnection* ConnectWatcher(T_NotifyList*& watchers, T_Notify* notify);

// Drops a watcher list when its entry or container ends; clears the pointer.
void DropWatchers(T_NotifyList*& watchers);

// Lifetime of the notification area, run by the library's start and stop:
// its free list (false when it cannot be made) and the global notify pool.
bool CreateNotificationState();
void DestroyNotificationState();

}  // namespace database

#endif  // VELTRA_SRC_CORE_TREE_EVENTS_H_
