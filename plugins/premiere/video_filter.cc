#include "video_filter.h"

#include "base/seh.h"
#include "host_access.h"
#include "image_sources.h"
#include "support_library.h"

namespace premiere_ns {

using premiere::VideoRecord;

namespace {

int16_t Dispatch(int32_t selector, VideoRecord& video, T_FilterLockLevels& lock) {
  switch (selector & 0xFFFF) {
    case premiere::kSelectorRender:
      return RenderFrame(video, lock);
    case premiere::kSelectorSetup:
      return Setup(video, lock);
    case premiere::kSelectorDispose:
      return Dispose(video, lock);
    case premiere::kSelectorCapabilities:
      return premiere::kAnswerCapabilities;
    case premiere::kSelectorInitialise:
      return Initialise(video, lock);
    case premiere::kSelectorPixelFormats:
      return PixelFormats(video);
    default:
      return premiere::kAnswerFailed;
  }
}

}  // namespace

int16_t FilterEntry(int32_t selector, premiere::VideoHandle video) {
  if (!video || !*video) return premiere::kAnswerFailed;
  T_FilterLockLevels lock;
  int16_t answer = premiere::kAnswerFailed;
  if (!seh_ns::Guarded([&] { answer = Dispatch(selector, **video, lock); })) answer = premiere::kAnswerFailed;
  return answer;
}

int16_t Dispose(VideoRecord& video, T_FilterLockLevels& lock) {
  T_FilterLockLevel hold(lock);
  DropSourceSet();
  if (premiere::InstanceData* instance = InstanceData(video, false)) {
    ReleaseSupportObject(static_cast<PluginSupportObject*>(instance->supportObject));
    instance->supportObject = nullptr;
  }
  DisposeHostHandle(video, video.instanceData);
  video.instanceData = nullptr;
  return premiere::kAnswerNone;
}

int16_t Initialise(VideoRecord& video, T_FilterLockLevels& lock) {
  T_FilterLockLevel hold(lock);
  AskApplicationInfo(video);
  if (ValidFilterRecord(video)) return premiere::kAnswerNone;
  return MakeFilterRecord(video, 0) ? premiere::kAnswerNone : premiere::kAnswerFailed;
}

int16_t PixelFormats(VideoRecord& video) {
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
