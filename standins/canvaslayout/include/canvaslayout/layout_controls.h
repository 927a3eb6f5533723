// Test controls of the stand-in, beside the library's own declarations in
// interfaces/canvaslayout/layout.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
//
// The stand-in's handles carry the figures a test gives them; it logs every
// call ("<Name> <handle>[ <argument>...]", pointers as %p, numbers as
// %.17g), counts the objects alive, and fails named calls on request.
#ifndef CANVASLAYOUT_LAYOUT_CONTROLS_H_
#define CANVASLAYOUT_LAYOUT_CONTROLS_H_

#include "canvaslayout/layout.h"

// --- test controls of the stand-in
// A handle whose evaluations have this size, origin and baseline.
CANVASLAYOUT_API LyhHandle* Lyh_MakeHandle(int32_t width, int32_t height, double origin_x, double origin_y,
                                           double baseline);
// Handles and evaluated layouts not yet released.
CANVASLAYOUT_API int32_t Lyh_LiveHandles();
CANVASLAYOUT_API int32_t Lyh_LiveEvaluated();
// The calls so far, a line each, into the buffer when it holds them whole;
// answers the size needed with the terminator.
CANVASLAYOUT_API int32_t Lyh_ReadCalls(char* buffer, int32_t size);
CANVASLAYOUT_API void Lyh_ClearCalls();
// The next `count` calls of the named operation ("Evaluate", "GetSize",
// "GetOrigin", "Clone") fail.
CANVASLAYOUT_API void Lyh_FailCall(const char* name, int32_t count);

#ifdef __cplusplus
#include "standin/call_log.h"

// The logged calls as lines, for tests.
inline std::vector<std::string> LyhRecordedCalls() { return standin_bytes::ReadLogLines(&Lyh_ReadCalls); }
#endif

#endif  // CANVASLAYOUT_LAYOUT_CONTROLS_H_
