/*
 * Reads the host's video record through its function tables and suites, and builds the records
 * kept in the host's memory. Tables, entries and suites may be absent, so the getters test the way
 * down to them and answer with null, 0 or a fallback. A filter record is a header followed by the
 * project's bytes; a new one is built beside the old, takes over its first bytes and then replaces
 * it in the video record.
 */
#include "host_access.h"

#include <cstring>
#include <ctime>

#include "base/outside_call.h"

namespace premiere_ns {

using premiere::FilterRecordHeader;
using premiere::VideoRecord;

namespace {

const premiere::FunctionTables* Tables(const VideoRecord& video) { return video.functions; }

// The version is tested first, so the suites member is read only from a host new enough to have
// it.
bool HasSuites(const VideoRecord& video) {
  const premiere::FunctionTables* tables = Tables(video);
  return tables && tables->version >= premiere::kSuitesVersion && tables->utility && tables->utility->suites;
}

// A suite acquired for a scope.
template <class Suite>
class T_Suite {
 public:
  // Leaves suite_ null when the host has no suites or refuses this one; users must test the object
  // before they use the arrow.
  T_Suite(const VideoRecord& video, const char* name, int32_t version) : name_(name), version_(version) {
    if (!HasSuites(video)) return;
    dispenser_ = Tables(video)->utility->suites;
    const void* suite = nullptr;
    if (dispenser_->acquire(name, version, &suite) == 0) suite_ = static_cast<const Suite*>(suite);
  }
  // Gives back only what was acquired, under the same name and version. The name is kept as a
  // pointer, so its text must outlive the object.
  ~T_Suite() {
    if (suite_) dispenser_->release(name_, version_);
  }
  T_Suite(const T_Suite&) = delete;
  T_Suite& operator=(const T_Suite&) = delete;

  const Suite* operator->() const { return suite_; }
  explicit operator bool() const { return suite_ != nullptr; }

 private:
  const char* name_;
  int32_t version_;
  const premiere::SuiteDispenser* dispenser_ = nullptr;
  const Suite* suite_ = nullptr;
};

// An older setting; 0 without the utility functions.
int32_t Setting(const VideoRecord& video, int32_t number) {
  const premiere::FunctionTables* tables = Tables(video);
  if (!tables || !tables->utility || !tables->utility->setting) return 0;
  return tables->utility->setting(number);
}

bool g_applicationInfoAsked = false;
int32_t g_applicationInfo[2] = {};

}  // namespace

// The new block is not cleared; callers fill it. A handle whose block pointer is null counts as a
// failure, so a non-null answer can be dereferenced twice.
premiere::HostHandle NewHostHandle(const VideoRecord& video, int32_t size) {
  const premiere::FunctionTables* tables = Tables(video);
  if (!tables || !tables->memory || !tables->memory->newHandle || size < 0) return nullptr;
  premiere::HostHandle handle = tables->memory->newHandle(size);
  return handle && *handle ? handle : nullptr;
}

void DisposeHostHandle(const VideoRecord& video, premiere::HostHandle handle) {
  const premiere::FunctionTables* tables = Tables(video);
  if (handle && tables && tables->memory && tables->memory->disposeHandle) tables->memory->disposeHandle(handle);
}

HWND HostMainWindow(const VideoRecord& video) {
  const premiere::FunctionTables* tables = Tables(video);
  if (!tables || !tables->window || !tables->window->mainWindow) return nullptr;
  return tables->window->mainWindow();
}

FilterRecordHeader* ValidFilterRecord(const VideoRecord& video) {
  if (!video.filterRecord || !*video.filterRecord) return nullptr;
  auto* header = reinterpret_cast<FilterRecordHeader*>(*video.filterRecord);
  if (header->valid != 1 || header->projectLength < 0) return nullptr;
  return header;
}

const uint8_t* FilterRecordProject(const FilterRecordHeader* header) {
  return reinterpret_cast<const uint8_t*>(header) + premiere::kFilterRecordHeaderSize;
}

// Keeps the low 32 bits of the seconds, so the value turns negative in 2038: 2147483648 becomes
// -2147483648.
int32_t TimeOfNow() { return static_cast<int32_t>(static_cast<uint64_t>(time(nullptr)) & 0xFFFFFFFFu); }

namespace {

// A new record of n project bytes, not yet in the video record: its first
// 256 bytes taken from the previous valid record.
premiere::HostHandle NewFilterRecord(const VideoRecord& video, int32_t projectBytes) {
  // Header and project together must fit in an int32_t; the limit is tested by subtraction because
  // the addition itself could overflow.
  if (projectBytes < 0 || projectBytes > INT32_MAX - premiere::kFilterRecordHeaderSize) return nullptr;
  premiere::HostHandle handle = NewHostHandle(video, premiere::kFilterRecordHeaderSize + projectBytes);
  if (!handle) return nullptr;
  auto* header = reinterpret_cast<FilterRecordHeader*>(*handle);
  // Only the header is cleared; the project bytes behind it are undefined until the caller writes
  // them.
  memset(header, 0, premiere::kFilterRecordHeaderSize);
  if (const FilterRecordHeader* previous = ValidFilterRecord(video))
    memcpy(header, previous, premiere::kFilterRecordKeptBytes);
  // Set after the copy, so that the old record's values cannot replace these.
  header->saveTime = TimeOfNow();
  header->valid = 1;
  header->projectLength = projectBytes;
  return handle;
}

// The video record takes over the handle. The old record is freed here, so pointers into it end
// with this call.
FilterRecordHeader* InstallFilterRecord(VideoRecord& video, premiere::HostHandle handle) {
  DisposeHostHandle(video, video.filterRecord);
  video.filterRecord = handle;
  return reinterpret_cast<FilterRecordHeader*>(*handle);
}

}  // namespace

// The caller still has to write the project bytes of the returned record. On null the old record
// stays in place.
FilterRecordHeader* MakeFilterRecord(VideoRecord& video, int32_t projectBytes) {
  premiere::HostHandle handle = NewFilterRecord(video, projectBytes);
  return handle ? InstallFilterRecord(video, handle) : nullptr;
}

// False means no project bytes or no memory; a copy that fails raises instead. In these cases the
// host keeps its previous record.
bool WriteProject(VideoRecord& video, PluginSupportObject* object, SupportProject project) {
  const int32_t size = seh_ns::CallOutside([&] { return object->table->ProjectSize(object, project); });
  if (size <= 0) return false;
  premiere::HostHandle handle = NewFilterRecord(video, size);
  if (!handle) return false;
  // The host's record changes only once the bytes are all there: a copy
  // that raised leaves the previous record, never one of zeros.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(*handle) + premiere::kFilterRecordHeaderSize;
  if (!seh_ns::TryOutside([&] { object->table->CopyProject(object, project, 0, bytes, size); })) {
    // The video record does not own the new handle yet, so it is freed here before the exception
    // goes on.
    DisposeHostHandle(video, handle);
    throw seh_ns::T_OutsideException();
  }
  InstallFilterRecord(video, handle);
  return true;
}

// With make false nothing is allocated and a missing handle gives null. New data is zero except
// for duration, which starts at -1.
premiere::InstanceData* InstanceData(VideoRecord& video, bool make) {
  if (!video.instanceData && make) {
    premiere::HostHandle handle = NewHostHandle(video, sizeof(premiere::InstanceData));
    if (!handle) return nullptr;
    auto* data = reinterpret_cast<premiere::InstanceData*>(*handle);
    memset(data, 0, sizeof(*data));
    data->duration = -1.0;
    video.instanceData = handle;
  }
  if (!video.instanceData || !*video.instanceData) return nullptr;
  return reinterpret_cast<premiere::InstanceData*>(*video.instanceData);
}

// Takes the record's own time first, then the older settings: a scale of 30000 with 1001 ticks per
// frame gives about 29.97. 0.0 means unknown, so callers must test it before dividing.
double FrameRate(const VideoRecord& video) {
  if (video.time && video.time->scale > 0 && video.time->ticksPerFrame > 0)
    return static_cast<double>(video.time->scale) / video.time->ticksPerFrame;
  const int32_t numerator = Setting(video, premiere::kSettingRateNumerator);
  const int32_t denominator = Setting(video, premiere::kSettingRateDenominator);
  return numerator > 0 && denominator > 0 ? static_cast<double>(numerator) / denominator : 0.0;
}

// The settings are asked only on a host without suites; when suites exist but give no rectangle,
// the size stays 0 by 0 and the answer is false.
bool SequenceFrameSize(const VideoRecord& video, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  T_Suite<premiere::SequenceInfoSuite> sequence(video, premiere::kSequenceInfoSuite,
                                                premiere::kSequenceInfoSuiteVersion);
  premiere::Rect frame = {};
  if (sequence && sequence->frameRect(video.clip, &frame) == 0) {
    *width = frame.right - frame.left;
    *height = frame.bottom - frame.top;
  } else if (!HasSuites(video)) {
    *width = Setting(video, premiere::kSettingWidth);
    *height = Setting(video, premiere::kSettingHeight);
  }
  return *width > 0 && *height > 0;
}

// Tries the sequence, then the frame, then the settings, and ends at 1.0. A zero numerator or
// denominator moves on to the next source; 10 and 11 give about 0.909.
double PixelAspect(const VideoRecord& video, premiere::PixelObject* frame) {
  if (HasSuites(video)) {
    T_Suite<premiere::SequenceInfoSuite> sequence(video, premiere::kSequenceInfoSuite,
                                                  premiere::kSequenceInfoSuiteVersion);
    uint32_t numerator = 0, denominator = 0;
    if (sequence && sequence->pixelAspect(video.clip, &numerator, &denominator) == 0 && numerator && denominator)
      return static_cast<double>(numerator) / denominator;
  }
  const premiere::FunctionTables* tables = Tables(video);
  if (frame && tables && tables->pixel && tables->pixel->aspect) {
    int32_t numerator = 0, denominator = 0;
    tables->pixel->aspect(frame, &numerator, &denominator);
    if (numerator > 0 && denominator > 0) return static_cast<double>(numerator) / denominator;
  }
  const int32_t numerator = Setting(video, premiere::kSettingAspectNumerator);
  const int32_t denominator = Setting(video, premiere::kSettingAspectDenominator);
  return numerator > 0 && denominator > 0 ? static_cast<double>(numerator) / denominator : 1.0;
}

// A null frame, a missing suite and a failed call all give kPixelBad, so callers have one value to
// test.
uint32_t FramePixelFormat(const VideoRecord& video, premiere::PixelObject* frame) {
  if (!frame) return premiere::kPixelBad;
  T_Suite<premiere::PixelSuite> pixels(video, premiere::kPixelSuite, premiere::kPixelSuiteVersion);
  uint32_t format = premiere::kPixelBad;
  if (!pixels || pixels->pixelFormat(frame, &format) != 0) return premiere::kPixelBad;
  return format;
}

void AskApplicationInfo(const VideoRecord& video) {
  if (g_applicationInfoAsked) return;
  T_Suite<premiere::AppInfoSuite> info(video, premiere::kAppInfoSuite, premiere::kAppInfoSuiteVersion);
  if (!info) return;
  // Set only once the suite was acquired: a call that found no suite leaves the flag clear, and
  // the next call tries again.
  g_applicationInfoAsked = true;
  for (int32_t which = 0; which < 2; ++which) info->value(which, &g_applicationInfo[which]);
}

}  // namespace premiere_ns
