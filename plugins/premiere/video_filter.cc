/*
 * Takes the host's calls, picks the work by selector and answers with a result code. FilterEntry
 * turns away null handles and runs Dispatch inside the guard. Dispatch holds no lock: Dispose and
 * Initialise take the filter lock themselves, and PixelFormats touches only the caller's record.
 */
#include "video_filter.h"

#include "host_access.h"
#include "image_sources.h"
#include "support_library.h"

namespace premiere_ns {

using premiere::VideoRecord;

namespace {

int16_t Dispatch(int32_t selector, VideoRecord& video) {
  // The high 16 bits are ignored: 0x00010002 is handled as selector 2.
  switch (selector & 0xFFFF) {
    case premiere::kSelectorRender:
      return RenderFrame(video);
    case premiere::kSelectorSetup:
      return Setup(video);
    case premiere::kSelectorDispose:
      return Dispose(video);
    case premiere::kSelectorCapabilities:
      return premiere::kAnswerCapabilities;
    case premiere::kSelectorInitialise:
      return Initialise(video);
    case premiere::kSelectorPixelFormats:
      return PixelFormats(video);
    default:
      return premiere::kAnswerFailed;
  }
}

}  // namespace

int16_t FilterEntry(int32_t selector, premiere::VideoHandle video) {
  if (!video) return premiere::kAnswerFailed;
  // The handle itself is the host's: a wild one faults inside the frame.
  return FilterGuarded(int16_t{premiere::kAnswerFailed}, [&]() -> int16_t {
    return *video ? Dispatch(selector, **video) : premiere::kAnswerFailed;
  });
}

int16_t Dispose(VideoRecord& video) {
  T_EntryLockScope hold(gFilterLock);
  DropSourceSet();
  // The support object's only pointer here lies in the instance data, so the object is released
  // before the handle is disposed of.
  if (premiere::InstanceData* instance = InstanceData(video, false)) {
    ReleaseSupportObject(static_cast<PluginSupportObject*>(instance->supportObject));
    instance->supportObject = nullptr;
  }
  DisposeHostHandle(video, video.instanceData);
  video.instanceData = nullptr;
  return premiere::kAnswerNone;
}

int16_t Initialise(VideoRecord& video) {
  T_EntryLockScope hold(gFilterLock);
  AskApplicationInfo(video);
  // A valid record is left alone, as it may already hold a saved project.
  if (ValidFilterRecord(video)) return premiere::kAnswerNone;
  return MakeFilterRecord(video, 0) ? premiere::kAnswerNone : premiere::kAnswerFailed;
}

int16_t PixelFormats(VideoRecord& video) {
  // One format is answered per call, BGRA before VUYA; an index past 1 is unsupported.
  switch (video.pixelFormatIndex) {
    case 0:
      video.pixelFormat = static_cast<int32_t>(premiere::kPixelBgra);
      return premiere::kAnswerNone;
    case 1:
      video.pixelFormat = static_cast<int32_t>(premiere::kPixelVuya);
      return premiere::kAnswerNone;
    default:
      return premiere::kAnswerUnsupported;
  }
}

}  // namespace premiere_ns
