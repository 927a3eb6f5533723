// T_QlVideoSource: where the edit dialog gets its source frames and timing.
// It answers the library's image callback from the host's inputs and keeps
// the last image of each input, so that asking the same frame again does not
// go back to the host.
#ifndef PINNACLE_VIDEO_SOURCE_H
#define PINNACLE_VIDEO_SOURCE_H

#include "base/comref.h"
#include "plugin_state.h"
#include "qllib/ql_records.h"
#include "rtfx/rtfx.h"

namespace pinnacle_ns {

class T_Ql;

class T_QlVideoSource {
 public:
  explicit T_QlVideoSource(T_Ql& ql) : ql_(ql) {}
  // Removes the image callback while a session exists, releases the cached
  // images and the host objects.
  ~T_QlVideoSource();
  T_QlVideoSource(const T_QlVideoSource&) = delete;
  T_QlVideoSource& operator=(const T_QlVideoSource&) = delete;

  // Keeps the host objects (each with a reference) and the sequence's timing.
  void SetUp(bool filter, RTFxV2::IRTFxInputList* inputs, RTFxV2::IRTFxSettings* settings, RTFxV2::IRTFxHost* host,
             double framesPerSecond, double length);
  // Registers Callback_func with this source as its context.
  void RegisterCallback() REQUIRES(gPluginLock);

  // The image of an input (0 or 1) at a time from the effect's start, with a
  // reference for the caller.
  HRESULT ObtainImage(RTFxV2::IRTFxImage** resultImage, double time, int32_t input);

  static int32_t Callback_func(QlImageRequest* request);

 private:
  int32_t Answer(QlImageRequest* request);

  struct CacheEntry {
    double time = 0.0;
    T_ComRef<RTFxV2::IRTFxImage> image;
  };

  T_Ql& ql_;
  T_ComRef<RTFxV2::IRTFxInputList> inputs_;
  T_ComRef<RTFxV2::IRTFxSettings> settings_;
  T_ComRef<RTFxV2::IRTFxHost> host_;
  CacheEntry cache_[2];
  double framesPerSecond_ = 0.0;
  double length_ = 0.0;
  bool filter_ = false;
};

// Two frame times name the same frame when they differ only by rounding.
bool SameFrameTime(double a, double b);

}  // namespace pinnacle_ns

#endif  // PINNACLE_VIDEO_SOURCE_H
