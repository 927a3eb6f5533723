// Our declarations of the Magix editor's effect interface, shared by the
// Magix plug-in and the test host. Operations are declared in the host's
// order after the three IUnknown operations; an operation this product never
// calls keeps its place as `ReservedN`. Only the effect's primary interface
// ends in a (deleting) destructor, declared last so that it takes no earlier
// place.
#ifndef MAGIX_MAGIX_INTERFACES_H
#define MAGIX_MAGIX_INTERFACES_H

#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace magix {

// The effect class and the interfaces of the effect object.
constexpr GUID kCLSID_Effect = {0x1FBD9D0E, 0x3539, 0x489D, {0x88, 0x09, 0x87, 0x24, 0x29, 0x87, 0x5D, 0xFF}};
constexpr GUID kIID_Effect = {0xAF2FAF37, 0x21DF, 0x455D, {0xBE, 0x5F, 0xBD, 0xA8, 0xED, 0xE8, 0x3D, 0x83}};
constexpr GUID kIID_EffectSetup = {0x28D064C4, 0xE5A1, 0x42D3, {0xA0, 0x0C, 0x4A, 0xAB, 0x58, 0x47, 0x0F, 0xED}};
constexpr GUID kIID_EffectSite = {0xBE3EC662, 0x7F15, 0x4908, {0xAB, 0x9C, 0xF4, 0xE0, 0xB3, 0xEE, 0x1A, 0xEA}};
// The host object given to MXSetHost, and the services of an effect's site.
constexpr GUID kIID_Host = {0xA1AD26B3, 0x77B5, 0x48B1, {0xB6, 0x08, 0x09, 0x88, 0x0D, 0xF8, 0x12, 0x51}};
constexpr GUID kIID_WindowService = {0xAF24BF1F, 0xA006, 0x491D, {0x8B, 0x72, 0xE0, 0x92, 0x72, 0x97, 0xD5, 0x09}};
constexpr GUID kIID_FrameService = {0x7A45E9C0, 0x1701, 0x4391, {0xA4, 0x91, 0xA2, 0x48, 0x06, 0x56, 0x98, 0x22}};
// What a render asks for.
constexpr GUID kFormatTransition = {0xC9A84444, 0x8D9A, 0x4E42, {0x81, 0xF8, 0x05, 0x8F, 0xF6, 0x19, 0xA6, 0x4B}};
constexpr GUID kFormatFilter = {0x64F855A6, 0xBEAF, 0x4EC6, {0x84, 0x31, 0x54, 0x06, 0x2F, 0x4F, 0x15, 0xAA}};

// Effect properties the host sets (SetEffectProperty) or answers
// (PropertyRequest), and the one capability the effect claims.
enum : uint32_t {
  kPropertyPosition = 12,
  kPropertyLength = 13,       // in frames
  kPropertyFrameRate = 14,    // double
  kPropertyFrameSize = 15,    // two int32: width, height
  kPropertyDisplayAspect = 16,  // double
  kCapabilityEdit = 17,
};

// Value types of a PropertyRequest.
enum : uint32_t {
  kValueInt32 = 4,
  kValueDouble = 6,
  kValueInt32Pair = 10,
};

// One property asked of the host's frame and property service, or the
// capability the host asks of the effect.
struct PropertyRequest {
  uint32_t size;       // 32
  uint32_t valueSize;  // 8 or 4
  uint32_t type;
  uint32_t number;
  uint32_t zero;
  uint32_t padding;
  void* value;
};
static_assert(sizeof(PropertyRequest) == 32, "PropertyRequest");
static_assert(offsetof(PropertyRequest, valueSize) == 4 && offsetof(PropertyRequest, type) == 8 &&
                  offsetof(PropertyRequest, number) == 12 && offsetof(PropertyRequest, zero) == 16 &&
                  offsetof(PropertyRequest, value) == 24,
              "PropertyRequest offsets");

// The bitmap flag the effect clears on its output before it renders.
constexpr uint32_t kBitmapFlagCleared = 0x8;

// A picture of the host: a colour plane and an optional 8-bit mask plane,
// both bottom-up device-independent bitmaps.
struct IBitmap : public IUnknown {
  virtual const BITMAPINFOHEADER* STDMETHODCALLTYPE ColorHeader() = 0;
  virtual uint8_t* STDMETHODCALLTYPE ColorPixels() = 0;
  virtual const BITMAPINFOHEADER* STDMETHODCALLTYPE MaskHeader() = 0;  // null without a mask plane
  virtual uint8_t* STDMETHODCALLTYPE MaskPixels() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  virtual double STDMETHODCALLTYPE DisplayAspect() = 0;
  virtual int32_t STDMETHODCALLTYPE RowLength() = 0;  // in pixels
  virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
  virtual uint32_t STDMETHODCALLTYPE Flags() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetChangedRect(const RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFlags(uint32_t flags) = 0;
};

// The bytes the host keeps for one effect.
struct IStateObject : public IUnknown {
  // New host-held bytes that replace the current ones.
  virtual HRESULT STDMETHODCALLTYPE NewBytes(uint32_t count, uint8_t** bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Bytes(uint8_t** bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE Length(uint32_t* length) = 0;
};

struct IWindowService : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE ParentWindow(HWND* window) = 0;
};

struct IFrameService : public IUnknown {
  // `input` 1 or 2; `time` the position inside the effect, 0 to below 1.
  virtual HRESULT STDMETHODCALLTYPE SourceImage(int32_t input, int32_t zero, const double* time, IBitmap** image) = 0;
  virtual HRESULT STDMETHODCALLTYPE StateObject(IStateObject** state) = 0;
  virtual HRESULT STDMETHODCALLTYPE Property(int32_t zero, PropertyRequest* request) = 0;
};

// The effect object's interfaces.
struct IEffect : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEffectProperty(uint32_t type, int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEffectInput(int32_t zero, IBitmap* image) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
  virtual HRESULT STDMETHODCALLTYPE RenderDispatch(const GUID* format, int32_t zero, IBitmap** output) = 0;
  // Where the host's compiler puts the table's one destructor slot: destroys
  // the effect and, with bit 0 of `flags`, frees it.
  virtual void* STDMETHODCALLTYPE DeletingDestructor(uint32_t flags) = 0;
};

struct IEffectSetup : public IUnknown {
  // Bit 0 of `value` set: a filter; clear: a transition.
  virtual HRESULT STDMETHODCALLTYPE InitializeEffect(int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryCapability(int32_t zero, PropertyRequest* request) = 0;
  // Mode 0: the modal edit on the host's window. S_OK changed, S_FALSE not.
  virtual HRESULT STDMETHODCALLTYPE EditEffect(int32_t mode, void* reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
};

struct IEffectSite : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) = 0;
};

// The plug-in's exports.
using MXSetHostFn = HRESULT(STDMETHODCALLTYPE*)(IUnknown* host, void* reserved);
using DllGetClassObjectFn = HRESULT(STDMETHODCALLTYPE*)(REFCLSID cls, REFIID iid, void** object);
using DllCanUnloadNowFn = HRESULT(STDMETHODCALLTYPE*)();

// The stored state: u32 generation (never 0), u32 project length and the
// project bytes, u32 GUI state length and the GUI state bytes.
constexpr uint32_t kStateMinPartLength = 4;
constexpr uint32_t kStateProjectLimit = 0x4000000;  // lengths below this
constexpr uint32_t kStateGuiLimit = 0x40000;

}  // namespace magix

#endif  // MAGIX_MAGIX_INTERFACES_H
