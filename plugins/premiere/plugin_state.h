// The plug-in's process-wide state: its module, its two locks (the filter
// lock for every selector's record, instance, project and render work, the
// image lock for image objects) and the flag that tells a render that the
// host is producing a clip frame the plug-in asked for.
#ifndef PREMIERE_PLUGIN_STATE_H
#define PREMIERE_PLUGIN_STATE_H

#include <windows.h>

#include "base/thread_annotations.h"
#include "qllib/entry_frame.h"

namespace premiere_ns {

// Made at process attach and deleted at process detach.
extern T_EntryLock gFilterLock;
extern T_EntryLock gImageLock;

// Set while the plug-in asks the host for a clip frame.
extern volatile LONG gbFetchingClipFrame;

// Runs an entry's work (a selector, the library's call of an image source)
// in the entry frame under the filter lock's guard: a fault answers
// `failed` there, and so does an exception of ours (a support-object
// operation that raised), after our scopes unwound.
template <class Result, class Work>
Result FilterGuarded(Result failed, Work&& work) {
  return GuardedEntry(gFilterLock, failed, [&]() -> Result {
    try {
      return work();
    } catch (...) {
      return failed;
    }
  });
}

HMODULE PluginModule();
// Process attach keeps the module and makes the locks; detach unloads the
// support library when one is kept (unless the process is ending) and
// deletes the locks.
bool PluginProcessAttach(HMODULE module);
void PluginProcessDetach(bool processEnding);

}  // namespace premiere_ns

#endif  // PREMIERE_PLUGIN_STATE_H
