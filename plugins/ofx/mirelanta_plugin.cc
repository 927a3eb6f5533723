// MirelantaPlugin: the product's OpenFX effect instance. It does no image
// work of its own: renders and edits go to the support library through the
// binding, the project lives in the host's hidden parameter StreamParam as
// Base64 text.
#include "mirelanta_plugin.h"

#include <cstring>
#include <memory>
#include <string>

#include "plugin_state.h"
#include "qllib/ql_common.h"
#include "tessark/base64.h"
#include "tessark/exception.h"
#include "tessark/guards.h"
#include "tessark/trace.h"
#include "window_pixels.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

namespace {

constexpr char kFile[] = "..\\..\\src\\ObjectMirelanta";
// The prefix and op are joined as adjacent string literals, so op has to be a literal and not a
// variable.
#define PLUGIN_HERE(op)                                                                                      \
  TESSARK_HERE(kFile, "Korval::Tessark::Media::Plugin::SonyOFX_Plugin::`anonymous-namespace'::"             \
                      "MirelantaPlugin::" op)

// The image format code of the support library for a clip's pixel order and
// an image's components, depth and premultiplication.
int32_t FormatCode(const std::string& order, const ofx_support::Image& image) {
  // 0 stands for an image with no code: components other than RGBA here, or a depth outside the
  // three handled below.
  if (image.Components() != kOfxImageComponentRGBA) return 0;
  // Any order text other than BGRA is treated as RGBA.
  const bool bgra = order == kOfxImagePixelOrderBGRA;
  const std::string depth = image.PixelDepth();
  int32_t code;
  if (depth == kOfxBitDepthByte) {
    code = bgra ? 25 : 27;
  } else if (depth == kOfxBitDepthShort) {
    code = bgra ? 29 : 31;
  } else if (depth == kOfxBitDepthFloat) {
    code = bgra ? 33 : 35;
  } else {
    return 0;
  }
  // The code after each base code is its premultiplied form: a BGRA short image has 29, or 30 when
  // premultiplied.
  return image.PreMultiplication() == kOfxImagePreMultiplied ? code + 1 : code;
}

// Copies no pixels: data points into the host's image, so the image has to outlive the result and
// everything built from it.
ImagePixels PixelsOf(const ofx_support::Image& image) {
  ImagePixels pixels;
  pixels.bounds = image.Bounds();
  pixels.data = static_cast<uint8_t*>(image.Data());
  pixels.rowBytes = image.RowBytes();
  pixels.bytesPerPixel = image.Components() == kOfxImageComponentRGBA ? BytesPerRgbaPixel(image.PixelDepth()) : 0;
  return pixels;
}

// An image as the support library reads it: its pixels over the window, from
// the top row down.
QlImageDesc Describe(const WindowPixels& pixels, int32_t index, int32_t format) {
  // Cleared first, so that fields not set below reach the library as zero.
  QlImageDesc desc;
  memset(&desc, 0, sizeof desc);
  desc.index = index;
  desc.format = format;
  // OpenFX puts the bottom row first, so the description starts at the top row and steps against
  // the host's row order. It borrows the pixels and is valid while the image behind them is held.
  desc.pixels = pixels.TopRow();
  desc.stride = static_cast<int32_t>(pixels.StrideDown());
  desc.width = pixels.width();
  desc.height = pixels.height();
  return desc;
}

// The attribute sits on a separate declaration; it lets the compiler check the arguments from the
// fourth on against the format, the third.
void TraceAt(uint32_t level, const SourceLocation& here, const char* format, ...) TESSARK_PRINTF(3, 4);
void TraceAt(uint32_t level, const SourceLocation& here, const char* format, ...) {
  // Tested before any formatting, so a trace nobody observes costs next to nothing.
  if ((GetGlobalObserverLevel() & level) == 0) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes in as an argument of "%s", so a percent sign in it, from a parameter
  // name for example, is not read as a format again. Text beyond 511 characters has been cut by
  // vsnprintf.
  TracePrint(level, &here, "%s", text);
}

// Holds one instance of the support library from Initialize to destruction. Renders and edits both
// go through OpenProject, which brings the instance in line with StreamParam, and then
// ValidateProjectInfo, which refreshes the cached project data. The project, its info and the
// instance are guarded by gProductLock.
class MirelantaPlugin final : public OfxImageFilterEffectBase {
 public:
  // Leaves the library alone, which is loaded in Initialize. The parameter pointers may be empty,
  // and their users test them before use.
  MirelantaPlugin(OfxImageEffectHandle handle, int32_t context) : OfxImageFilterEffectBase(handle, context) {
    memset(&projectInfo_, 0, sizeof projectInfo_);
    memset(&editInfo_, 0, sizeof editInfo_);
    stream_ = effect_.FetchParam("StreamParam");
    modify_ = effect_.FetchParam("StreamModifyParam");
    edit_ = effect_.FetchParam("EditParam");
  }

  // The instance and the library's use go under the product lock, as every
  // other call into the support library does.
  ~MirelantaPlugin() override {
    ProductLockScope lock;
    // The instance is freed before the library is released, since Ql_Free_h is one of the
    // library's own entries. An instance that was not created is skipped, so this also serves
    // after a failed Initialize.
    if (instance_ != nullptr) {
      QlLib().Call(&QlEntryTable::Ql_Free_h, instance_);
      instance_ = nullptr;
    }
    if (holdsLibrary_) QlLib().ReleaseSupportLibrary();
    holdsLibrary_ = false;
  }

 protected:
  // The pattern of the nested steps here: the inner method turns its exception into a result code
  // through Guarded, and the caller throws that code again with its own location.
  HRESULT OnInitialize() override {
    const SourceLocation here = PLUGIN_HERE("OnInitialize");
    return Guarded(here, [&] {
      const HRESULT hr = Initialize();
      if (FAILED(hr)) ThrowHResult(hr, here, "Initialize");
      return hr;
    });
  }

  HRESULT RenderFrame(const RenderArguments& arguments) override {
    const SourceLocation here = PLUGIN_HERE("RenderFrame");
    // Asked before the lock is taken: the dialog holds the lock for its whole run, so a render
    // that went for the lock first would block until the user closes it instead of returning
    // E_ABORT.
    if (gbBarrierUiOpen.Held()) {
      TraceAt(kTraceWarning, here, "RenderFrame not allowed when UI is open\n");
      return E_ABORT;
    }
    return Guarded(here, [&] {
      ProductLockScope lock;
      // The order matters: OpenProject marks the cached info stale when it loads a text,
      // ValidateProjectInfo then refreshes it, and RenderFrame_CPU reads both that info and the
      // properties stored by UpdateVideoProperties.
      HRESULT hr = OpenProject();
      if (FAILED(hr)) ThrowHResult(hr, here, "OpenProject");
      // The answer is not tested, because when the library cannot describe the project the
      // defaults written there serve for this frame.
      ValidateProjectInfo();
      hr = UpdateVideoProperties(arguments);
      if (FAILED(hr)) return hr;
      return RenderFrame_CPU(arguments);
    });
  }

  HRESULT ChangedParam(const std::string& name) override {
    const SourceLocation here = PLUGIN_HERE("ChangedParam");
    ProductLockScope lock;
    TraceAt(kTraceVerbose, here, "ChangedParam: %s\n", name.c_str());
    if (name == "AboutParam") {
      TraceAt(kTraceInfo, here, "COMMAND: %s\n", "About");
      PerformAbout();
    } else if (name == "HelpParam") {
      TraceAt(kTraceInfo, here, "COMMAND: %s\n", "Help");
      PerformHelp();
    } else if (name == "EditParam") {
      TraceAt(kTraceInfo, here, "COMMAND: %s\n", "Edit");
      // PerformEdit stands first in the condition, so the edit runs even when the host has no
      // message suite. A failed edit is shown to the user, and the method still returns 0.
      if (FAILED(PerformEdit()) && ofx_support::Suites().message != nullptr) {
        ofx_support::Suites().message->message(effect_.handle(), kOfxMessageError, "Korval", "Edit failed");
      }
    }
    return 0;
  }

  HRESULT GetClipPreferences(const ofx_support::PropertySet& out) override {
    // Tells the host that the output can differ from frame to frame even when input and parameters
    // stay the same; without it a host may reuse one rendered frame for others.
    out.SetInt(kOfxImageEffectFrameVarying, 1);
    return 0;
  }
  HRESULT PerformAbout() override { return 0; }
  HRESULT PerformHelp() override { return 0; }

 private:
  // The kind is set on the shared binding and not on the instance, so Initialize, OpenProject and
  // PerformEdit each set it before they go on. Every context but the transition counts as a
  // filter.
  int32_t EffectKind() const { return context_ == kContextTransition ? QlEffect_Transition : QlEffect_Filter; }

  HRESULT Initialize() {
    const SourceLocation here = PLUGIN_HERE("Initialize");
    return Guarded(here, [&] {
      ProductLockScope lock;
      if (!QlLib().LoadSupportLibrary()) ThrowHResult(E_FAIL, here, "OpenQlSupportLibrary");
      // Recorded before the steps that can throw, so that the destructor gives this use of the
      // library back even when the rest of Initialize fails.
      holdsLibrary_ = true;
      QlLib().SendAfterBindSettings(QlHost_OpenFX);
      QlLib().SetEffectKind(EffectKind());
      if (gbBarrierUiOpen.Held()) ThrowHResult(E_ACCESSDENIED, here, "gbBarrierUiOpen");
      instance_ = QlLib().Call(&QlEntryTable::Ql_NewInstance);
      if (instance_ == nullptr) ThrowHResult(E_FAIL, here, "Ql_NewInstance");
      return S_OK;
    });
  }

  // Loads the project of StreamParam, or the default project for an empty
  // text. The host may replace the text (undo, presets): a text other than
  // the one last loaded or written is loaded again.
  HRESULT OpenProject() REQUIRES(gProductLock) {
    const SourceLocation here = PLUGIN_HERE("OpenProject");
    return Guarded(here, [&] {
      gProductLock.AssertHeld();
      const std::string text = stream_ ? stream_->GetText() : std::string();
      // The flag is needed next to the comparison: loadedText_ starts out empty, so without it an
      // empty StreamParam would pass as loaded and the default project would not be requested.
      if (projectLoaded_ && text == loadedText_) return S_OK;
      if (gbBarrierUiOpen.Held()) ThrowHResult(E_ACCESSDENIED, here, "gbBarrierUiOpen");
      // A mask of 0 marks the cached info as stale, so the next ValidateProjectInfo asks the
      // library about the project loaded here.
      projectInfo_.mask = 0;
      QlLib().SetEffectKind(EffectKind());
      if (text.empty()) {
        if (QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0})) {
          TraceAt(kTraceInfo, here, "Default Project loaded\n");
        } else {
          TraceAt(kTraceError, here, "Ql_ObtainPrj_hi(,0) failed\n");
        }
      } else {
        // The limit keeps four times the length within int32_t, the type in which the capacity is
        // passed to Base64_Decode: 536870911 characters give 2147483644 bytes.
        if (text.size() > static_cast<size_t>(INT32_MAX / 4)) ThrowHResult(E_INVALIDARG, here, "Base64_Decode");
        const auto length = static_cast<int32_t>(text.size());
        TStackBuffer buffer;
        // Base64 turns 4 characters into at most 3 bytes, so this leaves ample room: 8 characters
        // decode to at most 6 bytes and get 32.
        HRESULT hr = buffer.Alloc(int64_t{length} * 4);
        if (FAILED(hr)) ThrowHResult(hr, here, "Alloc");
        const int32_t bytes = Base64_Decode(text.data(), length, buffer.Data(), static_cast<int32_t>(buffer.Size()));
        // A negative count is itself the failure code and is thrown as it is. Zero bytes carry no
        // code, so E_FAIL stands in for them.
        if (bytes < 0) ThrowHResult(bytes, here, "Base64_Decode");
        if (bytes == 0) ThrowHResult(E_FAIL, here, "Base64_Decode");
        if (!QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hai, instance_, static_cast<const void*>(buffer.Data()),
                          bytes)) {
          ThrowHResult(E_FAIL, here, "Ql_ObtainPrj_hai");
        }
        TraceAt(kTraceInfo, here, "Project loaded\n");
      }
      // Set after the load, so a text that failed to decode or load is not remembered and the next
      // call tries it again.
      projectLoaded_ = true;
      loadedText_ = text;
      return S_OK;
    });
  }

  // The mask doubles as a validity mark: nonzero means the cached values still hold and the
  // library is not asked, zero means ask again. Returns whether the values came from the library.
  bool ValidateProjectInfo() REQUIRES(gProductLock) {
    if (instance_ == nullptr) return false;
    if (projectInfo_.mask != 0) return true;
    const SourceLocation here = PLUGIN_HERE("ValidateProjectInfo");
    projectInfo_.mask = 63;
    if (!QlLib().Call(&QlEntryTable::Ql_GetPrjInfo_ha, instance_, &projectInfo_)) {
      TraceAt(kTraceWarning, here, "Ql_GetPrjInfo_ha failed - use defaults\n");
      // The defaults are not marked as valid, so they serve the current caller and the next call
      // asks the library again.
      projectInfo_.mask = 0;
      projectInfo_.width = 720;
      projectInfo_.height = 576;
      projectInfo_.framesPerSecond = 25.0;
      projectInfo_.aspect = 0.0;
      projectInfo_.duration = 1.0;
    }
    TraceAt(kTraceInfo, here, "PrjInfo: %dx%d Dur=%.2f fps=%.2f asp=%.3f Flags=%#x/%#x\n", projectInfo_.width,
            projectInfo_.height, projectInfo_.duration, projectInfo_.framesPerSecond, projectInfo_.aspect,
            static_cast<unsigned>(projectInfo_.flags), static_cast<unsigned>(projectInfo_.flags2));
    return projectInfo_.mask != 0;
  }

  HRESULT UpdateVideoProperties(const RenderArguments& arguments) {
    const SourceLocation here = PLUGIN_HERE("UpdateVideoProperties");
    return Guarded(here, [&] {
      const HRESULT hr = UpdateProperties(&arguments);
      // S_FALSE, the answer for unchanged properties, is a success code and passes through here.
      if (FAILED(hr)) ThrowHResult(hr, here, "UpdateProperties");
      return hr;
    });
  }

  HRESULT RenderFrame_CPU(const RenderArguments& arguments) REQUIRES(gProductLock) {
    const SourceLocation here = PLUGIN_HERE("RenderFrame_CPU");
    return Guarded(here, [&] {
      gProductLock.AssertHeld();
      // These own the fetched images until the method returns; the descriptions passed to the
      // library point into their pixels, so they must not be released before the pass has run.
      std::unique_ptr<ofx_support::Image> inputs[2];
      const ofx_support::Clip* clips[2] = {sourceClip_.get(), secondClip_.get()};
      for (int i = 0; i < 2; ++i)
        if (clips[i] && clips[i]->Connected()) inputs[i] = clips[i]->FetchImage(arguments.time);
      // With just the second clip delivering an image, that image moves to slot 0, so the check
      // below rejects a render only when neither clip has one.
      if (!inputs[0] && inputs[1]) std::swap(inputs[0], inputs[1]);
      std::unique_ptr<ofx_support::Image> output = outputClip_ ? outputClip_->FetchImage(arguments.time) : nullptr;
      if (!output) ThrowHResult(E_FAIL, here, "TarClip->fetchImage");
      if (!inputs[0]) ThrowHResult(E_FAIL, here, "SrcClip->fetchImage");
      const int32_t format = FormatCode(outputClip_->properties().TryString(kOfxImageEffectPropPixelOrder), *output);

      QlRenderInfo info;
      memset(&info, 0, sizeof info);
      const double projectDuration = projectInfo_.duration;
      if (context_ == kContextTransition) {
        // The transition parameter gives the progress as a fraction: 0.25 in a project of duration
        // 4 gives time 1.
        info.time = (transition_ ? transition_->GetDouble() : 0.0) * projectDuration;
      } else {
        // The frame's share of the effect is mapped onto the project: time 50 of an effect lasting
        // 100, with a project duration of 4, gives time 2.
        const double effectDuration = effect_.properties().TryDouble(kOfxImageEffectInstancePropEffectDuration);
        // A host that reports no duration gets time 0, not a division by it.
        info.time = effectDuration != 0.0 ? arguments.time / effectDuration * projectDuration : 0.0;
      }
      info.one = 1.0f;
      info.width = storedProperties().width;
      info.height = storedProperties().height;
      info.flags = 0xC0;
      info.pixelAspect = static_cast<float>(effect_.properties().TryDouble(kOfxImageEffectPropProjectPixelAspectRatio));
      info.two = 2;

      // Every image goes to the library over the render window (which the
      // output's bounds must hold): the host places each image by its
      // bounds, which may differ from one clip to the other.
      const ImagePixels outputPixels = PixelsOf(*output);
      const OfxRectI window = Intersection(arguments.window, outputPixels.bounds);
      // Declared outside the loop because the pass keeps pointers to the descriptions, and these
      // point at the rows of the WindowPixels objects. All of them have to last until
      // QlRunRenderPass returns.
      QlImageDesc inputDescs[2];
      std::unique_ptr<WindowPixels> inputPixels[2];
      QlRenderPass pass;
      for (int i = 0; i < 2; ++i) {
        if (!inputs[i]) continue;
        inputPixels[i] = std::make_unique<WindowPixels>(PixelsOf(*inputs[i]), window);
        inputDescs[i] = Describe(*inputPixels[i], i, format);
        pass.inputs[i] = &inputDescs[i];
      }
      const WindowPixels outputWindow(outputPixels, window);
      const QlImageDesc outputDesc = Describe(outputWindow, format, 0);
      pass.output = &outputDesc;
      pass.info = &info;
      pass.effectKind = static_cast<QlEffectKind>(EffectKind());
      pass.infoFirst = true;
      QlRenderAnswers answers;
      pass.answers = &answers;
      const int32_t rendered = QlRunRenderPass(QlLib(), instance_, pass);
      // A refused info, input or output is traced on its own; whether the frame fails is decided
      // by the result of the whole pass.
      if (!answers.info) TraceAt(kTraceError, here, "Ql_SetRenderInfo_ha failed\n");
      for (int i = 0; i < 2; ++i)
        if (pass.inputs[i] && !answers.inputs[i]) TraceAt(kTraceError, here, "Ql_SetRenderInput_ha #%d failed\n", i);
      if (!answers.output) TraceAt(kTraceError, here, "Ql_SetRenderOutput_ha failed\n");
      // A frame the library did not render is not reported as rendered.
      if (!rendered) ThrowHResult(E_FAIL, here, "Ql_Render_h");
      return S_OK;
    });
  }

  // The dialog runs with the lock held: renders wait for its end (and are
  // refused while it is open), so the binding is never used from two threads.
  HRESULT PerformEdit() REQUIRES(gProductLock) {
    const SourceLocation here = PLUGIN_HERE("PerformEdit");
    // Both live outside the guarded block, so the cleanup at the end knows what was acquired even
    // when a step in between has thrown.
    bool entered = false;
    QlGuiHandle gui = nullptr;
    const HRESULT result = Guarded(here, [&] {
      gProductLock.AssertHeld();
      // Runs before the barrier is entered, because OpenProject refuses to load a changed text
      // while the barrier is held.
      HRESULT hr = OpenProject();
      if (FAILED(hr)) ThrowHResult(hr, here, "OpenProject");
      ValidateProjectInfo();
      const ofx_support::PropertySet& e = effect_.properties();
      memset(&editInfo_, 0, sizeof editInfo_);
      editInfo_.parent = GetForegroundWindow();
      editInfo_.framesPerSecond = projectInfo_.framesPerSecond;
      editInfo_.pixelAspect = e.TryDouble(kOfxImageEffectPropProjectPixelAspectRatio);
      // The host gives the duration in frames, and dividing by the rate makes it seconds: 100
      // frames at 25 are 4 seconds. A missing rate gives 0 and no division.
      const double rate = e.TryDouble(kOfxImageEffectPropFrameRate);
      editInfo_.duration = rate != 0.0 ? e.TryDouble(kOfxImageEffectInstancePropEffectDuration) / rate : 0.0;
      // Adding 0.5 before the cast rounds to the nearest pixel instead of cutting off: 767.6
      // becomes 768.
      editInfo_.width = static_cast<int32_t>(e.TryDouble(kOfxImageEffectPropProjectExtent, 0) + 0.5);
      editInfo_.height = static_cast<int32_t>(e.TryDouble(kOfxImageEffectPropProjectExtent, 1) + 0.5);
      editInfo_.optionB = projectInfo_.flags2 | 1;
      editInfo_.optionC = 0x110;
      entered = gbBarrierUiOpen.TryEnter();
      gui = QlLib().Call(&QlEntryTable::Ql_NewGui);
      if (gui == nullptr) ThrowHResult(E_FAIL, here, "Ql_NewGui");
      const T_QlLib& lib = QlLib();
      lib.Call(&QlEntryTable::Ql_SetLink_gh, gui, instance_);
      // Taken before the dialog opens and compared with the number after it closes. Equal numbers
      // mean nothing was edited, and the project text is then left alone.
      const int32_t first = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui);
      lib.SetEffectKind(EffectKind());
      lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui, int32_t{2}, static_cast<const void*>(nullptr),
               &MirelantaPlugin::GuiImageRequestCallback, static_cast<void*>(this));
      // GetForegroundWindow can return null; the library's own edit call is then used, without a
      // parent to run modally over.
      if (editInfo_.parent != nullptr) {
        QlRunModalEdit(lib, gui, editInfo_, true);
      } else {
        lib.Call(&QlEntryTable::Ql_DoEdit_ga, gui, static_cast<const QlEditInfo*>(&editInfo_));
      }
      // The callback is removed before the images are released; otherwise a late request could
      // fetch another image into held_.
      lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui, int32_t{2}, static_cast<const void*>(nullptr),
               static_cast<QlImageCallback>(nullptr), static_cast<void*>(nullptr));
      ReleaseHeldImages();
      const int32_t second = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui);
      if (second != first) {
        lib.Call(&QlEntryTable::Ql_Apply_g, gui);
        hr = SaveProject(gui, 1);
        if (FAILED(hr)) ThrowHResult(hr, here, "SaveProject");
        // The edit may have changed size or duration. OpenProject will not notice, because
        // SaveProject has already recorded the new text as loaded, so the info is marked stale
        // here.
        projectInfo_.mask = 0;
      }
      return S_OK;
    });
    // Covers the paths on which a step threw before the release above; resetting empty pointers
    // does nothing.
    ReleaseHeldImages();
    if (gui != nullptr) QlLib().Call(&QlEntryTable::Ql_Free_g, gui);
    // Left last, once the dialog object is gone, and only if this call entered it.
    if (entered) gbBarrierUiOpen.Leave();
    return result;
  }

  HRESULT SaveProject(QlGuiHandle gui, int32_t part) REQUIRES(gProductLock) {
    const SourceLocation here = PLUGIN_HERE("SaveProject");
    return Guarded(here, [&] {
      gProductLock.AssertHeld();
      const T_QlLib& lib = QlLib();
      // The library is called twice: without a buffer it answers the size, then it fills a buffer
      // of that size. A size of zero or less counts as failure.
      const int32_t size =
          lib.Call(&QlEntryTable::Ql_Read_giisi, gui, part, int32_t{0}, static_cast<void*>(nullptr), int32_t{0});
      if (size <= 0) ThrowHResult(E_FAIL, here, "Ql_Read_giisi");
      TStackBuffer bytes;
      HRESULT hr = bytes.Alloc(size);
      if (FAILED(hr)) ThrowHResult(hr, here, "Alloc");
      const int32_t n = lib.Call(&QlEntryTable::Ql_Read_giisi, gui, part, int32_t{0}, bytes.Data(), size);
      // More bytes than the buffer holds would be read past its end.
      if (n <= 0 || n > size) ThrowHResult(E_FAIL, here, "Ql_Read_giisi");
      TStackBuffer text;
      // Base64 writes 4 characters for every 3 bytes, so 300 bytes need 400 characters and 1200
      // are reserved. Small projects get at least the inline size, and the 64-bit product cannot
      // overflow.
      const int64_t textSize = int64_t{n} * 4 < TStackBuffer::kInlineSize ? TStackBuffer::kInlineSize : int64_t{n} * 4;
      hr = text.Alloc(textSize);
      if (FAILED(hr)) ThrowHResult(hr, here, "Alloc");
      memset(text.Data(), 0, static_cast<size_t>(textSize));
      // One byte less than the buffer is offered, which leaves room for the terminator written at
      // the returned length.
      const int32_t length =
          Base64_Encode(bytes.Data(), n, static_cast<char*>(text.Data()), static_cast<int32_t>(textSize - 1));
      if (length < 0) ThrowHResult(length, here, "Base64_Encode");
      static_cast<char*>(text.Data())[length] = '\0';
      const char* encoded = static_cast<const char*>(text.Data());
      if (stream_) stream_->SetText(encoded);
      // The counter grows by one with each project written, next to the text itself.
      if (modify_) modify_->SetInteger(modify_->GetInteger() + 1);
      loadedText_ = encoded;
      return S_OK;
    });
  }

  void ReleaseHeldImages() {
    held_[0].reset();
    held_[1].reset();
  }

  // The dialog's requests for source frames and timing; any failure answers 0.
  static int32_t GuiImageRequestCallback(QlImageRequest* request) {
    if (request == nullptr) return 0;
    auto* self = static_cast<MirelantaPlugin*>(request->context);
    if (self == nullptr) return 0;
    // An exception must not unwind through the library's frames that called this function, so it
    // ends here as a 0.
    try {
      return self->AnswerRequest(request);
    } catch (...) {
      return 0;
    }
  }

  // Serves the dialog while PerformEdit is running. The answer is written just before returning 1,
  // so a request answered with 0 leaves the caller's memory untouched.
  int32_t AnswerRequest(QlImageRequest* request) {
    if (request->request == QlRequest_Frame) {
      const auto* frame = static_cast<const QlFrameRequest*>(request->parameters);
      if (frame == nullptr || request->answer == nullptr) return 0;
      // Outside a transition the requested input number is ignored and the source clip is used.
      const int32_t input = context_ == kContextTransition ? frame->input : 0;
      // The effect has two source clips; any other input has no image.
      if (input != 0 && input != 1) return 0;
      const ofx_support::Clip* clip = input == 0 ? sourceClip_.get() : secondClip_.get();
      if (clip == nullptr) return 0;
      std::unique_ptr<ofx_support::Image> image = clip->FetchImage(static_cast<double>(frame->frame));
      if (!image) return 0;
      const ImagePixels pixels = PixelsOf(*image);
      // Using the image's own bounds as the window passes on the whole image, where a render
      // passes the part under its render window.
      const WindowPixels whole(pixels, pixels.bounds);
      // The description points at the image's pixels. Handing the unique_ptr to held_ changes the
      // owner and not the image's address, so the pointer stays valid.
      QlImageDesc desc =
          Describe(whole, 0, FormatCode(clip->properties().TryString(kOfxImageEffectPropPixelOrder), *image));
      // The library reads the pixels after this answer: the image stays
      // held until the next request for this input or the end of the edit.
      held_[input] = std::move(image);
      memcpy(request->answer, &desc, sizeof desc);
      return 1;
    }
    if (request->request == QlRequest_Timing) {
      if (request->answer == nullptr) return 0;
      QlTimingAnswer answer;
      memset(&answer, 0, sizeof answer);
      const VideoProperties& p = storedProperties();
      // Zero or undefined parts give 0, which the next step replaces with 25; a rate of 30000 /
      // 1001 comes out as about 29.97.
      double rate = p.rateNumerator != 0 && p.rateDenominator != 0 && p.rateNumerator != kUndefinedTimeValue &&
                            p.rateDenominator != kUndefinedTimeValue
                        ? static_cast<double>(p.rateNumerator) / static_cast<double>(p.rateDenominator)
                        : 0.0;
      if (rate <= 0) rate = 25.0;
      answer.framesPerSecond = rate;
      // Length and size are those PerformEdit worked out for this dialog, while rate and pixel
      // aspect come from the properties stored by UpdateProperties.
      answer.length = editInfo_.duration;
      answer.width = editInfo_.width;
      answer.height = editInfo_.height;
      // 16 / 15 gives about 1.067; a zero in either part gives 0 instead of a division by zero.
      answer.pixelAspect = p.aspectNumerator != 0 && p.aspectDenominator != 0
                               ? static_cast<float>(static_cast<double>(p.aspectNumerator) / p.aspectDenominator)
                               : 0.0f;
      memcpy(request->answer, &answer, sizeof answer);
      return 1;
    }
    return 0;
  }

  QlInstanceHandle instance_ GUARDED_BY(gProductLock) = nullptr;
  QlPrjInfo projectInfo_ GUARDED_BY(gProductLock);
  // A member and not a local of PerformEdit, because AnswerRequest reads it while the dialog is
  // open.
  QlEditInfo editInfo_;
  bool projectLoaded_ GUARDED_BY(gProductLock) = false;
  bool holdsLibrary_ GUARDED_BY(gProductLock) = false;
  std::string loadedText_ GUARDED_BY(gProductLock);
  std::unique_ptr<ofx_support::Param> stream_;
  std::unique_ptr<ofx_support::Param> modify_;
  std::unique_ptr<ofx_support::Param> edit_;
  // One slot per source clip, so a request for one input does not release the image the library
  // may still be reading for the other.
  std::unique_ptr<ofx_support::Image> held_[2];
};

}  // namespace

// The caller owns the returned object. It cannot render yet: the library and its instance come
// with OnInitialize.
OfxImageFilterEffectBase* NewMirelantaPlugin(OfxImageEffectHandle handle, int32_t context) {
  return new MirelantaPlugin(handle, context);
}

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
