// The plug-in's process-wide state: its binding of the support library, the
// one plug-in lock, the host's service object, the edit's flags and the
// last render's geometry; and the guard every entry runs under.
#ifndef EDIUS_PLUGIN_STATE_H
#define EDIUS_PLUGIN_STATE_H

#include <windows.h>

#include <cstdint>
#include <new>

#include "base/critsec.h"
#include "base/seh.h"
#include "base/thread_annotations.h"
#include "edius/edius_interfaces.h"
#include "qllib/ql_lib.h"

namespace edius_ns {

// The plug-in lock: made at process attach, deleted at process detach. It
// serialises project loading, settings, the render of a frame and the edit's
// project reads; it is recursive.
extern T_CriticalSection gPluginLock;

T_QlLib& QlLib() REQUIRES(gPluginLock);
// The binding for the modal dialog, which runs without the lock so that the
// dialog's notifications and the host's renders may take it.
const T_QlLib& QlLibForModalDialog();

// Set while an edit dialog object exists (and cleared by some of the
// dialog's notifications): renders then copy the source through.
extern volatile LONG gEditRunning;
// Set while the dialog previews: its image callback keeps the cached frames.
extern volatile LONG gPreview;

// The last render's output, for an edit whose host cannot tell the
// sequence's values.
struct LastRender {
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 25.0;
  double pixelAspect = 1.0;
};
LastRender& gLastRender() REQUIRES(gPluginLock);

// The host's service object given to Startup, held with a reference of its
// own until Shutdown gives it back (SetHostServices(nullptr)).
edius::IHostServices* HostServices();
void SetHostServices(edius::IHostServices* host);

HMODULE PluginModule();
bool PluginProcessAttach(HMODULE module);
void PluginProcessDetach();

// The plug-in lock, with the levels this thread holds counted, so that a
// guard that caught a structured exception can leave the levels that the
// skipped frames entered.
void EnterPluginLock() ACQUIRE(gPluginLock);
void LeavePluginLock() RELEASE(gPluginLock);
// One more level of the lock the caller holds already: TryEnterCriticalSection
// up to `tries` times with Sleep(10) after each failed try; false when every
// try failed. LeavePluginLevel gives the level back.
bool TryEnterPluginLevel(int tries) REQUIRES(gPluginLock);
void LeavePluginLevel() REQUIRES(gPluginLock);
int PluginLockDepth();
void LeavePluginLockTo(int depth);

class SCOPED_CAPABILITY T_PluginLock {
 public:
  T_PluginLock() ACQUIRE(gPluginLock) { EnterPluginLock(); }
  ~T_PluginLock() RELEASE() { LeavePluginLock(); }
  T_PluginLock(const T_PluginLock&) = delete;
  T_PluginLock& operator=(const T_PluginLock&) = delete;
};

// Writes "Mirelanta: <what> exception\n" to the debugger output.
void LogException(const char* what);

// Runs an entry's work: a C++ exception answers E_OUTOFMEMORY (no memory) or
// E_UNEXPECTED and is logged with `what`; a structured exception, which the
// crash reporter reports, answers `faultCode` after the lock levels the work
// still held are left (and is logged too).
template <class Work>
HRESULT GuardedEntry(const char* what, HRESULT faultCode, Work&& work) {
  const int depth = PluginLockDepth();
  HRESULT result = E_UNEXPECTED;
  const bool returned = seh_ns::Guarded([&] {
    try {
      result = work();
    } catch (const std::bad_alloc&) {
      LogException(what);
      result = E_OUTOFMEMORY;
    } catch (...) {
      LogException(what);
      result = E_UNEXPECTED;
    }
  });
  if (!returned) {
    LeavePluginLockTo(depth);
    LogException(what);
    result = faultCode;
  }
  return result;
}

// The same for a callback of the support library or the system: every
// exception answers `failure`.
template <class Result, class Work>
Result GuardedCallback(const char* what, Result failure, Work&& work) {
  Result result = failure;
  const HRESULT answer = GuardedEntry(what, E_FAIL, [&] {
    result = work();
    return S_OK;
  });
  return answer == S_OK ? result : failure;
}

}  // namespace edius_ns

#endif  // EDIUS_PLUGIN_STATE_H
