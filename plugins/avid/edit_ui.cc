/*
 * Runs the modal edit of an effect. Edit loads the effect's parameters into a support library
 * instance, links a gui to it, opens the dialog and saves the parameters if the gui's generation
 * changed. While the dialog is open the library calls back for source frames and on changes, and
 * the callbacks work from the fields Edit filled in beforehand. The effect mutex covers the setup
 * and the save but not the dialog.
 */
#include "edit_ui.h"

#include "base/seh.h"
#include "definitions.h"
#include "image_desc.h"
#include "qllib/ql_common.h"
#include "base/export_boundary.h"

namespace avid_ns {
namespace {

constexpr int32_t kProjectInfoMask = 15;

// Clears the process-wide running edit and the edit-running byte on every way
// out of the edit.
class T_RunningEdit {
 public:
  explicit T_RunningEdit(avx2::IEffectContext* context) { gRunningEdit = context; }
  ~T_RunningEdit() {
    gRunningEdit = nullptr;
    gEditRunning = 0;
  }
  T_RunningEdit(const T_RunningEdit&) = delete;
  T_RunningEdit& operator=(const T_RunningEdit&) = delete;
};

// Both the class and the title must match for the window to be found. Otherwise the foreground
// window serves as parent, and Windows may answer null for that too.
HWND EditParent() {
  HWND parent = FindWindowA("AvidEditorMainWndClass", "Media Composer Adrenaline");
  return parent ? parent : GetForegroundWindow();
}

}  // namespace

T_AvxEditUI::T_AvxEditUI(IUnknown* outer, int32_t effectKind)
    : T_AvxObject<avx2::IEditUI>(avx2::kIID_EditUI, outer), effectKind_(effectKind) {}

// The order counts: the preview is ended before its reference goes, the gui is freed before the
// instance it is linked to, and the library is released last because both frees call into it. The
// preview's End is called through TryOutside since nothing may be thrown out of a destructor.
T_AvxEditUI::~T_AvxEditUI() {
  if (preview_) TryOutside([&] { return preview_->End(); });
  preview_.reset();
  ReleaseSourceImages();
  if (gAvxMutex.TryEnter(INFINITE)) {
    if (gui_) QlLib().Call(&QlEntryTable::Ql_Free_g, gui_);
    if (instance_) QlLib().Call(&QlEntryTable::Ql_Free_h, instance_);
    if (bound_) QlLib().ReleaseSupportLibrary();
    gAvxMutex.Leave();
  }
}

void T_AvxEditUI::SetHost(IUnknown* host) { host_ = T_ComRef<IUnknown>::Retain(host); }

void T_AvxEditUI::ReleaseSourceImages() {
  for (SourceImage& source : sources_) source.Clear();
}

AvxResult T_AvxEditUI::RunEditSession(avx2::IEffectContext* context, avx2::ITimeObject* position) {
  if (!context || !position) return avx2::kAvxBadArgument;
  // A second request while a dialog is open answers success without opening another.
  if (gRunningEdit) return avx2::kAvxOk;
  // The running mark ends after the edit's guard, whatever it answered.
  return seh_ns::CalledOperation(avx2::kAvxFailed, [&] {
    T_RunningEdit running(nullptr);
    return AvxGuarded(avx2::kAvxFailed, [&] { return Edit(context, position); });
  });
}

// Long on purpose: the effect mutex is taken twice around the dialog and
// left on each return; in one body every path that holds it can be seen.
AvxResult T_AvxEditUI::Edit(avx2::IEffectContext* context, avx2::ITimeObject* position) {
  // The preview object is kept from one edit to the next. If the host can't make one, this throws
  // and the edit ends before the mutex is taken.
  if (!preview_ && host_)
    CreateHostObject(host_.get(), avx2::kCLSID_EditPreview, avx2::kIID_EditPreview, preview_.outVoid());
  int32_t width = 0;
  int32_t height = 0;
  double displayAspect = 0.0;
  int32_t inputs = 0;
  // The answers of these calls are not looked at. The locals start at 0, so a value the host did
  // not write stays 0, and the divisions below test for that.
  CallOutside([&] { return context->Width(&width); });
  CallOutside([&] { return context->Height(&height); });
  CallOutside([&] { return context->DisplayAspect(&displayAspect); });
  CallOutside([&] { return context->LengthInFrames(&length_); });
  CallOutside([&] { return context->FrameRate(&frameRate_); });
  CallOutside([&] { return context->NumberOfInputs(&inputs); });
  double positionFrames = 0.0;
  CallOutside([&] { return position->Position(&positionFrames); });

  QlEditInfo info = {};
  info.parent = EditParent();
  width_ = width;
  height_ = height;
  inputs_ = inputs;
  if (!gAvxMutex.TryEnter(INFINITE)) return avx2::kAvxBusy;
  // Without the support library the edit ends quietly with success and no dialog. bound_ tells the
  // destructor whether there is a library reference to give back.
  if (!EnsureSupportLibrary(&bound_)) {
    gAvxMutex.Leave();
    return avx2::kAvxOk;
  }
  if (!instance_) instance_ = QlLib().Call(&QlEntryTable::Ql_NewInstance);
  if (!gui_) gui_ = QlLib().Call(&QlEntryTable::Ql_NewGui);
  // The kind goes first: a default project is the kind's own.
  QlLib().SetEffectKind(effectKind_);
  LoadEffectParameters(instance_, context, &cache_);
  QlLib().Call(&QlEntryTable::Ql_SetLink_gh, gui_, instance_);
  QlPrjInfo projectInfo = {};
  QlRefreshProjectInfo(QlLib(), instance_, &projectInfo, kProjectInfoMask);
  if (projectInfo.mask == 0) projectInfo = QlPrjInfo();

  info.optionA = 1;
  info.framesPerSecond = frameRate_;
  // For 720 by 576 shown at 4:3 this is 1.3333 * 576 / 720, about 1.067.
  info.pixelAspect = width != 0 ? displayAspect * height / width : 0.0;
  pixelAspect_ = info.pixelAspect;
  // The time of the last frame, counting from 0: 101 frames at 25 a second give 4.0 seconds.
  info.duration = frameRate_ != 0.0 ? (length_ - 1) / frameRate_ : 0.0;
  info.width = width;
  info.height = height;
  info.optionB = projectInfo.flags2 | 0x1;
  previewTime_ = frameRate_ != 0.0 ? positionFrames / frameRate_ : 0.0;
  // The callback is registered for three types but acts on type 1 alone. The library keeps `this`,
  // so the object has to outlive the dialog.
  for (int32_t type : {4, 2, 1})
    QlLib().Call(&QlEntryTable::Ql_SetNotify_gaia, gui_, QlNotifyCallback{&EditNotifyCallback}, type,
                 static_cast<void*>(this));
  const int32_t generationBefore = QlLib().Call(&QlEntryTable::Ql_GetGernerationID_g, gui_);
  // Left before the dialog opens, because the dialog lasts as long as the user wants and other
  // threads that wait for the mutex without limit would be stuck until it closed.
  gAvxMutex.Leave();
  // Serves the calls made here without the mutex; those made under it go through QlLib().
  const T_QlLib& lib = QlLibForModalDialog();

  T_RunningEdit running(context);
  // Renders and initialisations answer busy until the dialog has ended.
  gEditRunning = 1;
  // GetSourceImage and RenderEditPreview turn every request down while this is null.
  context_ = context;
  // A preview that fails to start, or raises there, is done without.
  if (preview_ && TryOutside([&] { return preview_->Start(0, 0, 0, 0, 0); }) != avx2::kAvxOk) {
    preview_.reset();
    info.optionC &= ~0x2;
  } else {
    info.optionC |= 0x2;
  }
  if (inputs > 0)
    lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui_, int32_t{2}, static_cast<const void*>(nullptr),
             QlImageCallback{&EditImageCallback}, static_cast<void*>(this));
  QlRunModalEdit(lib, gui_, info, false);
  // The handler is taken away before the images are released, since a late request would fill
  // sources_ again.
  lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui_, int32_t{2}, static_cast<const void*>(nullptr),
           QlImageCallback{}, static_cast<void*>(nullptr));
  ReleaseSourceImages();

  const int32_t generationAfter = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui_);
  gEditRunning = 0;
  // An unchanged generation means nothing to save, so the stored parameters stay untouched.
  // Otherwise the gui is applied first, because the save works from instance_.
  if (generationAfter != generationBefore) {
    if (!gAvxMutex.TryEnter(INFINITE)) return avx2::kAvxBusy;
    QlLib().Call(&QlEntryTable::Ql_Apply_g, gui_);
    SaveEffectParameters(instance_, context, &cache_);
    gAvxMutex.Leave();
  }
  BumpDataID(context);
  if (preview_) TryOutside([&] { return preview_->End(); });
  context_ = nullptr;
  return avx2::kAvxOk;
}

// Keeps one image for each of the two inputs, so repeated requests for the same frame need no host
// call. Frames past the end give the last one: with a length of 100, frame 120 becomes 99.
bool T_AvxEditUI::GetSourceImage(int32_t frame, int32_t input) {
  if (input > 1 || input < 0 || !context_) return false;
  if (length_ > 0 && frame > length_ - 1) frame = length_ - 1;
  SourceImage& source = sources_[input];
  if (source.image && source.frame == frame && source.input == input) return true;
  source.Clear();
  // Asked from the support library's callbacks: a host call that raised
  // answers false as one that failed.
  T_ComRef<avx2::IInputClip> clip;
  if (TryOutside([&] { return context_->InputClip(input, avx2::kInputClipA, avx2::kInputClipB, clip.out()); }) !=
          avx2::kAvxOk ||
      !clip)
    return false;
  if (TryOutside([&] { return clip->FrameImage(frame, 1, 4, source.image.out()); }) != avx2::kAvxOk || !source.image)
    return false;
  if (TryOutside([&] { return source.image->Layout(source.layout.out()); }) != avx2::kAvxOk) return false;
  source.frame = frame;
  source.input = input;
  return true;
}

int32_t T_AvxEditUI::EditImageCallback(QlImageRequest* request) {
  return GuardedEntry(gAvxMutex, int32_t{0}, [&]() -> int32_t {
    if (!request || !request->context || !request->answer) return 0;
    auto* self = static_cast<T_AvxEditUI*>(request->context);
    if (request->request == QlRequest_Timing) {
      auto* answer = static_cast<QlTimingAnswer*>(request->answer);
      answer->framesPerSecond = self->frameRate_;
      answer->length = self->length_ * self->frameRate_;
      return 1;
    }
    if (request->request != QlRequest_Frame || !request->parameters) return 0;
    const auto* frame = static_cast<const QlFrameRequest*>(request->parameters);
    int32_t input = frame->input;
    const int32_t number = static_cast<int32_t>(frame->frame);
    if (!self->GetSourceImage(number, input)) {
      // When the second input has no image, the first one's image at the same frame stands in, and
      // `input` becomes 0 so that the description below uses that source.
      if (input != 1 || !self->GetSourceImage(number, 0)) return 0;
      input = 0;
    }
    auto* answer = static_cast<QlImageDesc*>(request->answer);
    const std::optional<QlImageDesc> desc = DescribeInput(self->sources_[input].image.get(), input);
    if (!desc) return 0;
    // Only these five fields are written; the rest of the answer stays as the library passed it.
    // The pixels are handed over by pointer, so sources_ must go on holding the image after the
    // return.
    answer->pixels = desc->pixels;
    answer->stride = desc->stride;
    answer->width = desc->width;
    answer->height = desc->height;
    answer->format = desc->format;
    return seh_ns::ReadableBytes(answer->pixels, 4) ? 1 : 0;
  });
}

int32_t T_AvxEditUI::EditNotifyCallback(QlNotify* notify) {
  return GuardedEntry(gAvxMutex, int32_t{0}, [&]() -> int32_t {
    if (!notify || notify->type != 1 || !notify->context) return 0;
    auto* self = static_cast<T_AvxEditUI*>(notify->context);
    if (!gAvxMutex.TryEnter(INFINITE)) return 0;
    QlLib().Call(&QlEntryTable::Ql_Apply_g, self->gui_);
    gAvxMutex.Leave();
    // The preview shows the position at which the edit was opened. The mutex is left first because
    // RenderEditPreview takes it for itself.
    self->RenderEditPreview(self->previewTime_);
    return 0;
  });
}

// The frame at `seconds` rendered into the host's preview while the dialog
// is open.
void T_AvxEditUI::RenderEditPreview(double seconds) {
  if (!preview_ || !context_ || width_ <= 0 || height_ <= 0) return;
  if (!gAvxMutex.TryEnter(INFINITE)) return;
  // The fraction is cut off: 2.5 seconds at 25 frames a second is 62.5 and gives frame 62.
  const auto frame = static_cast<int32_t>(static_cast<uint32_t>(frameRate_ * seconds));
  const bool two = inputs_ > 1 && GetSourceImage(frame, 1);
  if (!GetSourceImage(frame, 0)) {
    gAvxMutex.Leave();
    return;
  }
  // Four bytes a pixel, matching the stride below; 720 by 576 needs 1658880. The factors are
  // widened first so that the product is not formed in int, and the buffer only ever grows.
  const size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
  if (previewBuffer_.size() < size) previewBuffer_.resize(size);
  const std::optional<QlImageDesc> input0 = DescribeInput(sources_[0].image.get(), 0);
  // The pass takes two inputs in any case, so without a second image the first is described again
  // as input 1.
  const std::optional<QlImageDesc> input1 = DescribeInput(sources_[two ? 1 : 0].image.get(), 1);
  if (!input0 || !input1) {
    gAvxMutex.Leave();
    return;
  }
  QlImageDesc output = {};
  output.index = QlFormat_Yuv422;
  output.pixels = previewBuffer_.data();
  output.stride = width_ * 4;
  output.width = width_;
  output.height = height_;
  QlRenderInfo info = {};
  info.framesPerSecond = frameRate_;
  info.time = seconds;
  info.one = 1.0f;
  info.width = width_;
  info.height = height_;
  info.flags = 0x64;
  info.pixelAspect = static_cast<float>(pixelAspect_ * 2.0);
  info.two = 2;
  // The pass holds pointers to the locals above, which must therefore live until QlRunRenderPass
  // returns.
  QlRenderPass pass;
  pass.inputs[0] = &*input0;
  pass.inputs[1] = &*input1;
  pass.output = &output;
  pass.info = &info;
  pass.sendEffectKind = false;
  const int32_t rendered = QlRunRenderPass(QlLib(), instance_, pass);
  // Left before the host is called, so the host's drawing does not run under our lock.
  gAvxMutex.Leave();
  if (rendered != 0)
    TryOutside([&] { return preview_->PreviewImage(previewBuffer_.data(), width_, height_, width_ * 4, 8, 2); });
}

}  // namespace avid_ns
