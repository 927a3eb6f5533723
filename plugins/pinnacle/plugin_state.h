// The plug-in's process-wide state: its binding of the support library, its
// one recursive lock, the number of live effect objects and its own module.
#ifndef PINNACLE_PLUGIN_STATE_H
#define PINNACLE_PLUGIN_STATE_H

#include <windows.h>

#include "qllib/ql_lib.h"

namespace pinnacle_ns {

T_QlLib& QlLib();
extern volatile LONG gbVideoFilterInstanceCount;

// Process attach: keeps the module and makes the lock; false when the lock
// cannot be made. Process detach: unloads the support library for good and
// deletes the lock.
bool PluginProcessAttach(HMODULE module);
void PluginProcessDetach();

// The plug-in's lock as one operation holds it, level by level. A structured
// exception may leave a guarded operation without running the destructors of
// the frames it skips; the operation keeps its T_LockLevels outside the
// guard, so that the levels still held are released there.
class T_LockLevels {
 public:
  T_LockLevels() = default;
  ~T_LockLevels() { ReleaseAll(); }
  T_LockLevels(const T_LockLevels&) = delete;
  T_LockLevels& operator=(const T_LockLevels&) = delete;

  void Enter();
  void Leave();
  void ReleaseAll() {
    while (levels_ > 0) Leave();
  }

 private:
  int levels_ = 0;
};

// One level held for a scope.
class T_LockLevel {
 public:
  explicit T_LockLevel(T_LockLevels& levels) : levels_(levels) { levels_.Enter(); }
  ~T_LockLevel() { levels_.Leave(); }
  T_LockLevel(const T_LockLevel&) = delete;
  T_LockLevel& operator=(const T_LockLevel&) = delete;

 private:
  T_LockLevels& levels_;
};

}  // namespace pinnacle_ns

#endif  // PINNACLE_PLUGIN_STATE_H
