// The plug-in's process-wide state: its binding of the support library, the
// one plug-in lock, the host's service object, the edit's flags and the
// last render's geometry; and the guard every entry runs under.
#ifndef EDIUS_PLUGIN_STATE_H
#define EDIUS_PLUGIN_STATE_H

#include <windows.h>

#include <cstdint>
#include <new>

#include "base/thread_annotations.h"
#include "edius/edius_interfaces.h"
#include "qllib/entry_frame.h"
#include "qllib/ql_lib.h"

namespace edius_ns {

// The plug-in lock: made at process attach, deleted at process detach. It
// serialises project loading, settings, the render of a frame and the edit's
// project reads; it is recursive.
extern T_EntryLock gPluginLock;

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

// Runs an entry's work in the entry frame: a C++ exception answers
// E_OUTOFMEMORY (no memory) or E_UNEXPECTED and is logged with `what`; a
// structured exception, which the crash reporter reports, answers `faultCode`
// after the lock levels the work took are left (and is logged too).
template <class Work>
HRESULT NamedEntry(const char* what, HRESULT faultCode, Work&& work) {
  return GuardedEntryWith(
      gPluginLock, faultCode,
      [&]() -> HRESULT {
        try {
          return work();
        } catch (const std::bad_alloc&) {
          LogEntryException(what);
          return E_OUTOFMEMORY;
        } catch (...) {
          LogEntryException(what);
          return E_UNEXPECTED;
        }
      },
      [what] { LogEntryException(what); });
}

// The same for a callback of the support library or the system: every
// exception answers `failure`.
template <class Result, class Work>
Result NamedCallback(const char* what, Result failure, Work&& work) {
  Result result = failure;
  const HRESULT answer = NamedEntry(what, E_FAIL, [&] {
    result = work();
    return S_OK;
  });
  return answer == S_OK ? result : failure;
}

}  // namespace edius_ns

#endif  // EDIUS_PLUGIN_STATE_H
