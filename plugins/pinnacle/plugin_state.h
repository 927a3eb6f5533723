// The plug-in's process-wide state: its binding of the support library, its
// one recursive lock, the number of live effect objects and its own module.
#ifndef PINNACLE_PLUGIN_STATE_H
#define PINNACLE_PLUGIN_STATE_H

#include <windows.h>

#include "base/outside_call.h"
#include "base/thread_annotations.h"
#include "qllib/entry_frame.h"
#include "qllib/ql_lib.h"

namespace pinnacle_ns {

// The plug-in's one lock, made at process attach and deleted at process
// detach. It guards the binding of the support library: every load and call
// holds it, but for the edit dialog itself (QlLibForModalDialog).
extern T_EntryLock gPluginLock;

T_QlLib& QlLib() REQUIRES(gPluginLock);
// The binding for the modal edit dialog and the generation read right after
// it: the dialog runs without the lock, so that the host may render while it
// is open.
const T_QlLib& QlLibForModalDialog();

extern volatile LONG gbVideoFilterInstanceCount;

// Runs an operation for the host in the entry frame: a fault answers
// `failure` and writes `faultLine`. A host object that raised its C++
// exception (taken at the call by seh_ns::CallOutside) ends the operation
// with the same answer and line, but it is no fault: our frames unwound on
// the way out, so the lock levels and holders they had are given back.
template <class Result, class Work>
Result HostEntry(Result failure, Work&& work, const char* faultLine = nullptr) {
  return GuardedEntry(
      gPluginLock, failure,
      [&]() -> Result {
        try {
          return work();
        } catch (const seh_ns::T_OutsideException&) {
          if (faultLine) WriteEntryLog(faultLine);
          return failure;
        }
      },
      faultLine);
}

// Process attach: keeps the module and makes the lock; false when the lock
// cannot be made. Process detach: unloads the support library for good and
// deletes the lock.
bool PluginProcessAttach(HMODULE module);
void PluginProcessDetach();

}  // namespace pinnacle_ns

#endif  // PINNACLE_PLUGIN_STATE_H
