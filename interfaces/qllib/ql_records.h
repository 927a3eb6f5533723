// The records that cross into the support library or come back from it in its
// callbacks. They are a wire format: little-endian, pointers 8 bytes, every
// offset fixed (checked below at compile time). A caller zeroes a record
// before filling it; fields it does not set stay 0.
#ifndef QLLIB_QL_RECORDS_H
#define QLLIB_QL_RECORDS_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

// One project with its renderer (Ql_NewInstance); 0 = none.
using QlInstanceHandle = void*;
// One edit session's dialog (Ql_NewGui); 0 = none.
using QlGuiHandle = void*;

// Pixel formats inside QlImageDesc. Codes the library knows beyond these are
// its own business; 0 still reaches the library, which may refuse it.
enum QlFormatCode : int32_t {
  QlFormat_Unsupported = 0,
  QlFormat_Rgb32 = 1,         // four 8-bit channels, alpha not in use
  QlFormat_Rgb32Host = 2,     // four 8-bit channels, the CyberLink and Avid layout
  QlFormat_Rgb24 = 3,         // three 8-bit channels
  QlFormat_Rgba32 = 4,        // four 8-bit channels, alpha in use
  QlFormat_Yuv422 = 8,        // 4:2:2, 16 bits per pixel
  QlFormat_Rgb32Mask = 16,    // 32 bits with a separate 8-bit mask plane
};

// The value of setting key 4.
enum QlEffectKind : int32_t {
  QlEffect_Transition = 1,  // two inputs
  QlEffect_Filter = 2,      // one input
};

// The number each plug-in passes to Ql_Slie_i.
enum QlHostNumber : int32_t {
  QlHost_Pinnacle = 1,
  QlHost_CyberLink = 7,
  QlHost_OpenFX = 8,
  QlHost_Edius = 9,
  QlHost_Avid = 11,
  QlHost_Magix = 16,
};

// Setting keys of Ql_SetV_iai.
enum QlSettingKey : int32_t {
  QlKey_One = 1,         // sent as 4 after a bind
  QlKey_Two = 2,         // sent as 1 after a bind
  QlKey_Three = 3,       // sent as 400 after a bind
  QlKey_EffectKind = 4,  // QlEffectKind, before every default load, render and edit
};

// One image. For an input, `index` is the input number and `format` the
// QlFormatCode; for the output, `index` holds the QlFormatCode and `format` 0.
// A bottom-up image points at its last row in memory with a negative stride.
struct QlImageDesc {
  int32_t index;
  int32_t format;
  uint8_t* pixels;
  int32_t stride;
  uint32_t reserved20[2];
  int32_t width;
  int32_t height;
  uint32_t reserved36;
  uint8_t* plane;        // a separate mask or alpha plane; 0 otherwise
  int32_t planeStride;
  uint32_t reserved52;
};

// Render-information flags.
enum : int32_t {
  QlRenderFlag_Always = 0x40,
  QlRenderFlag_Ofx = 0x80,
  QlRenderFlag_FieldFirst = 0x14,
  QlRenderFlag_FieldSecond = 0x18,
};

// The frame's timing and geometry. Host plug-ins give the position as a
// fraction of the effect's length with minus the project duration; the OFX
// adapter gives a fraction of 0 and the time in the project.
struct QlRenderInfo {
  double framesPerSecond;
  double position;
  double time;          // minus the project duration, or the time in seconds
  float one;            // always 1.0
  int32_t width;
  int32_t height;
  int32_t flags;
  float pixelAspect;
  int32_t two;          // always 2
  uint64_t reserved48;
};

// The project's own settings, filled by Ql_GetPrjInfo_ha. A mask of 0 in a
// kept copy means "not asked yet, or the call failed".
struct QlPrjInfo {
  int32_t mask;
  int32_t width;
  int32_t height;
  int32_t flags;
  double duration;
  double framesPerSecond;
  double aspect;
  int32_t flags2;
  uint32_t reserved44;
};

// The edit dialog's frame, given to Ql_DoEdit_ga.
struct QlEditInfo {
  HWND parent;
  int32_t optionA;
  uint32_t reserved12;
  double framesPerSecond;
  double pixelAspect;
  double duration;
  int32_t width;
  int32_t height;
  int32_t optionB;
  int32_t optionC;
};

// Image-callback requests.
enum : int32_t {
  QlRequest_Frame = 1,
  QlRequest_Timing = 2,
};

// What the image callback receives.
struct QlImageRequest {
  uint64_t reserved0;
  void* context;        // given at registration
  int32_t request;      // QlRequest_Frame or QlRequest_Timing
  uint32_t reserved20;
  void* parameters;     // QlFrameRequest for a frame request
  uint64_t reserved32;
  void* answer;         // QlImageDesc for a frame, QlTimingAnswer for timing
};

// The parameters of a frame request.
struct QlFrameRequest {
  int32_t reserved0;
  int32_t input;
  uint32_t frame;
};

// The answer to a timing request.
struct QlTimingAnswer {
  double framesPerSecond;
  uint64_t reserved8;
  double length;
  uint32_t reserved24;
  int32_t width;
  int32_t height;
  uint32_t reserved36;
  float pixelAspect;
  uint32_t reserved44;
};

// What the notify callback receives.
struct QlNotify {
  int32_t type;
  uint32_t reserved4;
  void* context;
  double value;
};

// Callbacks the plug-ins register; both answer an int32.
using QlImageCallback = int32_t (*)(QlImageRequest* request);
using QlNotifyCallback = int32_t (*)(QlNotify* notify);

static_assert(sizeof(void*) == 8, "the records are laid out for 64-bit pointers");

static_assert(sizeof(QlImageDesc) == 56, "QlImageDesc");
static_assert(offsetof(QlImageDesc, format) == 4 && offsetof(QlImageDesc, pixels) == 8 &&
                  offsetof(QlImageDesc, stride) == 16 && offsetof(QlImageDesc, width) == 28 &&
                  offsetof(QlImageDesc, height) == 32 && offsetof(QlImageDesc, plane) == 40 &&
                  offsetof(QlImageDesc, planeStride) == 48,
              "QlImageDesc offsets");

static_assert(sizeof(QlRenderInfo) == 56, "QlRenderInfo");
static_assert(offsetof(QlRenderInfo, position) == 8 && offsetof(QlRenderInfo, time) == 16 &&
                  offsetof(QlRenderInfo, one) == 24 && offsetof(QlRenderInfo, width) == 28 &&
                  offsetof(QlRenderInfo, height) == 32 && offsetof(QlRenderInfo, flags) == 36 &&
                  offsetof(QlRenderInfo, pixelAspect) == 40 && offsetof(QlRenderInfo, two) == 44,
              "QlRenderInfo offsets");

static_assert(sizeof(QlPrjInfo) == 48, "QlPrjInfo");
static_assert(offsetof(QlPrjInfo, width) == 4 && offsetof(QlPrjInfo, height) == 8 &&
                  offsetof(QlPrjInfo, flags) == 12 && offsetof(QlPrjInfo, duration) == 16 &&
                  offsetof(QlPrjInfo, framesPerSecond) == 24 && offsetof(QlPrjInfo, aspect) == 32 &&
                  offsetof(QlPrjInfo, flags2) == 40,
              "QlPrjInfo offsets");

static_assert(sizeof(QlEditInfo) == 56, "QlEditInfo");
static_assert(offsetof(QlEditInfo, optionA) == 8 && offsetof(QlEditInfo, framesPerSecond) == 16 &&
                  offsetof(QlEditInfo, pixelAspect) == 24 && offsetof(QlEditInfo, duration) == 32 &&
                  offsetof(QlEditInfo, width) == 40 && offsetof(QlEditInfo, height) == 44 &&
                  offsetof(QlEditInfo, optionB) == 48 && offsetof(QlEditInfo, optionC) == 52,
              "QlEditInfo offsets");

static_assert(sizeof(QlImageRequest) == 48, "QlImageRequest");
static_assert(offsetof(QlImageRequest, context) == 8 && offsetof(QlImageRequest, request) == 16 &&
                  offsetof(QlImageRequest, parameters) == 24 && offsetof(QlImageRequest, answer) == 40,
              "QlImageRequest offsets");
static_assert(offsetof(QlFrameRequest, input) == 4 && offsetof(QlFrameRequest, frame) == 8,
              "QlFrameRequest offsets");
static_assert(sizeof(QlTimingAnswer) == 48 && offsetof(QlTimingAnswer, length) == 16 &&
                  offsetof(QlTimingAnswer, width) == 28 && offsetof(QlTimingAnswer, height) == 32 &&
                  offsetof(QlTimingAnswer, pixelAspect) == 40,
              "QlTimingAnswer offsets");

static_assert(sizeof(QlNotify) == 24 && offsetof(QlNotify, context) == 8 && offsetof(QlNotify, value) == 16,
              "QlNotify");

#endif  // QLLIB_QL_RECORDS_H
