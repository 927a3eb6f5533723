// Test controls of the stand-in, beside the library's own declarations in
// interfaces/canvasmedia/playback.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
//
// The stand-in keeps each property's bytes and records every call.
#ifndef CANVASMEDIA_PLAYBACK_CONTROLS_H_
#define CANVASMEDIA_PLAYBACK_CONTROLS_H_

#include "canvasmedia/playback.h"

// --- test controls of the stand-in
CANVASPLAYBACK_API int32_t Pbk_LiveContexts();
CANVASPLAYBACK_API int32_t Pbk_ReadCalls(char* buffer, int32_t size);
CANVASPLAYBACK_API void Pbk_ClearCalls();
// The next `count` calls of the named operation ("Create") fail.
CANVASPLAYBACK_API void Pbk_FailCall(const char* name, int32_t count);

#ifdef __cplusplus
#include "standin/call_log.h"

inline std::vector<std::string> PbkRecordedCalls() { return standin_bytes::ReadLogLines(&Pbk_ReadCalls); }
#endif

#endif  // CANVASMEDIA_PLAYBACK_CONTROLS_H_
