// The plug-in's process-wide state: its binding of the support library under
// the one critical section, the edit-open flag, the server's lock count, the
// host object given to MXSetHost and its own module.
#ifndef MAGIX_PLUGIN_STATE_H
#define MAGIX_PLUGIN_STATE_H

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

#include "base/outside_call.h"
#include "base/thread_annotations.h"
#include "qllib/entry_frame.h"
#include "qllib/ql_lib.h"

namespace magix_ns {

// Serialises binding, instance creation, destruction and rendering. The edit
// runs without it.
extern T_EntryLock gMagixLock;

T_QlLib& QlLib() REQUIRES(gMagixLock);
// The binding as the edit uses it: the edit runs on the host's window thread
// without the lock, while the edit-open flag keeps renders away.
const T_QlLib& QlLibForEdit();

// Set while an edit dialog of this plug-in is open.
extern volatile uint8_t gEditOpen;
// DllCanUnloadNow answers S_FALSE while this is not 0.
extern volatile LONG gServerLocks;

// Runs an export's or an operation's work in the entry frame. A host call
// that raised (seh_ns::CallOutside) ends the work once our scopes have
// unwound, the lock's among them, and answers `failure`, as a fault does.
template <class Result, class Work>
Result MagixEntry(Result failure, Work&& work) {
  return GuardedEntry(gMagixLock, failure, [&]() -> Result {
    try {
      return work();
    } catch (const seh_ns::T_OutsideException&) {
      return failure;
    }
  });
}

// The host of MXSetHost: held from the first call until process detach.
HRESULT SetHost(IUnknown* host);

void PluginProcessAttach(HMODULE module);
// Unloads the support library for good; on an unload by FreeLibrary also
// releases the host object and the class object.
void PluginProcessDetach(bool processEnding);

}  // namespace magix_ns

#endif  // MAGIX_PLUGIN_STATE_H
