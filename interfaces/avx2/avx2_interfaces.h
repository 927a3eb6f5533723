// Our declarations of the AVX2 host's component interfaces, shared by the
// Avid plug-in and the test host. Operations are declared in the host's
// order: every interface begins with the three IUnknown operations, and an
// operation this product never calls keeps its place as `ReservedN`.
#ifndef AVX2_AVX2_INTERFACES_H
#define AVX2_AVX2_INTERFACES_H

#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace avx2 {

// The host model's own 32-bit result codes.
using AvxResult = int32_t;
// Failure codes here all have the top bit set, so they are negative once stored in int32_t:
// 0x80000001 becomes -2147483647. A sign test therefore separates them from kAvxOk, and Windows'
// FAILED macro works on them too.
constexpr AvxResult kAvxOk = 0;
constexpr AvxResult kAvxNotSupported = static_cast<int32_t>(0x80000001);
constexpr AvxResult kAvxOutOfMemory = static_cast<int32_t>(0x80000002);
constexpr AvxResult kAvxBadArgument = static_cast<int32_t>(0x80000003);
// This isn't the Windows E_NOINTERFACE, which is 0x80004002. QueryInterface comes from IUnknown
// and returns HRESULT, while the other operations return AvxResult, so compare against the right
// set or test only the sign.
constexpr AvxResult kAvxNoInterface = static_cast<int32_t>(0x80000004);
constexpr AvxResult kAvxNullPointer = static_cast<int32_t>(0x80000005);
constexpr AvxResult kAvxFailed = static_cast<int32_t>(0x80000008);
constexpr AvxResult kAvxBusy = static_cast<int32_t>(0x80000009);
// This one has the same bits as the Windows E_UNEXPECTED.
constexpr AvxResult kAvxUnexpected = static_cast<int32_t>(0x8000FFFF);

// Identifiers of the host's classes, interfaces, attributes and types.
constexpr GUID kIID_DefinitionFactory = {0x382B6A96, 0x7FD0, 0x11D6, {0xBC, 0xFE, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
// A kCLSID_ value names the class to make and the matching kIID_ value names the interface wanted
// from it. The structs below carry no uuid attribute, so nothing ties an id to its struct and the
// pairing must be kept by hand.
constexpr GUID kCLSID_PluginDefinition = {0x6F8508AE, 0x7295, 0x11D6, {0x89, 0x52, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};
constexpr GUID kIID_PluginDefinition = {0x00EEF015, 0x7FD0, 0x11D6, {0x84, 0x85, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr GUID kCLSID_EffectDefinition = {0xFA6CE63D, 0x35C3, 0x469C, {0x8D, 0x80, 0xF9, 0xCF, 0x8F, 0xCE, 0x7A, 0x01}};
// kIID_EffectDefinition and kIID_EditDefinition are different ids, yet both kinds of component are
// driven through the one struct IComponentDefinition.
constexpr GUID kIID_EffectDefinition = {0xEA08C929, 0x6B1C, 0x4195, {0xA0, 0xF8, 0x87, 0x24, 0x44, 0xE1, 0x50, 0xA4}};
constexpr GUID kCLSID_EditDefinition = {0x6C422BFA, 0x70E5, 0x11D6, {0x8C, 0xDD, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};
constexpr GUID kIID_EditDefinition = {0x1718A226, 0x7FD0, 0x11D6, {0xBD, 0x1D, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr GUID kCLSID_ParameterDefinition = {0x2CA1D73C, 0x7DE5, 0x4F8C, {0x81, 0xE0, 0x40, 0xA0, 0x65, 0x5F, 0x9A, 0x4A}};
constexpr GUID kIID_ParameterDefinition = {0x3DA89D01, 0x6896, 0x4C78, {0x90, 0x71, 0x33, 0xB1, 0xCF, 0x6B, 0xF4, 0xCD}};
constexpr GUID kCLSID_EditPreview = {0x7FB8DFC2, 0x6CCC, 0x448D, {0x8B, 0x77, 0xEF, 0xFF, 0x10, 0x72, 0xAE, 0xEE}};
constexpr GUID kIID_EditPreview = {0x43F145B5, 0xA0D7, 0x4898, {0x92, 0x51, 0xEC, 0xCF, 0xB9, 0x6C, 0x67, 0xD6}};
constexpr GUID kIID_Logger = {0x908C3A6B, 0xF119, 0x11D6, {0xAD, 0x24, 0x00, 0x03, 0x93, 0x83, 0x00, 0x8C}};

// This isn't the Windows IID_IClassFactory. It belongs with avx2::IClassFactory, whose
// CreateInstance has a different parameter list.
constexpr GUID kIID_ClassFactory = {0x80996EEE, 0x7FCF, 0x11D6, {0xAC, 0xA8, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr GUID kIID_Effect = {0x31FF7105, 0x88A3, 0x4496, {0x9D, 0xCA, 0xC2, 0xA2, 0x08, 0x62, 0x3B, 0x5B}};
constexpr GUID kIID_EditUI = {0x3E5FDC33, 0xF7DE, 0x4DB2, {0x85, 0x78, 0xB7, 0xC3, 0x44, 0x35, 0x45, 0xCA}};

constexpr GUID kTypeEffectComponent = {0x30F97600, 0x68FC, 0x11D5, {0x8C, 0xC5, 0x8A, 0xB4, 0x1B, 0x9E, 0xF8, 0x40}};
constexpr GUID kTypeEditComponent = {0xBF35E5C6, 0xE6CC, 0x11D6, {0xAE, 0xD1, 0x00, 0x03, 0x93, 0x83, 0x00, 0x8C}};
constexpr GUID kTypeWideText = {0x40C6B9BA, 0x7103, 0x11D6, {0xBB, 0x30, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};
// kTypeInt32 and kTypeParamInt32 are separate ids although both speak of a 32-bit integer, and
// they share the middle group 0x7103. Passing one for the other compiles, because each is just a
// GUID.
constexpr GUID kTypeInt32 = {0x27A179D8, 0x7103, 0x11D6, {0x94, 0xF7, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};
constexpr GUID kTypeParamBytes = {0xC02F2CAA, 0x7293, 0x11D6, {0xB4, 0xE4, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};
constexpr GUID kTypeParamInt32 = {0x4EB1A950, 0x7103, 0x11D6, {0xA6, 0x63, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};
constexpr GUID kTypeParamGuid = {0x905DBB84, 0x7104, 0x11D6, {0xAE, 0xD3, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};

constexpr GUID kAttrPluginName = {0x3C099C4A, 0x7FD2, 0x11D6, {0x9A, 0xEF, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr GUID kAttrVendor = {0xA9DADEFC, 0xD63D, 0x46D9, {0xBD, 0x5D, 0x52, 0x7B, 0x49, 0x5F, 0xED, 0x97}};
constexpr GUID kAttrEditComponent = {0xB37C621C, 0xE2A7, 0x11D6, {0xA3, 0x3B, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr GUID kAttrFlagOne = {0xB3ECFBE6, 0xE2A7, 0x11D6, {0x90, 0x12, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr GUID kAttrFlagTwo = {0xB39F36A2, 0xE2A7, 0x11D6, {0x95, 0x7C, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr GUID kAttrParamDefault = {0xBD3BFEEB, 0x042D, 0x3AAE, {0xBF, 0x21, 0x70, 0xEB, 0xC7, 0x46, 0x46, 0xA8}};

constexpr GUID kInputOne = {0x09F99B77, 0x535D, 0x4169, {0xA4, 0xBD, 0x83, 0x38, 0x0F, 0x2F, 0xA9, 0x11}};
constexpr GUID kInputTwo = {0xCCEDD2DD, 0xCA86, 0x4F4B, {0x86, 0x23, 0xEB, 0x7F, 0xBB, 0x4F, 0xB9, 0xE3}};
constexpr GUID kOutput = {0x14A78479, 0xD490, 0x4429, {0x84, 0x13, 0xB2, 0x5D, 0x4A, 0xF3, 0xEE, 0x89}};

// Values the effect context and the output holder are asked with.
constexpr GUID kInputClipA = {0x4ABD6F8B, 0xF4D6, 0x47FF, {0xA2, 0x13, 0x70, 0x6E, 0x37, 0xA5, 0xE5, 0xEC}};
constexpr GUID kInputClipB = {0xC4B91F61, 0x2C72, 0x4545, {0x9D, 0x6F, 0x4A, 0x04, 0x0A, 0x58, 0xEC, 0xC0}};
constexpr GUID kIID_Parameter = {0x8311B97A, 0xACC0, 0x446F, {0xAA, 0x15, 0xD2, 0x13, 0x26, 0x39, 0x11, 0x73}};
constexpr GUID kOutputImageA = {0xA3F7AE7E, 0x4DA7, 0x4C20, {0x85, 0x1E, 0x47, 0x36, 0xE8, 0x6E, 0x70, 0x5E}};
constexpr GUID kOutputImageB = {0x9D942896, 0xAB0A, 0x430A, {0x9F, 0xB0, 0x29, 0xA4, 0x93, 0x5D, 0xA1, 0xDC}};

// ---------------------------------------------------------------------------
// Host objects

// Operation 3 makes a host object by class.
struct IDefinitionFactory : IUnknown {
  // The result comes back through void**, so the compiler can't check that iid matches the pointer
  // type behind out. A mismatch would send later calls through the wrong table of operations.
  virtual AvxResult STDMETHODCALLTYPE CreateInstance(const GUID& cls, IUnknown* outer, const GUID& iid,
                                                     void** out) = 0;
};

// What every definition shares: operation 3 sets an attribute (byte length,
// or -1 for a terminated wide text).
struct IDefinition : IUnknown {
  // The value is untyped, so type and length are all that describe it. An int32_t goes in with
  // length 4 and a GUID with 16; text passed with -1 must end in a null character, as no other
  // bound is given.
  virtual AvxResult STDMETHODCALLTYPE SetAttribute(const GUID& key, const GUID& type, const void* value,
                                                   int32_t length) = 0;
  // A placeholder exists to fill its slot, and its body runs only for objects of classes that
  // inherit it; a call on a host object reaches the host's own function. The empty parameter list
  // is part of the placeholder, so declare the true parameters before calling such an operation.
  virtual AvxResult STDMETHODCALLTYPE Reserved4() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved5() { return kAvxNotSupported; }
};

struct IPluginDefinition : IDefinition {
  // This is operation 6: three from IUnknown, then 3 to 5 from IDefinition. The derived
  // definitions continue that count, so an operation added to IDefinition would shift every one of
  // theirs.
  virtual AvxResult STDMETHODCALLTYPE Initialize(const GUID& plugin, int32_t versionMajor, int32_t versionMinor,
                                                 const wchar_t* fileName, const GUID& vendor,
                                                 const wchar_t* vendorName, int32_t valueA, int32_t valueB) = 0;
};

// The effect and edit UI components.
struct IComponentDefinition : IDefinition {
  virtual AvxResult STDMETHODCALLTYPE Initialize(const GUID& component, const GUID& type, int32_t valueA,
                                                 int32_t valueB, const GUID& cls, const wchar_t* name) = 0;
  virtual AvxResult STDMETHODCALLTYPE AddInput(const GUID& input, const wchar_t* name, int32_t zero) = 0;
  // The number in a placeholder's name is its slot, here 8 after Initialize at 6 and AddInput at
  // 7. A placeholder reusing an inherited name such as Reserved4 would override that operation
  // instead of adding a slot, and all that follow would move up by one.
  virtual AvxResult STDMETHODCALLTYPE Reserved8() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE AddOutput(const GUID& output, const wchar_t* name, int32_t zero) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved10() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE AddLayout(int32_t layout, int32_t one, int32_t zero) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved12() { return kAvxNotSupported; }
  // The parameter type is plain IUnknown, so any interface compiles here, including an IParameter,
  // which is a stored value and not a definition.
  virtual AvxResult STDMETHODCALLTYPE AddParameter(IUnknown* parameter) = 0;
};

struct IParameterDefinition : IDefinition {
  // a, b and c are adjacent and of one type, so swapping them draws no compiler error. The same
  // holds for name and displayName.
  virtual AvxResult STDMETHODCALLTYPE Initialize(const GUID& id, const wchar_t* name, const wchar_t* displayName,
                                                 const GUID& type, int32_t a, int32_t b, int32_t c,
                                                 const void* null) = 0;
};

struct ILayout : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Reserved3() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved4() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved5() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved6() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved7() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved8() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved9() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved10() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved11() { return kAvxNotSupported; }
  // Unlike the image's operations, IsBottomUp, Kind and Depth return their answer directly. They
  // have no way to report failure, and a 0 from IsBottomUp is an answer, not kAvxOk.
  virtual int32_t STDMETHODCALLTYPE IsBottomUp() = 0;  // 1 for bottom-up pixels
  virtual AvxResult STDMETHODCALLTYPE Reserved13() { return kAvxNotSupported; }
  virtual int32_t STDMETHODCALLTYPE Kind() = 0;
  virtual int32_t STDMETHODCALLTYPE Depth() = 0;
};

struct IImage : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Reserved3() { return kAvxNotSupported; }
  // The image's operations return a result code and deliver the value through out. Check the code
  // before using the value, since a failed call may not have written it.
  virtual AvxResult STDMETHODCALLTYPE Width(int32_t* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Height(int32_t* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved6() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved7() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE FieldMode(int32_t* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved9() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Layout(ILayout** out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved11() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE FieldParity(int32_t* out) = 0;
  // The stride is asked for by plane, whereas Pixels below takes no plane and gives a single
  // pointer. Take the row step from here instead of deriving it from Width, because rows may be
  // padded.
  virtual AvxResult STDMETHODCALLTYPE RowStride(int32_t plane, int32_t* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved14() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved15() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved16() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Pixels(void** out) = 0;
};

struct IInputClip : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Reserved3() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved4() { return kAvxNotSupported; }
  // The chain to a source picture runs from IEffectContext::InputClip to this operation, and then
  // to the image's Pixels, RowStride and Layout.
  virtual AvxResult STDMETHODCALLTYPE FrameImage(int32_t frame, int32_t second, int32_t third, IImage** out) = 0;
};

// One stored effect parameter.
struct IParameter : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Reserved3() { return kAvxNotSupported; }
  // The size is a signed 32-bit value. Rule out a negative one before converting it to an unsigned
  // type for an allocation.
  virtual AvxResult STDMETHODCALLTYPE Size(int32_t* out) = 0;
  // The buffer is untyped, so length must not exceed what it really holds; reading into an int32_t
  // allows 4.
  virtual AvxResult STDMETHODCALLTYPE Read(const GUID& type, void* buffer, int32_t length) = 0;
  virtual AvxResult STDMETHODCALLTYPE Write(const GUID& type, const void* buffer, int32_t length) = 0;
};

struct IEffectContext : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Reserved3() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved4() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved5() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Width(int32_t* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Height(int32_t* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE DisplayAspect(double* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE LengthInFrames(int32_t* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved10() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE NumberOfInputs(int32_t* out) = 0;
  // a and b are both GUIDs, so exchanging them compiles without a warning.
  virtual AvxResult STDMETHODCALLTYPE InputClip(int32_t index, const GUID& a, const GUID& b, IInputClip** out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved13() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved14() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved15() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved16() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved17() { return kAvxNotSupported; }
  // id picks the parameter and iid the interface, but out is typed IParameter**, so only an iid
  // that yields an IParameter fits.
  virtual AvxResult STDMETHODCALLTYPE Parameter(const GUID& id, const GUID& iid, IParameter** out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved19() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE FrameRate(double* out) = 0;
};

// The render's frame object (operation 3: the source frame number).
struct IFrameObject : IUnknown {
  // FrameNumber and ITimeObject::Position both sit in slot 3, but this one writes a 4-byte integer
  // and Position an 8-byte double. Treating one object as the other would overrun or half-fill the
  // variable.
  virtual AvxResult STDMETHODCALLTYPE FrameNumber(int32_t* out) = 0;
};

// The render's time object and the edit's position object.
struct ITimeObject : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Position(double* out) = 0;
  virtual AvxResult STDMETHODCALLTYPE Integer(int32_t* out) = 0;
};

struct IOutputHolder : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Reserved3() { return kAvxNotSupported; }
  // The render's destination is an IImage, the same interface as a source frame, so size, stride
  // and row order are read from both in the same way.
  virtual AvxResult STDMETHODCALLTYPE Image(int32_t zero, const GUID& a, const GUID& b, IImage** out) = 0;
};

struct IEditPreview : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Start(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
  // This takes raw pixels and no buffer length, so the buffer must cover all the rows that height
  // and stride describe. A byte stride of 2560 and a height of 360 need 921,600 bytes.
  virtual AvxResult STDMETHODCALLTYPE PreviewImage(const void* pixels, int32_t width, int32_t height,
                                                   int32_t stride, int32_t eight, int32_t two) = 0;
  virtual AvxResult STDMETHODCALLTYPE Reserved5() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE End() = 0;
};

struct ILogger : IUnknown {
  virtual AvxResult STDMETHODCALLTYPE Reserved3() { return kAvxNotSupported; }
  virtual AvxResult STDMETHODCALLTYPE Reserved4() { return kAvxNotSupported; }
  // The operation isn't variadic: a format has one int32_t to draw on and no strings. The text is
  // narrow, while the definitions above take wchar_t names.
  virtual AvxResult STDMETHODCALLTYPE Log(int32_t level, const char* format, int32_t value) = 0;
};

// ---------------------------------------------------------------------------
// The plug-in's objects

struct IClassFactory : IUnknown {
  // Inside this namespace the name hides the Windows ::IClassFactory that unknwn.h declares. That
  // one has no host argument and adds LockServer, so the two can't stand in for each other;
  // qualify the name wherever both are visible.
  virtual AvxResult STDMETHODCALLTYPE CreateInstance(IUnknown* host, IUnknown* outer, const GUID& iid,
                                                     void** out) = 0;
};

struct IEffect : IUnknown {
  // Nothing in IEffect has a default body, so an implementing class must define all seven
  // operations, the numbered ones included. Don't add a virtual destructor, as it would take up
  // space in the table of operations and shift what follows.
  virtual AvxResult STDMETHODCALLTYPE Operation3(IEffectContext* context) = 0;
  virtual AvxResult STDMETHODCALLTYPE ResetEffect(IEffectContext* context) = 0;
  virtual AvxResult STDMETHODCALLTYPE Operation5(IEffectContext* context) = 0;
  virtual AvxResult STDMETHODCALLTYPE InitializeEffect(IEffectContext* context) = 0;
  virtual AvxResult STDMETHODCALLTYPE Operation7(IEffectContext* context) = 0;
  // The unused pointers hold argument positions: frame is the fourth argument, time the sixth and
  // output the seventh. Removing one would make the later arguments be read from the wrong places.
  virtual AvxResult STDMETHODCALLTYPE RenderFrame(IEffectContext* context, void* unused1, void* unused2,
                                                  IFrameObject* frame, void* unused3, ITimeObject* time,
                                                  IOutputHolder* output) = 0;
  virtual AvxResult STDMETHODCALLTYPE Operation9(IEffectContext* context) = 0;
};

struct IEditUI : IUnknown {
  // position is the interface that RenderFrame receives as time, so both a double and an integer
  // reading are available from it.
  virtual AvxResult STDMETHODCALLTYPE RunEditSession(IEffectContext* context, ITimeObject* position) = 0;
};

// The exports.
using RegisterPluginFn = AvxResult (*)(IUnknown* host, IUnknown** definition);
using RegisterComponentFn = AvxResult (*)(IUnknown* host, int32_t index, IUnknown** definition);
using GetClassFactoryFn = AvxResult (*)(IUnknown* host, const GUID* cls, const GUID* iid, void** out);
using CanUnloadNowFn = AvxResult (*)(IUnknown* host);

}  // namespace avx2

#endif  // AVX2_AVX2_INTERFACES_H
