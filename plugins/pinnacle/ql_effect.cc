/*
 * Keeps a support-library instance in step with the project bytes that the host stores, and
 * renders frames through it. Loading compares the host's touch counter with the one last loaded;
 * saving writes the session's bytes back and raises that counter, so the two paths share
 * lastTouch_ and touchLoaded_. Rendering turns host images and settings into library records and
 * runs one pass per frame or field. Library calls are made under gPluginLock, and the instance
 * must exist first, which OpenHandle sees to on demand. Parameter calls into the host go through
 * CallOutside, so that a raise there unwinds these frames up to HostEntry.
 */
#include "ql_effect.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/comref.h"
#include "host_records.h"
#include "pinnacle/identifiers.h"
#include "plugin_log.h"
#include "plugin_state.h"
#include "qllib/ql_common.h"

namespace pinnacle_ns {
namespace {

using seh_ns::CallOutside;

// The two parameter sets keep GetValue in different places of their tables.
HRESULT GetParamValue(RTFxV2::IRTFxParamSet* params, int32_t index, void* record) {
  // Both overloads read the value at time 0, so the project does not vary along the effect.
  const double time = 0.0;
  return CallOutside([&] { return params->GetValue(index, &time, record); });
}
HRESULT GetParamValue(RTFxV2::IRTFxParamSetOut* params, int32_t index, void* record) {
  const double time = 0.0;
  return CallOutside([&] { return params->GetValue(index, &time, record); });
}

}  // namespace

// Three layouts have a code: YUV 4220 at 16 bits, RGB 444 at 24 bits and RGB 4x4 at 32 bits.
// Anything else logs the field that did not match and answers QlFormat_Unsupported.
int32_t GetFormat(const RTFxV2::VideoFormat& format) {
  using namespace RTFxV2;
  switch (format.colorSpaceType) {
    case kYUV:
      if (format.colorSpaceSampling != k4220) {
        PluginLog("\aGetFormat Unsupported RTFxV2::kYUV mColorSpaceSampling: %d\n", format.colorSpaceSampling);
        return QlFormat_Unsupported;
      }
      if (format.pixelAvgLength != 16) {
        PluginLog("\aGetFormat Unsupported RTFxV2::kYUV/RTFxV2::k4220 mPixelAvgLength: %d\n", format.pixelAvgLength);
        return QlFormat_Unsupported;
      }
      return QlFormat_Yuv422;
    case kRGB:
      if (format.colorSpaceSampling == k444) {
        if (format.pixelAvgLength == 24) return QlFormat_Rgb24;
        PluginLog("\aGetFormat Unsupported RTFxV2::kRGB/RTFxV2::k444 mPixelAvgLength: %d\n", format.pixelAvgLength);
        return QlFormat_Unsupported;
      }
      if (format.colorSpaceSampling == k4x4) {
        // Only alpha mode 2 selects the format with alpha; the other modes give Rgb32 for the same
        // 32-bit pixels.
        if (format.pixelAvgLength == 32) return format.alphaMode == 2 ? QlFormat_Rgba32 : QlFormat_Rgb32;
        PluginLog("\aGetFormat Unsupported RTFxV2::kRGB/RTFxV2::k4x4 mPixelAvgLength: %d\n", format.pixelAvgLength);
        return QlFormat_Unsupported;
      }
      PluginLog("\aGetFormat Unsupported RTFxV2::kRGB mColorSpaceSampling: %d\n", format.colorSpaceSampling);
      return QlFormat_Unsupported;
    default:
      PluginLog("\aGetFormat Unsupported mColorSpaceType: %d\n", format.colorSpaceType);
      return QlFormat_Unsupported;
  }
}

// Takes the lock itself, so the owner need not hold it. The session is freed before the instance,
// because an edit links the session to that instance.
T_Ql::~T_Ql() {
  T_EntryLockScope lock(gPluginLock);
  if (gui_) QlLib().Call(&QlEntryTable::Ql_Free_g, gui_);
  if (instance_) QlLib().Call(&QlEntryTable::Ql_Free_h, instance_);
}

// Makes a library object on first need: the library is loaded by the first
// holder that needs it.
template <class Handle, class Make>
bool OpenLibraryObject(uint8_t* holder, Handle* handle, Make make, const char* failure) REQUIRES(gPluginLock) {
  // An existing object answers at once, which lets callers open before every step without making a
  // second one.
  if (*handle) return true;
  // The instance and the session pass the same holder byte, so one T_Ql counts as a single holder
  // of the library.
  if (!QlLib().Open(holder, QlHost_Pinnacle, T_QlLib::OpenStyle::kShareLoaded)) {
    PluginLog("\aT_QlLib::Open OpenQlSupportLibrary failed\n");
    return false;
  }
  *handle = QlLib().Call(make);
  if (!*handle) PluginLog("%s", failure);
  return *handle != nullptr;
}

// Answers true when the instance exists on return, whether it was made now or earlier.
bool T_Ql::OpenHandle() {
  return OpenLibraryObject(&libraryHolder_, &instance_, &QlEntryTable::Ql_NewInstance,
                           "\aT_QlHandle::Open Ql_NewInstance failed\n");
}

bool T_Ql::OpenGui() {
  return OpenLibraryObject(&libraryHolder_, &gui_, &QlEntryTable::Ql_NewGui, "\aT_QlGui::Open Ql_NewGui failed\n");
}

// Removal is a registration with a null callback and null context. Without a session it does
// nothing.
void T_Ql::RemoveImageCallback() {
  if (gui_)
    QlLib().Call(&QlEntryTable::Ql_ImageHandler_gisaa, gui_, int32_t{2}, static_cast<const void*>(nullptr),
                 QlImageCallback{}, static_cast<void*>(nullptr));
}

// The callback is removed while the handle is still valid. Clearing gui_ afterwards keeps the
// destructor from freeing the session again and lets OpenGui make a new one.
void T_Ql::CloseGui() {
  if (!gui_) return;
  RemoveImageCallback();
  QlLib().Call(&QlEntryTable::Ql_Free_g, gui_);
  gui_ = nullptr;
}

void T_Ql::RefreshProjectInfo() {
  // A non-zero mask means the information is already there; without an instance there is nobody to
  // ask.
  if (projectInfo_.mask != 0 || !instance_) return;
  T_EntryLockScope lock(gPluginLock);
  QlRefreshProjectInfo(QlLib(), instance_, &projectInfo_, kProjectInfoMask);
}

// ---------------------------------------------------------------------------
// The project in the host's parameters

HRESULT T_Ql::OpenProject(RTFxV2::IRTFxParamSet* params) { return OpenProjectGuarded(params); }
HRESULT T_Ql::OpenProject(RTFxV2::IRTFxParamSetOut* params) { return OpenProjectGuarded(params); }

// One body serves both kinds of parameter set; GetParamValue's overloads absorb the difference. A
// fault or a host's raise answers E_UNEXPECTED.
template <class Params>
HRESULT T_Ql::OpenProjectGuarded(Params* params) {
  return HostEntry(E_UNEXPECTED, [&] { return OpenProjectWork(params); }, "\aT_Ql::OpenProject Exception\n");
}

template <class Params>
HRESULT T_Ql::OpenProjectWork(Params* params) {
  auto touch = RTFxV2::MakeRecord<RTFxV2::IntegerValue>(RTFxV2::kRecordInteger);
  // An unreadable touch counts as 0 for this load, but touchLoaded_ then ends up false, so the
  // following call loads again.
  const bool touchRead = SUCCEEDED(GetParamValue(params, ParamID_Touch, &touch));
  const int32_t touchValue = touchRead ? touch.value : 0;
  // A never-edited effect stores touch 0: the default project loaded under
  // it stays current like any other. Only a touch the host does not tell
  // leaves nothing to compare with.
  if (touchLoaded_ && lastTouch_ == touchValue) return S_OK;

  // The project is read in two steps: this record carries no buffer and serves to learn the size,
  // and a second one further down brings a buffer of that size.
  auto size = RTFxV2::MakeRecord<RTFxV2::BinaryValue>(RTFxV2::kRecordBinary);
  HRESULT result = GetParamValue(params, ParamID_Bin, &size);

  // Every answer from here on leaves the lock: a project that cannot be
  // opened must not block the host's other threads.
  T_EntryLockScope lock(gPluginLock);
  if (!OpenHandle()) {
    PluginLog("\aT_Ql::OpenProject Error: OpenHandle() failed\n");
    return E_UNEXPECTED;
  }
  bool loaded = false;
  if (SUCCEEDED(result) && size.byteSize > 0) {
    // The nothrow form turns a failed allocation into a null pointer, so it can be logged and
    // answered as E_OUTOFMEMORY while the default project is still loaded below.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size.byteSize)]);
    if (!bytes) {
      PluginLog("\aT_Ql::OpenProject ot of mem: %d\n", size.byteSize);
      result = E_OUTOFMEMORY;
    } else {
      auto data = RTFxV2::MakeRecord<RTFxV2::BinaryValue>(RTFxV2::kRecordBinary);
      data.data = bytes.get();
      data.byteSize = size.byteSize;
      result = GetParamValue(params, ParamID_Bin, &data);
      // With 100 bytes announced, a second answer of 80 loads 80 bytes, one of 120 is cut to 100,
      // and one of 0 falls back to 100.
      if (SUCCEEDED(result)) {
        // The host may report fewer bytes than it announced, never more.
        const int32_t length = data.byteSize > 0 ? std::min(data.byteSize, size.byteSize) : size.byteSize;
        loaded = QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hai, instance_, static_cast<const void*>(bytes.get()),
                              length) != 0;
      }
    }
  }
  // Reached with no stored bytes, a failed read, a failed allocation or bytes the library refused.
  // The effect kind is set first because the default project depends on it. The result is left as
  // the reads gave it.
  if (!loaded) {
    QlLib().SetEffectKind(effectKind());
    QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hi, instance_, int32_t{0});
  }
  // The touch is remembered for a default project too, so an unchanged parameter does not cause a
  // reload on every call.
  lastTouch_ = touchValue;
  touchLoaded_ = touchRead;
  return result;
}

// Works in a fixed order: copy the session's bytes, forget what was loaded, raise the touch, then
// store the bytes. The edit session must still be open, since the bytes come from it.
HRESULT T_Ql::SaveProject(RTFxV2::IRTFxParamSetOut* params) {
  const QlProjectBytes project = QlReadSessionProject(QlLib(), gui_);
  switch (project.outcome) {
    // With nothing to store, the host's parameters and the loaded state stay as they are.
    case QlProjectBytes::kNothing:
      return S_OK;
    case QlProjectBytes::kOutOfMemory:
      PluginLog("\aT_Ql::SaveProject alloc size %d failed\n", project.size);
      return E_OUTOFMEMORY;
    case QlProjectBytes::kFailed:
      PluginLog("\aT_Ql::SaveProject Ql_ReadPrjStore_hiisi %d failed\n", project.size);
      return E_FAIL;
    case QlProjectBytes::kRead:
      break;
  }
  if (!instance_) return S_OK;
  // The next OpenProject reloads what the host now stores.
  projectInfo_ = QlPrjInfo{};
  // Clearing touchLoaded_ is what forces the reload, even if the host's touch is 0. The emptied
  // projectInfo_ has mask 0, so RefreshProjectInfo asks again as well.
  lastTouch_ = 0;
  touchLoaded_ = false;

  HRESULT result = S_OK;
  T_ComRef<RTFxV2::IRTFxParameter> touch;
  void** touchOut = touch.outVoid();
  const HRESULT touchAnswer =
      CallOutside([&] { return params->GetParameter(RTFxV2::IID_IRTFxParameter, touchOut, ParamID_Touch); });
  if (FAILED(touchAnswer) || !touch) {
    PluginLog("\aT_Ql::SaveProject param->GetParameter(, ParamID_Touch) failed\n");
    // A touch that cannot be reached or written makes the answer E_FAIL, but the bytes are still
    // stored below.
    result = E_FAIL;
  } else {
    // A stored 4 becomes 5, so an effect object that loaded its project under 4 sees a difference
    // and reloads. If the old value cannot be read, a fresh record starts at 1, which still
    // differs from the 0 of a never-edited effect.
    auto value = RTFxV2::MakeRecord<RTFxV2::IntegerValue>(RTFxV2::kRecordInteger);
    if (FAILED(CallOutside([&] { return touch->GetValue(&value); }))) {
      PluginLog("\aT_Ql::SaveProject GetValue ParamID_Touch failed\n");
      value = RTFxV2::MakeRecord<RTFxV2::IntegerValue>(RTFxV2::kRecordInteger);
      value.value = 1;
    } else {
      value.value += 1;
    }
    if (FAILED(CallOutside([&] { return touch->SetValue(&value); }))) {
      PluginLog("\aT_Ql::SaveProject SetValue ParamID_Touch failed\n");
      result = E_FAIL;
    }
  }

  T_ComRef<RTFxV2::IRTFxParameter> bin;
  void** binOut = bin.outVoid();
  const HRESULT binAnswer =
      CallOutside([&] { return params->GetParameter(RTFxV2::IID_IRTFxParameter, binOut, ParamID_Bin); });
  if (FAILED(binAnswer) || !bin) {
    PluginLog("\aT_Ql::SaveProject param->GetParameter(, ParamID_Bin) failed\n");
    return E_FAIL;
  }
  auto value = RTFxV2::MakeRecord<RTFxV2::BinaryValue>(RTFxV2::kRecordBinary);
  // The record only points at the bytes; project owns them and outlives the SetValue call.
  value.data = project.bytes.get();
  value.byteSize = project.size;
  if (FAILED(CallOutside([&] { return bin->SetValue(&value); }))) {
    PluginLog("\aT_Ql::SaveProject SetValue ParamID_Bin failed\n");
    result = E_FAIL;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Rendering

void DescribeHostImage(RTFxV2::IRTFxImage* image, int32_t field, bool halve, bool asOutput, int32_t index,
                       QlImageDesc* desc) {
  const RTFxV2::VideoFormat format = ReadVideoFormat(image);
  const RTFxV2::Buffer buffer = ReadBuffer(image);
  const RTFxV2::ImageDescription description = ReadImageDescription(image);
  // Other component depths become unsupported here without reaching GetFormat, so they write no
  // log line.
  const int32_t code = format.bitsPerComponent == 8 ? GetFormat(format) : QlFormat_Unsupported;
  if (asOutput) {
    desc->index = code;
    desc->format = 0;
  } else {
    desc->index = index;
    desc->format = code;
  }
  desc->width = description.right - description.left;
  desc->height = description.bottom - description.top;
  // The second field lies in plane2; the first field and a whole frame both start at plane0.
  desc->pixels = field == kSecondField ? buffer.plane2 : buffer.plane0;
  desc->stride = buffer.pitch[0];
  // The bottom-up step comes last and works on the record as the halving left it.
  if (halve) QlDescribeOneField(desc);
  if (description.orientation == RTFxV2::kOrientationBottomUp) QlDescribeBottomUp(desc);
}

HRESULT T_Ql::DescribeImage(RTFxV2::IRTFxImage* image, int32_t field, bool asOutput, int32_t index,
                            QlImageDesc* desc) {
  if (!OpenHandle()) {
    PluginLog("\aT_Ql::SetRenderInfo Error: IsOpen() == false\n");
    return kNotOpen;
  }
  // Render passes give no halving: a field pass describes the field's plane
  // with the height of the whole image.
  DescribeHostImage(image, field, false, asOutput, index, desc);
  return S_OK;
}

// Position is the share of the effect that has passed: start 2, length 10 and current time 7 give
// 0.5.
HRESULT T_Ql::DescribeTiming(RTFxV2::IRTFxSettings* settings, RTFxV2::IRTFxImage* output, QlRenderInfo* info) {
  if (!OpenHandle()) {
    PluginLog("\aT_Ql::SetRenderInfo Error: IsOpen() == false\n");
    return kNotOpen;
  }
  if (!settings || !output) {
    PluginLog("\aT_Ql::SetRenderInfo Error: settings == NULL || wrtImg == NULL\n");
    return E_INVALIDARG;
  }
  const RTFxV2::Sequence sequence = ReadSequence(settings);
  const RTFxV2::Time time = ReadTime(settings);
  const RTFxV2::ImageDescription description = ReadImageDescription(output);

  info->framesPerSecond = static_cast<float>(sequence.framesPerSecond);
  // An effect without a length (or one the host reports as 0) has no place to
  // divide by: it renders at the fixed position.
  info->position = sequence.length > 0 ? (time.current - sequence.start) / sequence.length : 0.1;
  info->one = 1.0f;
  info->flags = QlRenderFlag_Always;
  // A progressive frame keeps only the Always flag. Any order that is neither first nor
  // progressive counts as second field.
  if (time.fieldOrder == RTFxV2::kFieldOrderFirst)
    info->flags |= QlRenderFlag_FieldFirst;
  else if (time.fieldOrder != RTFxV2::kProgressive)
    info->flags |= QlRenderFlag_FieldSecond;
  info->pixelAspect = static_cast<float>(description.pixelAspect);
  info->two = 2;
  return S_OK;
}

HRESULT T_Ql::RenderPass(RTFxV2::IRTFxSettings* settings, RTFxV2::IRTFxImage* a, RTFxV2::IRTFxImage* b,
                         RTFxV2::IRTFxImage* output, int32_t field) {
  // The answer is not needed here: each describe step opens again and, on failure, answers
  // kNotOpen, so its member of the pass is not assigned.
  OpenHandle();
  // A filter gives its one source again as input 1.
  RTFxV2::IRTFxImage* const sources[2] = {a, b ? b : a};
  // The pass holds pointers to these locals, so they must live until QlRunRenderPass returns.
  QlImageDesc inputs[2] = {};
  QlImageDesc out = {};
  QlRenderInfo info = {};
  QlRenderPass pass;
  for (int32_t index = 0; index < 2; ++index)
    if (SUCCEEDED(DescribeImage(sources[index], field, false, index, &inputs[index])))
      pass.inputs[index] = &inputs[index];
  if (SUCCEEDED(DescribeImage(output, field, true, 0, &out))) pass.output = &out;
  if (SUCCEEDED(DescribeTiming(settings, output, &info))) pass.info = &info;
  pass.effectKind = static_cast<QlEffectKind>(effectKind());
  pass.projectInfo = &projectInfo_;
  pass.projectInfoMask = kProjectInfoMask;
  return QlRunRenderPass(QlLib(), instance_, pass) ? S_OK : E_FAIL;
}

HRESULT T_Ql::RenderFrame(RTFxV2::IRTFxSettings* settings, RTFxV2::IRTFxImage* a, RTFxV2::IRTFxImage* b,
                          RTFxV2::IRTFxImage* output) {
  T_EntryLockScope lock(gPluginLock);
  return HostEntry(
      E_UNEXPECTED,
      [&] {
        // Clang's thread analysis checks a lambda on its own and does not see the scope taken
        // outside, so the held lock is stated again for RenderPass.
        gPluginLock.AssertHeld();
        const RTFxV2::ImageDescription description = ReadImageDescription(output);
        // The output image, not the sources, decides whether the frame is rendered by field. Both
        // passes write into the same output, the first field through plane0 and the second through
        // plane2.
        if (description.flags & RTFxV2::kImageInterlaced) {
          RenderPass(settings, a, b, output, kFirstField);
          return RenderPass(settings, a, b, output, kSecondField);
        }
        return RenderPass(settings, a, b, output, kWholeFrame);
      },
      "\aT_Ql::RenderFrame Exception\n");
}

}  // namespace pinnacle_ns
