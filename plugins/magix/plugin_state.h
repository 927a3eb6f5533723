// The plug-in's process-wide state: its binding of the support library under
// the one critical section, the edit-open flag, the server's lock count, the
// host object given to MXSetHost and its own module.
#ifndef MAGIX_PLUGIN_STATE_H
#define MAGIX_PLUGIN_STATE_H

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

#include "base/critsec.h"
#include "base/seh.h"
#include "base/thread_annotations.h"
#include "qllib/ql_lib.h"

namespace magix_ns {

// Serialises binding, instance creation, destruction and rendering. The edit
// runs without it.
extern T_CriticalSection gMagixLock;

T_QlLib& QlLib() REQUIRES(gMagixLock);
// The binding as the edit uses it: the edit runs on the host's window thread
// without the lock, while the edit-open flag keeps renders away.
const T_QlLib& QlLibForEdit();

// Set while an edit dialog of this plug-in is open.
extern volatile uint8_t gEditOpen;
// DllCanUnloadNow answers S_FALSE while this is not 0.
extern volatile LONG gServerLocks;

// The host of MXSetHost: held from the first call until process detach.
HRESULT SetHost(IUnknown* host);

void PluginProcessAttach(HMODULE module);
// Unloads the support library for good; on an unload by FreeLibrary also
// releases the host object and the class object.
void PluginProcessDetach(bool processEnding);

// The lock as one operation holds it. A structured exception may leave a
// guarded operation without running the destructors of the frames it skips:
// the holder lives outside the guard and leaves what is still held.
class T_MagixHold {
 public:
  T_MagixHold() = default;
  ~T_MagixHold() { LeaveAll(); }
  T_MagixHold(const T_MagixHold&) = delete;
  T_MagixHold& operator=(const T_MagixHold&) = delete;

  void Enter() ACQUIRE(gMagixLock) NO_THREAD_SAFETY_ANALYSIS {
    gMagixLock.Enter();
    held_ = true;
  }
  void Leave() RELEASE(gMagixLock) NO_THREAD_SAFETY_ANALYSIS { LeaveAll(); }
  // Whatever is still held: the analysis cannot see a level a skipped frame
  // left behind.
  void LeaveAll() NO_THREAD_SAFETY_ANALYSIS {
    if (!held_) return;
    held_ = false;
    gMagixLock.Leave();
  }

 private:
  bool held_ = false;
};

// Runs an operation for the host inside the structured-exception guard (the
// crash reporter behind it): a fault answers `faultCode` and leaves the lock.
template <class Work>
HRESULT MagixGuarded(T_MagixHold& hold, HRESULT faultCode, Work&& work) {
  HRESULT result = faultCode;
  if (!seh_ns::Guarded([&] { result = work(); })) {
    hold.LeaveAll();
    result = faultCode;
  }
  return result;
}

}  // namespace magix_ns

#endif  // MAGIX_PLUGIN_STATE_H
