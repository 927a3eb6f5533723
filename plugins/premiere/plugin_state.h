// The plug-in's process-wide state: its module, its two locks (the filter
// lock for every selector's record, instance, project and render work, the
// image lock for image objects) and the flag that tells a render that the
// host is producing a clip frame the plug-in asked for.
#ifndef PREMIERE_PLUGIN_STATE_H
#define PREMIERE_PLUGIN_STATE_H

#include <windows.h>

#include "base/thread_annotations.h"
#include "plugins_common/lock_levels.h"

namespace premiere_ns {

// A process-wide critical section, recursive like every critical section.
class CAPABILITY("mutex") T_PluginLock {
 public:
  void Enter() ACQUIRE();
  void Leave() RELEASE();
  // False when the section cannot be made.
  bool Init();
  void Delete();

 private:
  CRITICAL_SECTION* section_ = nullptr;
};

T_PluginLock& FilterLock();
T_PluginLock& ImageLock();

// Holds a lock for a scope.
class SCOPED_CAPABILITY T_PluginLockHold {
 public:
  explicit T_PluginLockHold(T_PluginLock& lock) ACQUIRE(lock) : lock_(lock) { lock_.Enter(); }
  ~T_PluginLockHold() RELEASE() { lock_.Leave(); }
  T_PluginLockHold(const T_PluginLockHold&) = delete;
  T_PluginLockHold& operator=(const T_PluginLockHold&) = delete;

 private:
  T_PluginLock& lock_;
};

// The filter lock, for the levels record of one call of the entry.
struct FilterLockAccess {
  static void Enter();
  static void Leave();
};
using T_FilterLockLevels = plugins_common::T_LockLevelsOf<FilterLockAccess>;
using T_FilterLockLevel = plugins_common::T_LockLevelOf<FilterLockAccess>;

// Set while the plug-in asks the host for a clip frame.
extern volatile LONG gbFetchingClipFrame;

HMODULE PluginModule();
// Process attach keeps the module and makes the locks; detach unloads the
// support library when one is kept (unless the process is ending) and
// deletes the locks.
bool PluginProcessAttach(HMODULE module);
void PluginProcessDetach(bool processEnding);

}  // namespace premiere_ns

#endif  // PREMIERE_PLUGIN_STATE_H
