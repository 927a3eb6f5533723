// Our own declarations of the RTFx host's effect interface, as far as the
// plug-in relies on it: the reference-counted interfaces the host and the
// effect exchange, their identifiers, and the records through which the
// plug-in reads host properties and parameter values. Operations whose use
// the plug-in does not rely on keep their place as reserved slots. None of
// the interfaces has a virtual destructor: their operation order is fixed.
#ifndef RTFX_RTFX_H
#define RTFX_RTFX_H

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

namespace RTFxV2 {

// ---------------------------------------------------------------------------
// Identifiers

// The category a video effect is created in.
constexpr GUID kCategoryVideoEffect = {0x92983A6D, 0x9BFE, 0x4753, {0x96, 0xA4, 0x1C, 0x7A, 0x63, 0x3E, 0xC8, 0xEB}};
// An effect object answers both with its effect interface.
constexpr GUID IID_IRTFxEffect = {0xD7BBEC6F, 0xF4D3, 0x4305, {0x96, 0x25, 0x9C, 0xE2, 0xB4, 0x86, 0x3D, 0x8D}};
constexpr GUID IID_IRTFxEffectBase = {0x9204BDF2, 0xFDF7, 0x4D8A, {0x9A, 0x79, 0x0C, 0xD8, 0x6D, 0x0B, 0x3D, 0x9A}};
constexpr GUID IID_IRTFxEffectDialog = {0x59025D87, 0x6820, 0x430A, {0xA2, 0xE4, 0x3E, 0xE3, 0x0F, 0x81, 0x96, 0xF9}};
// Objects the host hands out by identifier.
constexpr GUID IID_IRTFxTimedInput = {0x66112998, 0x3258, 0x4AB4, {0x94, 0x33, 0x37, 0x23, 0x66, 0x39, 0x6B, 0x35}};
constexpr GUID IID_IRTFxImage = {0xC40F10F4, 0xC072, 0x47AA, {0x80, 0x14, 0x61, 0xEF, 0x39, 0x69, 0xA7, 0x9D}};
constexpr GUID IID_IRTFxImageDescription = {0x5E978252, 0xE2DE, 0x4CC0, {0xB4, 0x3A, 0x7B, 0x05, 0x3B, 0x70, 0x1F, 0xAB}};
constexpr GUID IID_IRTFxOutputImage = {0x9AB72053, 0x1FBB, 0x48B1, {0xA7, 0x88, 0xF9, 0x4A, 0xF7, 0xF2, 0x76, 0xA7}};
constexpr GUID IID_IRTFxResult = {0xCBAE849C, 0x2FB3, 0x4459, {0x93, 0x16, 0x9D, 0x03, 0x87, 0x1C, 0xB6, 0x8F}};
constexpr GUID IID_IRTFxParameter = {0x7098D3C6, 0x64D9, 0x4E84, {0xA1, 0xA9, 0xAD, 0x81, 0x02, 0x6F, 0xED, 0xDF}};

// Record kinds.
constexpr GUID kRecordInteger = {0x3D6EAC85, 0xC355, 0x43B1, {0x81, 0xB4, 0x2F, 0x51, 0x5A, 0x9E, 0x20, 0xFA}};
constexpr GUID kRecordBinary = {0x06DCBAE8, 0x1A71, 0x4B76, {0xA3, 0xC6, 0x78, 0x44, 0x66, 0xCF, 0x7E, 0x18}};
constexpr GUID kRecordVideoFormat = {0x3C27D5C2, 0x86C2, 0x4A48, {0xAE, 0xB5, 0x69, 0xD2, 0x5A, 0x88, 0x17, 0xDB}};
constexpr GUID kRecordBuffer = {0xEBED897A, 0xF7F5, 0x4E00, {0x86, 0x54, 0x33, 0x1F, 0xFA, 0xA9, 0xE2, 0xC8}};
constexpr GUID kRecordImageDescription = {0xF12284F1, 0xAFAC, 0x4F9E, {0x8B, 0xFA, 0xCD, 0x92, 0x94, 0x5A, 0x35, 0x3E}};
constexpr GUID kRecordSequence = {0x912F924C, 0x152C, 0x489C, {0xA8, 0xAA, 0x2A, 0x1D, 0xF9, 0x6B, 0xB3, 0x36}};
constexpr GUID kRecordTime = {0x902D22FD, 0x6615, 0x46F6, {0x89, 0x84, 0x9F, 0xCE, 0xBA, 0xDF, 0x70, 0x8E}};
constexpr GUID kRecordWindow = {0x976675DF, 0x0C46, 0x4555, {0x84, 0x31, 0x3C, 0x88, 0xB1, 0xF2, 0x05, 0x1A}};

// ---------------------------------------------------------------------------
// Values of the video-format record

enum ColorSpaceType : int32_t { kYUV = 1, kRGB = 2, kGrey = 4 };
enum ColorSpaceSampling : int32_t { k444 = 1, k4x4 = 2, k4220 = 4, k4224 = 8 };
enum Colorimetry : int32_t { kColorimetryNone = 0, kCCIR = 1, kITU709 = 2 };
enum ComponentType : int32_t { kInteger = 1, kFloat = 4 };

// Image-description values.
enum : int32_t {
  kOrientationBottomUp = 2,
  kImageInterlaced = 0x10,  // the image holds two fields
};

// Field order of the time record.
enum : int32_t { kFieldOrderFirst = 1, kProgressive = 3 };

// ---------------------------------------------------------------------------
// Records: the first int32 is the record's size, the next 16 bytes its kind.

struct IntegerValue {
  int32_t size;
  GUID kind;
  int32_t value;
};

// Asked with null data and size 0, the host answers the size; asked with a
// buffer and its size, it copies the bytes.
struct BinaryValue {
  int32_t size;
  GUID kind;
  uint32_t reserved20;
  void* data;
  int32_t byteSize;
  uint32_t reserved36;
};

struct VideoFormat {
  int32_t size;
  GUID kind;
  uint32_t reserved20;
  const char* name;
  int32_t colorSpaceType;      // mColorSpaceType
  int32_t colorSpaceSampling;  // mColorSpaceSampling
  int32_t colorimetry;
  int32_t value44;
  int32_t componentType;
  int32_t bitsPerComponent;
  int32_t pixelAvgLength;      // mPixelAvgLength, bits per pixel
  int32_t alphaPresent;
  int32_t value64;
  int32_t value68;
  int32_t alphaMode;
  uint32_t reserved76;
};

struct BufferPlane {
  uint8_t* data;
  int32_t value;
};

// Four planes: pointer and a value each, then four row pitches. The fourth
// plane's value and the first pitch share what would be padding elsewhere,
// so the planes are spelled out.
struct Buffer {
  int32_t size;
  GUID kind;
  int32_t value20;
  uint64_t reserved24;
  uint8_t* plane0;
  int32_t plane0Value;
  uint32_t reserved44;
  uint8_t* plane1;
  int32_t plane1Value;
  uint32_t reserved60;
  uint8_t* plane2;
  int32_t plane2Value;
  uint32_t reserved76;
  uint8_t* plane3;
  int32_t plane3Value;
  int32_t pitch[4];
  uint32_t reserved108;
};

struct ImageDescription {
  int32_t size;
  GUID kind;
  int32_t orientation;
  uint64_t reserved24;
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t flags;
  int32_t value52;
  double pixelAspect;
};

struct Sequence {
  int32_t size;
  GUID kind;
  uint32_t reserved20;
  double framesPerSecond;
  double start;   // the effect's start time
  double length;  // the effect's length in seconds
  int32_t values[5];
  uint32_t reserved68[3];
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct Time {
  int32_t size;
  GUID kind;
  uint32_t reserved20;
  double current;
  uint8_t reserved32[60];
  int32_t fieldOrder;
  int32_t values[3];
  uint32_t reserved108;
};

struct Window {
  int32_t size;
  GUID kind;
  uint32_t reserved20;
  HWND parent;
};

static_assert(sizeof(IntegerValue) == 24 && offsetof(IntegerValue, value) == 20, "integer value");
static_assert(sizeof(BinaryValue) == 40 && offsetof(BinaryValue, data) == 24 && offsetof(BinaryValue, byteSize) == 32,
              "binary value");
static_assert(sizeof(VideoFormat) == 80 && offsetof(VideoFormat, name) == 24 &&
                  offsetof(VideoFormat, colorSpaceType) == 32 && offsetof(VideoFormat, colorSpaceSampling) == 36 &&
                  offsetof(VideoFormat, colorimetry) == 40 && offsetof(VideoFormat, componentType) == 48 &&
                  offsetof(VideoFormat, bitsPerComponent) == 52 && offsetof(VideoFormat, pixelAvgLength) == 56 &&
                  offsetof(VideoFormat, alphaPresent) == 60 && offsetof(VideoFormat, value64) == 64 &&
                  offsetof(VideoFormat, alphaMode) == 72,
              "video format");
static_assert(sizeof(Buffer) == 112 && offsetof(Buffer, value20) == 20 && offsetof(Buffer, plane0) == 32 &&
                  offsetof(Buffer, plane0Value) == 40 && offsetof(Buffer, plane1) == 48 &&
                  offsetof(Buffer, plane2) == 64 && offsetof(Buffer, plane3) == 80 &&
                  offsetof(Buffer, plane3Value) == 88 && offsetof(Buffer, pitch) == 92,
              "buffer");
static_assert(sizeof(ImageDescription) == 64 && offsetof(ImageDescription, orientation) == 20 &&
                  offsetof(ImageDescription, left) == 32 && offsetof(ImageDescription, bottom) == 44 &&
                  offsetof(ImageDescription, flags) == 48 && offsetof(ImageDescription, value52) == 52 &&
                  offsetof(ImageDescription, pixelAspect) == 56,
              "image description");
static_assert(sizeof(Sequence) == 96 && offsetof(Sequence, framesPerSecond) == 24 && offsetof(Sequence, start) == 32 &&
                  offsetof(Sequence, length) == 40 && offsetof(Sequence, values) == 48 &&
                  offsetof(Sequence, left) == 80 && offsetof(Sequence, bottom) == 92,
              "sequence");
static_assert(sizeof(Time) == 112 && offsetof(Time, current) == 24 && offsetof(Time, fieldOrder) == 92 &&
                  offsetof(Time, values) == 96,
              "time");
static_assert(sizeof(Window) == 32 && offsetof(Window, parent) == 24, "window");

// A record with its size and kind set and everything else zero.
template <class Record>
Record MakeRecord(const GUID& kind) {
  Record record = {};
  record.size = sizeof(Record);
  record.kind = kind;
  return record;
}

// ---------------------------------------------------------------------------
// Host objects. Every operation answers an HRESULT unless told otherwise.

// An image; the record asked names what the host fills in.
struct IRTFxImage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetProperty(void* record) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageDescriptionInstance(const GUID& kind, void** description) = 0;
};

// One source, addressable by time.
struct IRTFxTimedInput : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  // The image at a time (an IRTFxImage).
  virtual HRESULT STDMETHODCALLTYPE GetElem(const GUID& kind, void** image, const double* time) = 0;
};

// The sources of one process call.
struct IRTFxInputList : IUnknown {
  // The number of sources.
  virtual int32_t STDMETHODCALLTYPE GetSize() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  // A source as an IRTFxTimedInput.
  virtual HRESULT STDMETHODCALLTYPE GetInput(const GUID& kind, void** input, int32_t index) = 0;
  // The current image of a source (an IRTFxImage).
  virtual HRESULT STDMETHODCALLTYPE GetElem(const GUID& kind, void** image, int32_t index) = 0;
};

// The result of a process call, made by the host.
struct IRTFxResult : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  // The output image (an IRTFxImage).
  virtual HRESULT STDMETHODCALLTYPE GetElem(const GUID& kind, void** image) = 0;
};

struct IRTFxHost : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  // Makes the result of a process call from an image description.
  virtual HRESULT STDMETHODCALLTYPE CreateResult(const GUID& kind, IRTFxResult** result, IUnknown* description) = 0;
};

// The sequence, time and window records of a call.
struct IRTFxSettings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetProperty(void* record) = 0;
};

// The effect's parameters as a process call sees them.
struct IRTFxParamSet : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  // A parameter's value at a time, into an integer or binary value record.
  virtual HRESULT STDMETHODCALLTYPE GetValue(int32_t index, const double* time, void* record) = 0;
};

// One parameter that the effect may change.
struct IRTFxParameter : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(void* record) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(const void* record) = 0;
};

// The effect's parameters as the custom dialog sees them.
struct IRTFxParamSetOut : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  // One parameter object (an IRTFxParameter).
  virtual HRESULT STDMETHODCALLTYPE GetParameter(const GUID& kind, void** parameter, int32_t index) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(int32_t index, const double* time, void* record) = 0;
};

// ---------------------------------------------------------------------------
// The effect object's interfaces, which the plug-in implements.

struct IRTFxEffect : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Create(IRTFxParamSet* inParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE ProcessBegin(IRTFxResult** outResult, IRTFxInputList* inInputs,
                                                 IRTFxParamSet* inParam, IUnknown* inDataStore,
                                                 IRTFxSettings* inSettings, IRTFxHost* inHost) = 0;
  virtual HRESULT STDMETHODCALLTYPE Process(IRTFxResult* outResult, IRTFxInputList* inInputs, IRTFxParamSet* inParam,
                                            IUnknown* inDataStore, IRTFxSettings* inSettings, IRTFxHost* inHost) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
};

struct IRTFxEffectDialog : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetProperty(void* outProp) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperty(const void* inProp) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisplayCustomDialog(IRTFxParamSetOut* outParam, IRTFxInputList* inInputs,
                                                        IRTFxSettings* inSettings, IRTFxHost* inHost) = 0;
};

// The plug-in's export that makes an effect object of a class in a category.
using CreateEffectInstanceFn = HRESULT (*)(const GUID& iid, void** object, const GUID& category, const GUID& cls);
using ShutdownFn = HRESULT (*)();

}  // namespace RTFxV2

#endif  // RTFX_RTFX_H
