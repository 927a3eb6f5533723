/*
 * Imitates a media reader that decodes flat frames whose colour is worked out from the frame
 * index. A reader is opened, needs a source before it gives frame info, and needs a successful
 * seek before it decodes. The source description is one global shared by the readers: frame info
 * copies it at the time of the call, while decoding reads it directly.
 */
#include "canvasmedia/media_controls.h"

#include <cinttypes>
#include <cstring>

#include "standin/call_log.h"

struct MdrReader {
  // Stays -1 until the first successful seek, and Mdr_Decode refuses a negative place.
  int64_t place;
  bool has_source;
};

struct MdrFrameInfo {
  int32_t width;
  int32_t height;
  double rate;
  int64_t default_index;
  int32_t valid;
};

namespace {

standin_bytes::T_CallLog g_log("CANVASMEDIA_FILE");
MdrFrameInfo g_source{64, 48, 25.0, -1, 1};
volatile LONG g_live_readers = 0;

}  // namespace

CANVASMEDIA_API MdrReader* Mdr_Open(void* owner, int32_t mode) {
  g_log.Add("Open %d", mode);
  if (owner == nullptr || g_log.Failing("Open")) return nullptr;
  InterlockedIncrement(&g_live_readers);
  return new MdrReader{-1, false};
}

CANVASMEDIA_API int32_t Mdr_SetSource(MdrReader* reader, const char* name) {
  g_log.Add("SetSource \"%s\"", name ? name : "");
  // The name is only tested for null; it doesn't affect the frames served.
  if (reader == nullptr || name == nullptr) return 0;
  reader->has_source = true;
  return 1;
}

CANVASMEDIA_API int32_t Mdr_SetValue(MdrReader*, int32_t value) {
  g_log.Add("SetValue %d", value);
  return 1;
}

CANVASMEDIA_API MdrFrameInfo* Mdr_GetFrameInfo(MdrReader* reader) {
  g_log.Add("GetFrameInfo");
  if (reader == nullptr || !reader->has_source || g_log.Failing("GetFrameInfo")) return nullptr;
  // The caller gets its own copy, to be freed with Mdr_ReleaseFrameInfo. A later
  // Mdr_SetStandinSource doesn't change it.
  return new MdrFrameInfo(g_source);
}

CANVASMEDIA_API int32_t Mdr_InfoValid(const MdrFrameInfo* info) { return info ? info->valid : 0; }
CANVASMEDIA_API int32_t Mdr_InfoWidth(const MdrFrameInfo* info) { return info ? info->width : 0; }
CANVASMEDIA_API int32_t Mdr_InfoHeight(const MdrFrameInfo* info) { return info ? info->height : 0; }
CANVASMEDIA_API int64_t Mdr_InfoDefaultIndex(const MdrFrameInfo* info) { return info ? info->default_index : -1; }
CANVASMEDIA_API double Mdr_InfoFrameRate(const MdrFrameInfo* info) { return info ? info->rate : 0.0; }
CANVASMEDIA_API void Mdr_ReleaseFrameInfo(MdrFrameInfo* info) { delete info; }

CANVASMEDIA_API int32_t Mdr_Seek(MdrReader* reader, int64_t index) {
  g_log.Add("Seek %" PRId64, index);
  // A refused seek leaves the place as it was, so a decode after it still serves the earlier
  // frame.
  if (reader == nullptr || index < 0 || g_log.Failing("Seek")) return 0;
  reader->place = index;
  return 1;
}

// The format is logged but doesn't change the output. Decoding doesn't advance the place, so a
// second call without a seek gives the same frame.
CANVASMEDIA_API int32_t Mdr_Decode(MdrReader* reader, int32_t format, const MdrPlaneLayout* layout) {
  g_log.Add("Decode %" PRId64 " %d", reader ? reader->place : -1, format);
  if (reader == nullptr || layout == nullptr || reader->place < 0 || g_log.Failing("Decode")) return 0;
  // The layout may be larger than the source, but its stride must cover its own width. With a 64 x
  // 48 source, a layout 80 wide with a stride of 64 is refused.
  if (layout->width < g_source.width || layout->height < g_source.height || layout->stride < layout->width)
    return 0;
  const uint32_t colour = Mdr_FrameColour(reader->place);
  const uint8_t bytes[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                            static_cast<uint8_t>(colour)};
  // Planes 0, 1 and 2 receive red, green and blue. Only the source's width is written in each row,
  // so padding up to the stride is untouched. The row offset is computed in 64 bits to avoid
  // 32-bit overflow. At stride 64 and height 48 a plane needs 64 * 47 + 64 = 3072 bytes.
  for (int plane = 0; plane < 3; ++plane) {
    for (int32_t y = 0; y < g_source.height; ++y)
      memset(layout->planes[plane] + static_cast<int64_t>(y) * layout->stride, bytes[plane],
             static_cast<size_t>(g_source.width));
  }
  return 1;
}

CANVASMEDIA_API void Mdr_Close(MdrReader* reader) {
  g_log.Add("Close");
  if (reader == nullptr) return;
  InterlockedDecrement(&g_live_readers);
  delete reader;
}

CANVASMEDIA_API void Mdr_SetStandinSource(int32_t width, int32_t height, double frame_rate, int64_t default_index,
                                          int32_t valid) {
  g_source = MdrFrameInfo{width, height, frame_rate, default_index, valid};
}

CANVASMEDIA_API uint32_t Mdr_FrameColour(int64_t index) {
  // Red counts the index, green marks a decoded frame, blue counts down.
  const uint32_t low = static_cast<uint32_t>(index) & 0xFF;
  // Index 5 gives 0x05C8FA. Only the low eight bits count, so index 261 gives the same colour.
  return low << 16 | 0xC8u << 8 | (255 - low);
}

CANVASMEDIA_API int32_t Mdr_LiveReaders() { return g_live_readers; }
CANVASMEDIA_API int32_t Mdr_ReadCalls(char* buffer, int32_t size) { return g_log.Read(buffer, size); }
CANVASMEDIA_API void Mdr_ClearCalls() { g_log.Clear(); }
CANVASMEDIA_API void Mdr_FailCall(const char* name, int32_t count) { g_log.Fail(name, count); }
