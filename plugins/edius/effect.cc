/*
 * Makes, feeds and frees the effect object that the host renders with. CreateInstanceImpl binds
 * the support library, makes a library instance and reads the settings block. For a frame the host
 * then takes a slot, which loads the project if its information is not valid, sends the frame's
 * field calls to RenderImpl and gives the slot back. The field calls meet in the slot: the last
 * one renders for all of them and wakes the others. Library calls are made under gPluginLock, and
 * a host that raises is turned into a C++ exception or an empty result.
 */
#include "effect.h"

#include <new>

#include "base/outside_call.h"
#include "cts_objects.h"
#include "edit_dialog.h"
#include "image_desc.h"
#include "qllib/ql_common.h"

namespace edius_ns {
namespace {

// A GDI object or screen device context released on every path.
struct BitmapHolder {
  // Null after a failed load; the destructor then does nothing.
  HBITMAP bitmap;
  ~BitmapHolder() {
    if (bitmap) DeleteObject(bitmap);
  }
};
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};

constexpr int kIconResource = 28003;

}  // namespace

// Null when memory runs out, so the caller must check. A kind other than the filter gives a
// transition.
CCtsSample* CCtsSample::New(EffectKind kind) {
  if (kind == kVideoFilter) return new (std::nothrow) CCtsSampleFilter;
  return new (std::nothrow) CCtsSampleTransition;
}

// The order matters: the dialog goes while the instance still exists, and the instance is freed
// while the library is still bound.
CCtsSample::~CCtsSample() {
  T_EntryLockScope lock(gPluginLock);
  if (dialog_) DestroyDialog();
  if (instance_) QlLib().Call(&QlEntryTable::Ql_Free_h, instance_);
  copyService_.reset();
  // Only an object set up by CreateInstanceImpl has bound the library. holdsLibrary_ keeps a
  // failed load from being paired with a release.
  if (madeByCreateInstance_) {
    QlLib().Call(&QlEntryTable::Ql_Flush);
    if (holdsLibrary_) QlLib().ReleaseSupportLibrary();
  }
}

// ---------------------------------------------------------------------------
// IUnknown

HRESULT CCtsSample::QueryInterfaceImpl(REFIID iid, void** out, void* info, void* video, void* renderer) {
  // The callers pass the three interface pointers in. An object not made by CreateInstanceImpl
  // answers only to IUnknown and the info interface, both with the same pointer, as COM asks of an
  // object's identity.
  if (!out) return E_POINTER;
  *out = nullptr;
  const GUID& videoIid = kind_ == kVideoFilter ? edius::kIID_PlugInVideoFilter : edius::kIID_PlugInVideoMixer;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, edius::kIID_PlugInInfo))
    *out = info;
  else if (madeByCreateInstance_ && IsEqualGUID(iid, edius::kIID_PlugInRenderer))
    *out = renderer;
  else if (madeByCreateInstance_ && IsEqualGUID(iid, videoIid))
    *out = video;
  else
    return E_NOINTERFACE;
  AddRefImpl();
  return S_OK;
}

ULONG CCtsSample::AddRefImpl() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG CCtsSample::ReleaseImpl() {
  // The count is kept in a local because references_ is gone once the object deletes itself below.
  const LONG count = InterlockedDecrement(&references_);
  // The last release frees the library's instance: a fault in there stays
  // in the plug-in.
  if (count == 0) NamedEntry("Release", S_OK, [this] {
      delete this;
      return S_OK;
    });
  return static_cast<ULONG>(count);
}

// ---------------------------------------------------------------------------
// Info

const wchar_t* CCtsSample::LongName() const {
  return kind_ == kVideoFilter ? L"Korval Mirelanta Filter" : L"Korval Mirelanta Transition";
}

const wchar_t* CCtsSample::ShortName() const {
  switch (kind_) {
    case kVideoFilter: return L"Mirelanta Filter";
    case kVideoTransition: return L"Mirelanta Transition";
  }
  return L"unknown";
}

// Loads the icon resource, has the host make a 32-bit image of the same size and lets GDI write
// straight into its pixels. The out pointer stays null until the last step has succeeded.
HRESULT CCtsSample::GetIconImpl(edius::IHostImage** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  edius::IHostServices* host = HostServices();
  if (!host) return E_FAIL;
  // With both sizes 0 and no default-size flag, LoadImage keeps the resource's own size, which is
  // read back below.
  BitmapHolder bitmap{static_cast<HBITMAP>(
      LoadImageW(PluginModule(), MAKEINTRESOURCEW(kIconResource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))};
  if (!bitmap.bitmap) return HRESULT_FROM_WIN32(GetLastError());
  BITMAP size = {};
  if (!GetObjectW(bitmap.bitmap, sizeof(size), &size)) return HRESULT_FROM_WIN32(GetLastError());

  // A host that raises ends the icon (T_OutsideException): the entry
  // answers its failure. What an out pointer received before the raise is
  // not taken.
  edius::IHostImageDescription* made = nullptr;
  HRESULT result = seh_ns::CallOutside([&] { return host->CreateImageDescription(&made); });
  // Takes ownership before the result is looked at, so an object handed out along with a failure
  // code is released too.
  const T_ComRef<edius::IHostImageDescription> description(made);
  if (FAILED(result)) return result;
  if (!made) return E_FAIL;
  // The setters' results are not looked at, but a raise in one of them still ends the function.
  seh_ns::CallOutside([&] { return made->SetSize(size.bmWidth, size.bmHeight); });
  seh_ns::CallOutside([&] { return made->SetBitsPerPixel(32); });
  seh_ns::CallOutside([&] { return made->SetPixelAspect(1, 1); });
  seh_ns::CallOutside([&] { return made->SetPixelFormat(edius::kFormatRGBA); });
  edius::IHostImage* icon = nullptr;
  result = seh_ns::CallOutside([&] { return host->CreateImage(made, 1, &icon); });
  T_ComRef<edius::IHostImage> image(icon);
  if (FAILED(result)) return result;
  if (!icon) return E_FAIL;
  uint8_t* pixels = seh_ns::CallOutside([&] { return icon->Pixels(); });
  if (!pixels) return E_OUTOFMEMORY;

  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(header.bmiHeader);
  header.bmiHeader.biWidth = size.bmWidth;
  header.bmiHeader.biHeight = -size.bmHeight;  // top row first
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  ScreenDc screen;
  // GDI writes 32-bit rows without padding, so a width of 33 pixels takes 132 bytes a row. The
  // return value is the number of rows copied, and 0 means failure.
  if (!GetDIBits(screen.dc, bitmap.bitmap, 0, static_cast<UINT>(size.bmHeight), pixels, &header, DIB_RGB_COLORS))
    return E_FAIL;
  *out = image.Take();
  return S_OK;
}

// Called on the object the host already has, which supplies only the kind; all the state set here
// belongs to the new effect.
HRESULT CCtsSample::CreateInstanceImpl(edius::IHostMemory* settings, uint64_t context, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CCtsSample* effect = New(kind_);
  if (!effect) return E_OUTOFMEMORY;
  // The creator's reference, held while the effect is set up.
  const T_ComRef<IUnknown> held(effect->Self());
  {
    // This inner scope ends before held can let go of the effect, whose destructor enters the lock
    // itself.
    T_EntryLockScope lock(gPluginLock);
    T_QlLib& lib = QlLib();
    // A failed load does not end the creation. An effect left without an instance answers
    // E_POINTER when a slot is asked for.
    effect->holdsLibrary_ = lib.LoadSupportLibrary() != 0;
    lib.SendAfterBindSettings(QlHost_Edius);
    effect->instance_ = lib.Call(&QlEntryTable::Ql_NewInstance);
    // Must be set before the query below, which refuses the renderer interface without it.
    effect->madeByCreateInstance_ = 1;
    effect->context_ = context;
    if (settings) {
      effect->LoadSettingsBlock(settings);
    } else {
      effect->settings_.project.clear();
      effect->ClearFlag(kFlagProjectLoaded);
    }
  }
  IUnknown* const self = effect->Self();
  return seh_ns::CallOutside([&] { return self->QueryInterface(edius::kIID_PlugInRenderer, out); });
}

// ---------------------------------------------------------------------------
// Settings and the project

void CCtsSample::LoadSettingsBlock(edius::IHostMemory* settings) {
  // A host that raises ends CreateInstance: the new effect goes with it.
  const auto* bytes = static_cast<const uint8_t*>(seh_ns::CallOutside([&] { return settings->Bytes(); }));
  // Without bytes the host is not asked for a size, and the reader gets null and 0.
  const uint32_t size = bytes ? seh_ns::CallOutside([&] { return settings->Size(); }) : 0;
  ReadSettingsBlock(bytes, size, &settings_);
  // The instance may still hold another project; the cleared flag makes LoadInstanceProject hand
  // over this one.
  ClearFlag(kFlagProjectLoaded);
}

// Called with gPluginLock held. The information is marked invalid first, so each early return
// leaves it so and a render falls back on an empty project record.
void CCtsSample::LoadInstanceProject() {
  projectInfoValid_ = 0;
  if (!instance_) return;
  T_QlLib& lib = QlLib();
  lib.SetEffectKind(effectKind());
  // When the instance already has the project, only the information is fetched again.
  if (!(flags_ & kFlagProjectLoaded)) {
    const std::vector<uint8_t>& project = settings_.project;
    const int32_t loaded =
        project.empty() ? lib.Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0})
                        : lib.Call(&QlEntryTable::Ql_ObtainPrj_hai, instance_, static_cast<const void*>(project.data()),
                                   static_cast<int32_t>(project.size()));
    // The flag stays clear after a failed load, so the next slot taken outside an edit tries
    // again.
    if (!loaded) return;
    // Interlocked because AcquireRenderSlotImpl clears flags without holding gPluginLock.
    InterlockedOr(&flags_, kFlagProjectLoaded);
  }
  projectInfo_ = QlPrjInfo{};
  QlRefreshProjectInfo(lib, instance_, &projectInfo_, kProjectInfoMask);
  // An empty mask means that the library filled in nothing.
  projectInfoValid_ = projectInfo_.mask != 0 ? 1 : 0;
}

HRESULT CCtsSample::SaveSettingsBlockImpl(edius::IHostMemory** out) {
  T_EntryLockScope lock(gPluginLock);
  if (!out) return E_POINTER;
  *out = nullptr;
  edius::IHostServices* host = HostServices();
  if (!host) return E_FAIL;
  // A host that raises ends the save (T_OutsideException); the lock's
  // scope leaves it.
  edius::IHostMemory* made = nullptr;
  const HRESULT result = seh_ns::CallOutside([&] { return host->CreateMemory(&made); });
  T_ComRef<edius::IHostMemory> memory(made);
  if (FAILED(result)) return result;
  if (!made) return E_FAIL;
  // The size and the write below must see the same settings; the lock held since the top keeps the
  // project from changing length between them.
  const auto size = static_cast<uint32_t>(SettingsBlockSize(settings_));
  void* block = seh_ns::CallOutside([&] { return made->Allocate(size, 0); });
  if (!block) return E_OUTOFMEMORY;
  WriteSettingsBlock(settings_, static_cast<uint8_t*>(block));
  *out = memory.Take();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Render slots and the render

HRESULT CCtsSample::AcquireRenderSlotImpl(int32_t* slot) {
  if (!slot) return E_POINTER;
  // Slots are handed out in turn: if there were 4, a ring_ going from 5 to 6 would give slot 2.
  // Once the counter wraps past the largest LONG the remainder can be negative, which the range
  // check answers with E_FAIL.
  const LONG number = InterlockedIncrement(&ring_) % kRenderSlots;
  *slot = number;
  if (number < 0 || number >= kRenderSlots) return E_FAIL;
  ClearFlag(kFlagsClearedPerSlot);
  if (!instance_) return E_POINTER;
  // During an edit the dialog owns the library, so the project is left alone and the renders copy
  // their source instead.
  if (!gEditRunning) {
    T_EntryLockScope lock(gPluginLock);
    if (!projectInfoValid_) LoadInstanceProject();
  }
  // Waits for the slot's previous user, with kSlotBusyPolls sleeps at most and one last try after
  // them. gPluginLock has been left by now; a render that still has to finish in this slot needs
  // it.
  for (int poll = 0; !slots_[number].TryAcquire(); ++poll) {
    if (poll >= kSlotBusyPolls) return E_FAIL;
    Sleep(1);
  }
  return S_OK;
}

HRESULT CCtsSample::ReleaseRenderSlotImpl(int32_t slot) {
  if (slot < 0 || slot >= kRenderSlots) return E_FAIL;
  // The slot is free before the lock is entered, so a thread polling for it need not wait for
  // another slot's render.
  slots_[slot].Release();
  if (instance_) {
    T_EntryLockScope lock(gPluginLock);
    QlLib().Call(&QlEntryTable::Ql_ReleasePrj_h, instance_);
  }
  return S_OK;
}

// Each field call of a frame comes through here on its own thread. Arrive holds back all but the
// last; those that were waited for answer S_OK without looking at how the render went.
HRESULT CCtsSample::RenderImpl(const RenderCall& call) {
  if (call.slot < 0 || call.slot >= kRenderSlots) return E_FAIL;
  RenderSlot& slot = slots_[call.slot];
  // Used only for copies, which can do with either source; the render itself needs both.
  edius::IHostImage* const source = call.sourceA ? call.sourceA : call.sourceB;
  switch (slot.Arrive(call.order, call.destination)) {
    case RenderSlot::kReleased:
    case RenderSlot::kWaited:
      return S_OK;
    case RenderSlot::kTimedOut:
      // Out of the queue: no late render writes this destination.
      CopyThroughHost(call.destination, source, call.copyArgument);
      return S_OK;
    case RenderSlot::kLast:
      break;
  }
  // An exit that skips both this and the render must not be added after kLast: the other calls
  // would sit in the slot until they time out.
  auto wake = [&slot] {
    T_CriticalSectionLock hold(slot.lock());
    slot.WakeAll();
  };
  if (gEditRunning) {
    // The dialog owns the library: every call of the frame gets the source,
    // the waiting ones too, before they are woken.
    void* destinations[3] = {call.destination, nullptr, nullptr};
    {
      // The entries are read under the slot's lock but copied after it is left, since
      // CopyThroughHost enters gPluginLock and the render path takes that one first.
      T_CriticalSectionLock hold(slot.lock());
      for (int field = 0; field < 2; ++field) {
        RenderSlot::Call entry;
        // Skips destinations already listed. If field 0 brought X and this call, field 1, brought
        // Y, the list is Y, X, null; if both brought X it is X, null, null and one copy is made.
        if (slot.FieldCall(field, &entry) && entry.destination != destinations[0] &&
            entry.destination != destinations[1])
          destinations[field + 1] = entry.destination;
      }
    }
    for (void* destination : destinations)
      CopyThroughHost(static_cast<edius::IHostImage*>(destination), source, call.copyArgument);
    wake();
    return S_OK;
  }
  // A filter's single source therefore has to arrive here as both.
  if (!call.sourceA || !call.sourceB) {
    wake();
    return E_POINTER;
  }
  // Lock order: the plug-in lock first, then the slot's. Destruction runs the other way, so the
  // slot is left before the plug-in lock.
  T_EntryLockScope lock(gPluginLock);
  const RenderSlotFrame frame(slot);
  // A fault in the frame's render is reported and answered as a failure; a
  // host that raised in one of its images is answered so too, caught inside
  // the guard (whose filter would take our exception for a fault). Either
  // way the frame's calls are woken and both locks are left.
  return GuardedEntry(gPluginLock, E_FAIL, [&] {
    gPluginLock.AssertHeld();
    try {
      return RenderFrame(call, slot);
    } catch (const seh_ns::T_OutsideException&) {
      return E_FAIL;
    }
  });
}

// Long on purpose: one pass over the host's frame under the slot's lock,
// each step reading the host images and sizes the steps before fetched.
HRESULT CCtsSample::RenderFrame(const RenderCall& call, RenderSlot& slot) {
  slot.lock().AssertHeld();
  edius::IHostImage* const destination = call.destination;
  // Zeros stay if the host fills nothing in, and lead to the fallbacks for rate and aspect below.
  int32_t aspectNumerator = 0, aspectDenominator = 0, rateNumerator = 0, rateDenominator = 0;
  seh_ns::CallOutside([&] { return destination->GetPixelAspect(&aspectNumerator, &aspectDenominator); });
  seh_ns::CallOutside([&] { return destination->GetFrameRate(&rateNumerator, &rateDenominator); });

  const QlPrjInfo project = projectInfoValid_ ? projectInfo_ : QlPrjInfo{};
  // A project bit counts only when both words have it: 0x10 with 0 does not split the fields, 0x10
  // with 0x10 does.
  auto both = [&project](int32_t bit) { return (project.flags & bit) && (project.flags2 & bit); };
  const bool splitA = both(0x10);
  const bool splitB = both(0x20);

  QlRenderInfo info = {};
  info.flags = QlRenderFlag_Always;
  info.two = 2;
  // 30000 over 1001 gives about 29.97; a denominator of 0 gives 25.
  info.framesPerSecond = rateDenominator > 0 ? static_cast<double>(rateNumerator) / rateDenominator : 25.0;
  info.one = 1.0f;
  if (both(0x4)) info.flags |= QlRenderFlag_Ofx;

  QlImageDesc inputs[2];
  QlImageDesc output;
  DescribeHostImage(call.sourceA, false, 0, false, &inputs[0]);
  DescribeHostImage(call.sourceB, false, 1, false, &inputs[1]);
  DescribeHostImage(destination, true, 0, false, &output);
  info.width = output.width;
  info.height = output.height;

  // The later line wins: 1.0, then the project's aspect, then the host's ratio. 12 over 11 gives
  // about 1.09, while a host ratio with denominator 1 leaves the project's value in place.
  double aspect = 1.0;
  if (project.aspect > 0) aspect = project.aspect;
  if (aspectDenominator > 1) aspect = static_cast<double>(aspectNumerator) / aspectDenominator;
  info.pixelAspect = static_cast<float>(aspect);

  if (dialog_) dialog_->KeepSources(call.sourceA, call.sourceB);

  bool failed = false;
  bool firstPass = true;
  edius::IHostImage* lastDestination = nullptr;
  // Goes by field number, not by order of arrival. A call that timed out has left the queue and is
  // skipped, so the late partner still gets its own pass.
  for (int field = 0; field < 2; ++field) {
    RenderSlot::Call entry;
    if (!slot.FieldCall(field, &entry)) continue;
    const int32_t calls = CallCount(entry.order);
    const int32_t index = FieldIndex(entry.order);
    // 0 and 1 name the field, 2 a whole picture. Index 1 of 2 calls gives 1; a frame of one call
    // gives 2.
    const int32_t parity = calls < 2 || index >= calls ? 2 : index % 2;
    auto* entryDestination = static_cast<edius::IHostImage*>(entry.destination);

    // Counted in half frames so that a field can sit between two frames: frame 10 of 50 is 20/100,
    // or 0.2. A length of 0 keeps the denominator at 1 and so avoids dividing by zero.
    double numerator = 0.0, denominator = 1.0;
    if (call.length == 0) {
      info.time = -1.0;
    } else {
      numerator = 2.0 * call.frame;
      denominator = 2.0 * call.length;
      info.time = -project.duration;
    }
    bool only = !splitA;
    if (splitA) {
      const int32_t order = seh_ns::CallOutside([&] { return entryDestination->FieldOrder(); });
      // With order 0 the second field is half a frame later, 21/100 or 0.21 in the example above;
      // with order 1 it is the first field that moves. Order 2 makes this pass the only one.
      if ((order == 0 && parity != 0) || (order == 1 && parity != 1)) numerator += 1.0;
      if (order == 2) only = true;
    }
    info.position = numerator / denominator;
    // info is reused by the second pass, so the first one's field bits must go: without this, 0x54
    // would turn into 0x5C instead of 0x58.
    info.flags &= ~0x1C;
    if (!only) info.flags |= parity == 0 ? QlRenderFlag_FieldFirst : parity == 1 ? QlRenderFlag_FieldSecond : 0;
    // Here the sources are described as single fields and the flags fall back from 0x54 to 0x40.
    // The descriptions are changed in place and serve both passes, so it is done once: 4 rows
    // become 2 and stay 2.
    if (splitB && (info.flags & 0x10)) {
      info.flags &= ~0x1C;
      if (firstPass) {
        QlDescribeOneField(&inputs[0]);
        QlDescribeOneField(&inputs[1]);
      }
    }
    firstPass = false;
    gLastRender() = LastRender{output.width, output.height, info.framesPerSecond, aspect};

    // The render thread holds the lock (REQUIRES): the pass needs no level
    // of its own.
    QlRenderPass pass;
    pass.inputs[0] = &inputs[0];
    pass.inputs[1] = &inputs[1];
    pass.output = &output;
    pass.info = &info;
    pass.effectKind = static_cast<QlEffectKind>(effectKind());
    pass.stopOnRefusal = true;
    pass.renderWithArgument = true;
    // A failure does not stop the loop; the other field still gets its pass.
    if (!QlRunRenderPass(QlLib(), instance_, pass)) failed = true;
    lastDestination = entryDestination;
    if (only) break;
  }
  // One copy is made even if both passes failed, and the host gets S_OK. CopyThroughHost enters
  // gPluginLock again on this thread, which already holds it.
  if (failed) CopyThroughHost(lastDestination, call.sourceA, call.copyArgument);
  return S_OK;
}

// The copy's answer is never examined: a host that raises in the service's
// query leaves the service missing, and one that raises in the copy leaves
// the destination as it was.
void CCtsSample::CopyThroughHost(edius::IHostImage* destination, edius::IHostImage* source, int64_t copyArgument) {
  // Null destinations are expected: the edit path passes its unused list entries.
  if (!destination || !source || !madeByCreateInstance_) return;
  T_ComRef<edius::ICopyService> copy;
  {
    T_EntryLockScope lock(gPluginLock);
    // Marked before asking, so a host without the service, or one that raises, is asked once and
    // not at every frame.
    if (!copyServiceAsked_) {
      copyServiceAsked_ = 1;
      edius::IHostServices* host = HostServices();
      IUnknown* const owner = RendererInterface();
      const uint64_t context = context_;
      void* service = nullptr;
      if (host && SUCCEEDED(seh_ns::TryOutside([&] {
                    return host->QueryService(owner, context, edius::kSID_Copy, &service);
                  }).value_or(E_FAIL)))
        copyService_.reset(static_cast<edius::ICopyService*>(service));
    }
    // A reference of its own keeps the service alive after the lock scope ends, so the copy needs
    // no lock taken here.
    copy = T_ComRef<edius::ICopyService>::Retain(copyService_.get());
  }
  edius::ICopyService* const service = copy.get();
  if (service) seh_ns::TryOutside([&] { return service->Copy(source, copyArgument, destination, copyArgument, 3); });
}

// ---------------------------------------------------------------------------
// The renderer's questions about the edit

HRESULT CCtsSample::HasEditImpl() {
  T_EntryLockScope lock(gPluginLock);
  return dialog_ ? S_OK : E_FAIL;
}

HRESULT CCtsSample::EditStartedImpl() {
  T_EntryLockScope lock(gPluginLock);
  // S_FALSE is a success code, so a caller must compare with S_OK; SUCCEEDED is true for both
  // answers.
  return dialog_ && dialog_->started() ? S_OK : S_FALSE;
}

}  // namespace edius_ns
