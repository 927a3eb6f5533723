// The tree's event hook: where containers and positions report their
// changes, the notification lists they keep and the library-wide state of
// the notification area.
#include "core/errors.h"
#include "core/node.h"
#include "core/position.h"
#include "core/tree_events.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"

namespace database {

bool RaiseTreeEvent(TreeEvent kind, T_Position& at, T_NotifyList* watchers, T_Node* node) {
  // With no notification attached anywhere, no level of the climb has a
  // watcher to offer the event to.
  if (g_notify_connections == 0 || !at.EventsEnabled()) return false;
  T_NotifyEvent event;
  event.position = &at;
  bool own_list = node != nullptr && node == at.Container();
  switch (kind) {
    case TreeEvent::kMade:
      event.event.made = 1;
      break;
    case TreeEvent::kSet:
      event.event.set = 1;
      break;
    case TreeEvent::kRemoved:
      event.event.removed = 1;
      break;
    case TreeEvent::kTouched:
      if (at.AtChild()) {
        event.event.set = 1;
      } else {
        event.event.made = 1;
      }
      break;
  }
  // A new child is reported to the container's own list as having come up
  // to that container, so that the watcher's iterator stands inside it.
  if (event.event.made && own_list) event.container = node;
  return RaiseEvent(watchers, node, &event);
}

bool OfferToWatchers(T_NotifyList* watchers, T_NotifyEvent& event) {
  return DeliverToList(watchers, &event);
}

bool PassToParent(T_Node& from, T_NotifyEvent& event) {
  T_Node* parent = from.Parent();
  if (parent == nullptr) return false;
  event.container = parent;
  return parent->DeliverEvent(event);
}

namespace {

// The climbs under way, innermost first: the node whose watchers are being
// called and the event they are called with.
struct ClimbStep {
  T_Node* owner;
  T_NotifyEvent* event;
  ClimbStep* outer;
};
ClimbStep* g_climbs = nullptr;

}  // namespace

bool OfferThenClimb(T_NotifyList* watchers, T_Node& owner, T_NotifyEvent& event) {
  ClimbStep step{&owner, &event, g_climbs};
  g_climbs = &step;
  bool taken;
  try {
    taken = DeliverToList(watchers, &event);
  } catch (...) {
    g_climbs = step.outer;
    throw;
  }
  g_climbs = step.outer;
  if (taken || step.owner == nullptr) return taken;
  return PassToParent(owner, event);
}

void ForgetEndingNode(T_Node* node) {
  for (ClimbStep* step = g_climbs; step != nullptr; step = step->outer) {
    if (step->owner != node) continue;
    // The place of the event went with it.
    step->owner = nullptr;
    step->event->position = nullptr;
    if (step->event->container == node) step->event->container = nullptr;
  }
}

T_NotifyConnection* ConnectWatcher(T_NotifyList*& watchers, T_Notify* notify) {
  AttachNotify(&watchers, notify);
  return notify->entry;
}

void DropWatchers(T_NotifyList*& watchers) {
  T_NotifyList* list = watchers;
  watchers = nullptr;
  DestroyNotifyList(list);
}

bool CreateNotificationState() { return true; }

void DestroyNotificationState() {
  DestroyGlobalNotifyPool();
  FreeNotifyRecycling();
}

}  // namespace database
