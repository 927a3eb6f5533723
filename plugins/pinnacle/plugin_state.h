// The plug-in's process-wide state: its binding of the support library, its
// one recursive lock, the number of live effect objects and its own module.
#ifndef PINNACLE_PLUGIN_STATE_H
#define PINNACLE_PLUGIN_STATE_H

#include <windows.h>

#include "base/critsec.h"
#include "base/thread_annotations.h"
#include "qllib/ql_lib.h"

namespace pinnacle_ns {

// The plug-in's one lock, made at process attach and deleted at process
// detach. It guards the binding of the support library: every load and call
// holds it, but for the edit dialog itself (QlLibForModalDialog).
extern T_CriticalSection gPluginLock;

T_QlLib& QlLib() REQUIRES(gPluginLock);
// The binding for the modal edit dialog and the generation read right after
// it: the dialog runs without the lock, so that the host may render while it
// is open.
const T_QlLib& QlLibForModalDialog();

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

  void Enter() ACQUIRE(gPluginLock);
  void Leave() RELEASE(gPluginLock);
  // Whatever levels the operation still holds; the analysis cannot count
  // levels a skipped frame left behind.
  void ReleaseAll() NO_THREAD_SAFETY_ANALYSIS {
    while (levels_ > 0) Leave();
  }

 private:
  int levels_ = 0;
};

// One level held for a scope.
class SCOPED_CAPABILITY T_LockLevel {
 public:
  explicit T_LockLevel(T_LockLevels& levels) ACQUIRE(gPluginLock) : levels_(levels) { levels_.Enter(); }
  ~T_LockLevel() RELEASE() { levels_.Leave(); }
  T_LockLevel(const T_LockLevel&) = delete;
  T_LockLevel& operator=(const T_LockLevel&) = delete;

 private:
  T_LockLevels& levels_;
};

}  // namespace pinnacle_ns

#endif  // PINNACLE_PLUGIN_STATE_H
