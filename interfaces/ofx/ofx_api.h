// Our declarations of the OpenFX C interface, written from the standard: the
// plug-in record and its two exports, the host record, the property, image
// effect, parameter and message suites, the status codes and the names of
// actions, properties and property values. The plug-in and our test host
// both use them; a real host reads only the names and layouts, which are the
// standard's (checked in the plug-in's tests).
#ifndef OFX_OFX_API_H
#define OFX_OFX_API_H

#include <cstddef>

extern "C" {

// The suite functions below answer this type, except abort, and so does the plug-in's entry point.
// Testing for nonzero is not a failure test everywhere: codes 12 to 14 are replies to an action or
// a question, not errors.
typedef int OfxStatus;
// A double, so that a time between two frames can be named, for instance 12.5 for the second field
// of frame 12.
typedef double OfxTime;
// The structs behind these handles are named but not defined here, so a handle can be held and
// passed back but not looked into. Each has its own struct so that the compiler refuses, say, a
// clip handle where a parameter handle belongs; a void pointer would lose that check.
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
typedef struct OfxImageEffectStruct* OfxImageEffectHandle;
typedef struct OfxImageClipStruct* OfxImageClipHandle;
typedef struct OfxParamStruct* OfxParamHandle;
typedef struct OfxParamSetStruct* OfxParamSetHandle;
// Names a block of image memory but is not its address: the address comes from imageMemoryLock.
typedef struct OfxImageMemoryStruct* OfxImageMemoryHandle;

// The upper edges lie outside the rectangle: width is x2 - x1 and height y2 - y1. For 0, 0, 1920,
// 1080 the last pixel is 1919, 1079, and a rectangle with x1 equal to x2 is empty. The origin may
// be negative, so index pixels relative to x1 and y1, not from zero.
typedef struct OfxRectI {
  int x1, y1, x2, y2;
} OfxRectI;
// The same corners in real numbers, for regions given in the host's canonical coordinates instead
// of pixels.
typedef struct OfxRectD {
  double x1, y1, x2, y2;
} OfxRectD;
typedef struct OfxRangeD {
  double min, max;
} OfxRangeD;

// Reaches the plug-in through OfxPlugin::setHost. The plug-in keeps the pointer and fetches its
// suites later, once the load action arrives.
typedef struct OfxHost {
  OfxPropertySetHandle host;
  // Takes the record's own `host` set as its first argument. The untyped answer must be cast to
  // the struct of exactly the name and version asked for: nothing else links the two. It is null
  // when the host lacks the suite or that version, so test it before the first call through it.
  const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

// One function receives every action. The action is a string to be compared by its characters,
// since the host's pointer differs from ours. `handle` is untyped because its meaning follows the
// action: an effect handle for most, null for load and unload. This is a function type, not a
// pointer to one, hence the star at mainEntry.
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

// The host reads this record in place through the pointer OfxGetPlugin answers, so the record and
// its strings must stay valid while the binary is loaded.
typedef struct OfxPlugin {
  const char* pluginApi;
  // Four bytes of padding follow, since the next pointer must start at a multiple of 8: this int
  // is at 8 and pluginIdentifier at 16.
  int apiVersion;
  // Together with the major version, this is how a host finds the plug-in again for a saved
  // project; changing it orphans the effects already in use.
  const char* pluginIdentifier;
  // Raise the major number when saved instances would no longer load, and the minor one for
  // compatible changes.
  unsigned int pluginVersionMajor;
  unsigned int pluginVersionMinor;
  // The host calls this before it sends an action to mainEntry, so the entry point can rely on the
  // stored host.
  void (*setHost)(OfxHost* host);
  OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

// The two exports a plug-in binary gives.
typedef int (*OfxGetNumberOfPluginsFn)(void);
// `nth` counts from 0 up to one less than the number the other export answers.
typedef OfxPlugin* (*OfxGetPluginFn)(int nth);

// The host fills this table and the plug-in calls by position, so members must keep their order. A
// property is an array: `index` picks one element, 0 for a single value, and the setter or getter
// must match the property's type.
typedef struct OfxPropertySuiteV1 {
  OfxStatus (*propSetPointer)(OfxPropertySetHandle properties, const char* property, int index, void* value);
  OfxStatus (*propSetString)(OfxPropertySetHandle properties, const char* property, int index, const char* value);
  OfxStatus (*propSetDouble)(OfxPropertySetHandle properties, const char* property, int index, double value);
  OfxStatus (*propSetInt)(OfxPropertySetHandle properties, const char* property, int index, int value);
  // The N forms handle elements 0 to count - 1 in one call, so `value` must point at `count`
  // elements at least.
  OfxStatus (*propSetPointerN)(OfxPropertySetHandle properties, const char* property, int count, void* const* value);
  OfxStatus (*propSetStringN)(OfxPropertySetHandle properties, const char* property, int count,
                              const char* const* value);
  OfxStatus (*propSetDoubleN)(OfxPropertySetHandle properties, const char* property, int count, const double* value);
  OfxStatus (*propSetIntN)(OfxPropertySetHandle properties, const char* property, int count, const int* value);
  OfxStatus (*propGetPointer)(OfxPropertySetHandle properties, const char* property, int index, void** value);
  // Answers a pointer to text that belongs to the host: read it or copy it, but don't write to it
  // or free it.
  OfxStatus (*propGetString)(OfxPropertySetHandle properties, const char* property, int index, char** value);
  OfxStatus (*propGetDouble)(OfxPropertySetHandle properties, const char* property, int index, double* value);
  OfxStatus (*propGetInt)(OfxPropertySetHandle properties, const char* property, int index, int* value);
  OfxStatus (*propGetPointerN)(OfxPropertySetHandle properties, const char* property, int count, void** value);
  OfxStatus (*propGetStringN)(OfxPropertySetHandle properties, const char* property, int count, char** value);
  OfxStatus (*propGetDoubleN)(OfxPropertySetHandle properties, const char* property, int count, double* value);
  OfxStatus (*propGetIntN)(OfxPropertySetHandle properties, const char* property, int count, int* value);
  OfxStatus (*propReset)(OfxPropertySetHandle properties, const char* property);
  // Tells how many elements a property holds. Ask this before walking a list whose length the host
  // decides, such as its supported contexts.
  OfxStatus (*propGetDimension)(OfxPropertySetHandle properties, const char* property, int* count);
} OfxPropertySuiteV1;

// Handles for definitions and for live instances share the same types, so the compiler can't tell
// which kind a call needs: clipDefine belongs to describing in a context, clipGetHandle to an
// instance.
typedef struct OfxImageEffectSuiteV1 {
  OfxStatus (*getPropertySet)(OfxImageEffectHandle imageEffect, OfxPropertySetHandle* propHandle);
  OfxStatus (*getParamSet)(OfxImageEffectHandle imageEffect, OfxParamSetHandle* paramSet);
  OfxStatus (*clipDefine)(OfxImageEffectHandle imageEffect, const char* name, OfxPropertySetHandle* propertySet);
  // `propertySet` may be null when just the clip handle is wanted.
  OfxStatus (*clipGetHandle)(OfxImageEffectHandle imageEffect, const char* name, OfxImageClipHandle* clip,
                             OfxPropertySetHandle* propertySet);
  OfxStatus (*clipGetPropertySet)(OfxImageClipHandle clip, OfxPropertySetHandle* propHandle);
  // The image comes as a property set holding its address, bounds and row bytes. A null `region`
  // leaves the area to the host. A failure status can simply mean that the clip has no image at
  // that time. Each image fetched must go back through clipReleaseImage, also on error paths, and
  // its pixels must not be touched after that.
  OfxStatus (*clipGetImage)(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region,
                            OfxPropertySetHandle* imageHandle);
  OfxStatus (*clipReleaseImage)(OfxPropertySetHandle imageHandle);
  OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle clip, OfxTime time, OfxRectD* bounds);
  // Answers a plain int, not a status: nonzero asks the render to stop early. Poll it between rows
  // or blocks of work.
  int (*abort)(OfxImageEffectHandle imageEffect);
  // The order is allocate, lock, use, unlock, free. The instance may be null for memory tied to no
  // instance.
  OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle instanceHandle, size_t nBytes,
                                OfxImageMemoryHandle* memoryHandle);
  OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle memoryHandle);
  // The address is good until the matching unlock; a later lock may give another one.
  OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle memoryHandle, void** returnedPtr);
  OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle memoryHandle);
} OfxImageEffectSuiteV1;

typedef struct OfxParameterSuiteV1 {
  // Used while describing in a context; an instance reaches the parameter by the same `name`
  // through paramGetHandle, so the two strings must agree.
  OfxStatus (*paramDefine)(OfxParamSetHandle paramSet, const char* paramType, const char* name,
                           OfxPropertySetHandle* propertySet);
  OfxStatus (*paramGetHandle)(OfxParamSetHandle paramSet, const char* name, OfxParamHandle* param,
                              OfxPropertySetHandle* propertySet);
  OfxStatus (*paramSetGetPropertySet)(OfxParamSetHandle paramSet, OfxPropertySetHandle* propHandle);
  OfxStatus (*paramGetPropertySet)(OfxParamHandle param, OfxPropertySetHandle* propHandle);
  // What follows the handle depends on the parameter's type: an int pointer for an integer, a
  // double pointer for a double, a char pointer's address for a string. The compiler can't check
  // variadic arguments, so a float pointer given for a double parameter would have 8 bytes written
  // over 4.
  OfxStatus (*paramGetValue)(OfxParamHandle paramHandle, ...);
  OfxStatus (*paramGetValueAtTime)(OfxParamHandle paramHandle, OfxTime time, ...);
  OfxStatus (*paramGetDerivative)(OfxParamHandle paramHandle, OfxTime time, ...);
  OfxStatus (*paramGetIntegral)(OfxParamHandle paramHandle, OfxTime time1, OfxTime time2, ...);
  // The setters take values, not addresses. Write 1.0 and not 1 for a double parameter: an int
  // literal would travel as an int and be read as a double.
  OfxStatus (*paramSetValue)(OfxParamHandle paramHandle, ...);
  OfxStatus (*paramSetValueAtTime)(OfxParamHandle paramHandle, OfxTime time, ...);
  OfxStatus (*paramGetNumKeys)(OfxParamHandle paramHandle, unsigned int* numberOfKeys);
  // `nthKey` runs from 0 to the count of paramGetNumKeys less one.
  OfxStatus (*paramGetKeyTime)(OfxParamHandle paramHandle, unsigned int nthKey, OfxTime* time);
  // `direction` 0 wants a key exactly at `time`, a negative value the nearest one before it, a
  // positive value the nearest one after it.
  OfxStatus (*paramGetKeyIndex)(OfxParamHandle paramHandle, OfxTime time, int direction, int* index);
  OfxStatus (*paramDeleteKey)(OfxParamHandle paramHandle, OfxTime time);
  OfxStatus (*paramDeleteAllKeys)(OfxParamHandle paramHandle);
  // The destination comes first. `dstOffset` shifts the copied keys in time, and a null
  // `frameRange` copies all of them.
  OfxStatus (*paramCopy)(OfxParamHandle paramTo, OfxParamHandle paramFrom, OfxTime dstOffset,
                         const OfxRangeD* frameRange);
  // Groups the parameter changes up to paramEditEnd into one undo step that the host can show
  // under `name`. Every begin needs its end.
  OfxStatus (*paramEditBegin)(OfxParamSetHandle paramSet, const char* name);
  OfxStatus (*paramEditEnd)(OfxParamSetHandle paramSet);
} OfxParameterSuiteV1;

typedef struct OfxMessageSuiteV1 {
  // `format` and what follows work as in printf, so pass outside text as an argument to "%s", not
  // as the format itself.
  OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format, ...);
} OfxMessageSuiteV1;

}  // extern "C"

// Status codes.
constexpr OfxStatus kOfxStatOK = 0;
constexpr OfxStatus kOfxStatFailed = 1;
// Stronger than a plain failure: the plug-in can no longer go on, whereas kOfxStatFailed concerns
// the one operation.
constexpr OfxStatus kOfxStatErrFatal = 2;
constexpr OfxStatus kOfxStatErrUnknown = 3;
// The answer to the load action when a suite the plug-in can't do without came back null.
constexpr OfxStatus kOfxStatErrMissingHostFeature = 4;
constexpr OfxStatus kOfxStatErrUnsupported = 5;
constexpr OfxStatus kOfxStatErrExists = 6;
constexpr OfxStatus kOfxStatErrFormat = 7;
constexpr OfxStatus kOfxStatErrMemory = 8;
constexpr OfxStatus kOfxStatErrBadHandle = 9;
constexpr OfxStatus kOfxStatErrBadIndex = 10;
constexpr OfxStatus kOfxStatErrValue = 11;
constexpr OfxStatus kOfxStatReplyYes = 12;
constexpr OfxStatus kOfxStatReplyNo = 13;
// What the entry point answers for an action it doesn't handle; the host then does its default. An
// unknown action is thus not an error.
constexpr OfxStatus kOfxStatReplyDefault = 14;

// Suites.
#define kOfxPropertySuite "OfxPropertySuite"
// The name alone doesn't fix the layout: version 1 of this suite is OfxImageEffectSuiteV1, and the
// same pairing holds for the other three.
#define kOfxImageEffectSuite "OfxImageEffectSuite"
#define kOfxParameterSuite "OfxParameterSuite"
#define kOfxMessageSuite "OfxMessageSuite"

// The API of image-effect plug-ins.
#define kOfxImageEffectPluginApi "OfxImageEffectPluginAPI"
// Goes into OfxPlugin::apiVersion beside the API name in pluginApi; a host skips a plug-in whose
// pair it doesn't know.
constexpr int kOfxImageEffectPluginApiVersion = 1;

// Actions.
#define kOfxActionLoad "OfxActionLoad"
#define kOfxActionUnload "OfxActionUnload"
#define kOfxActionDescribe "OfxActionDescribe"
// Pairs with the destroy action: what the plug-in allocates for an instance here is released
// there.
#define kOfxActionCreateInstance "OfxActionCreateInstance"
#define kOfxActionDestroyInstance "OfxActionDestroyInstance"
// Comes between the begin and end actions below, which let the plug-in put off costly work until a
// group of changes is complete.
#define kOfxActionInstanceChanged "OfxActionInstanceChanged"
#define kOfxActionBeginInstanceChanged "OfxActionBeginInstanceChanged"
#define kOfxActionEndInstanceChanged "OfxActionEndInstanceChanged"
#define kOfxActionPurgeCaches "OfxActionPurgeCaches"
// Asks the plug-in to write state it keeps outside parameters back into them, so that a save or
// copy includes it.
#define kOfxActionSyncPrivateData "OfxActionSyncPrivateData"
// Follows the general describe, once for each context the host means to use; clips and parameters
// are defined here.
#define kOfxImageEffectActionDescribeInContext "OfxImageEffectActionDescribeInContext"
#define kOfxImageEffectActionRender "OfxImageEffectActionRender"
// Brackets one or more render actions with its end action, for setup that would be wasteful per
// frame.
#define kOfxImageEffectActionBeginSequenceRender "OfxImageEffectActionBeginSequenceRender"
#define kOfxImageEffectActionEndSequenceRender "OfxImageEffectActionEndSequenceRender"
#define kOfxImageEffectActionGetClipPreferences "OfxImageEffectActionGetClipPreferences"
#define kOfxImageEffectActionGetRegionOfDefinition "OfxImageEffectActionGetRegionOfDefinition"
#define kOfxImageEffectActionGetRegionsOfInterest "OfxImageEffectActionGetRegionsOfInterest"
// The plug-in can name a clip in outArgs and answer kOfxStatOK, and the host then uses that clip
// unrendered; kOfxStatReplyDefault means that the render is needed.
#define kOfxImageEffectActionIsIdentity "OfxImageEffectActionIsIdentity"
// The Vegas extensions.
#define kOfxImageEffectActionInvokeAbout "OfxImageEffectActionInvokeAbout"
#define kOfxImageEffectActionInvokeHelp "OfxImageEffectActionInvokeHelp"

// Object types (OfxPropType).
#define kOfxTypeImageEffectHost "OfxTypeImageEffectHost"
// The descriptor of an effect, while the next name marks a live instance of it.
#define kOfxTypeImageEffect "OfxTypeImageEffect"
#define kOfxTypeImageEffectInstance "OfxTypeImageEffectInstance"
#define kOfxTypeClip "OfxTypeClip"
#define kOfxTypeImage "OfxTypeImage"
#define kOfxTypeParameter "OfxTypeParameter"
#define kOfxTypeParameterInstance "OfxTypeParameterInstance"

// General properties.
#define kOfxPropType "OfxPropType"
#define kOfxPropName "OfxPropName"
#define kOfxPropLabel "OfxPropLabel"
#define kOfxPropShortLabel "OfxPropShortLabel"
#define kOfxPropLongLabel "OfxPropLongLabel"
#define kOfxPropPluginDescription "OfxPropPluginDescription"
#define kOfxPropTime "OfxPropTime"
#define kOfxPropChangeReason "OfxPropChangeReason"
// A pointer property where the plug-in keeps its own object for an instance. The host merely
// stores it, so the plug-in frees the object when the instance is destroyed.
#define kOfxPropInstanceData "OfxPropInstanceData"
#define kOfxPropAPIVersion "OfxPropAPIVersion"
#define kOfxPropVersionLabel "OfxPropVersionLabel"

// Change reasons.
#define kOfxChangeUserEdited "OfxChangeUserEdited"
// The reason lets the handler tell a user's edit from one the plug-in made itself with
// paramSetValue; without that test, a handler that sets parameters can set itself off again.
#define kOfxChangePluginEdited "OfxChangePluginEdited"
#define kOfxChangeTime "OfxChangeTime"

// Host properties.
#define kOfxImageEffectHostPropIsBackground "OfxImageEffectHostPropIsBackground"
#define kOfxImageEffectPropSupportsOverlays "OfxImageEffectPropSupportsOverlays"
#define kOfxImageEffectPropSupportsMultiResolution "OfxImageEffectPropSupportsMultiResolution"
#define kOfxImageEffectPropSupportsTiles "OfxImageEffectPropSupportsTiles"
// Fetching a clip's image at a time other than the one being rendered needs this set.
#define kOfxImageEffectPropTemporalClipAccess "OfxImageEffectPropTemporalClipAccess"
// The string has no "Supports", unlike the macro. The host matches the string, so don't align it
// with the macro's name.
#define kOfxImageEffectPropSupportsMultipleClipDepths "OfxImageEffectPropMultipleClipDepths"
#define kOfxImageEffectPropSupportsMultipleClipPARs "OfxImageEffectPropSupportsMultipleClipPARs"
#define kOfxImageEffectPropSetableFrameRate "OfxImageEffectPropSetableFrameRate"
#define kOfxImageEffectPropSetableFielding "OfxImageEffectPropSetableFielding"
#define kOfxParamHostPropSupportsStringAnimation "OfxParamHostPropSupportsStringAnimation"
#define kOfxParamHostPropSupportsCustomInteract "OfxParamHostPropSupportsCustomInteract"
#define kOfxParamHostPropSupportsChoiceAnimation "OfxParamHostPropSupportsChoiceAnimation"
#define kOfxParamHostPropSupportsBooleanAnimation "OfxParamHostPropSupportsBooleanAnimation"
#define kOfxParamHostPropSupportsCustomAnimation "OfxParamHostPropSupportsCustomAnimation"
#define kOfxImageEffectPropSupportedContexts "OfxImageEffectPropSupportedContexts"
#define kOfxImageEffectPropSupportedPixelDepths "OfxImageEffectPropSupportedPixelDepths"
#define kOfxImageEffectPropSupportedComponents "OfxImageEffectPropSupportedComponents"

// Plug-in description.
#define kOfxImageEffectPluginPropGrouping "OfxImageEffectPluginPropGrouping"
#define kOfxImageEffectPluginPropSingleInstance "OfxImageEffectPluginPropSingleInstance"
#define kOfxImageEffectPluginPropHostFrameThreading "OfxImageEffectPluginPropHostFrameThreading"
#define kOfxImageEffectPluginPropFieldRenderTwiceAlways "OfxImageEffectPluginPropFieldRenderTwiceAlways"
#define kOfxImageEffectPluginRenderThreadSafety "OfxImageEffectPluginRenderThreadSafety"
// A value of the thread-safety property, not a property: one instance renders one frame at a time,
// but several instances may render together. Its counterpart kOfxImageEffectRenderFullySafe stands
// among the render names.
#define kOfxImageEffectRenderInstanceSafe "OfxImageEffectRenderInstanceSafe"

// Contexts.
#define kOfxImageEffectPropContext "OfxImageEffectPropContext"
#define kOfxImageEffectContextGenerator "OfxImageEffectContextGenerator"
#define kOfxImageEffectContextFilter "OfxImageEffectContextFilter"
#define kOfxImageEffectContextTransition "OfxImageEffectContextTransition"
#define kOfxImageEffectContextPaint "OfxImageEffectContextPaint"
#define kOfxImageEffectContextGeneral "OfxImageEffectContextGeneral"
#define kOfxImageEffectContextRetimer "OfxImageEffectContextRetimer"

// Pixel depths and components.
#define kOfxBitDepthNone "OfxBitDepthNone"
// Byte is 8 bits, short 16 and float 32 for each component, so an RGBA pixel takes 4, 8 or 16
// bytes.
#define kOfxBitDepthByte "OfxBitDepthByte"
#define kOfxBitDepthShort "OfxBitDepthShort"
#define kOfxBitDepthFloat "OfxBitDepthFloat"
#define kOfxImageComponentNone "OfxImageComponentNone"
#define kOfxImageComponentRGBA "OfxImageComponentRGBA"
#define kOfxImageComponentAlpha "OfxImageComponentAlpha"

// Clips.
#define kOfxImageClipPropIsMask "OfxImageClipPropIsMask"
#define kOfxImageClipPropFieldExtraction "OfxImageClipPropFieldExtraction"
#define kOfxImageClipPropFieldOrder "OfxImageClipPropFieldOrder"
#define kOfxImageClipPropConnected "OfxImageClipPropConnected"
// The four field values read "OfxField...", without the "Image" of their macros.
#define kOfxImageFieldNone "OfxFieldNone"
#define kOfxImageFieldLower "OfxFieldLower"
#define kOfxImageFieldUpper "OfxFieldUpper"
#define kOfxImageFieldBoth "OfxFieldBoth"
#define kOfxImageEffectPropPixelDepth "OfxImageEffectPropPixelDepth"
#define kOfxImageEffectPropComponents "OfxImageEffectPropComponents"
#define kOfxImageEffectPropPreMultiplication "OfxImageEffectPropPreMultiplication"
#define kOfxImageOpaque "OfxImageOpaque"
// This string and the next carry "Alpha" and their own spelling of "Premultiplied";
// kOfxImageOpaque follows its macro.
#define kOfxImagePreMultiplied "OfxImageAlphaPremultiplied"
#define kOfxImageUnPreMultiplied "OfxImageAlphaUnPremultiplied"
#define kOfxImageEffectPropFrameRange "OfxImageEffectPropFrameRange"
#define kOfxImageEffectPropFrameRate "OfxImageEffectPropFrameRate"

// Images.
#define kOfxImagePropData "OfxImagePropData"
// Four ints in the order of OfxRectI.
#define kOfxImagePropBounds "OfxImagePropBounds"
// The distance from one row to the next, which may be negative or wider than the pixels. The data
// pointer is the pixel at x1, y1, the bottom left. With bounds from 0, 0, 4 bytes a pixel and 7680
// row bytes, pixel 10, 2 is at 2 * 7680 + 10 * 4 = 15400 bytes.
#define kOfxImagePropRowBytes "OfxImagePropRowBytes"
#define kOfxImagePropRegionOfDefinition "OfxImagePropRegionOfDefinition"
#define kOfxImagePropPixelAspectRatio "OfxImagePropPixelAspectRatio"
#define kOfxImagePropField "OfxImagePropField"

// Effect instances and renders.
#define kOfxImageEffectPropProjectSize "OfxImageEffectPropProjectSize"
#define kOfxImageEffectPropProjectExtent "OfxImageEffectPropProjectExtent"
#define kOfxImageEffectInstancePropEffectDuration "OfxImageEffectInstancePropEffectDuration"
// Two doubles, x and y. At 0.5, 0.5 the host renders a half-size proxy, so lengths given in
// full-size pixels must be halved.
#define kOfxImageEffectPropRenderScale "OfxImageEffectPropRenderScale"
// Four ints: the pixels of the output to fill, which can be less than its bounds.
#define kOfxImageEffectPropRenderWindow "OfxImageEffectPropRenderWindow"
#define kOfxImageEffectPropFieldToRender "OfxImageEffectPropFieldToRender"
#define kOfxImageEffectFrameVarying "OfxImageEffectFrameVarying"
#define kOfxImageEffectPropOpenCLEnabled "OfxImageEffectPropOpenCLEnabled"
#define kOfxImageEffectPropFrameStep "OfxImageEffectPropFrameStep"
#define kOfxPropIsInteractive "OfxPropIsInteractive"
#define kOfxImageEffectPropRegionOfInterest "OfxImageEffectPropRegionOfInterest"
#define kOfxImageEffectRenderFullySafe "OfxImageEffectRenderFullySafe"

// Parameters.
#define kOfxParamTypeInteger "OfxParamTypeInteger"
#define kOfxParamTypeDouble "OfxParamTypeDouble"
#define kOfxParamTypeString "OfxParamTypeString"
#define kOfxParamTypeCustom "OfxParamTypeCustom"
// Holds no value to get or set; a press arrives as an instance-changed action naming the
// parameter.
#define kOfxParamTypePushButton "OfxParamTypePushButton"
#define kOfxParamPropType "OfxParamPropType"
#define kOfxParamPropDefault "OfxParamPropDefault"
#define kOfxParamPropMin "OfxParamPropMin"
#define kOfxParamPropMax "OfxParamPropMax"
// The range of the slider, which can be narrower than the range the minimum and maximum properties
// allow.
#define kOfxParamPropDisplayMin "OfxParamPropDisplayMin"
#define kOfxParamPropDisplayMax "OfxParamPropDisplayMax"
#define kOfxParamPropAnimates "OfxParamPropAnimates"
// Hides the parameter from the user, while the host still stores its value; this suits internal
// state.
#define kOfxParamPropSecret "OfxParamPropSecret"

// Messages.
#define kOfxMessageError "OfxMessageError"
#define kOfxMessageMessage "OfxMessageMessage"

// The Vegas extensions the product asks for.
#define kOfxImageEffectPropPixelOrder "OfxImageEffectPropPixelOrder"
#define kOfxImagePixelOrderRGBA "OfxImagePixelOrderRGBA"
#define kOfxImagePixelOrderBGRA "OfxImagePixelOrderBGRA"
// These depth names carry the component order as well, so code that tests for kOfxBitDepthByte
// alone doesn't match them.
#define kOfxBitDepthByteBGR "OfxBitDepthByteBGR"
#define kOfxBitDepthShortBGR "OfxBitDepthShortBGR"
#define kOfxBitDepthFloatBGR "OfxBitDepthFloatBGR"

// The macro says "Project" but the string doesn't; the string is what the host knows.
#define kOfxImageEffectPropProjectPixelAspectRatio "OfxImageEffectPropPixelAspectRatio"

// Two pointers of 8 bytes, so these checks also stop a 32-bit build.
static_assert(sizeof(OfxHost) == 16 && offsetof(OfxHost, fetchSuite) == 8, "OfxHost layout");
// Adds up as 8 + 4 + 4 of padding + 8 + 4 + 4 + 8 + 8 = 48.
static_assert(sizeof(OfxPlugin) == 48 && offsetof(OfxPlugin, apiVersion) == 8 &&
                  offsetof(OfxPlugin, pluginIdentifier) == 16 && offsetof(OfxPlugin, pluginVersionMajor) == 24 &&
                  offsetof(OfxPlugin, pluginVersionMinor) == 28 && offsetof(OfxPlugin, setHost) == 32 &&
                  offsetof(OfxPlugin, mainEntry) == 40,
              "OfxPlugin layout");
// The size catches a function added or dropped, but not two that changed places: order has to be
// checked by eye.
static_assert(sizeof(OfxPropertySuiteV1) == 18 * sizeof(void*), "18 property functions");
static_assert(sizeof(OfxImageEffectSuiteV1) == 13 * sizeof(void*), "13 image-effect functions");
static_assert(sizeof(OfxParameterSuiteV1) == 18 * sizeof(void*), "18 parameter functions");
static_assert(sizeof(OfxRectI) == 16 && sizeof(OfxRectD) == 32, "rectangles");

#endif  // OFX_OFX_API_H
