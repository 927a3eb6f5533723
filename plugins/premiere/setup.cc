// Selector 1: the modal edit of a new or an existing project. The dialog
// runs without the filter lock, so the host may render meanwhile.
#include <cstring>

#include "host_access.h"
#include "image_sources.h"
#include "support_library.h"
#include "video_filter.h"

namespace premiere_ns {

using premiere::FilterRecordHeader;
using premiere::VideoRecord;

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

// Runs one dialog with the parent disabled, then enables and activates it.
template <class Dialog>
void RunDialog(HWND parent, Dialog dialog) {
  if (parent) EnableWindow(parent, FALSE);
  dialog();
  if (parent) {
    EnableWindow(parent, TRUE);
    SetActiveWindow(parent);
  }
}


int16_t EditNew(VideoRecord& video) {
  PluginSupportObject* object = nullptr;
  {
    T_EntryLockScope hold(gFilterLock);
    object = LoadConfiguredSupportObject();
  }
  if (!object) return premiere::kAnswerFailed;
  int16_t answer = premiere::kAnswerFailed;
  {
    T_EntryLockScope hold(gFilterLock);
    if (!object->table->BeginWork(object)) {
      ReleaseSupportObject(object);
      return premiere::kAnswerFailed;
    }
  }
  int64_t hostValue = 0;
  object->table->HostValue(object, &hostValue);
  const SupportProject project = object->table->NewProject(object, 0);
  bool kept = false;
  EditRecord edit = SequenceEditRecord(video, project);
  SupportLog("i", "Make new Filter-Project [%dx%d fps=%.2f]\n", edit.width, edit.height, edit.framesPerSecond);
  {
    T_EntryLockScope hold(gFilterLock);
    EnsureSourceSet(object);
    SetSourceHostValue(hostValue);
    PointSourcesForEdit(video, edit);
  }
  EditResult result;
  memset(&result, 0, sizeof(result));
  RunDialog(edit.parent, [&] { object->table->EditNew(object, &result, &edit); });
  {
    T_EntryLockScope hold(gFilterLock);
    DropSourceSet();
    object->table->EndWork(object);
    if (result.status < 0) {
      SupportLog("i", "User: Cancel\n");
    } else if (result.projectExists) {
      if (!WriteProject(video, object, project)) {
        SupportLog("e", "User: Ok, but no project datas\n");
      } else {
        MakeProjectCurrent(object, project);
        kept = true;
        SupportLog("i", "User: Ok\n");
        ValidFilterRecord(video)->saveTime = TimeOfNow();
        answer = premiere::kAnswerNone;
      }
    } else {
      SupportLog("i", "no project after exit\n");
    }
    if (!kept) object->table->FreeProject(object, project);
    ReleaseSupportObject(object);
  }
  return answer;
}

int16_t EditExisting(VideoRecord& video) {
  premiere::InstanceData* instance = nullptr;
  PluginSupportObject* object = nullptr;
  SupportProject project = 0;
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
    object->table->HostValue(object, &hostValue);
    EnsureSourceSet(object);
    SetSourceHostValue(hostValue);
    const FilterRecordHeader* header = ValidFilterRecord(video);
    project = object->table->NewProject(object, 0);
    if (!object->table->LoadProject(object, project, 0, FilterRecordProject(header), header->projectLength)) {
      object->table->FreeProject(object, project);
      return premiere::kAnswerFailed;
    }
    edit = SequenceEditRecord(video, project);
    ProjectInfo info;
    memset(&info, 0, sizeof(info));
    object->table->QueryProjectInfo(object, &info, &edit);
    if (info.status >= 0 && info.width > 0 && info.height > 0) {
      edit.width = info.width;
      edit.height = info.height;
      edit.pixelAspect = info.pixelAspect;
    }
    SupportLog("i", "Edit exists Fliter-Project [%dx%d fps=%.2f, Dur=%.2f]\n", edit.width, edit.height,
               edit.framesPerSecond, edit.duration);
    PointSourcesForEdit(video, edit);
  }
  EditResult result;
  memset(&result, 0, sizeof(result));
  RunDialog(edit.parent, [&] { object->table->EditExisting(object, &result, &edit, 0); });

  T_EntryLockScope hold(gFilterLock);
  DropSourceSet();
  if (result.status < 0) {
    SupportLog("i", "User: Cancel\n");
    object->table->FreeProject(object, project);
  } else if (result.status > 0) {
    SupportLog("i", "User: Ok\n");
    if (!WriteProject(video, object, project)) {
      object->table->FreeProject(object, project);
      return premiere::kAnswerFailed;
    }
    MakeProjectCurrent(object, project);
    FilterRecordHeader* header = ValidFilterRecord(video);
    header->saveTime = TimeOfNow();
    // The object holds this project already: the next render need not load it.
    instance->loadedSaveTime = header->saveTime;
    instance->duration = -1.0;
  } else {
    SupportLog("i", "User: nothing modified\n");
    object->table->FreeProject(object, project);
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
