#include "video_source.h"

#include <algorithm>

#include "base/outside_call.h"
#include "host_records.h"
#include "plugin_log.h"
#include "plugin_state.h"
#include "ql_effect.h"

namespace pinnacle_ns {

bool SameFrameTime(double a, double b) {
  const double smaller = std::min(a, b);
  const double larger = std::max(a, b);
  if (smaller >= 0) return larger <= smaller * 1.00000001 + 1e-8;
  return larger <= (smaller + 1e-8) / 1.00000001;
}

T_QlVideoSource::~T_QlVideoSource() {
  {
    T_EntryLockScope lock(gPluginLock);
    ql_.RemoveImageCallback();
  }
  // The cached images and the host's objects go with their holders.
}

void T_QlVideoSource::SetUp(bool filter, RTFxV2::IRTFxInputList* inputs, RTFxV2::IRTFxSettings* settings,
                            RTFxV2::IRTFxHost* host, double framesPerSecond, double length) {
  filter_ = filter;
  inputs_ = T_ComRef<RTFxV2::IRTFxInputList>::Retain(inputs);
  settings_ = T_ComRef<RTFxV2::IRTFxSettings>::Retain(settings);
  host_ = T_ComRef<RTFxV2::IRTFxHost>::Retain(host);
  framesPerSecond_ = framesPerSecond;
  length_ = length;
}

void T_QlVideoSource::RegisterCallback() {
  QlLib().Call(&QlEntryTable::Ql_ImageHandler_gisaa, ql_.gui(), int32_t{2}, static_cast<const void*>(nullptr),
               &T_QlVideoSource::Callback_func, static_cast<void*>(this));
}

HRESULT T_QlVideoSource::ObtainImage(RTFxV2::IRTFxImage** resultImage, double time, int32_t input) {
  if (!resultImage) {
    PluginLog("\aT_QlVideoSource::ObtainImage Error: resultImage == NULL\n");
    return E_POINTER;
  }
  *resultImage = nullptr;
  if (input > 1) input = 1;
  if (input < 0) input = 0;
  CacheEntry& entry = cache_[input];
  if (!entry.image || !SameFrameTime(entry.time, time)) {
    const double start = ReadSequence(settings_.get()).start;
    T_ComRef<RTFxV2::IRTFxTimedInput> timed;
    void** timedOut = timed.outVoid();
    HRESULT result =
        seh_ns::CallOutside([&] { return inputs_->GetInput(RTFxV2::IID_IRTFxTimedInput, timedOut, input); });
    if (FAILED(result) || !timed) {
      PluginLog("\aT_QlVideoSource::ObtainImage Error: mInputs->GetInput(%d) failed\n", input);
      return FAILED(result) ? result : E_POINTER;
    }
    const double at = start + time;
    T_ComRef<RTFxV2::IRTFxImage> image;
    void** imageOut = image.outVoid();
    result = seh_ns::CallOutside([&] { return timed->GetElem(RTFxV2::IID_IRTFxImage, imageOut, &at); });
    if (FAILED(result) || !image) {
      PluginLog("\aT_QlVideoSource::ObtainImage Error: dyn->GetElem(%f) failed\n", at);
      return FAILED(result) ? result : E_POINTER;
    }
    entry.image = std::move(image);
    entry.time = time;
  }
  *resultImage = T_ComRef<RTFxV2::IRTFxImage>::Retain(entry.image.get()).Take();
  return S_OK;
}

int32_t T_QlVideoSource::Callback_func(QlImageRequest* request) {
  return HostEntry(
      int32_t{0},
      [&] { return request ? static_cast<T_QlVideoSource*>(request->context)->Answer(request) : 0; },
      "\aT_QlVideoSource::Callback_func Exception\n");
}

int32_t T_QlVideoSource::Answer(QlImageRequest* request) {
  if (!request->answer) return 0;
  if (request->request == QlRequest_Timing) {
    auto* timing = static_cast<QlTimingAnswer*>(request->answer);
    timing->framesPerSecond = framesPerSecond_;
    timing->length = length_;
    return 1;
  }
  if (request->request != QlRequest_Frame || !request->parameters) return 0;

  const auto* frame = static_cast<const QlFrameRequest*>(request->parameters);
  const int32_t input = filter_ ? 0 : frame->input;
  // Without a frame rate the frame number has no time: the dialog gets the
  // effect's first frame rather than a division by zero.
  const double time = framesPerSecond_ > 0 ? frame->frame / framesPerSecond_ : 0.0;
  T_ComRef<RTFxV2::IRTFxImage> image;
  if (FAILED(ObtainImage(image.out(), time, input)) || !image) return 0;

  // The dialog always gets one field: every second row, half the height. The
  // first word of the answer is the library's and stays as it was.
  const RTFxV2::ImageDescription description = ReadImageDescription(image.get());
  auto* desc = static_cast<QlImageDesc*>(request->answer);
  // The dialog runs without the lock and only after the instance was made, so
  // the instance is not opened here.
  if (!ql_.instance()) {
    PluginLog("\aT_Ql::SetRenderInfo Error: IsOpen() == false\n");
    return 0;
  }
  QlImageDesc described = {};
  DescribeHostImage(image.get(), description.flags & RTFxV2::kImageInterlaced ? kFirstField : kWholeFrame, true, false,
                    desc->index, &described);
  *desc = described;
  return 1;
}

}  // namespace pinnacle_ns
