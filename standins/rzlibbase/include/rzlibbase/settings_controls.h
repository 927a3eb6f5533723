// Test controls of the stand-in, beside the library's own declarations in
// interfaces/rzlibbase/settings.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
#ifndef RZLIBBASE_SETTINGS_CONTROLS_H_
#define RZLIBBASE_SETTINGS_CONTROLS_H_

#include "rzlibbase/settings.h"

// Test control: what QueryCapability answers for (what, detail) from now on
// (every capability is there until a test says otherwise).
extern "C" RZLIBBASE_API void RzLibBase_SetCapability(int32_t what, int32_t detail, int answer);

#endif  // RZLIBBASE_SETTINGS_CONTROLS_H_
