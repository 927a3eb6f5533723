// Our declarations of the canvas library's outside playback-context
// library: a context object with numbered properties (1 the playback time as
// a double, 6 the frame rectangle as four integers, 41 the zoom pair as two
// doubles).
#ifndef CANVASMEDIA_PLAYBACK_H
#define CANVASMEDIA_PLAYBACK_H

#include <cstdint>

#ifdef CANVASPLAYBACK_BUILDING
#define CANVASPLAYBACK_API extern "C" __declspec(dllexport)
#else
#define CANVASPLAYBACK_API extern "C" __declspec(dllimport)
#endif

typedef struct PbkContext PbkContext;

enum : int32_t { kPbkTime = 1, kPbkFrameRect = 6, kPbkZoom = 41 };

// A new context; null when none can be made.
CANVASPLAYBACK_API PbkContext* Pbk_Create();
CANVASPLAYBACK_API void Pbk_Free(PbkContext* context);
// Stores `size` bytes as property `id`; non-zero on success.
CANVASPLAYBACK_API int32_t Pbk_SetProperty(PbkContext* context, int32_t id, const void* data, int32_t size);
// Copies property `id` into `out` when it was set with exactly `size`
// bytes; non-zero on success.
CANVASPLAYBACK_API int32_t Pbk_GetProperty(PbkContext* context, int32_t id, void* out, int32_t size);

#endif  // CANVASMEDIA_PLAYBACK_H
