/*
 * Does the work behind the handlers: it manages the library instance, renders frames, draws the
 * thumbnail and runs the edit dialog. A render and an edit both start in PrepareInstance, which
 * ensures an instance and loads the current bin's bytes into it. The render then builds a pass
 * over the host's buffers, while the edit runs the dialog on temporary buffers and stores a
 * changed project in the keyframes. CDspData carries the handles and source pointers from call to
 * call. Functions that take gDspLock call others that take it again, so the lock must stay
 * recursive. The thumbnail needs neither an instance nor a bin.
 */
#include "support.h"

#include <cstring>
#include <memory>
#include <new>

#include "param_bin.h"
#include "qllib/ql_common.h"

namespace cyberlink_ns {
namespace {

using cyberlink::DspInstance;
using cyberlink::ParamBin;

constexpr double kFramesPerSecond = 25.0;
// Converts the host's duration to seconds: 50,000,000 units are 5.0 seconds.
constexpr double kSecondsPerUnit = 1e-7;
constexpr int32_t kProjectInfoMask = 11;
constexpr int kThumbnailResource = 100;

int32_t EffectKind(const CDspData* data) { return data->filter ? QlEffect_Filter : QlEffect_Transition; }

// Rows are packed at 4 bytes a pixel with no padding, so a width of 1920 gives 7680.
int32_t RowBytes(const DspInstance* fData) { return static_cast<int32_t>(fData->width * 4); }

// A top-down 32-bit picture of the host's size.
QlImageDesc HostImage(const DspInstance* fData, uint8_t* pixels) {
  // Zeroed first; the caller still has to set the index and format where they are needed.
  QlImageDesc desc = {};
  desc.pixels = pixels;
  desc.stride = RowBytes(fData);
  desc.width = static_cast<int32_t>(fData->width);
  desc.height = static_cast<int32_t>(fData->height);
  return desc;
}

}  // namespace

bool EnsureSupportLibrary() {
  bool loaded = false;
  {
    // This scope ends before the message box opens, so the function does not hold the lock itself
    // while the box waits. A caller that already holds it still does.
    T_EntryLockScope lock(gDspLock);
    // An already loaded library returns here, so the settings are sent once per load.
    if (QlLib().module()) return true;
    loaded = QlLib().LoadSupportLibrary() != 0;
    if (loaded) QlLib().SendAfterBindSettings(QlHost_CyberLink);
  }
  if (!loaded)
    MessageBoxA(nullptr,
                "Cannot load Mirelanta support-library.\nPlease install the new Mirelanta ServicePack.\nFrom: "
                "https://www.korval.example/mirelanta/servicepack",
                "Mirelanta 4.0 Plug-in", MB_SYSTEMMODAL | MB_ICONERROR);
  return loaded;
}

HRESULT CreateFX(CDspData* data) {
  if (!data) return LogWrongPointer("data", kUnitSupport, __LINE__);
  EnsureSupportLibrary();
  // An instance that exists is kept, which lets every render and edit call this first. FreeFX
  // clears the handle, and the next call then makes a new instance.
  if (data->fxHandle) return S_OK;
  T_EntryLockScope lock(gDspLock);
  data->fxHandle = QlLib().Call(&QlEntryTable::Ql_NewInstance);
  if (!data->fxHandle) return LogFailed("Ql_NewInstance", E_OUTOFMEMORY, kUnitSupport, __LINE__);
  return S_OK;
}

// Accepts null data and an empty handle. Clearing the handle makes a second call harmless and
// tells CreateFX to start anew.
HRESULT FreeFX(CDspData* data) {
  T_EntryLockScope lock(gDspLock);
  if (data && data->fxHandle) {
    QlLib().Call(&QlEntryTable::Ql_Free_h, data->fxHandle);
    data->fxHandle = nullptr;
  }
  return S_OK;
}

void LoadInstanceProject(CDspData* data, int64_t count, const void* bytes) {
  T_EntryLockScope lock(gDspLock);
  // The kind is sent before the project is loaded, and RenderFrame relies on this when it turns
  // off sendEffectKind.
  QlLib().SetEffectKind(EffectKind(data));
  // A bin of size 8 arrives as count 0 and takes the other entry, which gets no bytes. The bin's
  // size limit keeps the cast to 32 bits exact.
  if (count > 0)
    QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hai, data->fxHandle, bytes, static_cast<int32_t>(count));
  else
    QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hi, data->fxHandle, int32_t{0});
}

float PixelAspect(const DspInstance* fData) {
  float aspect = 1.0f;
  // A zero in either term leaves the ratio at 1.0 and avoids dividing by zero.
  if (fData->aspectNumerator && fData->aspectDenominator)
    aspect = static_cast<float>(fData->aspectNumerator) / static_cast<float>(fData->aspectDenominator);
  // Turns the picture's aspect into that of one pixel: 16:9 at 1920 by 1080 gives 1.778 * 0.5625 =
  // 1.0, and 4:3 at 720 by 576 gives 1.333 * 0.8 = 1.067.
  if (fData->width && fData->height && aspect > 0.01f)
    aspect *= static_cast<float>(fData->height) / static_cast<float>(fData->width);
  return aspect;
}

// ---------------------------------------------------------------------------
// The frame render

namespace {

// Expects the project to be loaded already; PrepareInstance does that under the same lock.
HRESULT RenderFrame(DspInstance* fData, CDspData* data) REQUIRES(gDspLock) {
  data->destination = fData->buffer;
  if (!data->fxHandle) return LogWrongPointer("FxHandle", kUnitSupport, __LINE__);
  if (!data->destination) return LogWrongPointer("Dst", kUnitSupport, __LINE__);
  const T_QlLib& lib = QlLib();

  QlPrjInfo project = {};
  project.mask = kProjectInfoMask;
  // When the library cannot answer, the duration falls back to 1.0, and info.time below becomes
  // -1.0.
  const double duration =
      lib.Call(&QlEntryTable::Ql_GetPrjInfo_ha, data->fxHandle, &project) ? project.duration : 1.0;

  QlImageDesc inputs[2] = {HostImage(fData, data->source0), HostImage(fData, data->source1)};
  QlRenderPass pass;
  for (int32_t index = 0; index < 2; ++index) {
    inputs[index].index = index;
    inputs[index].format = QlFormat_Rgb32Host;
  }
  if (data->source0) pass.inputs[0] = &inputs[0];
  // A filter gets only the first source even if the host has set a second one; a transition gets
  // both. A missing source is not attached. The pass holds pointers to these local descriptors, so
  // they must outlive the render call.
  if (!data->filter && data->source1) pass.inputs[1] = &inputs[1];
  QlImageDesc output = HostImage(fData, data->destination);
  output.index = QlFormat_Rgb32Host;
  pass.output = &output;

  QlRenderInfo info = {};
  info.framesPerSecond = kFramesPerSecond;
  // An effect without a duration has no place to divide by: its start.
  info.position = fData->duration != 0 ? static_cast<double>(fData->currentTime) / fData->duration : 0.0;
  info.time = -duration;
  info.one = 1.0f;
  info.flags = QlRenderFlag_Always;
  // Any other field mode adds neither flag.
  if (fData->fieldMode == cyberlink::kFieldFirst) info.flags |= QlRenderFlag_FieldFirst;
  else if (fData->fieldMode == cyberlink::kFieldSecond) info.flags |= QlRenderFlag_FieldSecond;
  info.pixelAspect = PixelAspect(fData);
  info.two = 2;
  pass.info = &info;
  // Key 4 went with the project just loaded.
  pass.sendEffectKind = false;

  const int32_t rendered = QlRunRenderPass(lib, data->fxHandle, pass);
  HRESULT hr = S_OK;
  if (!rendered) hr = LogFailed("Ql_Render_h", E_FAIL, kUnitSupport, __LINE__);
  // Also runs after a failed render. The project was loaded for this pass alone, and the next
  // render loads it again from the bin.
  lib.Call(&QlEntryTable::Ql_ReleasePrj_h, data->fxHandle);
  return hr;
}

// The project of the current bin loaded into a (new) instance.
HRESULT PrepareInstance(DspInstance* fData, CDspData* data) {
  // The instance must come first, because LoadInstanceProject passes its handle on without a test.
  HRESULT hr = CreateFX(data);
  if (FAILED(hr)) return LogFailed("CreateFX", hr, kUnitSupport, __LINE__);
  const ParamBin* bin = nullptr;
  hr = GetBin(fData, &bin);
  if (FAILED(hr)) return LogFailed("GetBin", hr, kUnitSupport, __LINE__);
  // Takes off the 8 bytes that are not project data: a bin of size 108 passes on 100 bytes.
  LoadInstanceProject(data, static_cast<int64_t>(bin->size) - 8, bin->data);
  return S_OK;
}

}  // namespace

HRESULT RenderVideoFrame(DspInstance* fData) {
  CDspData* data = DataOf(fData);
  // Held from loading to rendering, so no other thread taking this lock can load a different
  // project into the instance in between.
  T_EntryLockScope lock(gDspLock);
  const HRESULT hr = PrepareInstance(fData, data);
  if (FAILED(hr)) return hr;
  return RenderFrame(fData, data);
}

// ---------------------------------------------------------------------------
// The thumbnail

void ScaleThumbnail(const uint8_t* source, int32_t sourceStride, int32_t sourceWidth, int32_t sourceHeight,
                    uint8_t* destination, int32_t destinationStride, int32_t destinationWidth,
                    int32_t destinationHeight) {
  if (destinationWidth <= 0 || destinationHeight <= 0) return;
  // The step is in 16.16 fixed point and spans the source width less one, so the last column read
  // stays inside the row. For 5 source columns and 2 wanted, it is 4 * 65536 / 2 = 131072, which
  // picks columns 0 and 2.
  const int64_t step = ((static_cast<int64_t>(sourceWidth) << 16) - 0x10000) / destinationWidth;
  for (int32_t y = 0; y < destinationHeight; ++y) {
    // Rounds down and so stays below sourceHeight: for 100 rows scaled to 50, y = 49 reads row 98.
    const int64_t sourceRow = static_cast<int64_t>(y) * sourceHeight / destinationHeight;
    // The stride may be negative; source must then point at the top row, which lies last in
    // memory.
    const uint8_t* from = source + sourceRow * sourceStride;
    uint8_t* to = destination + static_cast<int64_t>(y) * destinationStride;
    for (int32_t x = 0; x < destinationWidth; ++x) {
      // The source must have 3 bytes a pixel. The destination has 4, and its fourth byte is set to
      // 255.
      const uint8_t* pixel = from + ((x * step) >> 16) * 3;
      to[x * 4 + 0] = pixel[0];
      to[x * 4 + 1] = pixel[1];
      to[x * 4 + 2] = pixel[2];
      to[x * 4 + 3] = 255;
    }
  }
}

namespace {

// The thumbnail bitmap, released on every path.
class T_Bitmap {
 public:
  // Takes ownership of the handle. Null is allowed, so the caller can test get() after
  // construction.
  explicit T_Bitmap(HBITMAP bitmap) : bitmap_(bitmap) {}
  ~T_Bitmap() {
    if (bitmap_) DeleteObject(bitmap_);
  }
  // A copy would delete the same handle twice.
  T_Bitmap(const T_Bitmap&) = delete;
  T_Bitmap& operator=(const T_Bitmap&) = delete;
  HBITMAP get() const { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

}  // namespace

HRESULT RenderThumbnail(DspInstance* fData) {
  if (!fData->buffer) return LogWrongPointer("m_pBuffer", kUnitSupport, __LINE__);
  // A picture of no size has no rows or columns to scale to.
  if (fData->width == 0 || fData->height == 0)
    return LogFailed("m_nWidth, m_nHeight", E_INVALIDARG, kUnitSupport, __LINE__);
  const T_Bitmap bitmap(static_cast<HBITMAP>(
      LoadImageW(PluginModule(), MAKEINTRESOURCEW(kThumbnailResource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!bitmap.get()) return LogFailed("LoadImage IMAGE_BITMAP", E_FAIL, kUnitSupport, __LINE__);
  DIBSECTION section = {};
  // GetObjectW fills the full structure only for a DIB section, which LR_CREATEDIBSECTION asks for
  // above. Any other size means there are no pixel bits to read.
  if (GetObjectW(bitmap.get(), sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
    return LogFailed("GetObject(hBitmap, sizeof(DIBSECTION), &ds)", E_FAIL, kUnitSupport, __LINE__);
  const BITMAP& bits = section.dsBm;
  const auto* pixels = static_cast<const uint8_t*>(bits.bmBits);
  // A bottom-up picture is walked from its last row in memory, its top row.
  const bool bottomUp = section.dsBmih.biHeight > 0;
  // With 300 bytes a row and 100 rows, the top row starts at byte 29,700, and a stride of -300
  // leads down from there.
  const uint8_t* top = bottomUp ? pixels + static_cast<int64_t>(bits.bmWidthBytes) * (bits.bmHeight - 1) : pixels;
  ScaleThumbnail(top, bottomUp ? -bits.bmWidthBytes : bits.bmWidthBytes, bits.bmWidth, bits.bmHeight, fData->buffer,
                 RowBytes(fData), static_cast<int32_t>(fData->width), static_cast<int32_t>(fData->height));
  return S_OK;
}

// ---------------------------------------------------------------------------
// The edit

namespace {

// What the image callback needs to answer the dialog. It owns nothing: the record and both buffers
// must stay alive while the callback is registered.
struct EditContext {
  DspInstance* fData;
  uint8_t* buffers[2];
};

// Copies the host's current source of an input (the other one when it is
// missing, zeros when both are) into the dialog's buffer.
int32_t EditImageCallback(QlImageRequest* request) {
  // A fault inside answers 0, the same as a request that is not handled.
  return GuardedEntry(gDspLock, int32_t{0}, [&]() -> int32_t {
    if (!request) return 0;
    const auto* context = static_cast<const EditContext*>(request->context);
    const DspInstance* fData = context->fData;
    const CDspData* data = static_cast<const CDspData*>(fData->instData);
    if (request->request == QlRequest_Timing) {
      auto* timing = static_cast<QlTimingAnswer*>(request->answer);
      timing->framesPerSecond = kFramesPerSecond;
      timing->length = static_cast<double>(fData->duration) * kSecondsPerUnit;
      return 1;
    }
    if (request->request != QlRequest_Frame) return 0;
    const auto* parameters = static_cast<const QlFrameRequest*>(request->parameters);
    // Any input other than 0 counts as the second one.
    const int32_t slot = parameters->input == 0 ? 0 : 1;
    uint8_t* buffer = context->buffers[slot];
    const uint8_t* sources[2] = {data->source0, data->source1};
    const uint8_t* source = sources[slot] ? sources[slot] : sources[1 - slot];
    // Must match the size RunEditSession allocates, or the copy would overrun the buffer. Widening
    // the width first keeps the product from being computed in 32 bits on a 64-bit build.
    const size_t size = static_cast<size_t>(fData->width) * fData->height * 4;
    if (source) memcpy(buffer, source, size);
    else memset(buffer, 0, size);
    auto* desc = static_cast<QlImageDesc*>(request->answer);
    desc->format = QlFormat_Rgb32Host;
    desc->pixels = buffer;
    desc->stride = RowBytes(fData);
    desc->reserved20[0] = desc->reserved20[1] = 0;
    desc->width = static_cast<int32_t>(fData->width);
    desc->height = static_cast<int32_t>(fData->height);
    return 1;
  });
}

// Frees the edit's GUI and clears its field on every path once it exists, a
// host's raise while the project is stored included.
class T_EditGui {
 public:
  // Construct it only once data->gui is set, since the destructor frees that field without a test.
  T_EditGui(const T_QlLib& lib, CDspData* data) : lib_(lib), data_(data) {}
  ~T_EditGui() {
    lib_.Call(&QlEntryTable::Ql_Free_g, data_->gui);
    data_->gui = nullptr;
  }
  T_EditGui(const T_EditGui&) = delete;
  T_EditGui& operator=(const T_EditGui&) = delete;

 private:
  const T_QlLib& lib_;
  CDspData* data_;
};

// The edit session on the prepared instance, under the lock.
HRESULT RunEditSession(DspInstance* fData, CDspData* data, HWND parent) REQUIRES(gDspLock) {
  const ParamBin* bin = nullptr;
  HRESULT hr = GetBin(fData, &bin);
  if (FAILED(hr)) return LogFailed("GetBin", hr, kUnitSupport, __LINE__);
  // The callback computes the same size from the same fields; 1920 by 1080 needs 8,294,400 bytes
  // for each buffer.
  const size_t size = static_cast<size_t>(fData->width) * fData->height * 4;
  std::unique_ptr<uint8_t[]> buffer0(new (std::nothrow) uint8_t[size ? size : 1]);
  std::unique_ptr<uint8_t[]> buffer1(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!buffer0 || !buffer1) return LogFailed("AllocVidBuf", E_OUTOFMEMORY, kUnitSupport, __LINE__);

  const T_QlLib& lib = QlLib();
  data->gui = lib.Call(&QlEntryTable::Ql_NewGui);
  if (!data->gui) return LogFailed("Ql_NewGui", E_OUTOFMEMORY, kUnitSupport, __LINE__);
  // Declared after the buffers and therefore destroyed before them, on early returns and
  // exceptions too.
  const T_EditGui guiEnd(lib, data);
  QlGuiHandle gui = data->gui;
  lib.Call(&QlEntryTable::Ql_SetLink_gh, gui, data->fxHandle);
  // Read before the dialog and again after it. Equal numbers mean that no edit has to be stored,
  // and the session ends with S_OK and untouched bins.
  const int32_t first = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui);

  QlEditInfo info = {};
  info.parent = parent;
  info.framesPerSecond = kFramesPerSecond;
  info.pixelAspect = PixelAspect(fData);
  info.duration = static_cast<double>(fData->duration) * kSecondsPerUnit;
  info.width = static_cast<int32_t>(fData->width);
  info.height = static_cast<int32_t>(fData->height);
  EditContext context = {fData, {buffer0.get(), buffer1.get()}};
  lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui, int32_t{2}, static_cast<const void*>(nullptr),
           &EditImageCallback, static_cast<void*>(&context));
  QlRunModalEdit(lib, gui, info, false);
  // Takes the callback back before context, a local of this function, goes out of scope.
  lib.Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui, int32_t{2}, static_cast<const void*>(nullptr),
           QlImageCallback{}, static_cast<void*>(nullptr));
  const int32_t second = lib.Call(&QlEntryTable::Ql_GetGernerationID_g, gui);

  hr = S_OK;
  if (first != second) {
    // The next render makes a new instance from the saved bytes.
    FreeFX(data);
    // Applied before the read below, which takes the project from this same GUI.
    lib.Call(&QlEntryTable::Ql_Apply_g, gui);
    const QlProjectBytes project = QlReadSessionProject(lib, gui);
    switch (project.outcome) {
      case QlProjectBytes::kNothing:
        // Nothing to store: every keyframe keeps its bin and nothing changed.
        break;
      case QlProjectBytes::kOutOfMemory:
        hr = LogFailed("malloc", E_OUTOFMEMORY, kUnitSupport, __LINE__);
        break;
      case QlProjectBytes::kFailed:
        hr = LogFailed("Ql_ReadPrjStore_hiisi", E_OUTOFMEMORY, kUnitSupport, __LINE__);
        break;
      case QlProjectBytes::kRead:
        // The host hears of a change only once every bin holds it.
        if (SUCCEEDED(SetBinAllKeyframes(fData, project.size, project.bytes.get())) && fData->changed)
          *fData->changed = 1;
        break;
    }
  }
  return hr;
}

}  // namespace

HRESULT EditEffect(DspInstance* fData, HWND parent) {
  CDspData* data = DataOf(fData);
  // Stays held while the dialog is open, so renders on other threads wait. The dialog's image
  // callback gets through because it enters on this thread.
  T_EntryLockScope lock(gDspLock);
  const HRESULT hr = PrepareInstance(fData, data);
  if (FAILED(hr)) return hr;
  return RunEditSession(fData, data, parent);
}

}  // namespace cyberlink_ns
