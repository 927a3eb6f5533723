// Until selectors exist in the library, a pool has none.
#include "command.h"
#include "errors.h"

namespace database {

Veltra_Selector ObtainPoolSelector(T_NotifyPool*) { ThrowDatabaseError(kErrNotSupported); }
int32_t PoolSelectorID(T_NotifyPool*, const char*) { return -1; }
void DropPoolSelector(T_NotifyPool*) {}

}  // namespace database
