/*
 * Answers a filter's calls from memory and records what it asked for. An Effect owns the video
 * record, its two frames and its handles; Call passes the record to the filter's entry, and the
 * filter comes back through the function tables, which lead to the static functions here. Those
 * functions take their answers from Settings(), so a change there shows at the next request.
 * Handles, copies and frame requests are noted in process-wide variables shared by all effects.
 * LoadRecord and SaveRecord carry the filter record between a file and a host handle.
 */
#include "premiere_host/test_host.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace premiere_host {

using premiere::HostHandle;
using premiere::Rect;

namespace {

// Guards the handle map and the three records below, not Settings() or g_tables. It isn't
// recursive, so code holding it must not call a function that takes it.
std::mutex g_lock;
std::map<HostHandle, int32_t> g_handles;  // handle -> size
std::vector<int32_t> g_clipTicks;
std::vector<int32_t> g_frameTicks;
int32_t g_copies = 0;

// Memory functions.
HostHandle NewHandle(int32_t size) {
  // The map keeps the size asked for, while the block has at least one byte, so an empty handle
  // still points at memory. Contents start as zero.
  if (size < 0) return nullptr;
  auto* handle = new char*(static_cast<char*>(calloc(1, size > 0 ? size : 1)));
  std::lock_guard<std::mutex> hold(g_lock);
  g_handles[handle] = size;
  return handle;
}
void DisposeHandle(HostHandle handle) {
  if (!handle) return;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Forgotten before the memory is freed: once freed, the address could go to a new handle on
    // another thread, whose entry a late erase would remove.
    g_handles.erase(handle);
  }
  free(*handle);
  delete handle;
}
int32_t HandleSize(HostHandle handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_handles.find(handle);
  // -1 means the handle isn't registered, which keeps it apart from a registered handle of size 0.
  return it == g_handles.end() ? -1 : it->second;
}

// Window functions.
HWND HostWindow() { return Settings().mainWindow; }

// Pixel functions.
char* Address(PixelObject* frame) { return reinterpret_cast<char*>(frame->pixels.data()); }
void Bounds(PixelObject* frame, Rect* bounds) { *bounds = Rect{0, 0, frame->width, frame->height}; }
int32_t RowBytes(PixelObject* frame) { return frame->rowBytes; }
PixelObject* Make(int32_t width, int32_t height, uint32_t format) { return NewPixels(width, height, format); }
void Aspect(PixelObject*, int32_t* numerator, int32_t* denominator) {
  *numerator = static_cast<int32_t>(Settings().aspectNumerator);
  *denominator = static_cast<int32_t>(Settings().aspectDenominator);
}

int32_t Setting(int32_t number) {
  const HostSettings& s = Settings();
  switch (number) {
    case premiere::kSettingWidth: return s.settingWidth;
    case premiere::kSettingHeight: return s.settingHeight;
    case premiere::kSettingRateDenominator: return s.settingRateDenominator;
    case premiere::kSettingRateNumerator: return s.settingRateNumerator;
    case premiere::kSettingAspectNumerator: return s.settingAspectNumerator;
    case premiere::kSettingAspectDenominator: return s.settingAspectDenominator;
    default: return 0;
  }
}

// Suites.
int32_t SequenceFrameRect(int32_t, Rect* frame) {
  *frame = Settings().sequenceFrame;
  return 0;
}
int32_t SequencePixelAspect(int32_t, uint32_t* numerator, uint32_t* denominator) {
  *numerator = Settings().aspectNumerator;
  *denominator = Settings().aspectDenominator;
  return 0;
}
// A format of 0 means the frame has none of its own. An Effect's source and destination are made
// that way, so they report destinationFormat.
int32_t PixelFormat(PixelObject* frame, uint32_t* format) {
  *format = frame->format ? frame->format : Settings().destinationFormat;
  return 0;
}
int32_t AppInfo(int32_t which, int32_t* value) {
  *value = 1000 + which;
  return 0;
}
const premiere::SequenceInfoSuite kSequenceSuite = {&SequenceFrameRect, &SequencePixelAspect};
const premiere::PixelSuite kPixelSuiteTable = {&PixelFormat};
const premiere::AppInfoSuite kAppInfoSuiteTable = {&AppInfo};

// Name and version must both match. The output is cleared first, so every refusal leaves it null
// along with the nonzero answer.
int32_t AcquireSuite(const char* name, int32_t version, const void** suite) {
  *suite = nullptr;
  if (!Settings().suites) return 1;
  if (!strcmp(name, premiere::kSequenceInfoSuite) && version == premiere::kSequenceInfoSuiteVersion)
    *suite = &kSequenceSuite;
  else if (!strcmp(name, premiere::kPixelSuite) && version == premiere::kPixelSuiteVersion)
    *suite = &kPixelSuiteTable;
  else if (!strcmp(name, premiere::kAppInfoSuite) && version == premiere::kAppInfoSuiteVersion)
    *suite = &kAppInfoSuiteTable;
  return *suite ? 0 : 1;
}
int32_t ReleaseSuite(const char*, int32_t) { return 0; }

// The source clip's frames through the frame function; other clips through
// the clip-frame function.
int32_t FrameAt(int32_t ticks, PixelObject* frame, const Rect*, void*) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_frameTicks.push_back(ticks);
  }
  // At tick 0 the seed is 100, so the first byte is 100 * 13 + 1 = 1301, which wraps to 21.
  FillPattern(frame, SeedAt(ticks));
  return 0;
}
PixelObject* ClipFrame(int32_t, int32_t ticks, uint32_t format) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_clipTicks.push_back(ticks);
  }
  const HostSettings& s = Settings();
  // Runs with the lock released, since the callback may re-enter the host and take it. The
  // settings are held by reference, so a callback that changes clipFrames or the clip size affects
  // this same request.
  if (s.duringClipFrame) s.duringClipFrame(s.duringClipFrameContext);
  if (!s.clipFrames) return nullptr;
  PixelObject* frame = NewPixels(s.clipWidth, s.clipHeight, format);
  FillPattern(frame, SeedAt(ticks));
  return frame;
}
// Ignores the rectangles and copies the top-left overlap without scaling. From 64x48 to 32x24 that
// is 24 rows of 128 bytes, each frame stepping by its own rowBytes; destination bytes outside the
// overlap stay as they were.
int32_t Copy(PixelObject* source, PixelObject* destination, const Rect*, const Rect*, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_copies;
  }
  const int32_t rows = source->height < destination->height ? source->height : destination->height;
  const int32_t bytes = source->rowBytes < destination->rowBytes ? source->rowBytes : destination->rowBytes;
  for (int32_t row = 0; row < rows; ++row)
    memcpy(destination->pixels.data() + row * destination->rowBytes, source->pixels.data() + row * source->rowBytes,
           bytes);
  return 0;
}

const premiere::MemoryFunctions kMemory = {{}, &NewHandle, {}, &DisposeHandle};
const premiere::WindowFunctions kWindow = {&HostWindow};
const premiere::PixelFunctions kPixel = {&Address, &Bounds, &RowBytes, &Make, &DisposePixels, {}, &Aspect};
const premiere::SuiteDispenser kDispenser = {&AcquireSuite, &ReleaseSuite};
const premiere::UtilityFunctions kUtility = {&Setting, {}, &kDispenser};

// Every entry but copy stays zero, so copy is the one bottleneck a filter can call.
premiere::BottleneckFunctions MakeBottlenecks() {
  premiere::BottleneckFunctions bottlenecks;
  memset(&bottlenecks, 0, sizeof(bottlenecks));
  bottlenecks.copy = &Copy;
  return bottlenecks;
}
const premiere::BottleneckFunctions kBottlenecks = MakeBottlenecks();

premiere::FunctionTables g_tables;

}  // namespace

HostSettings& Settings() {
  static HostSettings settings;
  return settings;
}

PixelObject* NewPixels(int32_t width, int32_t height, uint32_t format) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* frame = new PixelObject;
  frame->width = width;
  frame->height = height;
  frame->rowBytes = 4 * width;
  frame->format = format;
  // Widened before multiplying, so the byte count isn't computed in 32-bit signed arithmetic.
  frame->pixels.assign(static_cast<size_t>(frame->rowBytes) * height, 0);
  return frame;
}

void FillPattern(PixelObject* frame, int32_t seed) {
  for (int32_t row = 0; row < frame->height; ++row)
    for (int32_t byte = 0; byte < frame->rowBytes; ++byte)
      frame->pixels[static_cast<size_t>(row) * frame->rowBytes + byte] = PatternByte(seed, row, byte);
}

void DisposePixels(PixelObject* frame) { delete frame; }

int32_t HandlesInUse() {
  std::lock_guard<std::mutex> hold(g_lock);
  return static_cast<int32_t>(g_handles.size());
}
std::vector<int32_t> ClipFrameTicks() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_clipTicks;
}
std::vector<int32_t> FrameFunctionTicks() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_frameTicks;
}
int32_t CopyCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_copies;
}
// Leaves the handle map alone, so HandlesInUse still counts what is outstanding.
void ClearRecords() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_clipTicks.clear();
  g_frameTicks.clear();
  g_copies = 0;
}

// Refills one shared table and returns the same address each time, so effects can't hold different
// interface versions at once.
const premiere::FunctionTables* FunctionTables() {
  g_tables.version = Settings().interfaceVersion;
  g_tables.memory = &kMemory;
  g_tables.window = &kWindow;
  g_tables.pixel = &kPixel;
  g_tables.utility = &kUtility;
  g_tables.clipFrame = &ClipFrame;
  return &g_tables;
}

// handle_ is built from video_, so video_ has to stay declared before it in the class.
Effect::Effect(premiere::FilterEntry entry, int32_t width, int32_t height)
    : entry_(entry),
      video_(new premiere::VideoRecord),
      handle_(new premiere::VideoRecord*(video_)),
      source_(NewPixels(width, height, 0)),
      destination_(NewPixels(width, height, 0)) {
  // Leaves filterRecord and instanceData null, which RecordBytes and the destructor take as "none
  // yet".
  memset(video_, 0, sizeof(*video_));
  time_ = premiere::TimeRecord{0, 30000, 1200};  // 25 frames a second
  FillPattern(source_, 1);
  video_->source = source_;
  video_->destination = destination_;
  video_->position = 0;
  video_->length = 100;
  video_->frameFunction = &FrameAt;
  video_->bottlenecks = &kBottlenecks;
  video_->time = &time_;
  video_->functions = FunctionTables();
  video_->clip = 7;
  video_->clipStart = 0;
  video_->clipTicksPerFrame = 1200;
}

// Frees the handles without calling the filter, so the dispose selector has to be sent earlier if
// the filter has cleanup to do. A filter that disposes a handle itself must null the field, or it
// is freed twice.
Effect::~Effect() {
  DisposeHandle(video_->filterRecord);
  DisposeHandle(video_->instanceData);
  DisposePixels(source_);
  DisposePixels(destination_);
  delete handle_;
  delete video_;
}

int16_t Effect::Call(int32_t selector) {
  // Picks up an interfaceVersion changed since the last call.
  video_->functions = FunctionTables();
  return entry_(selector, handle_);
}

std::vector<uint8_t> Effect::RecordBytes() const {
  if (!video_->filterRecord) return {};
  const int32_t size = HandleSize(video_->filterRecord);
  if (size <= 0) return {};
  const auto* data = reinterpret_cast<const uint8_t*>(*video_->filterRecord);
  return std::vector<uint8_t>(data, data + size);
}

std::vector<uint8_t> Effect::ProjectBytes() const {
  const std::vector<uint8_t> record = RecordBytes();
  if (record.size() < premiere::kFilterRecordHeaderSize) return {};
  premiere::FilterRecordHeader header;
  memcpy(&header, record.data(), sizeof(header));
  // The length is checked as positive before the cast, because a negative one would turn into a
  // huge size. Bytes past the stated length are dropped: 10 bytes after the header with a
  // projectLength of 8 give 8, while a projectLength of 12 gives nothing.
  if (header.valid != 1 || header.projectLength <= 0 ||
      record.size() < premiere::kFilterRecordHeaderSize + static_cast<size_t>(header.projectLength))
    return {};
  return std::vector<uint8_t>(record.begin() + premiere::kFilterRecordHeaderSize,
                              record.begin() + premiere::kFilterRecordHeaderSize + header.projectLength);
}

// Frees the old handle, so pointers into it go stale. Empty input still makes a handle, of size 0.
void Effect::SetRecordBytes(const std::vector<uint8_t>& bytes) {
  DisposeHandle(video_->filterRecord);
  video_->filterRecord = NewHandle(static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(*video_->filterRecord, bytes.data(), bytes.size());
}

bool Effect::LoadRecord(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  // A file that can't be opened leaves the current record in place; an empty file replaces it with
  // an empty handle.
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  size_t got = 0;
  while ((got = fread(block, 1, sizeof(block), file)) > 0) bytes.insert(bytes.end(), block, block + got);
  fclose(file);
  SetRecordBytes(bytes);
  return true;
}

bool Effect::SaveRecord(const std::string& path) const {
  const std::vector<uint8_t> bytes = RecordBytes();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only then.
  return fclose(file) == 0 && written;
}

// A DLL without the export gives a module but a null entry, so callers test entry.
PluginModule LoadPlugin(const std::string& path) {
  PluginModule plugin;
  plugin.module = LoadLibraryA(path.c_str());
  if (plugin.module)
    plugin.entry = reinterpret_cast<premiere::FilterEntry>(
        reinterpret_cast<void*>(GetProcAddress(plugin.module, "xFilter")));
  return plugin;
}

// The window belongs to the thread that makes the first call, and that thread must handle its
// messages. Filters see it only once it is stored in Settings().mainWindow.
HWND MainWindow() {
  // One main window for the whole run, as a host has; it goes with the
  // process.
  static HWND window = CreateWindowExA(0, "STATIC", "Premiere test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                       320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return window;
}

}  // namespace premiere_host
