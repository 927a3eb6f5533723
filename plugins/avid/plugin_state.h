// The plug-in's process-wide state: its binding of the support library under
// the one mutex, the live-object count, the running edit and its module; and
// the guard every export and object operation runs under.
#ifndef AVID_PLUGIN_STATE_H
#define AVID_PLUGIN_STATE_H

#include <windows.h>

#include <cstdint>

#include "avx2/avx2_interfaces.h"
#include "avx_mutex.h"
#include "base/outside_call.h"
#include "qllib/ql_lib.h"

namespace avid_ns {

using avx2::AvxResult;

T_QlLib& QlLib() REQUIRES(gAvxMutex);
// The binding for the modal edit dialog and the calls around it: the edit
// releases the mutex before the dialog, so that the host may render and the
// dialog's callbacks may take it for their own work.
const T_QlLib& QlLibForModalDialog();

// Every object made here, class factories included.
extern volatile LONG gLiveObjects;
// The effect context of the edit that runs in this process (one at a time).
extern avx2::IEffectContext* volatile gRunningEdit;
// Tested by renders and initialisation, cleared after the edit's dialog.
extern volatile uint8_t gEditRunning;

void PluginProcessAttach(HMODULE module);
void PluginProcessDetach();

// A failed host call, carried to the guard of the operation as its code.
struct AvxError {
  AvxResult code;
};
// Host calls answer 0 on success; anything else ends the operation.
inline void CheckHost(AvxResult result) {
  if (result != avx2::kAvxOk) throw AvxError{result};
}

// Every call into the host stands in one of these (base/outside_call.h):
// CallOutside where a raise ends the operation (its guard answers
// kAvxUnexpected), TryOutside where the caller has an answer without the
// call (a getter, a cleanup, a callback of the support library, which no
// exception of ours may leave).
using seh_ns::CallOutside;
using seh_ns::TryOutside;

// Runs an export's or an operation's work: an AvxError answers its code, any
// other exception (a host call that raised: seh_ns::T_OutsideException)
// kAvxUnexpected, a structured exception (reported by the crash reporter)
// `faultCode`. Either way the mutex levels the work took are left: the work
// enters and leaves the mutex by hand, so that a render's and an edit's
// every path that holds it stands in one body.
template <class Work>
AvxResult AvxGuarded(AvxResult faultCode, Work&& work) {
  return GuardedEntry(gAvxMutex, faultCode, [&]() -> AvxResult {
    const int depth = gAvxMutex.Depth();
    try {
      return work();
    } catch (const AvxError& error) {
      gAvxMutex.LeaveTo(depth);
      return error.code;
    } catch (...) {
      gAvxMutex.LeaveTo(depth);
      return avx2::kAvxUnexpected;
    }
  });
}

}  // namespace avid_ns

#endif  // AVID_PLUGIN_STATE_H
