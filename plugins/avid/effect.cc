/*
 * Renders one frame by gathering the host's time, images and sizes, then handing them to the
 * support library as image records and a render info. InitializeEffect has to come first, since it
 * binds the library and makes the instance without which a render fails. Render reloads the
 * project only when its ids differ from the cache, and it reads the project info anew after such a
 * load. ResetEffect drops the instance together with everything cached for it. Library handles and
 * caches are touched under gAvxMutex, and both initialisation and rendering answer busy while an
 * edit runs.
 */
#include "effect.h"

#include "image_desc.h"
#include "qllib/ql_common.h"

namespace avid_ns {
namespace {

constexpr int32_t kProjectInfoMask = 15;

// The render's field flags: which field the frame is, from the output's field
// mode and whether its parity is the one the host asks for.
bool FieldFlags(int32_t mode, bool sameParity, int32_t* flags) {
  // Mode 0 is known and adds no flag; a false answer means an unknown mode, such as 3 or 8, and
  // leaves the flags as they were.
  if (mode == 0) return true;
  if (mode == 1) {
    *flags |= sameParity ? 0x14 : 0x18;
    return true;
  }
  // These modes set bit 0x20 where mode 1 sets 0x10; Render tests 0x20 later to double the pixel
  // aspect. The low bits, 4 or 8, carry the parity in both cases.
  if (mode == 2 || (mode >= 4 && mode <= 7)) {
    *flags |= sameParity ? 0x24 : 0x28;
    return true;
  }
  return false;
}

// A render has no answer without its images: an image that raised ends it
// as any other host call that raised.
QlImageDesc DescribedOrThrow(const std::optional<QlImageDesc>& desc) {
  if (!desc) throw seh_ns::T_OutsideException();
  return *desc;
}

}  // namespace

T_AvxEffect::T_AvxEffect(IUnknown* outer, int32_t effectKind)
    : T_AvxObject<avx2::IEffect>(avx2::kIID_Effect, outer), effectKind_(effectKind) {}

T_AvxEffect::~T_AvxEffect() {
  if (gAvxMutex.TryEnter(INFINITE)) {
    // The instance is freed through the library's own entry, so this has to come before the
    // binding is released.
    if (instance_) QlLib().Call(&QlEntryTable::Ql_Free_h, instance_);
    if (bound_) QlLib().ReleaseSupportLibrary();
    gAvxMutex.Leave();
  }
}

void T_AvxEffect::SetHost(IUnknown* host) { host_ = T_ComRef<IUnknown>::Retain(host); }

AvxResult T_AvxEffect::ResetEffect(avx2::IEffectContext* context) {
  if (!context) return avx2::kAvxBadArgument;
  return AvxGuarded(avx2::kAvxFailed, [&] {
    if (!gAvxMutex.TryEnter(INFINITE)) return avx2::kAvxBusy;
    if (instance_) QlLib().Call(&QlEntryTable::Ql_Free_h, instance_);
    instance_ = nullptr;
    // The cache must go with the instance. If it still held DataID 5 and the host also stored 5,
    // the next load would answer kUnchanged and a new instance would never get the project.
    cache_ = T_ProjectCache();
    projectInfo_ = QlPrjInfo();
    gAvxMutex.Leave();
    return avx2::kAvxOk;
  });
}

AvxResult T_AvxEffect::InitializeEffect([[maybe_unused]] avx2::IEffectContext* context) {
  return AvxGuarded(avx2::kAvxFailed, [&] {
    if (!gAvxMutex.TryEnter(kAvxBusyWait)) return avx2::kAvxBusy;
    // Tested with the mutex held; each return from here on has to leave it by hand.
    if (gEditRunning) {
      gAvxMutex.Leave();
      return avx2::kAvxBusy;
    }
    // An instance that exists is kept, so a repeated call is harmless to it. When the library
    // cannot be bound the answer is still kAvxOk, but the instance stays null and a later render
    // answers kAvxFailed.
    if (EnsureSupportLibrary(&bound_) && !instance_) instance_ = QlLib().Call(&QlEntryTable::Ql_NewInstance);
    gAvxMutex.Leave();
    return avx2::kAvxOk;
  });
}

AvxResult T_AvxEffect::RenderFrame(avx2::IEffectContext* context, [[maybe_unused]] void* unused1,
                                   [[maybe_unused]] void* unused2, avx2::IFrameObject* frame,
                                   [[maybe_unused]] void* unused3, avx2::ITimeObject* time,
                                   avx2::IOutputHolder* output) {
  if (!context || !frame || !time || !output) return avx2::kAvxBadArgument;
  return AvxGuarded(avx2::kAvxFailed, [&] { return Render(context, frame, time, output); });
}

// The line is a note to the host: a logger that raised costs the note only.
void T_AvxEffect::LogFieldMode(int32_t mode) {
  // The logger is asked for at the first unknown mode and then kept for later ones.
  if (!logger_ && host_) TryOutside([&] { return host_->QueryInterface(avx2::kIID_Logger, logger_.outVoid()); });
  if (logger_) TryOutside([&] { return logger_->Log(2, "Unknown FieldMode = %d\n", mode); });
}

// Long on purpose: the effect mutex is taken half-way and left on each of
// the returns below (on a raise, by the guard); in one body every path that
// holds it can be seen.
AvxResult T_AvxEffect::Render(avx2::IEffectContext* context, avx2::IFrameObject* frame,
                              avx2::ITimeObject* time, avx2::IOutputHolder* output) {
  // An early way out that spares the host calls below. It is tested again under the mutex, because
  // an edit may start in between.
  if (gEditRunning) return avx2::kAvxBusy;
  double position = 0.0;
  int32_t frameNumber = 0;
  int32_t timeValue = 0;
  CallOutside([&] { return time->Position(&position); });
  CallOutside([&] { return frame->FrameNumber(&frameNumber); });
  CallOutside([&] { return time->Integer(&timeValue); });

  T_ComRef<avx2::IImage> outputImage;
  CheckHost(CallOutside(
      [&] { return output->Image(0, avx2::kOutputImageA, avx2::kOutputImageB, outputImage.out()); }));
  int32_t fieldMode = 0;
  int32_t fieldParity = 0;
  CallOutside([&] { return outputImage->FieldMode(&fieldMode); });
  CallOutside([&] { return outputImage->FieldParity(&fieldParity); });
  int32_t inputCount = 0;
  CallOutside([&] { return context->NumberOfInputs(&inputCount); });
  T_ComRef<avx2::IInputClip> clips[2];
  T_ComRef<avx2::IImage> images[2];
  // At least one clip is asked for, even at a count of 0, and at most two: a count of 3 still
  // gives 2.
  for (int32_t i = 0; i < (inputCount > 1 ? 2 : 1); ++i) {
    CheckHost(CallOutside(
        [&] { return context->InputClip(i, avx2::kInputClipA, avx2::kInputClipB, clips[i].out()); }));
    CheckHost(CallOutside(
        [&] { return clips[i]->FrameImage(frameNumber, timeValue, fieldMode, images[i].out()); }));
  }

  // The host calls above run before the mutex is taken, so a slow image fetch does not hold up
  // other objects.
  if (!gAvxMutex.TryEnter(kAvxBusyWait)) return avx2::kAvxBusy;
  if (gEditRunning) {
    gAvxMutex.Leave();
    return avx2::kAvxBusy;
  }
  QlLib().SetEffectKind(effectKind_);
  const LoadOutcome loaded = LoadEffectParameters(instance_, context, &cache_);
  if (loaded == LoadOutcome::kFailed) {
    gAvxMutex.Leave();
    return avx2::kAvxFailed;
  }
  // Info read from the earlier project no longer holds; a mask of 0 marks it invalid before the
  // refresh.
  if (loaded == LoadOutcome::kLoaded) projectInfo_ = QlPrjInfo();
  QlRefreshProjectInfo(QlLib(), instance_, &projectInfo_, kProjectInfoMask);
  if (projectInfo_.mask == 0) {
    gAvxMutex.Leave();
    return avx2::kAvxFailed;
  }

  // Any raise below leaves the mutex through the operation's guard.
  const QlImageDesc outputDesc = DescribedOrThrow(DescribeOutput(outputImage.get()));
  const QlImageDesc input0 = DescribedOrThrow(DescribeInput(images[0].get(), 0));
  // The library gets two inputs in each pass. With a single clip the first image is described a
  // second time, under index 1.
  const QlImageDesc input1 = DescribedOrThrow(DescribeInput(images[1] ? images[1].get() : images[0].get(), 1));

  int32_t width = 0;
  int32_t height = 0;
  double displayAspect = 0.0;
  double frameRate = 0.0;
  int32_t length = 0;
  CallOutside([&] { return context->Width(&width); });
  CallOutside([&] { return context->Height(&height); });
  CallOutside([&] { return context->DisplayAspect(&displayAspect); });
  CallOutside([&] { return context->FrameRate(&frameRate); });
  CallOutside([&] { return context->LengthInFrames(&length); });
  // The host's NTSC frame of 486 lines renders as the 480 lines the library knows.
  if (width == 720 && height == 486) height = 480;

  QlRenderInfo info = {};
  info.width = width;
  info.height = height;
  // The shape of one pixel: the display aspect times height over width. At 4:3 and 720x480 this is
  // 1.3333 * 480 / 720 = 0.8889. A width of 0 gives 0 instead of a division by zero.
  float pixelAspect = width != 0 ? static_cast<float>(displayAspect) * static_cast<float>(height) /
                                       static_cast<float>(width)
                                 : 0.0f;
  info.framesPerSecond = frameRate;
  info.one = 1.0f;
  info.flags = QlRenderFlag_Always;
  info.two = 2;
  // The parity counts as the same when the output's parity equals the time object's integer. An
  // unknown mode is logged and the frame is rendered without field flags.
  if (!FieldFlags(fieldMode, fieldParity == timeValue, &info.flags)) LogFieldMode(fieldMode);
  // The position becomes a share of the effect's length: 25 of 100 frames gives 0.25. A length of
  // 0 is taken as 1.
  info.position = position / static_cast<double>(length != 0 ? length : 1);
  info.time = -projectInfo_.duration;
  if (width != 0 && outputDesc.height != 0) {
    // Corrects for an output whose proportions differ from the context's. For a 720x480 context
    // and a 720x240 output the factor is (480 / 720) * (720 / 240) = 2, so 0.8889 becomes 0.4444;
    // equal proportions give 1 and change nothing.
    const float toOutput = (static_cast<float>(height) / static_cast<float>(width)) *
                           (static_cast<float>(outputDesc.width) / static_cast<float>(outputDesc.height));
    if (toOutput != 0.0f) pixelAspect /= toOutput;
  }
  // Continues the example above: with bit 0x20 set, 0.4444 is doubled back to 0.8889.
  if (info.flags & 0x20) pixelAspect *= 2.0f;
  info.pixelAspect = pixelAspect;

  // The pass only points at the records and the info, which are locals here and must outlive the
  // call that runs it.
  QlRenderPass pass;
  pass.outputFirst = true;
  pass.sendEffectKind = false;
  pass.output = &outputDesc;
  pass.inputs[0] = &input0;
  pass.inputs[1] = &input1;
  pass.info = &info;
  const int32_t rendered = QlRunRenderPass(QlLib(), instance_, pass);
  gAvxMutex.Leave();
  return rendered != 0 ? avx2::kAvxOk : avx2::kAvxFailed;
}

}  // namespace avid_ns
