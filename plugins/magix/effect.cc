/*
 * Lets the host render and edit an effect through the support library. SetSite collects the host's
 * services, then InitializeEffect makes the library instance and fetches the state object that
 * both rendering and editing need. A render brings the stored state into the instance, describes
 * the host's bitmaps and runs one pass under gMagixLock. An edit loads the same state, shows the
 * library's dialog while answering its image requests from the host, and stores the project if it
 * changed. gEditOpen keeps renders out while the dialog is up.
 */
#include "effect.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/export_boundary.h"
#include "image_desc.h"
#include "qllib/ql_common.h"

namespace magix_ns {
namespace {

using seh_ns::CallOutside;

// Runs `leave` when the scope ends, however it ends: a host that raised ends
// an edit early, and what the edit took must still go back.
template <class Leave>
class T_OnLeave {
 public:
  explicit T_OnLeave(Leave leave) : leave_(std::move(leave)) {}
  ~T_OnLeave() { leave_(); }
  // A copy would run `leave` a second time.
  T_OnLeave(const T_OnLeave&) = delete;
  T_OnLeave& operator=(const T_OnLeave&) = delete;

 private:
  Leave leave_;
};

// The host's aspect of a picture as the pixel aspect the library wants.
float PixelAspect(double displayAspect, int32_t width, int32_t height) {
  // Otherwise the result is display aspect times height over width: 1.778 at 1440 x 1080 gives
  // about 1.333. Without a positive size, which includes the negative height of a top-down bitmap,
  // the display aspect passes through unchanged.
  if (width <= 0 || height <= 0) return static_cast<float>(displayAspect);
  return static_cast<float>(displayAspect) * static_cast<float>(height) / static_cast<float>(width);
}

}  // namespace

T_MagixEffect::T_MagixEffect() {
  InterlockedIncrement(&gServerLocks);
  T_EntryLockScope lock(gMagixLock);
  // Remembered so that the destructor gives back only a use that was really taken.
  libraryUse_ = QlLib().LoadSupportLibrary() != 0;
  QlLib().SendAfterBindSettings(QlHost_Magix);
}

T_MagixEffect::~T_MagixEffect() {
  {
    // The instance is freed while the library is still held, since the freeing call runs inside
    // it. The lock ends with this block, before the holders release the host's objects.
    T_EntryLockScope lock(gMagixLock);
    if (instance_) QlLib().Call(&QlEntryTable::Ql_Free_h, instance_);
    instance_ = nullptr;
    if (libraryUse_) QlLib().ReleaseSupportLibrary();
  }
  // The host's objects go with their holders.
  InterlockedDecrement(&gServerLocks);
}

void* T_MagixEffect::DeletingDestructor(uint32_t flags) {
  // Frees the library's instance, as the last release does.
  MagixEntry(false, [&] {
    // Bit 0 decides whether the memory goes too: 1 deletes the object, 0 only runs the destructor
    // and leaves the memory to the caller. The reference count plays no part.
    if (flags & 1) {
      delete this;
    } else {
      this->~T_MagixEffect();
    }
    return true;
  });
  return this;
}

HRESULT T_MagixEffect::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  return MagixEntry(E_FAIL, [&] {
    *object = nullptr;
    // Each interface is a separate base with its own address, so the cast must match the id.
    // IUnknown goes through IEffect whichever interface is asked, because COM compares that
    // pointer to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == magix::kIID_Effect)
      *object = static_cast<magix::IEffect*>(this);
    else if (iid == magix::kIID_EffectSetup)
      *object = static_cast<magix::IEffectSetup*>(this);
    else if (iid == magix::kIID_EffectSite)
      *object = static_cast<magix::IEffectSite*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  });
}

ULONG T_MagixEffect::AddRef() {
  return seh_ns::CalledOperation(0UL, [&] { return static_cast<ULONG>(InterlockedIncrement(&references_)); });
}

ULONG T_MagixEffect::Release() {
  const LONG count = InterlockedDecrement(&references_);
  // The last release frees the library's instance: a fault in there stays in
  // the plug-in.
  if (count == 0) MagixEntry(false, [this] {
      delete this;
      return true;
    });
  // Answers from the local copy, because the object may already be gone.
  return static_cast<ULONG>(count);
}

// ---------------------------------------------------------------------------
// Set-up

HRESULT T_MagixEffect::SetSite(IUnknown* site) {
  // A null site is refused and does not drop the services held. A later site only fills in a
  // service that is still missing.
  if (!site) return E_POINTER;
  return MagixEntry(E_FAIL, [&] {
    // A service the site does not offer stays missing; a site that raised
    // answers the failure.
    if (!frameService_) {
      void** service = frameService_.outVoid();
      CallOutside([&] { return site->QueryInterface(magix::kIID_FrameService, service); });
    }
    if (!windowService_) {
      void** service = windowService_.outVoid();
      CallOutside([&] { return site->QueryInterface(magix::kIID_WindowService, service); });
    }
    return S_OK;
  });
}

HRESULT T_MagixEffect::InitializeEffect(int32_t value) {
  return MagixEntry(E_FAIL, [&] {
    // Bit 0 selects the kind: 1 makes a filter, 0 a transition.
    value_ = value;
    if (!instance_) {
      // The lock covers only the library call and ends before the host is asked for its state
      // object.
      T_EntryLockScope lock(gMagixLock);
      instance_ = QlLib().Call(&QlEntryTable::Ql_NewInstance);
      if (!instance_) return E_FAIL;
    }
    if (frameService_ && !stateObject_) {
      magix::IStateObject** state = stateObject_.out();
      CallOutside([&] { return frameService_->StateObject(state); });
    }
    // Without a state object the call fails, yet the instance stays and a later call reuses it.
    // SetSite therefore has to bring the frame service first.
    return stateObject_ ? S_OK : E_FAIL;
  });
}

HRESULT T_MagixEffect::QueryCapability(int32_t, magix::PropertyRequest* request) {
  if (!request) return E_POINTER;
  return MagixEntry(E_FAIL, [&] {
    // Only the edit capability, asked for as a 32-bit integer, is answered. A null value pointer
    // still gets S_OK, without an answer being written.
    if (request->type != magix::kValueInt32 || request->number != magix::kCapabilityEdit) return E_FAIL;
    if (request->value) *static_cast<int32_t*>(request->value) = 1;
    return S_OK;
  });
}

HRESULT T_MagixEffect::SetEffectProperty(uint32_t type, int32_t value) {
  // The two values are kept for the next render, which divides one by the other. Other types are
  // ignored but still answered with S_OK.
  if (type == magix::kPropertyPosition) position_ = value;
  else if (type == magix::kPropertyLength) length_ = value;
  return S_OK;
}

HRESULT T_MagixEffect::SetEffectInput(int32_t, magix::IBitmap* image) {
  if (!image) return E_FAIL;
  return MagixEntry(E_FAIL, [&] {
    // The first empty slot takes the image, so the order of the calls decides the roles: first
    // source, then second. A third image is refused until a render has emptied the slots.
    for (T_ComRef<magix::IBitmap>& source : sources_) {
      if (source) continue;
      // Kept only once the host's object took the reference.
      source = T_ComRef<magix::IBitmap>::Retain(image);
      return S_OK;
    }
    return E_FAIL;
  });
}

void T_MagixEffect::ReleaseSources() {
  for (T_ComRef<magix::IBitmap>& source : sources_) source.reset();
}

// ---------------------------------------------------------------------------
// Host properties

double T_MagixEffect::PropertyDouble(uint32_t number) const {
  // A missing service or a failed call answers 0.0, the same as a stored zero, so callers must
  // treat 0 as unknown.
  double value = 0.0;
  magix::PropertyRequest request = {sizeof(request), sizeof(value), magix::kValueDouble, number, 0, 0, &value};
  if (!frameService_ || FAILED(CallOutside([&] { return frameService_->Property(0, &request); }))) return 0.0;
  return value;
}

int32_t T_MagixEffect::PropertyInt(uint32_t number) const {
  int32_t value = 0;
  magix::PropertyRequest request = {sizeof(request), sizeof(value), magix::kValueInt32, number, 0, 0, &value};
  if (!frameService_ || FAILED(CallOutside([&] { return frameService_->Property(0, &request); }))) return 0;
  return value;
}

bool T_MagixEffect::PropertySize(int32_t* width, int32_t* height) const {
  int32_t size[2] = {};
  magix::PropertyRequest request = {sizeof(request), sizeof(size), magix::kValueInt32Pair,
                                    magix::kPropertyFrameSize, 0, 0, size};
  // Both outputs are written either way. RunEditSession relies on this: it ignores the answer and
  // tests the sizes for 0.
  const bool ok = frameService_ && SUCCEEDED(CallOutside([&] { return frameService_->Property(0, &request); }));
  *width = ok ? size[0] : 0;
  *height = ok ? size[1] : 0;
  return ok;
}

// ---------------------------------------------------------------------------
// The stored state

bool T_MagixEffect::LoadStateBlob() {
  uint32_t length = 0;
  uint8_t* bytes = nullptr;
  if (FAILED(CallOutside([&] { return stateObject_->Length(&length); })) ||
      FAILED(CallOutside([&] { return stateObject_->Bytes(&bytes); })))
    return false;
  if (!bytes || length == 0) return true;  // nothing stored yet
  bool changed = false;
  ReadStateBlob(&state_, bytes, length, false, &changed);
  // The cached project info is dropped only when the read reports a change, which spares the
  // library a query on each frame.
  if (changed) projectInfoValid_ = false;
  return true;
}

bool T_MagixEffect::LoadInstanceProject(const T_QlLib& lib) {
  // A generation of 0 never counts as loaded. The first call thus loads even when both numbers are
  // still 0, while 7 against 7 returns at once.
  if (loadedGeneration_ != 0 && loadedGeneration_ == state_.generation) return true;
  lib.SetEffectKind(effectKind());
  int32_t loaded = 0;
  if (!state_.project.empty())
    loaded = lib.Call(&QlEntryTable::Ql_ObtainPrj_hai, instance_, static_cast<const void*>(state_.project.bytes.get()),
                      static_cast<int32_t>(state_.project.length));
  // Reached with no stored bytes, or when the library answered 0 to them. The generation is
  // recorded all the same, so refused bytes are not offered again while a nonzero generation stays
  // the same.
  if (!loaded) lib.Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0});
  loadedGeneration_ = state_.generation;
  return true;
}

bool T_MagixEffect::RefreshProjectInfo(const T_QlLib& lib) {
  // The info stays valid until a changed state arrives or an edit is applied. A failed query
  // leaves the flag false, so the next call asks again.
  if (projectInfoValid_) return true;
  projectInfo_ = QlPrjInfo{};
  projectInfo_.mask = 15;
  projectInfoValid_ = lib.Call(&QlEntryTable::Ql_GetPrjInfo_ha, instance_, &projectInfo_) != 0;
  return projectInfoValid_;
}

bool T_MagixEffect::SaveStateBlob(const T_QlLib& lib) {
  QlProjectBytes project = QlReadInstanceProject(lib, instance_);
  // Running out of memory leaves the held state as it was, while a failed read clears both the
  // project and its gui state. When there was nothing to read, the project already held is stored
  // again.
  switch (project.outcome) {
    case QlProjectBytes::kOutOfMemory:
      return false;
    case QlProjectBytes::kFailed:
      state_.project.Clear();
      state_.gui.Clear();
      return false;
    case QlProjectBytes::kRead:
      state_.project.length = static_cast<uint32_t>(project.size);
      state_.project.bytes = std::move(project.bytes);
      break;
    case QlProjectBytes::kNothing:
      break;
  }
  if (!stateObject_) return false;
  if (!EnsureGuiState(&state_)) return false;
  const uint64_t size = StateBlobSize(state_);
  uint8_t* bytes = nullptr;
  // The host takes a 32-bit count, so a larger size must be refused before it is narrowed.
  if (size > 0xFFFFFFFFu) return false;
  const uint32_t count = static_cast<uint32_t>(size);
  if (FAILED(CallOutside([&] { return stateObject_->NewBytes(count, &bytes); })) || !bytes) return false;
  // Stepped before the write, which works from the updated record. loadedGeneration_ is not moved
  // along, so the next LoadInstanceProject sees the new number and loads the saved project.
  state_.generation = NextGeneration(state_.generation);
  return WriteStateBlob(&state_, bytes, size);
}

// ---------------------------------------------------------------------------
// Rendering

HRESULT T_MagixEffect::RenderDispatch(const GUID* format, int32_t, magix::IBitmap** output) {
  // The sources go back after the render whatever it answered.
  return seh_ns::CalledOperation(E_FAIL, [&] {
    // The work has a MagixEntry of its own, which turns a host that raised into a failure result,
    // so control comes back here to release the sources.
    const HRESULT result = RenderDispatchWork(format, output);
    ReleaseSources();
    return result;
  });
}

HRESULT T_MagixEffect::RenderDispatchWork(const GUID* format, magix::IBitmap** output) {
  return MagixEntry(E_FAIL, [&]() -> HRESULT {
    if (!output || !*output || !format) return E_POINTER;
    if (length_ == 0) return E_POINTER;
    if (gEditOpen) return E_FAIL;
    // The place in the effect as a fraction: position 25 of length 100 gives 0.25. The test for a
    // zero length above protects this division.
    const double position = static_cast<double>(position_) / length_;
    magix::IBitmap* a = sources_[0].get();
    // Stays null for a filter, and RenderFrame then uses the first source in its place.
    magix::IBitmap* b = nullptr;
    if (*format == magix::kFormatTransition) {
      if (!sources_[0] || !sources_[1]) return E_POINTER;
      b = sources_[1].get();
    } else if (*format == magix::kFormatFilter) {
      if (!a) return E_POINTER;
    } else {
      return E_FAIL;
    }
    T_EntryLockScope lock(gMagixLock);
    // An edit may have opened while this render waited for the lock.
    return gEditOpen ? E_FAIL : RenderFrame(position, a, b, *output);
  });
}

HRESULT T_MagixEffect::RenderFrame(double position, magix::IBitmap* a, magix::IBitmap* b, magix::IBitmap* output) {
  const T_QlLib& lib = QlLib();
  const BITMAPINFOHEADER* header = CallOutside([&] { return output->ColorHeader(); });
  if (!header) return E_POINTER;
  // The order matters: the stored bytes are read into state_, state_ is loaded into the instance,
  // and only then can the instance be asked about its project. The first failure stops the chain.
  if (!stateObject_ || !LoadStateBlob() || !LoadInstanceProject(lib) || !RefreshProjectInfo(lib)) return E_FAIL;
  if (!EnsureGuiState(&state_)) return E_FAIL;

  QlImageDesc inputs[2] = {};
  QlImageDesc out = {};
  QlRenderPass pass;
  // An output without pixels still gets a render pass, but one without image descriptions.
  pass.beginDefinition = CallOutside([&] { return output->ColorPixels(); }) != nullptr;
  if (pass.beginDefinition) {
    FillImageDesc(&inputs[0], 0, a, false);
    // A filter has one source, so the same picture fills both inputs.
    FillImageDesc(&inputs[1], 1, b ? b : a, false);
    FillImageDesc(&out, kOutputImage, output, false);
    pass.inputs[0] = &inputs[0];
    pass.inputs[1] = &inputs[1];
    pass.output = &out;
  }
  QlRenderInfo info = {};
  info.width = header->biWidth;
  info.height = header->biHeight;
  info.framesPerSecond = PropertyDouble(magix::kPropertyFrameRate);
  const double displayAspect = CallOutside([&] { return output->DisplayAspect(); });
  info.pixelAspect = PixelAspect(displayAspect, header->biWidth, header->biHeight);
  info.one = 1.0f;
  info.flags = QlRenderFlag_Always;
  info.two = 2;
  info.position = position;
  // Takes the duration read by RefreshProjectInfo, negated: 5 becomes -5.
  info.time = -projectInfo_.duration;
  pass.info = &info;
  pass.effectKind = static_cast<QlEffectKind>(effectKind());
  return QlRunRenderPass(lib, instance_, pass) ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------
// The edit

HRESULT T_MagixEffect::EditEffect(int32_t mode, void*) {
  if (mode != 0) return E_NOTIMPL;
  return seh_ns::CalledOperation(E_FAIL, [&] { return EditEffectWork(); });
}

HRESULT T_MagixEffect::EditEffectWork() {
  const T_QlLib& lib = QlLibForEdit();
  // Travels beside the lambda, whose own answer only tells whether it ran to its end. A refused
  // edit therefore still returns true in there.
  HRESULT result = E_FAIL;
  if (!MagixEntry(false, [&] {
        QlGuiHandle gui = lib.Call(&QlEntryTable::Ql_NewGui);
        if (!gui) {
          result = E_NOTIMPL;
          return true;
        }
        // The gui has to outlive RunEditSession, which still compares and applies it after the
        // dialog has closed.
        const T_OnLeave freeGui([&] { lib.Call(&QlEntryTable::Ql_Free_g, gui); });
        lib.Call(&QlEntryTable::Ql_SetLink_gh, gui, instance_);
        HWND parent = nullptr;
        if (windowService_) CallOutside([&] { return windowService_->ParentWindow(&parent); });
        result = RunEditSession(gui, parent);
        return true;
      })) {
    // A fault inside the dialog must not keep every later render away (a
    // host that raised has left through the session's own scope already).
    if (gui_) gEditOpen = 0;
    gui_ = nullptr;
    result = E_FAIL;
  }
  return result;
}

HRESULT T_MagixEffect::RunEditSession(QlGuiHandle gui, HWND parent) {
  const T_QlLib& lib = QlLibForEdit();
  // gEditOpen is shared by the effects, so a second edit is turned away while one is open, with
  // the same answer as an edit that changed nothing.
  if (gEditOpen || !frameService_ || !stateObject_) return S_FALSE;
  lib.SetEffectKind(effectKind());
  if (!LoadStateBlob() || !LoadInstanceProject(lib)) return S_FALSE;

  int32_t first = 0;
  int32_t second = 0;
  {
    // The images held for the dialog go back, and renders come back once
    // the dialog was open, however the session ends.
    const T_OnLeave leave([this] {
      for (T_ComRef<magix::IBitmap>& image : editImages_) image.reset();
      // gui_ is set only once this session has opened the edit. A session that ends earlier, for
      // example because a property call raised, leaves the flag alone.
      if (gui_) gEditOpen = 0;
      gui_ = nullptr;
    });

    QlEditInfo info = {};
    info.parent = parent;
    PropertySize(&info.width, &info.height);
    // Rounds down to an even size: 1921 becomes 1920. A width of 1 becomes 0 and leads to the
    // fallback below.
    info.width &= ~1;
    info.height &= ~1;
    info.pixelAspect = PropertyDouble(magix::kPropertyDisplayAspect);
    info.framesPerSecond = PropertyDouble(magix::kPropertyFrameRate);
    editFrameRate_ = info.framesPerSecond;
    editLength_ = PropertyInt(magix::kPropertyLength);
    info.duration = editLength_;
    if (info.width == 0 || info.height == 0) {
      // The first source's opening frame supplies the size and aspect the host did not give.
      // editImages_ keeps the reference, so nothing is released here.
      if (magix::IBitmap* image = GetSourceFrame(0.0, 0)) {
        if (const BITMAPINFOHEADER* header = CallOutside([&] { return image->ColorHeader(); })) {
          info.width = header->biWidth;
          info.height = header->biHeight;
        }
        info.pixelAspect = CallOutside([&] { return image->DisplayAspect(); });
      }
    }
    // From display aspect to pixel aspect: 1.778 at 1920 x 1080 gives 1.0. An unknown aspect of 0
    // is left as it is.
    if (info.width > 0 && info.height > 0 && info.pixelAspect > 0.01)
      info.pixelAspect *= static_cast<double>(info.height) / info.width;
    // From frames to seconds: 250 frames at 25 per second last 10. Without a usable rate the value
    // remains a frame count.
    if (info.framesPerSecond > 0.01) info.duration /= info.framesPerSecond;

    // Set before gEditOpen, because both clean-up paths clear that flag only when gui_ is set.
    gui_ = gui;
    gEditOpen = 1;
    // Registers this effect as the context, which comes back in each image request. It follows the
    // timing fields set above, since the callback answers from them.
    lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui, int32_t{2}, static_cast<const void*>(nullptr),
             &T_MagixEffect::EditImageCallback, static_cast<void*>(this));
    // Keeps the host's window from taking input while the dialog runs. It is enabled again before
    // it is activated.
    EnableWindow(parent, FALSE);
    // Taken before and after the dialog: equal numbers mean the edit changed nothing, and nothing
    // is stored.
    first = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui);
    lib.Call(&QlEntryTable::Ql_DoEdit_ga, gui, static_cast<const QlEditInfo*>(&info));
    second = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui);
    EnableWindow(parent, TRUE);
    SetActiveWindow(parent);
    // Takes the callback out again, as it holds a plain pointer to this effect.
    lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui, int32_t{2}, static_cast<const void*>(nullptr),
             QlImageCallback{}, static_cast<void*>(nullptr));
  }

  if (first == second) return S_FALSE;
  // Must come before SaveStateBlob, which reads the project from the instance and not from the
  // gui.
  lib.Call(&QlEntryTable::Ql_Apply_g, gui);
  projectInfoValid_ = false;
  // The host keeps what it stored before: telling it of a change it cannot
  // keep would lose the edit without a word.
  return SaveStateBlob(lib) ? S_OK : E_FAIL;
}

magix::IBitmap* T_MagixEffect::GetSourceFrame(double time, int32_t input) {
  // The end itself is pulled just inside the effect: frame 100 of 100 asks for 0.999.
  if (time >= 1.0) time = 0.999;
  // Any input other than 0 means the second slot. The host counts its sources from 1, hence slot +
  // 1 in the call.
  const int32_t slot = input == 0 ? 0 : 1;
  magix::IBitmap* image = nullptr;
  if (!frameService_ || FAILED(CallOutside([&] { return frameService_->SourceImage(slot + 1, 0, &time, &image); })) ||
      !image)
    return nullptr;
  // Takes over the reference and lets go of the slot's previous image. The returned pointer is
  // only borrowed: it lasts until the next frame for this slot or the end of the session.
  editImages_[slot].reset(image);
  return image;
}

int32_t T_MagixEffect::EditImageCallback(QlImageRequest* request) {
  if (!request) return 0;
  auto* effect = static_cast<T_MagixEffect*>(request->context);
  // The dialog calls back into the plug-in: a fault in here, or a host that
  // raised, answers "no frame".
  return MagixEntry(int32_t{0}, [&] { return effect->AnswerImageRequest(request); });
}

int32_t T_MagixEffect::AnswerImageRequest(QlImageRequest* request) {
  // Repeats the rate and length read when the session began, so the dialog sees the same timing
  // throughout.
  if (request->request == QlRequest_Timing) {
    auto* timing = static_cast<QlTimingAnswer*>(request->answer);
    timing->framesPerSecond = editFrameRate_;
    timing->length = editLength_;
    return 1;
  }
  if (request->request != QlRequest_Frame) return 0;
  auto* desc = static_cast<QlImageDesc*>(request->answer);
  const auto* parameters = static_cast<const QlFrameRequest*>(request->parameters);
  // Cleared before the host is asked, so a request that finds no image leaves an empty description
  // behind.
  memset(desc, 0, sizeof(*desc));
  // A filter answers each input from its single source, while the description below keeps the
  // input number the dialog asked for.
  const int32_t input = filter() ? 0 : parameters->input;
  // An effect without a length has no place to divide by: its start.
  const double time = editLength_ > 0 ? static_cast<double>(parameters->frame) / editLength_ : 0.0;
  magix::IBitmap* image = GetSourceFrame(time, input);
  if (!image) return 0;
  FillImageDesc(desc, parameters->input, image, true);
  return 1;
}

}  // namespace magix_ns
