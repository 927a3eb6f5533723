// Our own declarations of the Premiere host's video-filter interface, as far
// as the plug-in relies on it: the video record of one filter call, the
// host's function tables and suites, the filter record that the host stores
// with its project and the plug-in's instance data. The host's records are
// packed (fields follow each other without gaps); every offset the plug-in
// reads is pinned below. Names of places the plug-in does not use are
// "reserved".
#ifndef PREMIERE_PREMIERE_H
#define PREMIERE_PREMIERE_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace premiere {

// A four-character code as the host keeps it in a 32-bit number: the first
// character in the most significant byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

constexpr uint32_t kPixelBgra = FourCC("bgra");
constexpr uint32_t kPixelVuya = FourCC("vuya");
// The format answered when there is no suite or no destination.
constexpr uint32_t kPixelBad = FourCC("badf");

// Selectors of the filter entry (its low 16 bits) and its answers.
enum : int32_t {
  kSelectorRender = 0,
  kSelectorSetup = 1,
  kSelectorDispose = 3,
  kSelectorCapabilities = 4,
  kSelectorInitialise = 5,
  kSelectorPixelFormats = 6,
};
enum : int16_t {
  kAnswerNone = 0,
  kAnswerUnsupported = 1,
  kAnswerFailed = -100,
  kAnswerCapabilities = 0x4000,
};

// A host memory handle: a pointer to the pointer to the block.
using HostHandle = char**;

// The host's pixel object: a frame with its bounds, row bytes and format.
struct PixelObject;

struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(Rect) == 16, "four int32");

#pragma pack(push, 1)

// Fills the pixel object with the source frame at the time.
using FrameFunction = int32_t (*)(int32_t ticks, PixelObject* frame, const Rect* bounds, void* privateValue);
// Copies one pixel object into another.
using CopyFunction = int32_t (*)(PixelObject* source, PixelObject* destination, const Rect* sourceBounds,
                                 const Rect* destinationBounds, int32_t reserved1, int32_t reserved2);

struct BottleneckFunctions {
  uint8_t reserved0[30];
  CopyFunction copy;  // 30
};
static_assert(offsetof(BottleneckFunctions, copy) == 30, "copy at 30");

struct TimeRecord {
  int32_t reserved0;
  int32_t scale;          // ticks per second
  int32_t ticksPerFrame;  // 8
};
static_assert(offsetof(TimeRecord, scale) == 4 && offsetof(TimeRecord, ticksPerFrame) == 8, "time record");

struct MemoryFunctions {
  void* reserved0[4];
  HostHandle (*newHandle)(int32_t size);  // 32
  void* reserved40[2];
  void (*disposeHandle)(HostHandle handle);  // 56
};
static_assert(offsetof(MemoryFunctions, newHandle) == 32 && offsetof(MemoryFunctions, disposeHandle) == 56,
              "memory functions");

struct WindowFunctions {
  HWND (*mainWindow)();  // 0
};
static_assert(offsetof(WindowFunctions, mainWindow) == 0, "window functions");

struct PixelFunctions {
  char* (*address)(PixelObject* frame);                       // 0
  void (*bounds)(PixelObject* frame, Rect* bounds);           // 8
  int32_t (*rowBytes)(PixelObject* frame);                    // 16
  // A new pixel object of the size and format (our host's place for it).
  PixelObject* (*make)(int32_t width, int32_t height, uint32_t format);  // 24
  void (*dispose)(PixelObject* frame);                        // 32
  void* reserved40[2];
  void (*aspect)(PixelObject* frame, int32_t* numerator, int32_t* denominator);  // 56
};
static_assert(offsetof(PixelFunctions, address) == 0 && offsetof(PixelFunctions, bounds) == 8 &&
                  offsetof(PixelFunctions, rowBytes) == 16 && offsetof(PixelFunctions, dispose) == 32 &&
                  offsetof(PixelFunctions, aspect) == 56,
              "pixel functions");

// Acquires a suite by name and version (0 = found) and releases it.
struct SuiteDispenser {
  int32_t (*acquire)(const char* name, int32_t version, const void** suite);
  int32_t (*release)(const char* name, int32_t version);
};

// The numbers of the settings function.
enum : int32_t {
  kSettingWidth = 1,
  kSettingHeight = 2,
  kSettingRateDenominator = 11,
  kSettingRateNumerator = 12,
  kSettingAspectNumerator = 21,
  kSettingAspectDenominator = 22,
};

struct UtilityFunctions {
  int32_t (*setting)(int32_t number);  // 0
  void* reserved8[6];
  const SuiteDispenser* suites;  // 56
};
static_assert(offsetof(UtilityFunctions, setting) == 0 && offsetof(UtilityFunctions, suites) == 56,
              "utility functions");

// A new pixel object for a clip, a time in ticks and a pixel format; null
// when the host has no frame. The caller disposes it.
using ClipFrameFunction = PixelObject* (*)(int32_t clip, int32_t ticks, uint32_t pixelFormat);

struct FunctionTables {
  int32_t version;  // 9 and above: suites
  const MemoryFunctions* memory;        // 4
  const WindowFunctions* window;        // 12
  const PixelFunctions* pixel;          // 20
  const UtilityFunctions* utility;      // 28
  ClipFrameFunction clipFrame;          // 36
};
static_assert(offsetof(FunctionTables, memory) == 4 && offsetof(FunctionTables, window) == 12 &&
                  offsetof(FunctionTables, pixel) == 20 && offsetof(FunctionTables, utility) == 28 &&
                  offsetof(FunctionTables, clipFrame) == 36,
              "function tables");
constexpr int32_t kSuitesVersion = 9;

// The record of one filter call.
struct VideoRecord {
  HostHandle filterRecord;                  // 0
  PixelObject* source;                      // 8
  PixelObject* destination;                 // 16
  int32_t position;                         // 24
  int32_t length;                           // 28
  uint8_t reserved32;
  void* privateValue;                       // 33
  FrameFunction frameFunction;              // 41
  const BottleneckFunctions* bottlenecks;   // 49
  int16_t reserved57;
  int16_t sizeFlags;                        // 59
  int32_t flags;                            // 61
  const TimeRecord* time;                   // 65
  HostHandle instanceData;                  // 73
  const FunctionTables* functions;          // 81
  int32_t clip;                             // 89
  uint8_t reserved93[32];
  int32_t pixelFormat;                      // 125
  int32_t pixelFormatIndex;                 // 129
  int32_t reserved133;
  int32_t clipStart;                        // 137
  int32_t reserved141;
  int32_t clipTicksPerFrame;                // 145
};
static_assert(offsetof(VideoRecord, filterRecord) == 0 && offsetof(VideoRecord, source) == 8 &&
                  offsetof(VideoRecord, destination) == 16 && offsetof(VideoRecord, position) == 24 &&
                  offsetof(VideoRecord, length) == 28 && offsetof(VideoRecord, privateValue) == 33 &&
                  offsetof(VideoRecord, frameFunction) == 41 && offsetof(VideoRecord, bottlenecks) == 49 &&
                  offsetof(VideoRecord, sizeFlags) == 59 && offsetof(VideoRecord, flags) == 61 &&
                  offsetof(VideoRecord, time) == 65 && offsetof(VideoRecord, instanceData) == 73 &&
                  offsetof(VideoRecord, functions) == 81 && offsetof(VideoRecord, clip) == 89 &&
                  offsetof(VideoRecord, pixelFormat) == 125 && offsetof(VideoRecord, pixelFormatIndex) == 129 &&
                  offsetof(VideoRecord, clipStart) == 137 && offsetof(VideoRecord, clipTicksPerFrame) == 145,
              "video record");
using VideoHandle = VideoRecord**;

// Size flags: either bit renders the frame as two fields.
enum : int16_t { kSizeFields = 0x300, kSizeFieldOrderA = 0x200, kSizeFieldOrderB = 0x1000 };
// Flags: the field pair halves the pixel aspect instead of doubling the height.
enum : int32_t { kFlagFieldsByAspect = 1 };

// What the host stores with its project: this header, then the project's
// bytes.
struct FilterRecordHeader {
  int32_t saveTime;        // low 32 bits of the C time in seconds
  uint8_t kept4[252];      // bytes 0..255 are kept when the record is made again
  int16_t valid;           // 256; 1 = valid
  uint8_t zero258[258];
  int32_t projectLength;   // 516; 0 = no project yet
};
static_assert(offsetof(FilterRecordHeader, valid) == 256 && offsetof(FilterRecordHeader, projectLength) == 516 &&
                  sizeof(FilterRecordHeader) == 520,
              "filter record");
constexpr int32_t kFilterRecordHeaderSize = 520;
constexpr int32_t kFilterRecordKeptBytes = 256;

#pragma pack(pop)

// The plug-in's data of one filter instance, in a host handle.
struct InstanceData {
  void* supportObject;
  int32_t renderLogTick;
  int32_t loadedSaveTime;
  double duration;  // -1.0 = not known yet
};
static_assert(offsetof(InstanceData, renderLogTick) == 8 && offsetof(InstanceData, loadedSaveTime) == 12 &&
                  offsetof(InstanceData, duration) == 16 && sizeof(InstanceData) == 24,
              "instance data");

// Suites, by name and version.
constexpr char kSequenceInfoSuite[] = "MediaCore Sequence Info Suite";
constexpr int32_t kSequenceInfoSuiteVersion = 2;
constexpr char kPixelSuite[] = "Premiere PPix Suite";
constexpr int32_t kPixelSuiteVersion = 1;
constexpr char kAppInfoSuite[] = "MediaCore App Info Suite";
constexpr int32_t kAppInfoSuiteVersion = 1;

struct SequenceInfoSuite {
  int32_t (*frameRect)(int32_t clip, Rect* frame);
  int32_t (*pixelAspect)(int32_t clip, uint32_t* numerator, uint32_t* denominator);
};
struct PixelSuite {
  int32_t (*pixelFormat)(PixelObject* frame, uint32_t* format);
};
struct AppInfoSuite {
  int32_t (*value)(int32_t which, int32_t* value);
};

// The filter entry.
using FilterEntry = int16_t (*)(int32_t selector, VideoHandle video);

}  // namespace premiere

#endif  // PREMIERE_PREMIERE_H
