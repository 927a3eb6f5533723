// The one place where the tree reports its changes to watchers.
//
// Containers and positions call these at every point where a node is made,
// set, removed or touched; the notification area implements them (watcher
// lists, events, queues). Until it does, tree_events_stub.cc answers "no
// watcher took it" and keeps no lists.
#ifndef VELTRA_SRC_TREE_EVENTS_H_
#define VELTRA_SRC_TREE_EVENTS_H_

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

// A container's DeliverEvent: offers an event that came up from below to the
// container's own watchers; true when one took it.
bool OfferToWatchers(T_NotifyList* watchers, T_NotifyEvent& event);

// Connects a notification to a watcher list, making the list on first use.
T_NotifyConnection* ConnectWatcher(T_NotifyList*& watchers, T_Notify* notify);

// Drops a watcher list when its entry or container ends; clears the pointer.
void DropWatchers(T_NotifyList*& watchers);

// Lifetime of the notification area, run by the library's start and stop:
// its free list (false when it cannot be made) and the global notify pool.
bool CreateNotificationState();
void DestroyNotificationState();

}  // namespace database

#endif  // VELTRA_SRC_TREE_EVENTS_H_
