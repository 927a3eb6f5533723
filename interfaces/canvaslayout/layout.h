// Our declarations of the canvas library's outside layout-handle library:
// laid-out objects (texts and the like) that are evaluated at a time into an
// evaluated layout with a size, an origin and a baseline.
#ifndef CANVASLAYOUT_LAYOUT_H
#define CANVASLAYOUT_LAYOUT_H

#include <cstdint>

#ifdef CANVASLAYOUT_BUILDING
#define CANVASLAYOUT_API extern "C" __declspec(dllexport)
#else
#define CANVASLAYOUT_API extern "C" __declspec(dllimport)
#endif

typedef struct LyhHandle LyhHandle;
typedef struct LyhEvaluated LyhEvaluated;

// The layout at `time`; null when it cannot be evaluated. The caller
// releases the answer with Lyh_ReleaseEvaluated.
CANVASLAYOUT_API LyhEvaluated* Lyh_Evaluate(LyhHandle* handle, int32_t flags, double time);
// Non-zero on success; the outputs are left alone on failure.
CANVASLAYOUT_API int32_t Lyh_GetSize(LyhEvaluated* evaluated, int32_t* width, int32_t* height);
CANVASLAYOUT_API int32_t Lyh_GetOrigin(LyhEvaluated* evaluated, double* x, double* y);
CANVASLAYOUT_API double Lyh_GetBaseline(LyhEvaluated* evaluated);
CANVASLAYOUT_API void Lyh_ReleaseEvaluated(LyhEvaluated* evaluated);
// An independent copy that the caller owns; null on failure.
CANVASLAYOUT_API LyhHandle* Lyh_Clone(LyhHandle* handle);
CANVASLAYOUT_API void Lyh_Release(LyhHandle* handle);
// Drops the library's caches (`how` 1: everything).
CANVASLAYOUT_API void Lyh_Flush(int32_t how);

#endif  // CANVASLAYOUT_LAYOUT_H
