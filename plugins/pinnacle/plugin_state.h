// The plug-in's process-wide state: its binding of the support library, its
// one recursive lock, the number of live effect objects and its own module.
#ifndef PINNACLE_PLUGIN_STATE_H
#define PINNACLE_PLUGIN_STATE_H

#include <windows.h>

#include "plugins_common/lock_levels.h"
#include "qllib/ql_lib.h"

namespace pinnacle_ns {

T_QlLib& QlLib();
extern volatile LONG gbVideoFilterInstanceCount;

// Process attach: keeps the module and makes the lock; false when the lock
// cannot be made. Process detach: unloads the support library for good and
// deletes the lock.
bool PluginProcessAttach(HMODULE module);
void PluginProcessDetach();

// The plug-in's lock, for the levels record of an operation.
struct PluginLock {
  static void Enter();
  static void Leave();
};
using T_LockLevels = plugins_common::T_LockLevelsOf<PluginLock>;
using T_LockLevel = plugins_common::T_LockLevelOf<PluginLock>;

}  // namespace pinnacle_ns

#endif  // PINNACLE_PLUGIN_STATE_H
