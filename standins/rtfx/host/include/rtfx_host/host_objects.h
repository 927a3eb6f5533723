// The objects of a small RTFx host: images with their pixel planes, clips
// addressable by time, the input list, settings, the effect's two stored
// parameters, results and the host itself. Each is reference counted and
// starts with one reference for its creator. They keep what the plug-in
// asked (counts, times, writes) and can be told to refuse records or to fault,
// so that tests see how the plug-in copes.
#ifndef RTFX_HOST_HOST_OBJECTS_H
#define RTFX_HOST_HOST_OBJECTS_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rtfx/rtfx.h"

namespace rtfx_host {

// Reference counting and QueryInterface for one interface.
template <class Interface>
class HostObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !Accepts(iid)) return E_NOINTERFACE;
    *object = this;
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  LONG references() const { return references_; }
  virtual ~HostObject() = default;

 protected:
  virtual bool Accepts([[maybe_unused]] REFIID iid) const { return false; }

 private:
  volatile LONG references_ = 1;
};

// Holds one reference; releases it when it goes.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : object_(object) {}
  ~Ref() { reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = other.object_;
      other.object_ = nullptr;
    }
    return *this;
  }
  void reset(T* object = nullptr) {
    if (object_) object_->Release();
    object_ = object;
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T** out() {
    reset();
    return &object_;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A pixel format as the host describes it.
struct PixelFormat {
  const char* name;
  int32_t colorSpaceType;
  int32_t colorSpaceSampling;
  int32_t pixelAvgLength;  // bits per pixel
  int32_t alphaMode;
  int32_t bitsPerComponent;
  int32_t bytesPerPixel;
};

PixelFormat Rgb32();
PixelFormat Rgba32();
PixelFormat Rgb24();
PixelFormat Yuv422();

// Records an image or settings object can be told to refuse.
enum Refusal : unsigned {
  kRefuseFormat = 1,
  kRefuseBuffer = 2,
  kRefuseDescription = 4,
  kRefuseSequence = 8,
  kRefuseTime = 16,
  kRefuseWindow = 32,
};

struct ImageLayout {
  int32_t width = 8;
  int32_t height = 6;
  PixelFormat format = Rgb32();
  int32_t orientation = RTFxV2::kOrientationBottomUp;  // anything else is top-down
  bool interlaced = false;  // two planes of the rectangle's height, one per field
  double pixelAspect = 1.0;
  int32_t padding = 4;      // bytes after each row
  unsigned refuse = 0;
  bool faultInProperty = false;  // an access violation inside GetProperty
};

// An image: plane 0 holds the frame (or the first field), plane 2 the second
// field of an interlaced image. Every pixel byte is a function of the seed,
// the plane and the place, so a test can tell frames and rows apart.
class HostImage : public HostObject<RTFxV2::IRTFxImage> {
 public:
  HostImage(const ImageLayout& layout, int32_t seed);

  HRESULT STDMETHODCALLTYPE GetProperty(void* record) override;
  HRESULT STDMETHODCALLTYPE CreateImageDescriptionInstance(const GUID& kind, void** description) override;

  const ImageLayout& layout() const { return spec_; }
  int32_t seed() const { return seed_; }
  int32_t pitch() const { return pitch_; }
  int32_t rowBytes() const { return spec_.width * spec_.format.bytesPerPixel; }
  // A row of a plane (0 or 2) counted from the top of the picture.
  uint8_t* PictureRow(int plane, int row);
  uint8_t* PlaneData(int plane) { return plane == 2 ? plane2_.data() : plane0_.data(); }
  // The byte a fresh image of this seed holds at a place.
  static uint8_t Pattern(int32_t seed, int plane, int pictureRow, int byte);

 protected:
  bool Accepts(REFIID iid) const override { return iid == RTFxV2::IID_IRTFxImage; }

 private:
  ImageLayout spec_;
  int32_t seed_;
  int32_t pitch_;
  std::vector<uint8_t> plane0_;
  std::vector<uint8_t> plane2_;
};

// What CreateImageDescriptionInstance gives: the layout the host makes a
// result from.
class HostDescription : public HostObject<IUnknown> {
 public:
  explicit HostDescription(const ImageLayout& layout) : layout(layout) {}
  ImageLayout layout;

 protected:
  bool Accepts(REFIID iid) const override { return iid == RTFxV2::IID_IRTFxImageDescription; }
};

class HostResult : public HostObject<RTFxV2::IRTFxResult> {
 public:
  explicit HostResult(const ImageLayout& layout) : output_(new HostImage(layout, -1)) {}
  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetElem(const GUID& kind, void** image) override;
  HostImage* output() const { return output_.get(); }

 protected:
  bool Accepts(REFIID iid) const override { return iid == RTFxV2::IID_IRTFxResult; }

 private:
  Ref<HostImage> output_;
};

// A source clip: frame n is the image of seed id * 1000 + n, at n / fps.
class HostClip : public HostObject<RTFxV2::IRTFxTimedInput> {
 public:
  HostClip(int32_t id, const ImageLayout& layout, double framesPerSecond);
  ~HostClip() override;
  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetElem(const GUID& kind, void** image, const double* time) override;

  // The image at a time, with a reference for the caller.
  HostImage* FrameAt(double time);
  int32_t SeedAt(double time) const;
  // The times the plug-in asked through GetElem.
  std::vector<double> askedTimes() const;

  ImageLayout layout;
  double framesPerSecond;
  bool faultInGetElem = false;
  // When set, every frame shows this picture instead of the pattern: RGB
  // bytes, rows from the top, the layout's size; written as the RGB32
  // format's blue, green, red and 255.
  std::vector<uint8_t> picture;

 protected:
  bool Accepts(REFIID iid) const override { return iid == RTFxV2::IID_IRTFxTimedInput; }

 private:
  int32_t id_;
  mutable CRITICAL_SECTION lock_;
  std::vector<double> asked_;
};

class HostSettings;

// The sources of a call; a source's current image is its frame at the
// settings' current time.
class HostInputList : public HostObject<RTFxV2::IRTFxInputList> {
 public:
  explicit HostInputList(HostSettings* settings) : settings_(settings) {}
  int32_t STDMETHODCALLTYPE GetSize() override { return static_cast<int32_t>(clips_.size()); }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInput(const GUID& kind, void** input, int32_t index) override;
  HRESULT STDMETHODCALLTYPE GetElem(const GUID& kind, void** image, int32_t index) override;

  void Add(HostClip* clip) { clips_.emplace_back(clip); }
  HostClip* clip(int index) const { return clips_[index].get(); }

 private:
  HostSettings* settings_;
  std::vector<Ref<HostClip>> clips_;
};

class HostSettings : public HostObject<RTFxV2::IRTFxSettings> {
 public:
  HostSettings();
  HRESULT STDMETHODCALLTYPE GetProperty(void* record) override;

  RTFxV2::Sequence sequence;
  RTFxV2::Time time;
  HWND window = nullptr;
  unsigned refuse = 0;
};

// The effect's two stored parameters, seen through both parameter-set
// interfaces. Values are kept as a real host keeps them with its project and
// can be saved to and loaded from a file.
class HostParams {
 public:
  HostParams();
  ~HostParams();
  HostParams(const HostParams&) = delete;
  HostParams& operator=(const HostParams&) = delete;

  RTFxV2::IRTFxParamSet* inParam() { return inFacet_.get(); }
  RTFxV2::IRTFxParamSetOut* outParam() { return outFacet_.get(); }

  int32_t touch() const;
  std::string bin() const;
  void Set(int32_t touch, const std::string& bin);
  // Number of values the plug-in wrote.
  int writes() const;

  bool Save(const std::string& path) const;
  bool Load(const std::string& path);

  // Test controls.
  bool refuseTouch = false;        // reading ParamID_Touch fails
  bool refuseBinSize = false;      // asking ParamID_Bin's size fails
  int32_t announcedSize = -1;      // a size to announce instead of the real one
  bool refuseParameters = false;   // GetParameter fails
  bool faultOnBinCopy = false;     // an access violation while copying ParamID_Bin

  HRESULT GetValue(int32_t index, void* record);
  HRESULT SetValue(int32_t index, const void* record);

 private:
  class InFacet;
  class OutFacet;
  class Parameter;
  mutable CRITICAL_SECTION lock_;
  int32_t touch_ = 0;
  std::string bin_;
  int writes_ = 0;
  Ref<RTFxV2::IRTFxParamSet> inFacet_;
  Ref<RTFxV2::IRTFxParamSetOut> outFacet_;
};

class HostApp : public HostObject<RTFxV2::IRTFxHost> {
 public:
  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateResult(const GUID& kind, RTFxV2::IRTFxResult** result,
                                         IUnknown* description) override;

  // When set, results get this layout instead of the description's.
  bool overrideOutput = false;
  ImageLayout outputSpec;
};

// The opaque data store of process calls.
class HostDataStore : public HostObject<IUnknown> {};

}  // namespace rtfx_host

#endif  // RTFX_HOST_HOST_OBJECTS_H
