// A small Magix host around one effect object: it loads the plug-in, hands
// it the host object, makes the effect through the class object, gives it its
// site (the frame and property service and the window service), keeps the
// effect's state bytes, sets the sources and renders into an output bitmap,
// and runs the effect's edit on a window of its own.
//
// The host's objects belong to the host: their counts start at 1 and tell a
// test how many references the plug-in still holds.
#ifndef MAGIX_HOST_TEST_HOST_H
#define MAGIX_HOST_TEST_HOST_H

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "magix/magix_interfaces.h"

namespace magix_host {

// IUnknown for the host's objects: counted, never freed by a release.
template <class... Interfaces>
class HostObject : public Interfaces... {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references_)); }
  LONG references() const { return references_; }

 private:
  volatile LONG references_ = 1;
};

// The operations of the site and the state object that a test can make fail
// in C++ (RaiseHook).
enum HostOperation : unsigned {
  kOpSourceImage = 1u << 0,
  kOpStateObject = 1u << 1,
  kOpProperty = 1u << 2,
  kOpParentWindow = 1u << 3,
  kOpNewBytes = 1u << 4,
  kOpBytes = 1u << 5,
  kOpLength = 1u << 6,
};

// Makes the operations named fail as the editor's own code fails there:
// first thing, before the operation records or answers anything, it calls
// `raise`, which the test gives (it raises the host compiler's exception).
struct RaiseHook {
  unsigned operations = 0;
  void (*raise)() = nullptr;
  void At(unsigned operation) const {
    if ((operations & operation) != 0 && raise) raise();
  }
};

// What a bitmap looks like.
struct BitmapLayout {
  int32_t width = 8;
  int32_t height = 4;
  int32_t bitsPerPixel = 32;
  bool mask = false;
  double displayAspect = 4.0 / 3.0;
  uint8_t seed = 0x10;  // the first byte of the picture's top row
};

// A bottom-up picture: the top row of the picture is the last in memory.
class HostBitmap final : public HostObject<magix::IBitmap> {
 public:
  explicit HostBitmap(const BitmapLayout& layout);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  const BITMAPINFOHEADER* STDMETHODCALLTYPE ColorHeader() override { return &color_; }
  uint8_t* STDMETHODCALLTYPE ColorPixels() override { return pixels_.empty() ? nullptr : pixels_.data(); }
  const BITMAPINFOHEADER* STDMETHODCALLTYPE MaskHeader() override { return layout_.mask ? &mask_ : nullptr; }
  uint8_t* STDMETHODCALLTYPE MaskPixels() override { return layout_.mask ? maskPixels_.data() : nullptr; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  double STDMETHODCALLTYPE DisplayAspect() override { return layout_.displayAspect; }
  int32_t STDMETHODCALLTYPE RowLength() override { return layout_.width; }
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  uint32_t STDMETHODCALLTYPE Flags() override { return flags_; }
  HRESULT STDMETHODCALLTYPE SetChangedRect(const RECT* rect) override;
  HRESULT STDMETHODCALLTYPE SetFlags(uint32_t flags) override;

  // Row `row` of the picture, counted from the top.
  uint8_t* PictureRow(int32_t row);
  int32_t stride() const { return stride_; }
  // The first bytes (at most 8) of a picture row as hex.
  std::string RowHex(int32_t row);
  void DropPixels() { pixels_.clear(); }

  uint32_t flags_ = magix::kBitmapFlagCleared | 0x1;
  RECT changed = {-1, -1, -1, -1};

 private:
  BitmapLayout layout_;
  BITMAPINFOHEADER color_ = {};
  BITMAPINFOHEADER mask_ = {};
  int32_t stride_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> maskPixels_;
};

// The bytes the host keeps for the effect.
class HostState final : public HostObject<magix::IStateObject> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE NewBytes(uint32_t count, uint8_t** bytes) override;
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Bytes(uint8_t** bytes) override;
  HRESULT STDMETHODCALLTYPE Length(uint32_t* length) override;

  std::vector<uint8_t> bytes;
  int newBytesCalls = 0;
  bool refuseNewBytes = false;
  RaiseHook raising;
  bool Load(const std::string& path);
  bool Save(const std::string& path) const;
};

// The effect's site: the frame and property service and the window service.
class HostSite final : public HostObject<magix::IFrameService, magix::IWindowService> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE SourceImage(int32_t input, int32_t zero, const double* time,
                                        magix::IBitmap** image) override;
  HRESULT STDMETHODCALLTYPE StateObject(magix::IStateObject** state) override;
  HRESULT STDMETHODCALLTYPE Property(int32_t zero, magix::PropertyRequest* request) override;
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ParentWindow(HWND* window) override;

  HostState state;
  HostBitmap* sources[2] = {};  // images 1 and 2
  // Answered for either image in place of the sources when set (a hostile
  // image).
  magix::IBitmap* imageInstead = nullptr;
  HWND parent = nullptr;
  // Answered properties; a number missing here fails its request.
  double frameRate = 25.0;
  int32_t lengthFrames = 100;
  int32_t frameSize[2] = {720, 576};
  double displayAspect = 4.0 / 3.0;
  std::vector<std::string> calls;  // "image input=1 time=0.25", "property 14"
  RaiseHook raising;
};

// The plug-in DLL and its exports.
struct PluginModule {
  HMODULE module = nullptr;
  magix::MXSetHostFn setHost = nullptr;
  magix::DllGetClassObjectFn getClassObject = nullptr;
  magix::DllCanUnloadNowFn canUnloadNow = nullptr;
};
PluginModule LoadPlugin(const std::string& path);

// The host object of MXSetHost.
class HostApp final : public HostObject<IUnknown> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
};

class TestHost {
 public:
  // Makes one effect through the plug-in's class object and gives it its
  // site; `transition` chooses the initialisation value (bit 0 clear) and
  // the render format. `source` describes both sources and the output.
  TestHost(const PluginModule& plugin, bool transition, const BitmapLayout& source = BitmapLayout());
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  HRESULT createResult() const { return createResult_; }
  magix::IEffect* effect() const { return effect_; }
  magix::IEffectSetup* setup() const { return setup_; }
  HostSite& site() { return site_; }
  HostBitmap& source(int index) { return *sources_[index]; }
  HostBitmap& output() { return *output_; }

  HRESULT Initialize();
  // Position and length, the sources (one for a filter), then the render.
  HRESULT Render(int32_t position = 25, int32_t length = 100);
  HRESULT Edit(int32_t mode = 0);

  // The host's main window, made and shown by the first call.
  static HWND window();

 private:
  bool transition_;
  HRESULT createResult_ = E_FAIL;
  magix::IEffect* effect_ = nullptr;
  magix::IEffectSetup* setup_ = nullptr;
  magix::IEffectSite* siteInterface_ = nullptr;
  HostSite site_;
  std::unique_ptr<HostBitmap> sources_[2];
  std::unique_ptr<HostBitmap> output_;
};

// The host object passed to every plug-in's MXSetHost in this process.
HostApp& App();

}  // namespace magix_host

#endif  // MAGIX_HOST_TEST_HOST_H
