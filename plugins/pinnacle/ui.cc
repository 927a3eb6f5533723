/*
 * Runs the modal edit of one effect, from the host's request to the stored result. DoModal opens
 * the session and loads the project under the plug-in's lock, lets the dialog run without it, then
 * takes it again to apply and save. Whether anything is saved depends on the session's generation
 * number before and after the dialog.
 */
#include "ui.h"

#include "host_records.h"
#include "plugin_log.h"
#include "qllib/ql_common.h"

namespace pinnacle_ns {
namespace {

// The plug-in registers for the library's notifications but has nothing to do
// with them.
int32_t IgnoreNotify(QlNotify*) { return 0; }

// Removes the image callback and ends the edit session, under the lock.
class T_SessionEnd {
 public:
  explicit T_SessionEnd(T_Ql& ql) : ql_(ql) {}
  ~T_SessionEnd() {
    // The scope in DoModal that held the lock has ended by the time this runs, so it takes a level
    // of its own.
    T_EntryLockScope lock(gPluginLock);
    ql_.CloseGui();
  }
  T_SessionEnd(const T_SessionEnd&) = delete;
  T_SessionEnd& operator=(const T_SessionEnd&) = delete;

 private:
  T_Ql& ql_;
};

}  // namespace

// Each host object is retained, so it stays alive while the dialog is open.
T_UI::HostObjects::HostObjects(RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
                               RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost)
    : outParam(T_ComRef<RTFxV2::IRTFxParamSetOut>::Retain(outParam)),
      inInputs(T_ComRef<RTFxV2::IRTFxInputList>::Retain(inInputs)),
      inSettings(T_ComRef<RTFxV2::IRTFxSettings>::Retain(inSettings)),
      inHost(T_ComRef<RTFxV2::IRTFxHost>::Retain(inHost)) {}

T_UI::T_UI(T_Ql& ql, RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
           RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost)
    : ql_(ql), host_(outParam, inInputs, inSettings, inHost), source_(ql) {}

HRESULT T_UI::DoModal() {
  const RTFxV2::Sequence sequence = ReadSequence(host_.inSettings.get());
  QlEditInfo info = {};
  info.parent = ReadParentWindow(host_.inSettings.get());
  info.optionA = 1;
  info.framesPerSecond = sequence.framesPerSecond;
  info.duration = sequence.length;
  // The duration ends at the start of the last frame: a length of 10 at 25 frames per second gives
  // 9.96. The test keeps a rate of 0 out of the division.
  if (sequence.framesPerSecond > 0) info.duration -= 1.0 / sequence.framesPerSecond;
  info.width = sequence.right - sequence.left;
  info.height = sequence.bottom - sequence.top;
  info.optionB = 1;

  // The session ends on every way out once it is made, a host's raise
  // included: the host would otherwise keep a session of a closed dialog.
  const T_SessionEnd sessionEnd(ql_);
  int32_t firstGeneration = 0;
  {
    T_EntryLockScope lock(gPluginLock);
    if (!ql_.OpenHandle()) {
      PluginLog("\aT_UI::DoModal Error: OpenHandle() failed\n");
      return E_FAIL;
    }
    if (!ql_.OpenGui()) {
      PluginLog("\aT_UI::DoModal Error: mGui.Open() failed\n");
      return E_FAIL;
    }
    ql_.OpenProject(host_.outParam.get());
    ql_.RefreshProjectInfo();
    QlLib().SetEffectKind(ql_.effectKind());

    // Read after the project is loaded, so that loading does not count as an edit.
    firstGeneration = QlLib().Call(&QlEntryTable::Ql_GetGernerationID_g, ql_.gui());
    QlLib().Call(&QlEntryTable::Ql_SetLink_gh, ql_.gui(), ql_.instance());
    for (int32_t type : {4, 2, 1})
      QlLib().Call(&QlEntryTable::Ql_SetNotify_gaia, ql_.gui(), &IgnoreNotify, type, static_cast<void*>(this));
    SetUpImageSource(sequence);
  }

  // The first source image supplies the pixel aspect, and also the size when the sequence reports
  // a width of 0. Without an image the values from the sequence stand.
  T_ComRef<RTFxV2::IRTFxImage> first;
  if (SUCCEEDED(source_.ObtainImage(first.out(), 0.0, 0)) && first) {
    const RTFxV2::ImageDescription description = ReadImageDescription(first.get());
    info.pixelAspect = static_cast<float>(description.pixelAspect);
    if (info.width == 0) {
      info.width = description.right - description.left;
      info.height = description.bottom - description.top;
    }
  }

  // The dialog runs without the lock: the host may render meanwhile.
  const T_QlLib& dialogLib = QlLibForModalDialog();
  QlRunModalEdit(dialogLib, ql_.gui(), info, false);

  HRESULT result = E_FAIL;
  const int32_t secondGeneration = dialogLib.Call(&QlEntryTable::Ql_GetGernerationID_g, ql_.gui());
  // An unchanged generation means no edit: nothing is stored and the answer stays E_FAIL.
  if (secondGeneration != firstGeneration) {
    T_EntryLockScope lock(gPluginLock);
    ql_.RemoveImageCallback();
    QlLib().Call(&QlEntryTable::Ql_Apply_g, ql_.gui());
    // Saving reads from the open session, so it must happen before sessionEnd closes it.
    ql_.SaveProject(host_.outParam.get());
    result = S_OK;
  }
  return result;
}

void T_UI::SetUpImageSource(const RTFxV2::Sequence& sequence) {
  // DoModal already holds the lock; being recursive, it just gains a level.
  T_EntryLockScope lock(gPluginLock);
  source_.SetUp(ql_.filter(), host_.inInputs.get(), host_.inSettings.get(), host_.inHost.get(), sequence.framesPerSecond,
                sequence.length);
  // Registered last, so the source has its inputs and timing before the library can ask for
  // images.
  source_.RegisterCallback();
}

}  // namespace pinnacle_ns
