// Our declarations of the canvas library's outside image and video source
// reader: open a source, ask for its frame information, seek to a frame and
// decode it into three planes.
#ifndef CANVASMEDIA_MEDIA_H
#define CANVASMEDIA_MEDIA_H

#include <cstdint>

#ifdef CANVASMEDIA_BUILDING
#define CANVASMEDIA_API extern "C" __declspec(dllexport)
#else
#define CANVASMEDIA_API extern "C" __declspec(dllimport)
#endif

typedef struct MdrReader MdrReader;
typedef struct MdrFrameInfo MdrFrameInfo;

// Where a decode puts its pixels: three planes of one byte per pixel (red,
// green, blue), rows `stride` bytes apart, `width` x `height` pixels.
struct MdrPlaneLayout {
  uint8_t* planes[3];
  int32_t stride;
  int32_t width;
  int32_t height;
};

// A reader for `owner` in `mode`; null when none can be made.
CANVASMEDIA_API MdrReader* Mdr_Open(void* owner, int32_t mode);
CANVASMEDIA_API int32_t Mdr_SetSource(MdrReader* reader, const char* name);
// One tuning value of the reader (the canvas gives 1000).
CANVASMEDIA_API int32_t Mdr_SetValue(MdrReader* reader, int32_t value);
// The source's frame information; null when there is none. Each one is
// given back with Mdr_ReleaseFrameInfo.
CANVASMEDIA_API MdrFrameInfo* Mdr_GetFrameInfo(MdrReader* reader);
// Non-zero when the information describes frames that can be decoded.
CANVASMEDIA_API int32_t Mdr_InfoValid(const MdrFrameInfo* info);
CANVASMEDIA_API int32_t Mdr_InfoWidth(const MdrFrameInfo* info);
CANVASMEDIA_API int32_t Mdr_InfoHeight(const MdrFrameInfo* info);
// The frame shown when no time is given; negative when the source names none.
CANVASMEDIA_API int64_t Mdr_InfoDefaultIndex(const MdrFrameInfo* info);
CANVASMEDIA_API double Mdr_InfoFrameRate(const MdrFrameInfo* info);
CANVASMEDIA_API void Mdr_ReleaseFrameInfo(MdrFrameInfo* info);
// Non-zero when the reader now stands at `index`.
CANVASMEDIA_API int32_t Mdr_Seek(MdrReader* reader, int64_t index);
// Decodes the frame at the reader's place in `format` into the layout;
// non-zero on success.
CANVASMEDIA_API int32_t Mdr_Decode(MdrReader* reader, int32_t format, const MdrPlaneLayout* layout);
CANVASMEDIA_API void Mdr_Close(MdrReader* reader);

#endif  // CANVASMEDIA_MEDIA_H
