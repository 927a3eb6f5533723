/*
 * Makes synthetic frames and serves them, with settings and two parameter values, through the RTFx
 * interfaces. A time becomes a seed in HostClip, the seed becomes the pixels of a HostImage, and
 * the plug-in reaches those pixels through GetProperty. For output, the layout in an image's
 * description goes to HostApp::CreateResult, whose HostResult holds a black image to render into.
 * Property and value records are told apart by the size and GUID at their head, so the caller must
 * fill in both before a call. Clips and parameters each guard their state with a critical section.
 */
#include "rtfx_host/host_objects.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace rtfx_host {
namespace {

// Writes through an address the optimiser cannot see: a real access violation.
void Fault() {
  // Windows keeps the lowest addresses of a process unmapped, so a write to 0x10 faults instead of
  // changing data.
  volatile ULONG_PTR address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// The record's kind, or a null GUID for a record too small to carry one.
GUID KindOf(const void* record) {
  GUID kind = {};
  int32_t size = 0;
  memcpy(&size, record, sizeof(size));
  // A record starts with a 4-byte size and a 16-byte GUID at offset 4, so 20 is the least size
  // that holds both. For a smaller one, nothing beyond the size is read.
  if (size >= 20) memcpy(&kind, static_cast<const uint8_t*>(record) + 4, sizeof(kind));
  return kind;
}

// Holds the critical section for the length of a scope, so the early returns below release it too.
class Lock {
 public:
  explicit Lock(CRITICAL_SECTION* section) : section_(section) { EnterCriticalSection(section_); }
  ~Lock() { LeaveCriticalSection(section_); }

 private:
  CRITICAL_SECTION* section_;
};

}  // namespace

// The values are in PixelFormat's field order: bits per pixel, alpha mode, bits per component and
// bytes per pixel come last. This format and the next differ only in name and alpha mode, and only
// mode 2 is reported as having alpha.
PixelFormat Rgb32() { return {"RGB32", RTFxV2::kRGB, RTFxV2::k4x4, 32, 1, 8, 4}; }
PixelFormat Rgba32() { return {"RGBA32", RTFxV2::kRGB, RTFxV2::k4x4, 32, 2, 8, 4}; }
PixelFormat Rgb24() { return {"RGB24", RTFxV2::kRGB, RTFxV2::k444, 24, 0, 8, 3}; }
PixelFormat Yuv422() { return {"YUV4220_CCIR", RTFxV2::kYUV, RTFxV2::k4220, 16, 0, 8, 2}; }

// ---------------------------------------------------------------------------
// Images

HostImage::HostImage(const ImageLayout& layout, int32_t seed)
    : spec_(layout), seed_(seed), pitch_(layout.width * layout.format.bytesPerPixel + layout.padding) {
  // The defaults give a pitch of 8 * 4 + 4 = 36 and a plane of 36 * 6 = 216 bytes. The padding
  // keeps this zero, because the pattern is written only up to rowBytes().
  plane0_.assign(static_cast<size_t>(pitch_) * layout.height, 0);
  if (layout.interlaced) plane2_.assign(plane0_.size(), 0);
  if (seed < 0) return;  // an output starts black
  for (int plane : {0, 2}) {
    if (plane == 2 && !layout.interlaced) continue;
    for (int row = 0; row < layout.height; ++row)
      for (int byte = 0; byte < rowBytes(); ++byte) PictureRow(plane, row)[byte] = Pattern(seed, plane, row, byte);
  }
}

// The sum is cut to its low 8 bits. Seed 1, plane 0, row 2, byte 3 gives 37 + 0 + 26 + 21 + 1 =
// 85. Seeds that differ by a multiple of 256 give the same bytes.
uint8_t HostImage::Pattern(int32_t seed, int plane, int pictureRow, int byte) {
  return static_cast<uint8_t>(seed * 37 + plane * 101 + pictureRow * 13 + byte * 7 + 1);
}

uint8_t* HostImage::PictureRow(int plane, int row) {
  // Bottom-up images store the last picture row first: with height 6 and pitch 36, picture row 0
  // is memory row 5, at offset 180.
  const int memoryRow = spec_.orientation == RTFxV2::kOrientationBottomUp ? spec_.height - 1 - row : row;
  return PlaneData(plane) + static_cast<size_t>(memoryRow) * pitch_;
}

// Fills the record whose kind the caller set. A refused kind falls through to the same E_NOTIMPL
// as an unknown one, and the fault comes before the record is read.
HRESULT HostImage::GetProperty(void* record) {
  if (!record) return E_POINTER;
  if (spec_.faultInProperty) Fault();
  const GUID kind = KindOf(record);
  if (kind == RTFxV2::kRecordVideoFormat && !(spec_.refuse & kRefuseFormat)) {
    auto* format = static_cast<RTFxV2::VideoFormat*>(record);
    format->name = spec_.format.name;
    format->colorSpaceType = spec_.format.colorSpaceType;
    format->colorSpaceSampling = spec_.format.colorSpaceSampling;
    format->colorimetry = spec_.format.colorSpaceType == RTFxV2::kYUV ? RTFxV2::kCCIR : RTFxV2::kColorimetryNone;
    format->componentType = RTFxV2::kInteger;
    format->bitsPerComponent = spec_.format.bitsPerComponent;
    format->pixelAvgLength = spec_.format.pixelAvgLength;
    format->alphaPresent = spec_.format.alphaMode == 2 ? 1 : 0;
    format->alphaMode = spec_.format.alphaMode;
    return S_OK;
  }
  if (kind == RTFxV2::kRecordBuffer && !(spec_.refuse & kRefuseBuffer)) {
    auto* buffer = static_cast<RTFxV2::Buffer*>(record);
    buffer->value20 = 1;
    // The pointers lead into the image's own vectors, which are not resized after construction.
    // They are valid only while the caller holds a reference to the image.
    buffer->plane0 = plane0_.data();
    buffer->plane2 = spec_.interlaced ? plane2_.data() : nullptr;
    buffer->pitch[0] = pitch_;
    buffer->pitch[2] = spec_.interlaced ? pitch_ : 0;
    return S_OK;
  }
  if (kind == RTFxV2::kRecordImageDescription && !(spec_.refuse & kRefuseDescription)) {
    auto* description = static_cast<RTFxV2::ImageDescription*>(record);
    description->orientation = spec_.orientation;
    description->left = 0;
    description->top = 0;
    description->right = spec_.width;
    description->bottom = spec_.height;
    description->flags = spec_.interlaced ? RTFxV2::kImageInterlaced : 0;
    description->value52 = 1;
    description->pixelAspect = spec_.pixelAspect;
    return S_OK;
  }
  return E_NOTIMPL;
}

// The description takes a copy of the layout and does not need this image afterwards. Its first
// reference goes to the caller.
HRESULT HostImage::CreateImageDescriptionInstance(const GUID& kind, void** description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  if (!(kind == RTFxV2::IID_IRTFxImageDescription)) return E_NOINTERFACE;
  *description = static_cast<IUnknown*>(new HostDescription(spec_));
  return S_OK;
}

HRESULT HostResult::GetElem(const GUID& kind, void** image) {
  if (!image) return E_POINTER;
  *image = nullptr;
  if (!(kind == RTFxV2::IID_IRTFxOutputImage)) return E_NOINTERFACE;
  // Every call gives the same image, so what the plug-in renders is what output() shows. The
  // result keeps its own reference, hence one more for the caller.
  output_->AddRef();
  *image = static_cast<RTFxV2::IRTFxImage*>(output_.get());
  return S_OK;
}

// ---------------------------------------------------------------------------
// Clips and the input list

HostClip::HostClip(int32_t id, const ImageLayout& layout, double framesPerSecond)
    : layout(layout), framesPerSecond(framesPerSecond), id_(id) {
  InitializeCriticalSection(&lock_);
}

HostClip::~HostClip() { DeleteCriticalSection(&lock_); }

int32_t HostClip::SeedAt(double time) const {
  // Rounds to the nearest frame: clip 2 at 25 fps and time 11.0 gives frame 275 and seed 2275.
  // Frame numbers wrap at 1000, and a time that is not finite gets 999, as it has no integer
  // value.
  const double frame = std::floor(time * framesPerSecond + 0.5);
  return id_ * 1000 + (std::isfinite(frame) ? static_cast<int32_t>(frame) % 1000 : 999);
}

HostImage* HostClip::FrameAt(double time) {
  auto* image = new HostImage(layout, SeedAt(time));
  // The picture is used only if it has exactly width * height * 3 bytes (144 for 8 x 6) and the
  // format has 4 bytes per pixel. Otherwise the pattern stays.
  if (picture.size() != static_cast<size_t>(layout.width) * layout.height * 3 || layout.format.bytesPerPixel != 4)
    return image;
  for (int row = 0; row < layout.height; ++row) {
    const uint8_t* from = picture.data() + static_cast<size_t>(row) * layout.width * 3;
    // PictureRow takes care of the orientation, so the picture's top row lands correctly in a
    // bottom-up image too.
    uint8_t* to = image->PictureRow(0, row);
    for (int x = 0; x < layout.width; ++x) {
      // Red and blue change places: 10, 20, 30 becomes 30, 20, 10, 255.
      to[x * 4] = from[x * 3 + 2];
      to[x * 4 + 1] = from[x * 3 + 1];
      to[x * 4 + 2] = from[x * 3];
      to[x * 4 + 3] = 255;
    }
  }
  return image;
}

HRESULT HostClip::GetElem(const GUID& kind, void** image, const double* time) {
  if (!image || !time) return E_POINTER;
  *image = nullptr;
  if (faultInGetElem) Fault();
  if (!(kind == RTFxV2::IID_IRTFxImage)) return E_NOINTERFACE;
  {
    // Guards only the list of times, and the frame is built after the lock is released. Requests
    // that fail or fault above are not recorded.
    Lock lock(&lock_);
    asked_.push_back(*time);
  }
  *image = static_cast<RTFxV2::IRTFxImage*>(FrameAt(*time));
  return S_OK;
}

std::vector<double> HostClip::askedTimes() const {
  // The copy is made under the lock, so the caller can walk it while other threads still ask for
  // frames.
  Lock lock(&lock_);
  return asked_;
}

HRESULT HostInputList::GetInput(const GUID& kind, void** input, int32_t index) {
  if (!input) return E_POINTER;
  *input = nullptr;
  if (!(kind == RTFxV2::IID_IRTFxTimedInput)) return E_NOINTERFACE;
  if (index < 0 || index >= GetSize()) return E_INVALIDARG;
  // The list keeps its own reference, so the caller needs one to release.
  clips_[index]->AddRef();
  *input = static_cast<RTFxV2::IRTFxTimedInput*>(clips_[index].get());
  return S_OK;
}

// Reads the current time from the settings on each call, so the settings object must outlive its
// use here. FrameAt is called directly, so these requests do not appear in the clip's askedTimes.
// The new frame already carries the caller's reference.
HRESULT HostInputList::GetElem(const GUID& kind, void** image, int32_t index) {
  if (!image) return E_POINTER;
  *image = nullptr;
  if (!(kind == RTFxV2::IID_IRTFxImage)) return E_NOINTERFACE;
  if (index < 0 || index >= GetSize()) return E_INVALIDARG;
  *image = static_cast<RTFxV2::IRTFxImage*>(clips_[index]->FrameAt(settings_->time.current));
  return S_OK;
}

// ---------------------------------------------------------------------------
// Settings

HostSettings::HostSettings() {
  // GetProperty copies the sequence and time records out whole, head included, so they are made
  // here with their kind.
  sequence = RTFxV2::MakeRecord<RTFxV2::Sequence>(RTFxV2::kRecordSequence);
  sequence.framesPerSecond = 25.0;
  sequence.start = 10.0;
  sequence.length = 4.0;
  // The rectangle matches ImageLayout's default 8 x 6. The current time of 11.0 below lies inside
  // the sequence, which runs from 10.0 to 14.0.
  sequence.right = 8;
  sequence.bottom = 6;
  time = RTFxV2::MakeRecord<RTFxV2::Time>(RTFxV2::kRecordTime);
  time.current = 11.0;
  time.fieldOrder = RTFxV2::kProgressive;
}

HRESULT HostSettings::GetProperty(void* record) {
  if (!record) return E_POINTER;
  const GUID kind = KindOf(record);
  if (kind == RTFxV2::kRecordSequence && !(refuse & kRefuseSequence)) {
    *static_cast<RTFxV2::Sequence*>(record) = sequence;
    return S_OK;
  }
  if (kind == RTFxV2::kRecordTime && !(refuse & kRefuseTime)) {
    *static_cast<RTFxV2::Time*>(record) = time;
    return S_OK;
  }
  // Only the parent field is written here, unlike the two records above, which are overwritten
  // whole. A null window is still answered with S_OK.
  if (kind == RTFxV2::kRecordWindow && !(refuse & kRefuseWindow)) {
    static_cast<RTFxV2::Window*>(record)->parent = window;
    return S_OK;
  }
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Parameters

class HostParams::InFacet : public HostObject<RTFxV2::IRTFxParamSet> {
 public:
  // HostParams is not reference counted, so the facet keeps a plain pointer and works only while
  // its HostParams lives.
  explicit InFacet(HostParams* params) : params_(params) {}
  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetValue(int32_t index, const double* time, void* record) override {
    // The time must be given but its value is not used: a parameter has the same value at every
    // time.
    return time ? params_->GetValue(index, record) : E_POINTER;
  }

 private:
  HostParams* params_;
};

// Ties one index to the shared store and holds no value itself, so several of these for one index
// see each other's writes.
class HostParams::Parameter : public HostObject<RTFxV2::IRTFxParameter> {
 public:
  Parameter(HostParams* params, int32_t index) : params_(params), index_(index) {}
  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetValue(void* record) override { return params_->GetValue(index_, record); }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetValue(const void* record) override { return params_->SetValue(index_, record); }

 protected:
  bool Accepts(REFIID iid) const override { return iid == RTFxV2::IID_IRTFxParameter; }

 private:
  HostParams* params_;
  int32_t index_;
};

class HostParams::OutFacet : public HostObject<RTFxV2::IRTFxParamSetOut> {
 public:
  explicit OutFacet(HostParams* params) : params_(params) {}
  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetParameter(const GUID& kind, void** parameter, int32_t index) override {
    if (!parameter) return E_POINTER;
    *parameter = nullptr;
    if (params_->refuseParameters) return E_FAIL;
    if (!(kind == RTFxV2::IID_IRTFxParameter)) return E_NOINTERFACE;
    // Index 0 is the integer and index 1 the binary value, as in GetValue and SetValue below.
    if (index != 0 && index != 1) return E_INVALIDARG;
    *parameter = static_cast<RTFxV2::IRTFxParameter*>(new Parameter(params_, index));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetValue(int32_t index, const double* time, void* record) override {
    return time ? params_->GetValue(index, record) : E_POINTER;
  }

 private:
  HostParams* params_;
};

// The facets get this object before its lock exists, which works because their constructors only
// store the pointer.
HostParams::HostParams() : inFacet_(new InFacet(this)), outFacet_(new OutFacet(this)) {
  InitializeCriticalSection(&lock_);
}

HostParams::~HostParams() {
  // The facets call into this object and its lock, so they are released first. Left to the member
  // destructors, they would go after the lock.
  inFacet_.reset();
  outFacet_.reset();
  DeleteCriticalSection(&lock_);
}

int32_t HostParams::touch() const {
  Lock lock(&lock_);
  return touch_;
}

std::string HostParams::bin() const {
  Lock lock(&lock_);
  return bin_;
}

void HostParams::Set(int32_t touch, const std::string& bin) {
  // Both values change under one hold of the lock. The write count stays as it was, since it
  // counts only SetValue.
  Lock lock(&lock_);
  touch_ = touch;
  bin_ = bin;
}

int HostParams::writes() const {
  Lock lock(&lock_);
  return writes_;
}

HRESULT HostParams::GetValue(int32_t index, void* record) {
  if (!record) return E_POINTER;
  Lock lock(&lock_);
  const GUID kind = KindOf(record);
  if (index == 0 && kind == RTFxV2::kRecordInteger) {
    if (refuseTouch) return E_FAIL;
    static_cast<RTFxV2::IntegerValue*>(record)->value = touch_;
    return S_OK;
  }
  if (index == 1 && kind == RTFxV2::kRecordBinary) {
    auto* value = static_cast<RTFxV2::BinaryValue*>(record);
    // The binary value is read in two calls: null data asks for the size, then a buffer of at
    // least that size gets the bytes. For 5 stored bytes the first call sets byteSize to 5, and a
    // second with room for 4 fails.
    if (!value->data) {
      if (refuseBinSize) return E_FAIL;
      // An announced size changes only this answer; the copy below goes by the real size. With 5
      // bytes stored and 10 announced, the copy still sets byteSize to 5.
      value->byteSize = announcedSize >= 0 ? announcedSize : static_cast<int32_t>(bin_.size());
      return S_OK;
    }
    if (value->byteSize < static_cast<int32_t>(bin_.size())) return E_FAIL;
    if (faultOnBinCopy) Fault();
    memcpy(value->data, bin_.data(), bin_.size());
    value->byteSize = static_cast<int32_t>(bin_.size());
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT HostParams::SetValue(int32_t index, const void* record) {
  if (!record) return E_POINTER;
  Lock lock(&lock_);
  const GUID kind = KindOf(record);
  if (index == 0 && kind == RTFxV2::kRecordInteger) {
    touch_ = static_cast<const RTFxV2::IntegerValue*>(record)->value;
    ++writes_;
    return S_OK;
  }
  if (index == 1 && kind == RTFxV2::kRecordBinary) {
    const auto* value = static_cast<const RTFxV2::BinaryValue*>(record);
    // An empty value may come with null data. A negative size is refused before the cast to size_t
    // would turn it into a huge one.
    if (value->byteSize < 0 || (value->byteSize > 0 && !value->data)) return E_INVALIDARG;
    bin_.assign(static_cast<const char*>(value->data), static_cast<size_t>(value->byteSize));
    ++writes_;
    return S_OK;
  }
  return E_INVALIDARG;
}

// The file: the touch counter, the byte count and the bytes.
bool HostParams::Save(const std::string& path) const {
  Lock lock(&lock_);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const int32_t size = static_cast<int32_t>(bin_.size());
  // Five stored bytes make a file of 4 + 4 + 5 = 13 bytes, with integers in the machine's byte
  // order. The zero case is apart because fwrite returns 0 for a size of 0, which would look like
  // a failure.
  bool ok = fwrite(&touch_, sizeof(touch_), 1, file) == 1 && fwrite(&size, sizeof(size), 1, file) == 1 &&
            (size == 0 || fwrite(bin_.data(), size, 1, file) == 1);
  // fclose comes first so that the file is closed even after a failed write. Its result counts
  // because buffered bytes may only be written then.
  return fclose(file) == 0 && ok;
}

// Reads into locals and calls Set only once everything has been read, so a missing or cut-off file
// leaves the stored values unchanged.
bool HostParams::Load(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  int32_t touch = 0;
  int32_t size = 0;
  bool ok = fread(&touch, sizeof(touch), 1, file) == 1 && fread(&size, sizeof(size), 1, file) == 1 && size >= 0;
  std::string bytes(ok ? static_cast<size_t>(size) : 0, '\0');
  ok = ok && (size == 0 || fread(&bytes[0], size, 1, file) == 1);
  fclose(file);
  if (ok) Set(touch, bytes);
  return ok;
}

// ---------------------------------------------------------------------------
// The host

HRESULT HostApp::CreateResult(const GUID& kind, RTFxV2::IRTFxResult** result, IUnknown* description) {
  if (!result || !description) return E_POINTER;
  *result = nullptr;
  if (!(kind == RTFxV2::IID_IRTFxResult)) return E_NOINTERFACE;
  // The cast relies on the description being one made by
  // HostImage::CreateImageDescriptionInstance. The layout is copied, so the result does not depend
  // on the description afterwards.
  const ImageLayout layout = overrideOutput ? outputSpec : static_cast<HostDescription*>(description)->layout;
  *result = new HostResult(layout);
  return S_OK;
}

}  // namespace rtfx_host
