// The plug-in's process-wide state: the binding of the support library under
// the one critical section, the flag of an open edit dialog, the module, the
// plug-in's data in each instance, and the two forms of its log lines.
#ifndef CYBERLINK_PLUGIN_STATE_H
#define CYBERLINK_PLUGIN_STATE_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "base/thread_annotations.h"
#include "cyberlink/dsp_interface.h"
#include "qllib/entry_frame.h"
#include "qllib/ql_lib.h"

namespace cyberlink_ns {

// Serialises instance creation and release, project loading, rendering and
// the whole edit (its dialog included). Recursive: the dialog's callbacks
// run on the edit's thread.
extern T_EntryLock gDspLock;

T_QlLib& QlLib() REQUIRES(gDspLock);

// Set for the whole of an edit; blocks every handler but the check and the
// thumbnail in all effects of the process. Tested before the lock is taken.
extern volatile uint8_t gbUiOpen;

HMODULE PluginModule();
void PluginProcessAttach(HMODULE module);
void PluginProcessDetach();

// The plug-in's data in the 48 bytes the host keeps per effect.
struct CDspData {
  QlInstanceHandle fxHandle;
  QlGuiHandle gui;  // while an edit runs
  uint8_t filter;   // 1 video filter, 0 video transition
  uint8_t reserved17[7];
  uint8_t* source0;
  uint8_t* source1;
  uint8_t* destination;
};
static_assert(sizeof(CDspData) == cyberlink::kInstanceDataSize && offsetof(CDspData, filter) == 16 &&
                  offsetof(CDspData, source0) == 24 && offsetof(CDspData, destination) == 40,
              "CDspData");

inline CDspData* DataOf(cyberlink::DspInstance* fData) { return static_cast<CDspData*>(fData->instData); }

// Source units named in the log lines.
extern const char kUnitSupport[];
extern const char kUnitFilter[];
extern const char kUnitTransition[];

// "\a Wrong Pointer <what> at: <unit>:<line>"; answers E_POINTER.
HRESULT LogWrongPointer(const char* what, const char* unit, int line);
// "\a<step> hr=0x<code> failed at: <unit>:<line>"; answers `code`.
HRESULT LogFailed(const char* step, HRESULT code, const char* unit, int line);

}  // namespace cyberlink_ns

#endif  // CYBERLINK_PLUGIN_STATE_H
