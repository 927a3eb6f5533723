// Selector 0: one frame through the support object.
#include <algorithm>
#include <cstring>

#include "base/outside_call.h"

#include "host_access.h"
#include "image_sources.h"
#include "support_library.h"
#include "video_filter.h"

namespace premiere_ns {

using premiere::FilterRecordHeader;
using premiere::VideoRecord;
using seh_ns::CallOutside;
using seh_ns::TryOutside;

namespace {

// Renders one host frame. RenderFrame fetches the instance data, loads the support object on first
// use and brings its project in line with the filter record; RenderWithObject then describes the
// frame in a RenderRecord and has the object draw into the destination's own pixels. While the
// object reports capability 2 the source is copied instead, unless the clip-frame flag is set. The
// instance carries the object, the loaded save time, the duration and the last log time from frame
// to frame. Reloading must come before the record is filled, since that step asks for the current
// project and its duration.
constexpr char kDefaultFilterProject[] = "al\\model\\project\\default-filter.mprj";
constexpr DWORD kRenderLogInterval = 10000;

struct FieldMode {
  bool fields = false;    // the frame is rendered as two fields
  bool byAspect = false;  // ... by halving the pixel aspect
  uint8_t order = 0;
};

FieldMode FieldModeOf(const VideoRecord& video) {
  FieldMode mode;
  mode.fields = (video.sizeFlags & premiere::kSizeFields) != 0;
  mode.byAspect = mode.fields && (video.flags & premiere::kFlagFieldsByAspect) != 0;
  const bool a = (video.sizeFlags & premiere::kSizeFieldOrderA) != 0;
  const bool b = (video.sizeFlags & premiere::kSizeFieldOrderB) != 0;
  // Both flags set count the same as neither; just one of them gives order 1.
  mode.order = a != b ? 1 : 0;
  return mode;
}


// Loads the record's project when its save time differs from the one
// loaded; false when the object refuses the bytes.
bool ReloadWhenChanged(PluginSupportObject* object, const FilterRecordHeader* header,
                       premiere::InstanceData* instance) {
  // Any difference counts, not just a later time, so a record going back from 1005 to 1000 is
  // loaded again. A record without project bytes leaves the object as it is.
  if (header->projectLength <= 0 || header->saveTime == instance->loadedSaveTime) return true;
  T_SupportProject project(object, CallOutside([&] { return object->table->NewProject(object, 0); }));
  if (!CallOutside([&] {
        return object->table->LoadProject(object, project.get(), 0, FilterRecordProject(header),
                                          header->projectLength);
      }))
    return false;
  MakeProjectCurrent(object, project.get());
  project.Kept();
  // Stored only after a successful load, so a refused project is tried again at the next frame.
  // The duration of -1 makes RenderWithObject ask for the new project's length.
  instance->loadedSaveTime = header->saveTime;
  instance->duration = -1.0;
  return true;
}

// The time within the effect, in seconds of the project: the position as
// a fraction of the effect's length. An effect without length stands at 0.
double RenderTime(const VideoRecord& video, double duration) {
  if (video.length <= 0) return 0.0;
  // The cast comes before the division, so 25 of 100 gives 0.25 rather than an integer 0; with 2
  // seconds that is 0.5.
  const double fraction = std::min(1.0, std::max(0.0, static_cast<double>(video.position) / video.length));
  return fraction * duration;
}

// Long on purpose: the host's pixel functions, bounds and buffers fetched at
// the top are read by every step down to the frame handed back.
int16_t RenderWithObject(VideoRecord& video, PluginSupportObject* object, premiere::InstanceData* instance,
                         uint32_t destinationFormat) {
  const premiere::FunctionTables* tables = video.functions;
  const premiere::PixelFunctions* pixel = tables ? tables->pixel : nullptr;
  const FilterRecordHeader* header = ValidFilterRecord(video);
  if (!pixel || !header || !video.destination) return premiere::kAnswerFailed;

  premiere::Rect bounds = {};
  pixel->bounds(video.destination, &bounds);
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  const int32_t rowBytes = pixel->rowBytes(video.destination);
  auto* pixels = reinterpret_cast<uint8_t*>(pixel->address(video.destination));
  if (width <= 0 || height <= 0 || !pixels) return premiere::kAnswerFailed;
  const FieldMode mode = FieldModeOf(video);
  const double frameRate = FrameRate(video);
  const double oneFrame = frameRate > 0 ? 1.0 / frameRate : 0.0;
  const bool yuv = destinationFormat == premiere::kPixelVuya;

  RenderRecord record;
  memset(&record, 0, sizeof(record));
  int32_t projectWidth = 0, projectHeight = 0;
  if (!SequenceFrameSize(video, &projectWidth, &projectHeight)) {
    projectWidth = width;
    projectHeight = height;
  }
  record.projectWidth = projectWidth;
  record.projectHeight = mode.fields ? 2 * projectHeight : projectHeight;
  record.outputWidth = width;
  // By height both heights double, 48 to 96; by aspect the output keeps its 48 rows and the pixel
  // aspect is halved below instead.
  record.outputHeight = mode.fields && !mode.byAspect ? 2 * height : height;
  const bool hasProject = header->projectLength > 0;
  record.defaultProjectFile = hasProject ? nullptr : kDefaultFilterProject;
  record.project = hasProject ? CallOutside([&] { return object->table->CurrentProject(object); }) : 0;
  record.framesPerSecond = frameRate;
  record.quality = 1.0;
  record.pixelAspect = PixelAspect(video, video.destination);
  if (mode.byAspect) record.pixelAspect /= 2.0;
  record.fieldOrder = mode.fields && !mode.byAspect ? mode.order : 0;
  record.one69 = 1;
  record.fieldsByHeight = mode.fields && !mode.byAspect ? 1 : 0;
  // Points at the last row, and the negative stride steps back from there: 48 rows of 256 bytes
  // give an offset of 47 * 256 and a stride of -256.
  record.lastRow = pixels + static_cast<ptrdiff_t>(height - 1) * rowBytes;
  record.rowStride = -rowBytes;
  record.pixelKind = yuv ? kRenderPixelsVuya : kRenderPixelsBgra;

  if (instance->duration < 0.0) {
    EditRecord request;
    memset(&request, 0, sizeof(request));
    request.width = projectWidth;
    request.height = projectHeight;
    request.framesPerSecond = frameRate;
    request.project = record.project;
    request.pixelAspect = record.pixelAspect;
    request.kind = 2;
    ProjectInfo info;
    memset(&info, 0, sizeof(info));
    CallOutside([&] { return object->table->QueryProjectInfo(object, &info, &request); });
    // The result is at least one frame, 0.04 seconds at 25 frames a second, also when the query
    // fails. Being stored, it is not asked for again until a project load resets it to -1.
    instance->duration = std::max(info.status >= 0 ? info.duration : 0.0, oneFrame);
  }
  record.time = RenderTime(video, instance->duration);

  SourceDescription source;
  premiere::Rect sourceBounds = {};
  if (video.source) pixel->bounds(video.source, &sourceBounds);
  source.width = sourceBounds.right - sourceBounds.left;
  source.height = sourceBounds.bottom - sourceBounds.top;
  source.format = (yuv ? kSourceVuya : kSourceBgra) + (mode.fields ? kSourceFields : 0);
  source.frameRate = frameRate;
  source.pixelAspect = record.pixelAspect;
  source.frameCount = 1;
  // Declared before the sources are pointed at this frame and alive until the function returns, so
  // it spans the Render call.
  const T_RenderSourcesScope sources;
  PointRenderSources(video.source, pixel, source);

  const DWORD now = GetTickCount();
  // A tick of 0 means nothing was logged yet. The unsigned difference stays right when
  // GetTickCount wraps: from 0xFFFFFF00 to 0x100 it is 0x200, or 512 milliseconds.
  if (instance->renderLogTick == 0 || now - static_cast<DWORD>(instance->renderLogTick) >= kRenderLogInterval) {
    // A real tick of 0 is stored as 1, so that it does not read as never logged.
    instance->renderLogTick = static_cast<int32_t>(now ? now : 1);
    TryOutside([&] {
      return object->table->Printf(
          object, "Filter-Render: <%#x>\n Time=%.4f Q=%f Fps=%.2f\n Prj %dx%d  Map %dx%d  Asp %.3f %s %s\n",
          static_cast<unsigned>(record.project), record.time, record.quality, frameRate, record.projectWidth,
          record.projectHeight, record.outputWidth, record.outputHeight, record.pixelAspect, yuv ? "YUV" : "RGB",
          mode.fields ? "FIELD" : "PROGRESS");
    });
  }
  if (CallOutside([&] { return object->table->Render(object, &record); })) return premiere::kAnswerNone;
  TryOutside([&] { return object->table->Printf(object, "\aRender Filter Error\n"); });
  MessageBeep(static_cast<UINT>(-1));
  return premiere::kAnswerFailed;
}

// The object's dialog is open: the source goes through unchanged.
int16_t CopySource(const VideoRecord& video) {
  const premiere::PixelFunctions* pixel = video.functions ? video.functions->pixel : nullptr;
  if (!pixel || !video.bottlenecks || !video.bottlenecks->copy || !video.source || !video.destination)
    return premiere::kAnswerFailed;
  premiere::Rect bounds = {};
  pixel->bounds(video.destination, &bounds);
  // The destination's bounds serve as both rectangles, so the source's own size is not looked at.
  video.bottlenecks->copy(video.source, video.destination, &bounds, &bounds, 0, 0);
  return premiere::kAnswerNone;
}

}  // namespace

int16_t RenderFrame(VideoRecord& video) {
  premiere::InstanceData* instance = InstanceData(video, true);
  if (!instance) return premiere::kAnswerFailed;
  const uint32_t destinationFormat = FramePixelFormat(video, video.destination);
  const FilterRecordHeader* header = ValidFilterRecord(video);
  if (!header) return premiere::kAnswerFailed;
  auto* object = static_cast<PluginSupportObject*>(instance->supportObject);
  if (!object) {
    T_EntryLockScope hold(gFilterLock);
    object = LoadConfiguredSupportObject();
    if (!object) return premiere::kAnswerFailed;
    instance->supportObject = object;
    // One more than the record's time cannot equal it, so the first ReloadWhenChanged loads
    // whatever project the record holds: for 1000 it finds 1001.
    instance->loadedSaveTime = header->saveTime + 1;
  }
  // Both ways out skip the work scope, the project reload and the lock around them that an
  // ordinary render goes through.
  if (CallOutside([&] { return object->table->Capability(object, 2); })) {
    // A render that the plug-in's own clip-frame request started.
    if (gbFetchingClipFrame) return RenderWithObject(video, object, instance, destinationFormat);
    return CopySource(video);
  }
  T_EntryLockScope hold(gFilterLock);
  // Declared after the lock, so it is destroyed first and the work ends while the lock is still
  // held.
  const T_SupportWork work(object);
  if (!work.begun()) return premiere::kAnswerFailed;
  int64_t hostValue = 0;
  CallOutside([&] { object->table->HostValue(object, &hostValue); });
  if (!ReloadWhenChanged(object, header, instance)) return premiere::kAnswerFailed;
  EnsureSourceSet(object);
  SetSourceHostValue(hostValue);
  return RenderWithObject(video, object, instance, destinationFormat);
}

}  // namespace premiere_ns
