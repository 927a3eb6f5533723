/*
 * Runs the edit dialog of one effect, from the host's open call to its close call. OpenEditImpl
 * makes a CCtsDlg with a message window, a library gui and the host's services; StartEditImpl
 * posts a message to that window, and its handling runs the session. The session collects size and
 * timing, hooks up the callbacks, runs the modal dialog and reads the project back into the
 * effect's settings. Meanwhile the callbacks serve source images and timing and tell the host of
 * changes. gPluginLock covers the state shared with renders, but is not held while the modal
 * dialog runs.
 */
#include "edit_dialog.h"

#include <new>

#include "base/outside_call.h"
#include "base/seh.h"
#include "effect.h"
#include "image_desc.h"
#include "qllib/ql_common.h"

namespace edius_ns {
namespace {

// Windows of the message class alive in the process, and its atom.
int g_msgWindows GUARDED_BY(gPluginLock) = 0;
ATOM g_msgAtom GUARDED_BY(gPluginLock) = 0;

// The owning MessageServiceWindow arrives as the creation parameter and is kept in the window's
// user data. Messages that come before WM_CREATE find no owner there and only get the default
// handling.
LRESULT CALLBACK MsgServiceWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message >= WM_Prv_Quit && message <= WM_Prv_PrjModified) {
    // Indexed by the distance from WM_Prv_Quit, so the names must stay in the order of the message
    // numbers.
    static const char* const kNames[] = {"WM_Prv_Quit", "WM_Prv_Edit", "WM_Prv_SetCurrentFrame",
                                         "WM_Prv_PrjModified"};
    auto* owner = reinterpret_cast<MessageServiceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    T_MsgServiceJob* job = owner ? owner->job() : nullptr;
    if (job) {
      // The guard keeps a raise in a job from unwinding through the window procedure into Windows.
      NamedEntry(kNames[message - WM_Prv_Quit], S_OK, [&] {
        switch (message) {
          case WM_Prv_Quit: job->OnQuit(); break;
          case WM_Prv_Edit: job->OnEdit(); break;
          case WM_Prv_SetCurrentFrame: job->OnSetCurrentFrame(lParam); break;
          default: job->OnPrjModified(); break;
        }
        return S_OK;
      });
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------------------
// The message window

bool MessageServiceWindow::Create() {
  // OpenEditImpl already holds this lock when it gets here through Make, so the lock must let the
  // same thread enter again. It keeps the window count and the class registration in step when
  // several effects open at once.
  T_EntryLockScope lock(gPluginLock);
  if (g_msgWindows == 0) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = MsgServiceWndProc;
    windowClass.hInstance = module_;
    windowClass.lpszClassName = kMsgServiceClass;
    g_msgAtom = RegisterClassW(&windowClass);
    // A class an earlier load of this file left behind serves as well.
    if (!g_msgAtom && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  // The atom is 0 when the class was already there. The window is therefore created by class name,
  // which works in both cases.
  atom_ = g_msgAtom;
  window_ = CreateWindowExW(0, kMsgServiceClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module_, this);
  if (!window_) {
    // With no other window alive the class has no user left, and no destructor would remove it,
    // because a window that failed is never counted.
    if (g_msgWindows == 0) UnregisterClassW(kMsgServiceClass, module_);
    return false;
  }
  ++g_msgWindows;
  return true;
}

MessageServiceWindow::~MessageServiceWindow() {
  // A failed Create left no window and did not raise the count, so there is nothing to take back.
  if (!window_) return;
  // Windows lets only the creating thread destroy a window, so the dialog must be deleted on the
  // thread that made it. The window also has to go before its class can be unregistered.
  DestroyWindow(window_);
  T_EntryLockScope lock(gPluginLock);
  if (--g_msgWindows == 0) {
    UnregisterClassW(kMsgServiceClass, module_);
    g_msgAtom = 0;
  }
}

// ---------------------------------------------------------------------------
// Making and destroying the dialog object

CCtsDlg::CCtsDlg(CCtsSample* effect) : module_(PluginModule()), effect_(effect), context_(effect->context()) {}

// A host that raises in the query gives no service: every caller goes on
// without it. What it may have written before it raised is not taken.
template <class T>
T* CCtsDlg::QueryService(const GUID& id) {
  edius::IHostServices* host = HostServices();
  if (!host) return nullptr;
  IUnknown* const owner = renderer_.get();
  const uint64_t context = context_;
  void* service = nullptr;
  const std::optional<HRESULT> answer =
      seh_ns::TryOutside([&] { return host->QueryService(owner, context, id, &service); });
  if (!answer || FAILED(*answer)) return nullptr;
  // The cast from void* is unchecked, so a caller must pair T with the matching service id. The
  // callers put the result straight into a reference holder, which releases it later.
  return static_cast<T*>(service);
}

// Returns null only when the object itself cannot be allocated. Other failures leave a member
// empty for complete() to find, so the caller must test that and delete the dialog if it fails.
CCtsDlg* CCtsDlg::Make(CCtsSample* effect) {
  CCtsDlg* dialog = new (std::nothrow) CCtsDlg(effect);
  if (!dialog) return nullptr;
  // From here on the flag is set, and deleting the dialog clears it again even if no session ever
  // ran.
  InterlockedExchange(&gEditRunning, 1);
  dialog->window_.reset(new (std::nothrow) MessageServiceWindow(dialog->module_, dialog));
  if (dialog->window_ && !dialog->window_->Create()) dialog->window_.reset();
  dialog->gui_ = QlLib().Call(&QlEntryTable::Ql_NewGui);
  // This reference keeps the effect alive as long as the dialog, and the same pointer names the
  // owner in calls to the host's services.
  dialog->renderer_ = T_ComRef<edius::ICtsPlugInRenderer>::Retain(effect->RendererInterface());
  if (dialog->gui_) QlLib().Call(&QlEntryTable::Ql_SetLink_gh, dialog->gui_, effect->instance());
  dialog->notification_.reset(dialog->QueryService<edius::INotificationService>(edius::kSID_Notification));
  // The edit runs without the host's events when registering them raises.
  if (edius::INotificationService* const notification = dialog->notification_.get()) {
    IUnknown* const owner = dialog->renderer_.get();
    const uint64_t context = dialog->context_;
    seh_ns::TryOutside(
        [&] { return notification->RegisterEvents(kHostEventMask, owner, context, HostEventCallback, dialog); });
  }
  dialog->inOut_.reset(dialog->QueryService<edius::IInOutService>(edius::kSID_InOut));
  dialog->position_.reset(dialog->QueryService<edius::IPositionService>(edius::kSID_Position));
  return dialog;
}

CCtsDlg::~CCtsDlg() {
  // The events go first, with the same mask, owner, context and callback as at registration, so
  // the host does not call back into a dialog that is being taken apart.
  if (edius::INotificationService* const notification = notification_.get()) {
    IUnknown* const owner = renderer_.get();
    const uint64_t context = context_;
    seh_ns::TryOutside(
        [&] { return notification->UnregisterEvents(kHostEventMask, owner, context, HostEventCallback, this); });
    notification_.reset();
  }
  if (gui_) {
    QlLib().Call(&QlEntryTable::Ql_ImageHandler_gaa, gui_, static_cast<void*>(nullptr), static_cast<void*>(nullptr));
    QlLib().Call(&QlEntryTable::Ql_Free_g, gui_);
  }
  window_.reset();
  ReleaseCachedImages();
  sequence_.reset();
  sourceB_.reset();
  sourceA_.reset();
  position_.reset();
  inOut_.reset();
  InterlockedExchange(&gEditRunning, 0);
  // Last: the effect may go with its last reference.
  renderer_.reset();
}

// The in/out and position services are not required: without them the edit has no length and
// cannot move the host's position, but it still runs.
bool CCtsDlg::complete() const { return gui_ && window_ && window_->window() && notification_; }

void CCtsDlg::Start(int32_t flag) {
  // A zero flag, a missing notification service or an earlier successful start makes this a no-op.
  if (!flag || !notification_ || started_) return;
  // Posted, not called: StartEditImpl holds gPluginLock here, and the modal dialog must not run
  // under it. If posting fails, the host is told at once that the edit ended without running.
  if (window() && PostMessageW(window(), WM_Prv_Edit, 0, 0))
    started_ = 1;
  else
    TellEditEnded(0);
}

// GetSourceImage copies these references under gPluginLock, so the caller must hold that lock
// while they are replaced.
void CCtsDlg::KeepSources(edius::IHostImage* a, edius::IHostImage* b) {
  sourceA_ = T_ComRef<edius::IHostImage>::Retain(a);
  sourceB_ = T_ComRef<edius::IHostImage>::Retain(b);
}

void CCtsDlg::ReleaseCachedImages() {
  for (CachedImage& cached : cached_) {
    cached.image.reset();
    // Frame 0 is also a valid frame number; an empty entry is recognised by its missing image, not
    // by this value.
    cached.frame = 0;
  }
}

// The host's notifications and its current frame are told, not asked: no
// answer is examined, and a host that raises there leaves the edit going on.
void CCtsDlg::TellProjectChanged() {
  edius::INotificationService* const notification = notification_.get();
  if (!notification) return;
  IUnknown* const owner = renderer_.get();
  const uint64_t context = context_;
  seh_ns::TryOutside([&] { return notification->ProjectChanged(context, owner); });
}

void CCtsDlg::TellEditEnded(int32_t ran) {
  edius::INotificationService* const notification = notification_.get();
  if (!notification) return;
  IUnknown* const owner = renderer_.get();
  seh_ns::TryOutside([&] { return notification->EditEnded(owner, ran); });
}

void CCtsDlg::MoveHostTo(int64_t frame) {
  edius::IPositionService* const position = position_.get();
  if (position) seh_ns::TryOutside([&] { return position->SetPosition(2, frame, 0); });
}

// ---------------------------------------------------------------------------
// The jobs

void CCtsDlg::EditJob() {
  // The guard returns even after a raise, so the quit message below is still posted. It makes
  // OnQuit report the end on the window's own thread, whichever thread ran this job.
  NamedEntry("EditServiceJob:HandleEdit", S_OK, [this] {
    RunEditSession();
    return S_OK;
  });
  if (window()) PostMessageW(window(), WM_Prv_Quit, 0, 0);
}

void CCtsDlg::OnQuit() { TellEditEnded(1); }

void CCtsDlg::OnEdit() {
  // A raise in the session stops at the guard, so the host still hears that the edit ended.
  NamedEntry("OnMsgSvrEdit:HandleEdit", S_OK, [this] {
    RunEditSession();
    return S_OK;
  });
  TellEditEnded(1);
}

void CCtsDlg::OnSetCurrentFrame(LPARAM frame) { MoveHostTo(static_cast<int64_t>(frame)); }

void CCtsDlg::OnPrjModified() { TellProjectChanged(); }

// ---------------------------------------------------------------------------
// The edit session

void CCtsDlg::RunEditSession() {
  if (!gui_) return;
  {
    T_EntryLockScope lock(gPluginLock);
    QlLib().SetEffectKind(effect_->effectKind());
  }
  // Must come before the dialog opens: EditImageCallback answers timing requests from the members
  // filled here.
  UpdateEditTiming();
  QlEditInfo info = {};
  info.parent = parent_;
  info.optionA = 0x34;
  // Without a readable sequence the size, aspect and rate of the last render stand in, and the
  // duration is 0.
  if (!GetEditInfo(&info)) {
    T_EntryLockScope lock(gPluginLock);
    const LastRender& last = gLastRender();
    info.width = last.width;
    info.height = last.height;
    info.pixelAspect = last.pixelAspect;
    info.framesPerSecond = last.frameRate;
    info.duration = 0.0;
  }
  info.optionC = 3;
  {
    T_EntryLockScope lock(gPluginLock);
    const T_QlLib& lib = QlLib();
    // The lowest bit is set whatever the project says, and the other bits pass through: flags2 of
    // 6 gives 7.
    info.optionB = effect_->projectInfo().flags2 | 1;
    // The dialog goes along as the context, which the callbacks cast back, so it must outlive the
    // gui's use of them.
    for (int32_t type : {4, 2, 1}) lib.Call(&QlEntryTable::Ql_SetNotify_gaia, gui_, &EditNotifyCallback, type, static_cast<void*>(this));
    lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui_, int32_t{2}, static_cast<const void*>(nullptr),
             &EditImageCallback, static_cast<void*>(this));
    // Compared with the number read after the dialog closes to tell whether the project in the gui
    // moved on.
    firstGeneration_ = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui_);
  }
  // The dialog runs without the lock: its notifications and the host's
  // renders take it.
  QlLibForModalDialog().Call(&QlEntryTable::Ql_DoEdit_ga, gui_, static_cast<const QlEditInfo*>(&info));
  bool unchanged = false;
  {
    T_EntryLockScope lock(gPluginLock);
    const T_QlLib& lib = QlLib();
    // The null callback replaces the one set before the dialog, so the library no longer asks for
    // images once the cache is emptied.
    lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui_, int32_t{2}, static_cast<const void*>(nullptr),
             QlImageCallback{}, static_cast<void*>(nullptr));
    ReleaseCachedImages();
    const int32_t secondGeneration = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui_);
    // With equal numbers, say 7 before and 7 after, part 5 is read and the host is told below.
    // With different ones the gui is applied first and part 1 is read after it.
    unchanged = secondGeneration == firstGeneration_;
    if (unchanged) {
      ReadProjectFromGui(5);
    } else {
      lib.Call(&QlEntryTable::Ql_Apply_g, gui_);
      ReadProjectFromGui(1);
    }
  }
  // Told without the lock: the host may save the settings meanwhile.
  if (unchanged) TellProjectChanged();
  InterlockedExchange(&gEditRunning, 0);
}

// False only means there is no gui; a read that fails answers true and leaves the stored project
// as it was. The callers hold gPluginLock, since the effect's settings are replaced here.
bool CCtsDlg::ReadProjectFromGui(int32_t part) {
  if (!gui_) return false;
  QlProjectBytes read = QlReadSessionPart(QlLib(), gui_, part);
  if (read.outcome != QlProjectBytes::kRead) return true;
  std::vector<uint8_t>& project = effect_->settings().project;
  project.assign(read.bytes.get(), read.bytes.get() + read.size);
  // Cleared before the load so that the effect does not take the old project for the current one.
  effect_->ClearFlag(kFlagProjectLoaded);
  effect_->LoadInstanceProject();
  return true;
}

// The sequence and the in and out points are asked, not needed: a host that
// raises there is taken as one that has none to tell.
T_ComRef<edius::ISequence> CCtsDlg::QuerySequence() {
  T_ComRef<edius::ISequenceService> service(QueryService<edius::ISequenceService>(edius::kSID_Sequence));
  edius::ISequenceService* const asked = service.get();
  if (!asked) return T_ComRef<edius::ISequence>();
  edius::ISequence* made = nullptr;
  const std::optional<HRESULT> answer = seh_ns::TryOutside([&] { return asked->GetSequence(&made, 0); });
  // What a raise left in the out pointer is not taken.
  if (!answer) return T_ComRef<edius::ISequence>();
  // Taken over before the answer is tested, so a sequence handed out together with a failure code
  // is still released.
  T_ComRef<edius::ISequence> sequence(made);
  if (FAILED(*answer)) sequence.reset();
  return sequence;
}

namespace {

// A zero or negative denominator gives the fallback. The numerator is converted before dividing,
// so 30000 over 1001 gives about 29.97 and not 29.
double Ratio(int32_t numerator, int32_t denominator, double otherwise) {
  return denominator >= 1 ? static_cast<double>(numerator) / denominator : otherwise;
}

// What the edit reads of the host's sequence; false when a read raised.
struct SequenceValues {
  int32_t width = 0, height = 0, aspectN = 0, aspectD = 0, rateN = 0, rateD = 0;
};
// Only a raise counts as failure, and it skips the reads after it. Return codes are not examined,
// so a number the host did not write stays 0 and Ratio falls back. The caller's values change only
// if all three reads came through.
bool ReadSequence(edius::ISequence* sequence, SequenceValues* values) {
  SequenceValues read;
  const bool answered =
      seh_ns::TryOutside([&] { return sequence->GetSize(&read.width, &read.height); }) &&
      seh_ns::TryOutside([&] { return sequence->GetPixelAspect(&read.aspectN, &read.aspectD); }) &&
      seh_ns::TryOutside([&] { return sequence->GetFrameRate(&read.rateN, &read.rateD); });
  if (answered) *values = read;
  return answered;
}

}  // namespace

bool CCtsDlg::InOutPoints(int64_t* in, int64_t* out) {
  edius::IInOutService* const service = inOut_.get();
  if (!service) return false;
  int64_t first = 0, last = 0;
  // A raise is turned into E_FAIL, so it and a failing answer both leave the caller's points
  // untouched.
  if (!SUCCEEDED(seh_ns::TryOutside([&] { return service->GetInOut(0, &first, &last); }).value_or(E_FAIL)))
    return false;
  *in = first;
  *out = last;
  return true;
}

bool CCtsDlg::GetEditInfo(QlEditInfo* info) {
  const T_ComRef<edius::ISequence> sequence = QuerySequence();
  SequenceValues values;
  if (!sequence || !ReadSequence(sequence.get(), &values)) return false;
  info->width = values.width;
  info->height = values.height;
  info->pixelAspect = Ratio(values.aspectN, values.aspectD, 1.0);
  info->framesPerSecond = Ratio(values.rateN, values.rateD, 1.0);
  int64_t in = 0, out = 0;
  // The fallback rate of 1.0 fails this test, so an unknown rate leaves the caller's duration of
  // 0. Otherwise frames become seconds: in 100 and out 350 at 25 frames per second give 10.
  if (info->framesPerSecond > 1.0 && InOutPoints(&in, &out))
    info->duration = static_cast<double>(out - in) / info->framesPerSecond;
  return true;
}

void CCtsDlg::UpdateEditTiming() {
  T_ComRef<edius::ISequence> sequence = QuerySequence();
  // If the query brings nothing, the sequence held from before stays in use.
  if (sequence && sequence.get() != sequence_.get()) sequence_ = std::move(sequence);
  SequenceValues values;
  if (sequence_ && ReadSequence(sequence_.get(), &values)) {
    width_ = values.width;
    height_ = values.height;
  }
  // After a failed read the values are still 0, so aspect and rate return to 1.0 and 25.0, while
  // width and height keep their earlier numbers.
  pixelAspect_ = Ratio(values.aspectN, values.aspectD, 1.0);
  frameRate_ = Ratio(values.rateN, values.rateD, 25.0);
  int64_t in = 0, out = 0;
  // Counted in frames: in 100 and out 350 give 250.
  length_ = InOutPoints(&in, &out) ? static_cast<int32_t>(out - in) : 0;
}

// The returned pointer is borrowed from the cache and holds until that entry is replaced or
// released, so callers must not release it.
edius::IHostImage* CCtsDlg::GetSourceImage(uint32_t frame, int32_t input) {
  if (input < 0 || input > 1) return nullptr;
  CachedImage& cached = cached_[input];
  if (cached.image && cached.frame == frame) return cached.image.get();
  // While gPreview is set the cache is not refreshed, and a request for another frame gets the
  // image already held, or null.
  if (!gPreview) {
    T_ComRef<edius::IHostImage> fresh;
    {
      // The lock is held just long enough to take an own reference, so a render that replaces the
      // sources cannot free the image in between.
      T_EntryLockScope lock(gPluginLock);
      fresh = T_ComRef<edius::IHostImage>::Retain(input == 0 ? sourceA_.get() : sourceB_.get());
    }
    // With no source kept, the older cached image stays and is returned despite its different
    // frame number.
    if (fresh) {
      cached.image = std::move(fresh);
      cached.frame = frame;
    }
  }
  return cached.image.get();
}

// ---------------------------------------------------------------------------
// Callbacks

int32_t CCtsDlg::EditNotifyCallback(QlNotify* notify) {
  return NamedCallback("EditNotifyCallback", int32_t{0}, [notify] {
    if (!notify) return int32_t{0};
    auto* dialog = static_cast<CCtsDlg*>(notify->context);
    switch (notify->type) {
      case 1: {
        {
          // The inner scope drops the lock before the host is told, because the host may call back
          // to save the settings.
          T_EntryLockScope lock(gPluginLock);
          dialog->ReadProjectFromGui(4);
        }
        dialog->TellProjectChanged();
        break;
      }
      case 2:
        InterlockedExchange(&gEditRunning, 0);
        InterlockedExchange(&gPreview, 0);
        break;
      case 3:
        InterlockedExchange(&gPreview, 1);
        break;
      case 4:
        InterlockedExchange(&gEditRunning, 0);
        // The product is cut to a whole frame: a value of 2.5 at 25 frames per second moves the
        // host to frame 62.
        dialog->MoveHostTo(static_cast<int64_t>(dialog->frameRate_ * notify->value));
        break;
      default:
        break;
    }
    return int32_t{0};
  });
}

int32_t CCtsDlg::EditImageCallback(QlImageRequest* request) {
  return NamedCallback("EditImageCallback", int32_t{0}, [request] {
    if (!request) return int32_t{0};
    auto* dialog = static_cast<CCtsDlg*>(request->context);
    if (request->request == QlRequest_Frame) {
      const auto* parameters = static_cast<const QlFrameRequest*>(request->parameters);
      auto* answer = static_cast<QlImageDesc*>(request->answer);
      if (!parameters || !answer) return int32_t{0};
      // A filter has one input, whatever the dialog asks for.
      const int32_t input = dialog->effect_->kind() == kVideoTransition ? parameters->input : 0;
      edius::IHostImage* image = dialog->GetSourceImage(parameters->frame, input);
      if (!image) return int32_t{0};
      // The library's own index is put back after the description is filled in, so it gets the
      // same number it sent.
      const int32_t untouched = answer->index;
      DescribeHostImage(image, false, input, true, answer);
      answer->index = untouched;
      // The host's pixel pointer is probed before the library may use it; unreadable memory is
      // answered as 0, like a missing image.
      return seh_ns::ReadableBytes(answer->pixels, 4) ? int32_t{1} : int32_t{0};
    }
    if (request->request == QlRequest_Timing) {
      auto* answer = static_cast<QlTimingAnswer*>(request->answer);
      if (!answer) return int32_t{0};
      // These are the values stored when the session began, so the host is not asked again while
      // the dialog is open.
      answer->framesPerSecond = dialog->frameRate_;
      answer->length = dialog->length_ * dialog->frameRate_;
      answer->width = dialog->width_;
      answer->height = dialog->height_;
      answer->pixelAspect = static_cast<float>(dialog->pixelAspect_);
      return int32_t{1};
    }
    return int32_t{0};
  });
}

int32_t STDMETHODCALLTYPE CCtsDlg::HostEventCallback(uint32_t event, int64_t, void* context) {
  auto* dialog = static_cast<CCtsDlg*>(context);
  if (!dialog) return 0;
  // The tests are for equality, so a value that combines bits, such as 0x600, matches none of
  // them.
  if (event == 0x200) dialog->eventValue_ = 8;
  if (event == 0x400) dialog->eventFlag_ = 0;
  if (event == 0x800) dialog->eventFlag_ = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// The renderer's edit operations

HRESULT CCtsSample::OpenEditImpl(HWND parent) {
  T_EntryLockScope lock(gPluginLock);
  // A second open keeps the running dialog and its first parent window; the new parent is ignored.
  if (dialog_) return S_OK;
  // The session takes its option flags from the project info, so the project has to be loaded
  // before the dialog is made.
  if (!projectInfoValid_) LoadInstanceProject();
  CCtsDlg* dialog = CCtsDlg::Make(this);
  if (!dialog) return E_OUTOFMEMORY;
  dialog_ = dialog;
  // dialog_ is already set, so DestroyDialog can take down a half-made dialog the same way as a
  // finished one.
  if (!dialog->complete()) {
    DestroyDialog();
    return E_OUTOFMEMORY;
  }
  dialog->set_parent(parent);
  return S_OK;
}

HRESULT CCtsSample::StartEditImpl(int32_t flag) {
  T_EntryLockScope lock(gPluginLock);
  if (!dialog_) return E_FAIL;
  dialog_->Start(flag);
  return S_OK;
}

HRESULT CCtsSample::CloseEditImpl() {
  T_EntryLockScope lock(gPluginLock);
  // Closing without an open dialog succeeds too, so the host may close twice.
  if (dialog_) DestroyDialog();
  return S_OK;
}

void CCtsSample::DestroyDialog() {
  CCtsDlg* dialog = dialog_;
  // Cleared before the delete: the dialog's destructor drops its reference to this effect, which
  // may be the last one, so no member may be touched afterwards. Calls that come back during the
  // delete also find no dialog.
  dialog_ = nullptr;
  delete dialog;
}

}  // namespace edius_ns
