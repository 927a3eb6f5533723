// Selector 1: the modal edit of a new or an existing project. The dialog
// runs without the filter lock, so the host may render meanwhile.
#include <cstring>
#include <optional>
#include <utility>

#include "base/outside_call.h"

#include "host_access.h"
#include "image_sources.h"
#include "support_library.h"
#include "video_filter.h"

namespace premiere_ns {

using premiere::FilterRecordHeader;
using premiere::VideoRecord;
using seh_ns::CallOutside;

namespace {

constexpr int32_t kDefaultWidth = 720;
constexpr int32_t kDefaultHeight = 480;

// The edit record of the sequence: frame size (720 x 480 without one),
// frame rate, the effect's duration less one frame, pixel aspect, parent.
EditRecord SequenceEditRecord(const VideoRecord& video, SupportProject project) {
  EditRecord edit;
  memset(&edit, 0, sizeof(edit));
  if (!SequenceFrameSize(video, &edit.width, &edit.height)) {
    edit.width = kDefaultWidth;
    edit.height = kDefaultHeight;
  }
  edit.framesPerSecond = FrameRate(video);
  edit.parent = HostMainWindow(video);
  edit.project = project;
  edit.pixelAspect = PixelAspect(video, video.destination);
  const double oneFrame = edit.framesPerSecond > 0 ? 1.0 / edit.framesPerSecond : 0.0;
  if (video.time && video.time->scale > 0 && video.length > 0)
    edit.duration = static_cast<double>(video.length) / video.time->scale - oneFrame;
  if (edit.duration < 0) edit.duration = 0;
  edit.kind = 2;
  edit.options[kEditOption73] = 1;
  return edit;
}

// The image sources while the dialog runs: frame count, rate, aspect and
// size of the edit; the preview is reduced.
void PointSourcesForEdit(VideoRecord& video, const EditRecord& edit) {
  SourceDescription description;
  description.frameCount = static_cast<int32_t>(edit.framesPerSecond * edit.duration);
  if (description.frameCount < 1) description.frameCount = 1;
  description.frameRate = edit.framesPerSecond;
  description.pixelAspect = edit.pixelAspect;
  description.format = kSourceBgra;
  description.width = edit.width;
  description.height = edit.height;
  const int32_t quotient = edit.width / 640;
  PointEditSources(&video, description, quotient >= 3 ? quotient : 2);
}

// The parent is disabled while a dialog runs, and enabled and activated
// again however the dialog ends.
class T_DisabledParent {
 public:
  explicit T_DisabledParent(HWND parent) : parent_(parent) {
    if (parent_) EnableWindow(parent_, FALSE);
  }
  ~T_DisabledParent() {
    if (!parent_) return;
    EnableWindow(parent_, TRUE);
    SetActiveWindow(parent_);
  }
  T_DisabledParent(const T_DisabledParent&) = delete;
  T_DisabledParent& operator=(const T_DisabledParent&) = delete;

 private:
  HWND parent_;
};

// What an edit took of the support object, given back under the filter lock
// however the edit ends: the image sources are dropped, the unit of work
// ended, an edited project not kept freed and an object loaded for the edit
// released.
class T_EditScope {
 public:
  T_EditScope() = default;
  ~T_EditScope() {
    T_EntryLockScope hold(gFilterLock);
    EndDialog();
    project.reset();
    work.reset();
    loaded.reset();
  }
  T_EditScope(const T_EditScope&) = delete;
  T_EditScope& operator=(const T_EditScope&) = delete;

  // Before the sources are pointed at the edit: from then on they read the
  // video record of this call, and must be dropped with it.
  void TakeSources() { sourcesTaken_ = true; }
  // The sources dropped and the work ended: the dialog is over.
  void EndDialog() REQUIRES(gFilterLock) {
    if (std::exchange(sourcesTaken_, false)) DropSourceSet();
    if (work) work->End();
  }

  T_SupportObjectRef loaded;  // the new-project edit's own object
  std::optional<T_SupportWork> work;
  std::optional<T_SupportProject> project;

 private:
  bool sourcesTaken_ = false;
};

int16_t EditNew(VideoRecord& video) {
  T_EditScope scope;
  {
    T_EntryLockScope hold(gFilterLock);
    scope.loaded.reset(LoadConfiguredSupportObject());
    if (!scope.loaded) return premiere::kAnswerFailed;
    if (!scope.work.emplace(scope.loaded.get()).begun()) return premiere::kAnswerFailed;
  }
  PluginSupportObject* const object = scope.loaded.get();
  int64_t hostValue = 0;
  CallOutside([&] { object->table->HostValue(object, &hostValue); });
  const SupportProject project = scope.project.emplace(object, CallOutside([&] {
                                                          return object->table->NewProject(object, 0);
                                                        })).get();
  EditRecord edit = SequenceEditRecord(video, project);
  SupportLog("i", "Make new Filter-Project [%dx%d fps=%.2f]\n", edit.width, edit.height, edit.framesPerSecond);
  {
    T_EntryLockScope hold(gFilterLock);
    EnsureSourceSet(object);
    SetSourceHostValue(hostValue);
    scope.TakeSources();
    PointSourcesForEdit(video, edit);
  }
  EditResult result;
  memset(&result, 0, sizeof(result));
  {
    const T_DisabledParent disabled(edit.parent);
    CallOutside([&] { return object->table->EditNew(object, &result, &edit); });
  }
  T_EntryLockScope hold(gFilterLock);
  scope.EndDialog();
  if (result.status < 0) {
    SupportLog("i", "User: Cancel\n");
  } else if (!result.projectExists) {
    SupportLog("i", "no project after exit\n");
  } else if (!WriteProject(video, object, project)) {
    SupportLog("e", "User: Ok, but no project datas\n");
  } else {
    MakeProjectCurrent(object, project);
    scope.project->Kept();
    SupportLog("i", "User: Ok\n");
    ValidFilterRecord(video)->saveTime = TimeOfNow();
    return premiere::kAnswerNone;
  }
  return premiere::kAnswerFailed;
}

int16_t EditExisting(VideoRecord& video) {
  T_EditScope scope;
  premiere::InstanceData* instance = nullptr;
  PluginSupportObject* object = nullptr;
  EditRecord edit;
  {
    T_EntryLockScope hold(gFilterLock);
    instance = InstanceData(video, true);
    if (!instance) return premiere::kAnswerFailed;
    object = static_cast<PluginSupportObject*>(instance->supportObject);
    if (!object) {
      object = LoadConfiguredSupportObject();
      if (!object) return premiere::kAnswerFailed;
      instance->supportObject = object;
      instance->loadedSaveTime = ValidFilterRecord(video)->saveTime + 1;
    }
    int64_t hostValue = 0;
    CallOutside([&] { object->table->HostValue(object, &hostValue); });
    EnsureSourceSet(object);
    SetSourceHostValue(hostValue);
    const FilterRecordHeader* header = ValidFilterRecord(video);
    const SupportProject project =
        scope.project.emplace(object, CallOutside([&] { return object->table->NewProject(object, 0); })).get();
    if (!CallOutside([&] {
          return object->table->LoadProject(object, project, 0, FilterRecordProject(header), header->projectLength);
        }))
      return premiere::kAnswerFailed;
    edit = SequenceEditRecord(video, project);
    ProjectInfo info;
    memset(&info, 0, sizeof(info));
    CallOutside([&] { return object->table->QueryProjectInfo(object, &info, &edit); });
    if (info.status >= 0 && info.width > 0 && info.height > 0) {
      edit.width = info.width;
      edit.height = info.height;
      edit.pixelAspect = info.pixelAspect;
    }
    SupportLog("i", "Edit exists Fliter-Project [%dx%d fps=%.2f, Dur=%.2f]\n", edit.width, edit.height,
               edit.framesPerSecond, edit.duration);
    scope.TakeSources();
    PointSourcesForEdit(video, edit);
  }
  EditResult result;
  memset(&result, 0, sizeof(result));
  {
    const T_DisabledParent disabled(edit.parent);
    CallOutside([&] { return object->table->EditExisting(object, &result, &edit, 0); });
  }

  T_EntryLockScope hold(gFilterLock);
  scope.EndDialog();
  if (result.status < 0) {
    SupportLog("i", "User: Cancel\n");
  } else if (result.status > 0) {
    SupportLog("i", "User: Ok\n");
    const SupportProject project = scope.project->get();
    if (!WriteProject(video, object, project)) return premiere::kAnswerFailed;
    FilterRecordHeader* header = ValidFilterRecord(video);
    header->saveTime = TimeOfNow();
    // Until the object holds the new project, the next render loads it.
    instance->loadedSaveTime = header->saveTime + 1;
    MakeProjectCurrent(object, project);
    scope.project->Kept();
    // The object holds this project already: the next render need not load it.
    instance->loadedSaveTime = header->saveTime;
    instance->duration = -1.0;
  } else {
    SupportLog("i", "User: nothing modified\n");
  }
  return premiere::kAnswerNone;
}

}  // namespace

int16_t Setup(VideoRecord& video) {
  const FilterRecordHeader* header = nullptr;
  {
    T_EntryLockScope hold(gFilterLock);
    header = ValidFilterRecord(video);
    if (!header) header = MakeFilterRecord(video, 0);
    if (!header) return premiere::kAnswerFailed;
  }
  return header->projectLength > 0 ? EditExisting(video) : EditNew(video);
}

}  // namespace premiere_ns
