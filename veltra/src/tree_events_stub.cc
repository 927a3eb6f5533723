// Stand-in for the notification area until it lands: nobody watches, so no
// event is ever taken and there are no lists to keep. The notification area
// replaces this file.
#include "errors.h"
#include "tree_events.h"

namespace database {

bool RaiseTreeEvent(TreeEvent, T_Position&, T_NotifyList*, T_Node*) { return false; }
bool OfferToWatchers(T_NotifyList*, T_NotifyEvent&) { return false; }
T_NotifyConnection* ConnectWatcher(T_NotifyList*&, T_Notify*) {
  ThrowDatabaseError(kErrNotSupported);
}
void DropWatchers(T_NotifyList*& watchers) { watchers = nullptr; }
bool CreateNotificationState() { return true; }
void DestroyNotificationState() {}

}  // namespace database
