// Our declarations of the Edius host's plug-in interfaces, shared by the
// Edius plug-in and the test host. Every interface begins with the three
// IUnknown operations; operations follow in the host's slot order, and a
// slot this product never calls keeps its place as `ReservedN`. None of them
// has a destructor, so the slot order is the declaration order.
#ifndef EDIUS_EDIUS_INTERFACES_H
#define EDIUS_EDIUS_INTERFACES_H

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace edius {

// The plug-in's interfaces.
constexpr GUID kIID_PlugInInfo = {0xCD0B267F, 0xF3EC, 0x496D, {0x96, 0x6A, 0x0F, 0x84, 0x70, 0x37, 0xAF, 0xCF}};
constexpr GUID kIID_PlugInRenderer = {0x0D791C37, 0x9F65, 0x4976, {0x8C, 0xFC, 0x41, 0xD5, 0xE1, 0xF6, 0x9A, 0xDC}};
constexpr GUID kIID_PlugInVideoFilter = {0x07695372, 0x222B, 0x44E5, {0x97, 0x76, 0xEA, 0xB2, 0xEA, 0x29, 0xD1, 0xA0}};
constexpr GUID kIID_PlugInVideoMixer = {0x47427504, 0x6BBB, 0x4A55, {0xB3, 0x47, 0xAF, 0x5D, 0x68, 0x6D, 0xC1, 0xBC}};

// The host's services, asked for through IHostServices::QueryService.
constexpr GUID kSID_Registration = {0x694536BD, 0xA5D6, 0x44CB, {0x8C, 0xD6, 0x82, 0x6F, 0x0E, 0xDB, 0xB6, 0x02}};
constexpr GUID kSID_Copy = {0xBC2554E6, 0x9A6A, 0x4EB3, {0x8C, 0xC6, 0xEA, 0xAD, 0x67, 0xF3, 0xE7, 0x4B}};
constexpr GUID kSID_Notification = {0x3135E0BF, 0xF08E, 0x4D84, {0xBC, 0xD9, 0x21, 0xD3, 0x02, 0x67, 0xAC, 0x8A}};
constexpr GUID kSID_InOut = {0x55F91D3E, 0x5F23, 0x4F96, {0xA0, 0xB7, 0xDD, 0x0F, 0x18, 0xAD, 0xDB, 0xF5}};
constexpr GUID kSID_Position = {0x1613DCBC, 0x46FE, 0x4E65, {0xAD, 0xBD, 0xCE, 0xBB, 0x07, 0xA5, 0x22, 0x26}};
constexpr GUID kSID_Sequence = {0xB9ABD706, 0x7A4B, 0x4F95, {0x81, 0x25, 0xA2, 0x8B, 0xBD, 0x01, 0x30, 0x8D}};

// Effect types answered by the info interface.
constexpr int32_t kEffectTypeFilter = 1;
constexpr int32_t kEffectTypeTransition = 4;

// Four-character pixel formats, compared as little-endian 32-bit values.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t kFormatRGBA = FourCc('R', 'G', 'B', 'A');
constexpr uint32_t kFormatBGRA = FourCc('B', 'G', 'R', 'A');
constexpr uint32_t kFormatW210 = FourCc('W', '2', '1', '0');

// The order value of a render call: the number of calls of its frame in the
// high 32 bits, the call's field index in the low 32 bits.
constexpr int64_t OrderValue(int32_t calls, int32_t field) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(calls)) << 32 |
                              static_cast<uint32_t>(field));
}

// ---------------------------------------------------------------------------
// Host objects

// A block of bytes the host keeps (the stored settings). Size is the count
// of bytes the block holds, which a reader bounds its reads by.
struct IHostMemory : IUnknown {
  virtual void* STDMETHODCALLTYPE Allocate(uint32_t bytes, uint32_t zero) = 0;
  virtual uint32_t STDMETHODCALLTYPE Size() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual void* STDMETHODCALLTYPE Bytes() = 0;
};

// The description a new host image is made from.
struct IHostImageDescription : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetSize(int32_t width, int32_t height) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetBitsPerPixel(int32_t bits) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelAspect(int32_t numerator, int32_t denominator) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelFormat(uint32_t fourCc) = 0;
};

// A frame of the host: pixels, an optional alpha plane and their geometry.
struct IHostImage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual int32_t STDMETHODCALLTYPE BitsPerPixel() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSize(int32_t* width, int32_t* height, int32_t one, int32_t field) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelAspect(int32_t* numerator, int32_t* denominator) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual uint32_t STDMETHODCALLTYPE PixelFormat() = 0;
  virtual int32_t STDMETHODCALLTYPE AlphaKind() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameRate(int32_t* numerator, int32_t* denominator) = 0;
  virtual int32_t STDMETHODCALLTYPE FieldOrder() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
  virtual int32_t STDMETHODCALLTYPE RowStride() = 0;
  virtual int32_t STDMETHODCALLTYPE AlphaStride() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
  virtual uint8_t* STDMETHODCALLTYPE Pixels() = 0;
  virtual uint8_t* STDMETHODCALLTYPE AlphaPixels() = 0;
};

// The object the host gives Startup.
struct IHostServices : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryService(IUnknown* owner, uint64_t context, const GUID& service,
                                                 void** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateMemory(IHostMemory** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageDescription(IHostImageDescription** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImage(IHostImageDescription* description, int32_t one,
                                                IHostImage** out) = 0;
};

struct ICtsPlugInInfo;

struct IRegistrationService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Register(ICtsPlugInInfo* info) = 0;
};

// Copies a source frame to a destination (the render during an edit).
struct ICopyService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Copy(IHostImage* source, int64_t sourceArgument, IHostImage* destination,
                                         int64_t destinationArgument, int32_t three) = 0;
};

// The host's events for an open edit (mask bits 0x200, 0x400, 0x800).
using HostEventCallback = int32_t(STDMETHODCALLTYPE*)(uint32_t event, int64_t value, void* context);

struct INotificationService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ProjectChanged(uint64_t context, IUnknown* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE EditEnded(IUnknown* effect, int32_t ran) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterEvents(uint32_t mask, IUnknown* effect, uint64_t context,
                                                   HostEventCallback callback, void* callbackContext) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterEvents(uint32_t mask, IUnknown* effect, uint64_t context,
                                                     HostEventCallback callback, void* callbackContext) = 0;
};

struct ISequence : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSize(int32_t* width, int32_t* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelAspect(int32_t* numerator, int32_t* denominator) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameRate(int32_t* numerator, int32_t* denominator) = 0;
};

struct ISequenceService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSequence(ISequence** out, int32_t zero) = 0;
};

// In and out points of the effect, in frames.
struct IInOutService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInOut(int32_t zero, int64_t* in, int64_t* out) = 0;
};

// Moves the host's current frame.
struct IPositionService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPosition(int32_t two, int64_t frame, int32_t zero) = 0;
};

// ---------------------------------------------------------------------------
// The plug-in's interfaces

struct ICtsPlugInInfo : IUnknown {
  virtual int32_t STDMETHODCALLTYPE GetEffectType() = 0;
  virtual const wchar_t* STDMETHODCALLTYPE GetLongName() = 0;
  virtual const wchar_t* STDMETHODCALLTYPE GetShortName() = 0;
  virtual const wchar_t* STDMETHODCALLTYPE GetCategory() = 0;
  virtual const wchar_t* STDMETHODCALLTYPE GetDescription() = 0;
  virtual const wchar_t* STDMETHODCALLTYPE GetVendor() = 0;
  virtual int32_t STDMETHODCALLTYPE GetValue7() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIcon(IHostImage** out) = 0;
  virtual int32_t STDMETHODCALLTYPE GetValue9() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IHostMemory* settings, uint64_t context, void** out) = 0;
};

struct ICtsPlugInVideoFilter : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AcquireRenderSlot(int32_t* slot) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Render(IHostImage* source, IHostImage* destination, int64_t copyArgument,
                                           int32_t length, int32_t frame, int64_t order, int64_t unused,
                                           int32_t slot) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseRenderSlot(int32_t slot, int64_t unused1, int64_t unused2) = 0;
};

struct ICtsPlugInVideoMixer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AcquireRenderSlot(int32_t* slot) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Render(IHostImage* sourceA, IHostImage* sourceB, IHostImage* destination,
                                           int64_t copyArgument, int64_t unused1, int32_t length, int32_t frame,
                                           int64_t order, int64_t unused2, int32_t slot) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseRenderSlot(int32_t slot, int64_t unused1, int64_t unused2) = 0;
};

struct ICtsPlugInRenderer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OpenEdit(HWND parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE StartEdit(int32_t flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseEdit() = 0;
  virtual HRESULT STDMETHODCALLTYPE HasEdit() = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveSettingsBlock(IHostMemory** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue6() = 0;
  virtual HRESULT STDMETHODCALLTYPE EditStarted() = 0;
};

// The plug-in's exports.
using StartupFn = int32_t (*)(IHostServices* host);
using ShutdownFn = int32_t (*)();

}  // namespace edius

#endif  // EDIUS_EDIUS_INTERFACES_H
