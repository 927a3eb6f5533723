// Test controls of the stand-in, beside the library's own declarations in
// interfaces/canvasmedia/media.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
//
// The stand-in serves synthetic frames whose colour tells their index,
// records every call and fails named calls on request.
#ifndef CANVASMEDIA_MEDIA_CONTROLS_H_
#define CANVASMEDIA_MEDIA_CONTROLS_H_

#include "canvasmedia/media.h"

// --- test controls of the stand-in
// What every source opened from now on describes (defaults: 64 x 48 at 25
// frames per second, default index -1, valid).
CANVASMEDIA_API void Mdr_SetStandinSource(int32_t width, int32_t height, double frame_rate, int64_t default_index,
                                          int32_t valid);
// The colour of frame `index` as 0x00RRGGBB.
CANVASMEDIA_API uint32_t Mdr_FrameColour(int64_t index);
CANVASMEDIA_API int32_t Mdr_LiveReaders();
CANVASMEDIA_API int32_t Mdr_ReadCalls(char* buffer, int32_t size);
CANVASMEDIA_API void Mdr_ClearCalls();
// The next `count` calls of the named operation ("Open", "Seek", "Decode",
// "GetFrameInfo") fail.
CANVASMEDIA_API void Mdr_FailCall(const char* name, int32_t count);

#ifdef __cplusplus
#include "standin/call_log.h"

inline std::vector<std::string> MdrRecordedCalls() { return standin_bytes::ReadLogLines(&Mdr_ReadCalls); }
#endif

#endif  // CANVASMEDIA_MEDIA_CONTROLS_H_
