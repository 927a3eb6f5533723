// A small Premiere host around filter instances: memory handles, pixel
// objects, the function tables and suites the filter asks for, a video
// record per instance, and the filter record kept in a file between runs
// as the host keeps it with its project.
#ifndef PREMIERE_HOST_TEST_HOST_H
#define PREMIERE_HOST_TEST_HOST_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "premiere/premiere.h"

// The host's pixel object: rows top-down, 4 bytes a pixel.
struct premiere::PixelObject {
  int32_t width;
  int32_t height;
  int32_t rowBytes;
  uint32_t format;
  std::vector<uint8_t> pixels;
};

namespace premiere_host {

using premiere::PixelObject;

// What the host's tables and suites answer; one set for the process.
struct HostSettings {
  int32_t interfaceVersion = 9;
  bool suites = true;                   // the dispenser finds the suites
  premiere::Rect sequenceFrame = {0, 0, 64, 48};
  uint32_t aspectNumerator = 1;         // sequence suite and pixel functions
  uint32_t aspectDenominator = 1;
  // The older settings, by number.
  int32_t settingWidth = 64;
  int32_t settingHeight = 48;
  int32_t settingRateNumerator = 25;
  int32_t settingRateDenominator = 1;
  int32_t settingAspectNumerator = 1;
  int32_t settingAspectDenominator = 1;
  uint32_t destinationFormat = premiere::kPixelBgra;  // the pixel suite's answer
  bool clipFrames = true;               // the clip-frame function gives frames
  int32_t clipWidth = 64;
  int32_t clipHeight = 48;
  HWND mainWindow = nullptr;
  // Runs inside the clip-frame function before it answers, as a host that
  // renders the frame through its effects.
  void (*duringClipFrame)(void* context) = nullptr;
  void* duringClipFrameContext = nullptr;
};
HostSettings& Settings();

// The byte of a source or clip frame at a place, by the frame's seed.
inline uint8_t PatternByte(int32_t seed, int32_t row, int32_t byte) {
  return static_cast<uint8_t>(seed * 13 + row * 7 + byte * 3 + 1);
}

PixelObject* NewPixels(int32_t width, int32_t height, uint32_t format);
void FillPattern(PixelObject* frame, int32_t seed);
void DisposePixels(PixelObject* frame);
// Host memory handles not yet disposed.
int32_t HandlesInUse();
// What the host recorded: clip-frame requests (their tick times), copies
// through the bottleneck, frame-function calls.
std::vector<int32_t> ClipFrameTicks();
int32_t CopyCount();
std::vector<int32_t> FrameFunctionTicks();
void ClearRecords();
// The seed of the frames the frame function and the clip-frame function
// give at a time in ticks.
inline int32_t SeedAt(int32_t ticks) { return 100 + ticks; }

const premiere::FunctionTables* FunctionTables();

// One filter instance on the timeline.
class Effect {
 public:
  // The source frame is filled with seed 1; the destination is zero.
  Effect(premiere::FilterEntry entry, int32_t width = 64, int32_t height = 48);
  ~Effect();
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  int16_t Call(int32_t selector);

  premiere::VideoRecord& video() { return *video_; }
  PixelObject* source() const { return source_; }
  PixelObject* destination() const { return destination_; }
  premiere::TimeRecord& time() { return time_; }

  // The filter record's bytes (header and project); empty without a record.
  std::vector<uint8_t> RecordBytes() const;
  // The project bytes of a valid record; empty otherwise.
  std::vector<uint8_t> ProjectBytes() const;
  // Puts these bytes into a new host handle as the filter record.
  void SetRecordBytes(const std::vector<uint8_t>& bytes);
  bool LoadRecord(const std::string& path);
  bool SaveRecord(const std::string& path) const;

 private:
  premiere::FilterEntry entry_;
  premiere::VideoRecord* video_;
  premiere::VideoRecord** handle_;
  premiere::TimeRecord time_;
  PixelObject* source_;
  PixelObject* destination_;
};

// The plug-in DLL and its entry; never unloaded by this host.
struct PluginModule {
  HMODULE module = nullptr;
  premiere::FilterEntry entry = nullptr;
};
PluginModule LoadPlugin(const std::string& path);

// The host's main window: one for the process, made by the first call.
HWND MainWindow();

}  // namespace premiere_host

#endif  // PREMIERE_HOST_TEST_HOST_H
