// The effect's project as the host stores it in the three parameters "data",
// "DataID" and "ID", and the binding each plug-in object holds. A parameter
// call of the host that raises throws seh_ns::T_OutsideException out of the
// load, the save and BumpDataID, for the render's or the edit's guard.
#ifndef AVID_EFFECT_PROJECT_H
#define AVID_EFFECT_PROJECT_H

#include <windows.h>

#include <cstdint>

#include "avx2/avx2_interfaces.h"
#include "plugin_state.h"
#include "qllib/ql_records.h"

namespace avid_ns {

// What an object knows of the project loaded into its instance.
struct T_ProjectCache {
  int32_t dataId = 0;
  GUID id = {};
};

// Binds the support library for one object (one use, kept until the object
// goes) unless its byte says it is bound already; a failed bind tells the
// user where to get the library. Answers the byte.
bool EnsureSupportLibrary(uint8_t* bound) REQUIRES(gAvxMutex);

enum class LoadOutcome {
  kUnchanged,  // "DataID" and "ID" match the cache: nothing loaded
  kLoaded,     // the stored project went into the instance
  kFailed,     // no instance, or the library refused the project
};
// Loads the stored project into the instance when "DataID" or "ID" differ
// from the cache; a loaded project updates the cache.
LoadOutcome LoadEffectParameters(QlInstanceHandle instance, avx2::IEffectContext* context, T_ProjectCache* cache)
    REQUIRES(gAvxMutex);

// Writes the instance's project into "data" and, the first time, a new "ID"
// into the host and the cache. False when the project could not be read or
// there is no "data".
bool SaveEffectParameters(QlInstanceHandle instance, avx2::IEffectContext* context, T_ProjectCache* cache)
    REQUIRES(gAvxMutex);

// "DataID" raised by 1: tells every effect object that the project changed.
void BumpDataID(avx2::IEffectContext* context);

}  // namespace avid_ns

#endif  // AVID_EFFECT_PROJECT_H
