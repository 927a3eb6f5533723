// Our declarations of the canvas library's outside immediate-mode renderer.
// The stand-in draws nothing: it records every call it is asked, one line
// each ("<Name> <target>[ <argument>...]", pointers as %p, numbers as %.17g),
// so that a test can read back which calls arrived, in which order and with
// which arguments; a test can also make named calls fail.
//
// Every drawing call takes the render target first. A target is an opaque
// handle of the renderer; the stand-in never dereferences it.
#ifndef CANVASRENDERER_RENDERER_H
#define CANVASRENDERER_RENDERER_H

#include <cstdint>

#ifdef CANVASRENDERER_BUILDING
#define CANVASRENDERER_API extern "C" __declspec(dllexport)
#else
#define CANVASRENDERER_API extern "C" __declspec(dllimport)
#endif

typedef struct RndTarget RndTarget;

// --- drawing a laid-out object at a place
// Saves the target's drawing state (transform, layout binding).
CANVASRENDERER_API void Rnd_PushState(RndTarget* target);
// Multiplies the current transform by a 4x4 column-major matrix.
CANVASRENDERER_API void Rnd_MultMatrix(RndTarget* target, const double* matrix16);
// Binds the laid-out object (a handle of the layout library) to draw next.
CANVASRENDERER_API void Rnd_BindLayout(RndTarget* target, void* layout);
// The point at which the bound object is drawn.
CANVASRENDERER_API void Rnd_MoveTo(RndTarget* target, double x, double y);
// Draws the bound object at the point through the current transform.
CANVASRENDERER_API void Rnd_DrawBound(RndTarget* target);
// Restores the state saved by the matching Rnd_PushState.
CANVASRENDERER_API void Rnd_PopState(RndTarget* target);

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

#endif  // CANVASRENDERER_RENDERER_H
