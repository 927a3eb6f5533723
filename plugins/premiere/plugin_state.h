// The plug-in's process-wide state: its module, its two locks (the filter
// lock for every selector's record, instance, project and render work, the
// image lock for image objects) and the flag that tells a render that the
// host is producing a clip frame the plug-in asked for.
#ifndef PREMIERE_PLUGIN_STATE_H
#define PREMIERE_PLUGIN_STATE_H

#include <windows.h>

#include "base/critsec.h"
#include "base/thread_annotations.h"

namespace premiere_ns {

// Made at process attach and deleted at process detach.
extern T_CriticalSection gFilterLock;
extern T_CriticalSection gImageLock;

// The filter lock as one call of the entry holds it, level by level. A
// structured exception may leave the guarded body without running the
// destructors of the frames it skips; the entry keeps this record outside
// its guard, so that the levels still held are released there.
class T_FilterLockLevels {
 public:
  T_FilterLockLevels() = default;
  ~T_FilterLockLevels() { ReleaseAll(); }
  T_FilterLockLevels(const T_FilterLockLevels&) = delete;
  T_FilterLockLevels& operator=(const T_FilterLockLevels&) = delete;

  void Enter() ACQUIRE(gFilterLock);
  void Leave() RELEASE(gFilterLock);
  // Whatever levels the call still holds; the analysis cannot count levels
  // a skipped frame left behind.
  void ReleaseAll() NO_THREAD_SAFETY_ANALYSIS {
    while (levels_ > 0) Leave();
  }

 private:
  int levels_ = 0;
};

// One level held for a scope.
class SCOPED_CAPABILITY T_FilterLockLevel {
 public:
  explicit T_FilterLockLevel(T_FilterLockLevels& levels) ACQUIRE(gFilterLock) : levels_(levels) { levels_.Enter(); }
  ~T_FilterLockLevel() RELEASE() { levels_.Leave(); }
  T_FilterLockLevel(const T_FilterLockLevel&) = delete;
  T_FilterLockLevel& operator=(const T_FilterLockLevel&) = delete;

 private:
  T_FilterLockLevels& levels_;
};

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
