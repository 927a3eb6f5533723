/*
 * Reads typed property records from the host's image and settings objects, and supplies fixed
 * values when no answer comes. The readers share one helper and one shape: ask for the record,
 * return it on success, otherwise make it afresh and fill in its defaults. Nothing is kept between
 * calls, so every read asks the host again.
 */
#include "host_records.h"

#include "base/outside_call.h"

namespace pinnacle_ns {
namespace {

// The record is made ready before the object is looked at, so it is initialized even when the
// object is null. False stands for both a null object and a failing HRESULT; the readers treat the
// two alike.
template <class Record, class Object>
bool Ask(Object* object, Record* record, const GUID& kind) {
  *record = RTFxV2::MakeRecord<Record>(kind);
  return object && SUCCEEDED(seh_ns::CallOutside([&] { return object->GetProperty(record); }));
}

}  // namespace

RTFxV2::VideoFormat ReadVideoFormat(RTFxV2::IRTFxImage* image) {
  RTFxV2::VideoFormat format;
  if (Ask(image, &format, RTFxV2::kRecordVideoFormat)) return format;
  // The host's default format: 8-bit YUV 4:2:2 after CCIR.
  format = RTFxV2::MakeRecord<RTFxV2::VideoFormat>(RTFxV2::kRecordVideoFormat);
  format.name = "YUV4220_CCIR";
  format.colorSpaceType = RTFxV2::kYUV;
  format.colorSpaceSampling = RTFxV2::k4220;
  format.colorimetry = RTFxV2::kCCIR;
  format.value44 = 2;
  format.componentType = RTFxV2::kInteger;
  format.bitsPerComponent = 8;
  // With 4:2:2 sampling two pixels share one pair of colour samples: 4 samples of 8 bits are 32
  // bits for 2 pixels, so 16 bits for each pixel on average.
  format.pixelAvgLength = 16;
  format.alphaPresent = 0;
  format.value64 = 2;
  format.value68 = 1;
  format.alphaMode = 2;
  return format;
}

RTFxV2::Buffer ReadBuffer(RTFxV2::IRTFxImage* image) {
  RTFxV2::Buffer buffer;
  if (Ask(image, &buffer, RTFxV2::kRecordBuffer)) return buffer;
  // Made a second time because a host that refuses may already have written into the record.
  buffer = RTFxV2::MakeRecord<RTFxV2::Buffer>(RTFxV2::kRecordBuffer);
  buffer.value20 = 1;
  return buffer;
}

RTFxV2::ImageDescription ReadImageDescription(RTFxV2::IRTFxImage* image) {
  RTFxV2::ImageDescription description;
  if (Ask(image, &description, RTFxV2::kRecordImageDescription)) return description;
  description = RTFxV2::MakeRecord<RTFxV2::ImageDescription>(RTFxV2::kRecordImageDescription);
  description.orientation = RTFxV2::kOrientationBottomUp;
  description.flags = 2;
  description.value52 = 1;
  description.pixelAspect = 1.0;
  return description;
}

RTFxV2::Sequence ReadSequence(RTFxV2::IRTFxSettings* settings) {
  RTFxV2::Sequence sequence;
  if (Ask(settings, &sequence, RTFxV2::kRecordSequence)) return sequence;
  sequence = RTFxV2::MakeRecord<RTFxV2::Sequence>(RTFxV2::kRecordSequence);
  for (int32_t& value : sequence.values) value = 1;
  return sequence;
}

RTFxV2::Time ReadTime(RTFxV2::IRTFxSettings* settings) {
  RTFxV2::Time time;
  if (Ask(settings, &time, RTFxV2::kRecordTime)) return time;
  time = RTFxV2::MakeRecord<RTFxV2::Time>(RTFxV2::kRecordTime);
  time.fieldOrder = RTFxV2::kProgressive;
  time.values[0] = 3;
  time.values[1] = 1;
  time.values[2] = 0;
  return time;
}

HWND ReadParentWindow(RTFxV2::IRTFxSettings* settings) {
  RTFxV2::Window window;
  if (Ask(settings, &window, RTFxV2::kRecordWindow)) return window.parent;
  // A null test does not catch this value, so a caller must compare with all ones to notice a
  // missing window.
  return reinterpret_cast<HWND>(~static_cast<uintptr_t>(0));
}

}  // namespace pinnacle_ns
