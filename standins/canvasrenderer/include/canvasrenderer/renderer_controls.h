// Test controls of the stand-in, beside the library's own declarations in
// interfaces/canvasrenderer/renderer.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
//
// The stand-in draws nothing: it records every call it is asked, one line
// each ("<Name> <target>[ <argument>...]", pointers as %p, numbers as %.17g),
// so that a test can read back which calls arrived, in which order and with
// which arguments; a test can also make named calls fail. It never
// dereferences a target.
#ifndef CANVASRENDERER_RENDERER_CONTROLS_H_
#define CANVASRENDERER_RENDERER_CONTROLS_H_

#include "canvasrenderer/renderer.h"

// --- test controls of the targets
// What every target describes from now on: format word, bytes per pixel
// and, when not 0, the width and height it answers (0: as asked). The
// defaults: 0x1007, 3, 0, 0.
CANVASRENDERER_API void Rnd_SetTargetDescription(int32_t format, int32_t bytes_per_pixel, int32_t width,
                                                 int32_t height);
CANVASRENDERER_API int32_t Rnd_LiveTargets();
// Sends the event to the target's owner as the renderer would; the owner's
// answer (0 without a callback).
CANVASRENDERER_API intptr_t Rnd_RaiseEvent(RndTarget* target, int32_t type, void* data);

// --- test controls of the stand-in
// The calls so far, a line each, into the buffer when it holds them whole;
// answers the size needed with the terminator.
CANVASRENDERER_API int32_t Rnd_ReadCalls(char* buffer, int32_t size);
CANVASRENDERER_API void Rnd_ClearCalls();
// The next `count` calls of the named operation ("MoveTo") fail the way
// that operation reports failure (operations that answer nothing ignore it).
CANVASRENDERER_API void Rnd_FailCall(const char* name, int32_t count);

#ifdef __cplusplus
#include "standin/call_log.h"

// The recorded calls as lines, for tests.
inline std::vector<std::string> RndRecordedCalls() { return standin_bytes::ReadLogLines(&Rnd_ReadCalls); }
#endif

#endif  // CANVASRENDERER_RENDERER_CONTROLS_H_
