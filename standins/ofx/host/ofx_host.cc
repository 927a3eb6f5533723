/*
 * Plays an OpenFX host inside one process: it loads a plug-in, drives it with actions and records
 * what the plug-in does wrong. Each action goes through Host::Action, which notes the action and
 * change reason for the current thread and then calls the plug-in's entry point under a fault
 * guard. The plug-in calls back through four static suite tables, and those functions read the
 * noted action to decide whether a call is allowed at that moment. Handles are plain addresses of
 * host objects, and suite functions reach the host through one global pointer. The expected order
 * is construct, Load, describe, create an instance, fill its clips, render, destroy, Unload.
 */
#include "ofxhost/ofx_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

#include "base/seh.h"

namespace ofx_host {

namespace {

// What the suites answer for a handle that is not one of ours.
constexpr OfxStatus kBadHandle = kOfxStatErrBadHandle;

// The action running on this thread, and the change reason it came with.
thread_local const char* tAction = "";
thread_local const char* tReason = "";

// The host of every object: there is one host in a process at a time.
Host* gHost = nullptr;

// A call that is not valid where it was made: refused with the standard's
// status, and a failure of the plug-in.
OfxStatus Refuse(const char* call, OfxStatus status, const char* why) {
  // Without a host only the record is lost; the plug-in still gets the refusal status.
  if (gHost) {
    gHost->Fail(std::string(call) + " in " + (*tAction ? tAction : "no action") + ": " + why + ", answered " +
                std::to_string(status));
  }
  return status;
}

// Compares the text and not the pointer, since the plug-in or a caller may hold its own copy of
// the action name.
bool Running(const char* action) { return strcmp(tAction, action) == 0; }

// Images may be fetched while rendering, and while a user's edit is
// reported.
bool MayFetchImages() {
  // A render needs no change reason. The two change actions do: a change made by the plug-in
  // itself or by a time step must not reach for images.
  if (Running(kOfxImageEffectActionRender)) return true;
  return (Running(kOfxActionInstanceChanged) || Running(kOfxActionEndInstanceChanged)) &&
         strcmp(tReason, kOfxChangeUserEdited) == 0;
}

// Parameter values are the plug-in's to set while it is told of changes.
bool MaySetValues() {
  // Render is not in this list, so setting a value while rendering is refused and recorded as a
  // failure.
  return Running(kOfxActionInstanceChanged) || Running(kOfxActionBeginInstanceChanged) ||
         Running(kOfxActionEndInstanceChanged) || Running(kOfxActionCreateInstance) ||
         Running(kOfxActionSyncPrivateData);
}

// The images handed out and not yet given back.
std::mutex gImagesLock;
// Membership is what proves a handle is a live image. A handle released twice, or one that belongs
// to a clip or an effect, is not found here and is refused before anything is deleted.
std::set<OfxPropertySetHandle> gLiveImages;

// Looks up without creating. A null handle and an absent property look alike to the callers, so
// the getters answer kOfxStatErrUnknown for both.
const Property* Find(OfxPropertySetHandle handle, const char* name) {
  if (!handle || !name) return nullptr;
  auto& properties = PropertySet::From(handle)->properties();
  auto it = properties.find(name);
  return it == properties.end() ? nullptr : &it->second;
}

// Common gate of the plug-in's setters. It creates the property on first write and switches an
// existing one to the new kind; values of the old kind stay in their own vector, but the suite
// getters no longer reach them. The status is filled on every path, which the callers rely on
// because they leave theirs uninitialised.
Property* Writable(OfxPropertySetHandle handle, const char* name, Property::Kind kind, int index, OfxStatus* status) {
  *status = kOfxStatOK;
  if (!handle || !name || index < 0) {
    *status = kBadHandle;
    return nullptr;
  }
  PropertySet* set = PropertySet::From(handle);
  // Names in the refused list behave as if this host did not know them, so a plug-in's handling of
  // a missing property can be tried out.
  if (set->refused().count(name)) {
    *status = kOfxStatErrUnknown;
    return nullptr;
  }
  Property& property = set->properties()[name];
  property.kind = kind;
  return &property;
}

// Grows the vector to reach the index and fills the gap with default values: writing index 3 into
// a vector of one value gives four, with 1 and 2 defaulted. It does not shrink the vector. The
// index must not be negative.
template <class T>
void Put(std::vector<T>& values, int index, const T& value) {
  if (values.size() <= static_cast<size_t>(index)) values.resize(static_cast<size_t>(index) + 1);
  values[static_cast<size_t>(index)] = value;
}

OfxStatus SetPointer(OfxPropertySetHandle h, const char* name, int index, void* value) {
  OfxStatus status;
  if (Property* p = Writable(h, name, Property::kPointer, index, &status)) Put(p->pointers, index, value);
  return status;
}
OfxStatus SetString(OfxPropertySetHandle h, const char* name, int index, const char* value) {
  OfxStatus status;
  // A null pointer is stored as an empty string, because std::string cannot be built from null.
  if (Property* p = Writable(h, name, Property::kString, index, &status))
    Put(p->strings, index, std::string(value ? value : ""));
  return status;
}
OfxStatus SetDouble(OfxPropertySetHandle h, const char* name, int index, double value) {
  OfxStatus status;
  if (Property* p = Writable(h, name, Property::kDouble, index, &status)) Put(p->doubles, index, value);
  return status;
}
OfxStatus SetInt(OfxPropertySetHandle h, const char* name, int index, int value) {
  OfxStatus status;
  if (Property* p = Writable(h, name, Property::kInt, index, &status)) Put(p->ints, index, value);
  return status;
}
// The N forms: one value after the other, stopping at the first refusal.
template <class Each>
OfxStatus EachIndex(int count, Each each) {
  // kOfxStatOK is zero, so a non-zero status ends the loop. Values read before the refusal stay in
  // the caller's array, and a count of zero succeeds without looking the property up.
  for (int i = 0; i < count; ++i)
    if (OfxStatus s = each(i)) return s;
  return kOfxStatOK;
}

// Setting N values sets the whole property: it holds those N afterwards.
template <class T>
OfxStatus SetAll(OfxPropertySetHandle h, const char* name, int count, Property::Kind kind,
                 std::vector<T> Property::*values, const std::function<T(int)>& value) {
  OfxStatus status;
  // Index 0 is passed only to satisfy the check in Writable; the values are stored below.
  Property* p = Writable(h, name, kind, 0, &status);
  // A null property means Writable refused and its status is the answer; otherwise the count
  // itself was negative.
  if (!p || count < 0) return p ? kOfxStatErrBadIndex : status;
  (p->*values).clear();
  // The vector was emptied first, so the dimension can shrink here: a property of four values set
  // with a count of 2 has dimension 2 afterwards, while the single setters would have left it at
  // 4.
  for (int i = 0; i < count; ++i) (p->*values).push_back(value(i));
  return kOfxStatOK;
}

OfxStatus SetPointerN(OfxPropertySetHandle h, const char* name, int count, void* const* value) {
  return SetAll<void*>(h, name, count, Property::kPointer, &Property::pointers, [&](int i) { return value[i]; });
}
OfxStatus SetStringN(OfxPropertySetHandle h, const char* name, int count, const char* const* value) {
  return SetAll<std::string>(h, name, count, Property::kString, &Property::strings,
                             [&](int i) { return std::string(value[i] ? value[i] : ""); });
}
OfxStatus SetDoubleN(OfxPropertySetHandle h, const char* name, int count, const double* value) {
  return SetAll<double>(h, name, count, Property::kDouble, &Property::doubles, [&](int i) { return value[i]; });
}
OfxStatus SetIntN(OfxPropertySetHandle h, const char* name, int count, const int* value) {
  return SetAll<int>(h, name, count, Property::kInt, &Property::ints, [&](int i) { return value[i]; });
}

// Reads value `index` of a property of kind `kind`.
template <class T>
OfxStatus Get(OfxPropertySetHandle h, const char* name, int index, T* value, Property::Kind kind,
              const std::vector<T> Property::*values) {
  if (!value) return kBadHandle;
  const Property* p = Find(h, name);
  if (!p) return kOfxStatErrUnknown;
  // Kinds are not converted: an int read from a double property is an error, so a plug-in that
  // mixes them up notices.
  if (p->kind != kind) return kOfxStatErrValue;
  const std::vector<T>& all = p->*values;
  // The sign is tested before the cast, which would otherwise turn -1 into a huge unsigned number.
  if (index < 0 || static_cast<size_t>(index) >= all.size()) return kOfxStatErrBadIndex;
  *value = all[static_cast<size_t>(index)];
  return kOfxStatOK;
}

OfxStatus GetPointer(OfxPropertySetHandle h, const char* name, int index, void** value) {
  return Get(h, name, index, value, Property::kPointer, &Property::pointers);
}
// Does the same checks as Get but hands out a pointer into the stored string instead of a copy.
// That pointer holds only until the property is written or reset, or its set is destroyed.
OfxStatus GetString(OfxPropertySetHandle h, const char* name, int index, char** value) {
  if (!value) return kBadHandle;
  const Property* p = Find(h, name);
  if (!p) return kOfxStatErrUnknown;
  if (p->kind != Property::kString) return kOfxStatErrValue;
  if (index < 0 || static_cast<size_t>(index) >= p->strings.size()) return kOfxStatErrBadIndex;
  *value = const_cast<char*>(p->strings[static_cast<size_t>(index)].c_str());
  return kOfxStatOK;
}
OfxStatus GetDouble(OfxPropertySetHandle h, const char* name, int index, double* value) {
  return Get(h, name, index, value, Property::kDouble, &Property::doubles);
}
OfxStatus GetInt(OfxPropertySetHandle h, const char* name, int index, int* value) {
  return Get(h, name, index, value, Property::kInt, &Property::ints);
}
OfxStatus GetPointerN(OfxPropertySetHandle h, const char* name, int count, void** value) {
  return EachIndex(count, [&](int i) { return GetPointer(h, name, i, &value[i]); });
}
OfxStatus GetStringN(OfxPropertySetHandle h, const char* name, int count, char** value) {
  return EachIndex(count, [&](int i) { return GetString(h, name, i, &value[i]); });
}
OfxStatus GetDoubleN(OfxPropertySetHandle h, const char* name, int count, double* value) {
  return EachIndex(count, [&](int i) { return GetDouble(h, name, i, &value[i]); });
}
OfxStatus GetIntN(OfxPropertySetHandle h, const char* name, int count, int* value) {
  return EachIndex(count, [&](int i) { return GetInt(h, name, i, &value[i]); });
}
// Removes the property altogether instead of restoring a default, so a later read answers
// kOfxStatErrUnknown. Resetting a name that is not there succeeds too.
OfxStatus Reset(OfxPropertySetHandle h, const char* name) {
  if (!h || !name) return kBadHandle;
  PropertySet::From(h)->properties().erase(name);
  return kOfxStatOK;
}
OfxStatus GetDimension(OfxPropertySetHandle h, const char* name, int* count) {
  if (!count) return kBadHandle;
  const Property* p = Find(h, name);
  if (!p) return kOfxStatErrUnknown;
  *count = p->Dimension();
  return kOfxStatOK;
}

// The entries are matched to the standard's struct by position. The compiler catches a swap only
// where the signatures differ, so keep the order of the suite header.
const OfxPropertySuiteV1 kPropertySuite = {
    SetPointer, SetString, SetDouble, SetInt, SetPointerN, SetStringN, SetDoubleN, SetIntN, GetPointer,
    GetString,  GetDouble, GetInt,    GetPointerN, GetStringN, GetDoubleN, GetIntN, Reset, GetDimension,
};

// A handle is the object's own address, so this cast merely undoes the one made when the handle
// was given out. Nothing here can tell a stale handle from a live one.
Effect* EffectOf(OfxImageEffectHandle handle) { return reinterpret_cast<Effect*>(handle); }
Clip* ClipOf(OfxImageClipHandle handle) { return reinterpret_cast<Clip*>(handle); }

// Clips are looked up in the effect; an image is a property set of its own
// that points into the clip's buffer.
struct Image : PropertySet {
  // The host that counted this image as fetched, so that the release is reported to the same one.
  Host* host = nullptr;
};

OfxStatus EffectGetPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* out) {
  if (!effect || !out) return kBadHandle;
  *out = EffectOf(effect)->properties.handle();
  return kOfxStatOK;
}
// The parameter set has no object of its own: its handle is the effect's address, and the
// parameter functions cast it straight back to Effect.
OfxStatus EffectGetParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* out) {
  if (!effect || !out) return kBadHandle;
  *out = reinterpret_cast<OfxParamSetHandle>(effect);
  return kOfxStatOK;
}
OfxStatus ClipDefine(OfxImageEffectHandle effect, const char* name, OfxPropertySetHandle* out) {
  if (!effect || !name) return kBadHandle;
  Effect* e = EffectOf(effect);
  // Both conditions count: defining a clip on an instance, or during the plain describe action, is
  // recorded as a failure.
  if (e->instance || !Running(kOfxImageEffectActionDescribeInContext))
    return Refuse("clipDefine", kBadHandle, "clips are defined on a descriptor in describe in context");
  auto& clip = e->clips[name];
  // Defining a name again returns the existing clip with its properties kept. The order list
  // therefore holds each name once, and BuildInstance makes one clip for each.
  if (!clip) {
    clip.reset(new Clip);
    clip->name = name;
    clip->properties.SetString(kOfxPropType, kOfxTypeClip);
    clip->properties.SetString(kOfxPropName, name);
    e->clipOrder.push_back(name);
  }
  if (e->host) e->host->Log(std::string("clipDefine ") + name);
  if (out) *out = clip->properties.handle();
  return kOfxStatOK;
}
OfxStatus ClipGetHandle(OfxImageEffectHandle effect, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
  if (!effect || !name) return kBadHandle;
  // Using a descriptor here is a failure of the plug-in, while an unknown clip name below is just
  // answered, as a plug-in may ask for an optional clip.
  if (!EffectOf(effect)->instance) return Refuse("clipGetHandle", kBadHandle, "a descriptor has no clip handles");
  Clip* found = EffectOf(effect)->FindClip(name);
  if (!found) return kOfxStatErrUnknown;
  // Either output may be null when the plug-in wants only the other.
  if (clip) *clip = reinterpret_cast<OfxImageClipHandle>(found);
  if (props) *props = found->properties.handle();
  return kOfxStatOK;
}
OfxStatus ClipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* out) {
  if (!clip || !out) return kBadHandle;
  *out = ClipOf(clip)->properties.handle();
  return kOfxStatOK;
}
// Gives the clip's whole image whatever region was asked for; the time is only logged, so each
// frame shows the same pixels. The plug-in owns the returned handle until it calls
// ClipReleaseImage.
OfxStatus ClipGetImage(OfxImageClipHandle handle, OfxTime time, const OfxRectD*, OfxPropertySetHandle* out) {
  if (!handle || !out) return kBadHandle;
  if (!MayFetchImages()) return Refuse("clipGetImage", kOfxStatFailed, "images are fetched in a render or a user's edit");
  Clip* clip = ClipOf(handle);
  // A clip that was not filled is an ordinary case and not a fault of the plug-in, so this answers
  // without recording a failure.
  if (!clip->hasImage) return kOfxStatFailed;
  auto* image = new Image;
  image->host = gHost;
  PropertySet& p = *image;
  p.SetString(kOfxPropType, kOfxTypeImage);
  // The pixels are not copied: the pointer leads into the clip's buffer, so the clip must not be
  // filled again while an image of it is out. For an unreadable clip the pointer is a very low
  // address, which Windows leaves unmapped, so that touching it raises an access violation.
  p.SetPointer(kOfxImagePropData,
               clip->unreadable ? reinterpret_cast<void*>(uintptr_t{0x100}) : clip->image.pixels.data());
  const OfxRectI b = clip->image.Bounds();
  const int bounds[4] = {b.x1, b.y1, b.x2, b.y2};
  const OfxRectI& r = clip->regionOfDefinition;
  const int rod[4] = {r.x1, r.y1, r.x2, r.y2};
  // Both rectangles are stored as four ints in the order x1, y1, x2, y2.
  for (int i = 0; i < 4; ++i) {
    p.SetInt(kOfxImagePropBounds, bounds[i], i);
    p.SetInt(kOfxImagePropRegionOfDefinition, rod[i], i);
  }
  p.SetInt(kOfxImagePropRowBytes, clip->image.RowBytes());
  p.SetDouble(kOfxImagePropPixelAspectRatio, 1.0);
  p.SetString(kOfxImagePropField, kOfxImageFieldNone);
  // Depth and components are taken from the clip, whose depth also set the pixel size in FillClip,
  // so the image describes the buffer it points to.
  p.SetString(kOfxImageEffectPropPixelDepth, clip->properties.GetString(kOfxImageEffectPropPixelDepth));
  p.SetString(kOfxImageEffectPropComponents, clip->properties.GetString(kOfxImageEffectPropComponents));
  // A clip that does not state its premultiplication is presented as opaque.
  p.SetString(kOfxImageEffectPropPreMultiplication,
              clip->properties.Has(kOfxImageEffectPropPreMultiplication)
                  ? clip->properties.GetString(kOfxImageEffectPropPreMultiplication)
                  : std::string(kOfxImageOpaque));
  if (gHost) {
    gHost->ImageFetched();
    char line[160];
    snprintf(line, sizeof line, "clipGetImage %s time=%g", clip->name.c_str(), time);
    gHost->Log(line);
  }
  *out = p.handle();
  // The handle is registered last, once the image is complete. The host's log was written before
  // this lock was taken, so the two locks are not nested here.
  std::lock_guard<std::mutex> lock(gImagesLock);
  gLiveImages.insert(*out);
  return kOfxStatOK;
}
OfxStatus ClipReleaseImage(OfxPropertySetHandle handle) {
  if (!handle) return kBadHandle;
  {
    // Erasing under the lock lets only one of two threads releasing the same handle go on to
    // delete it. A refusal takes the log lock while this one is held, so code holding the log lock
    // must not ask for this one.
    std::lock_guard<std::mutex> lock(gImagesLock);
    if (!gLiveImages.erase(handle)) return Refuse("clipReleaseImage", kBadHandle, "not an image of this host");
  }
  // The downcast is valid because only Image objects are put into the live set; other property
  // sets have been turned away above.
  Image* image = static_cast<Image*>(PropertySet::From(handle));
  if (image->host) image->host->ImageReleased();
  delete image;
  return kOfxStatOK;
}
// Widens the clip's integer rectangle to doubles. The time plays no part, as a clip has one region
// for all frames.
OfxStatus ClipGetRegionOfDefinition(OfxImageClipHandle handle, OfxTime, OfxRectD* bounds) {
  if (!handle || !bounds) return kBadHandle;
  const OfxRectI& r = ClipOf(handle)->regionOfDefinition;
  *bounds = OfxRectD{static_cast<double>(r.x1), static_cast<double>(r.y1), static_cast<double>(r.x2),
                     static_cast<double>(r.y2)};
  return kOfxStatOK;
}
// Zero tells the plug-in to carry on, so a render always runs to its end.
int Abort(OfxImageEffectHandle) { return 0; }
// Image memory is not offered. As no allocation succeeds, no valid memory handle can exist, and
// the functions that take one answer bad handle.
OfxStatus MemoryAlloc(OfxImageEffectHandle, size_t, OfxImageMemoryHandle*) { return kOfxStatErrMemory; }
OfxStatus MemoryHandleOnly(OfxImageMemoryHandle) { return kOfxStatErrBadHandle; }
OfxStatus MemoryLock(OfxImageMemoryHandle, void**) { return kOfxStatErrBadHandle; }

// Matched by position like the property table. MemoryHandleOnly appears twice because freeing and
// unlocking have the same signature and the same answer.
const OfxImageEffectSuiteV1 kImageEffectSuite = {
    EffectGetPropertySet, EffectGetParamSet, ClipDefine,  ClipGetHandle,    ClipGetPropertySet,
    ClipGetImage,         ClipReleaseImage,  ClipGetRegionOfDefinition, Abort, MemoryAlloc,
    MemoryHandleOnly,     MemoryLock,        MemoryHandleOnly,
};

Param* ParamOf(OfxParamHandle handle) { return reinterpret_cast<Param*>(handle); }

OfxStatus ParamDefine(OfxParamSetHandle set, const char* type, const char* name, OfxPropertySetHandle* out) {
  if (!set || !type || !name) return kBadHandle;
  Effect* effect = reinterpret_cast<Effect*>(set);
  if (effect->instance || !Running(kOfxImageEffectActionDescribeInContext))
    return Refuse("paramDefine", kBadHandle, "parameters are defined on a descriptor in describe in context");
  // Indexing creates an empty slot for a new name, which is filled below. A name already defined
  // is handed back if the type agrees and refused if it does not, so a parameter cannot change
  // type after its first definition.
  auto& param = effect->params[name];
  if (param && param->type != type) return kOfxStatErrExists;
  if (!param) {
    param.reset(new Param);
    param->type = type;
    param->name = name;
    param->properties.SetString(kOfxPropType, kOfxTypeParameter);
    param->properties.SetString(kOfxPropName, name);
    param->properties.SetString(kOfxParamPropType, type);
    effect->paramOrder.push_back(name);
  }
  if (effect->host) effect->host->Log(std::string("paramDefine ") + type + " " + name);
  if (out) *out = param->properties.handle();
  return kOfxStatOK;
}
// Unlike clipGetHandle this works on a descriptor as well as on an instance, and in any action.
OfxStatus ParamGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
  if (!set || !name) return kBadHandle;
  Param* found = reinterpret_cast<Effect*>(set)->FindParam(name);
  if (!found) return kOfxStatErrUnknown;
  if (param) *param = reinterpret_cast<OfxParamHandle>(found);
  if (props) *props = found->properties.handle();
  return kOfxStatOK;
}
// These are the same properties that EffectGetPropertySet hands out, since the set and the effect
// are one object.
OfxStatus ParamSetGetPropertySet(OfxParamSetHandle set, OfxPropertySetHandle* out) {
  if (!set || !out) return kBadHandle;
  *out = reinterpret_cast<Effect*>(set)->properties.handle();
  return kOfxStatOK;
}
OfxStatus ParamGetPropertySet(OfxParamHandle param, OfxPropertySetHandle* out) {
  if (!param || !out) return kBadHandle;
  *out = ParamOf(param)->properties.handle();
  return kOfxStatOK;
}

// One value out, by the parameter's type.
OfxStatus ReadValue(Param* param, va_list args) {
  // Custom and string parameters share the text field. The plug-in receives a pointer into it,
  // which holds only until the parameter is next written.
  if (param->type == kOfxParamTypeCustom || param->type == kOfxParamTypeString) {
    *va_arg(args, const char**) = param->text.c_str();
  } else if (param->type == kOfxParamTypeInteger) {
    *va_arg(args, int*) = param->integer;
  } else if (param->type == kOfxParamTypeDouble) {
    *va_arg(args, double*) = param->number;
  } else {
    // Types such as boolean or choice can be defined but not read; the caller's variable is left
    // untouched.
    return kOfxStatErrUnsupported;
  }
  return kOfxStatOK;
}
// Counterpart of ReadValue, taking the value itself and not a pointer. The types named in va_arg
// are those after C's default promotions, so a float passed by the plug-in arrives as a double.
OfxStatus WriteValue(Param* param, va_list args) {
  char line[200];
  if (param->type == kOfxParamTypeCustom || param->type == kOfxParamTypeString) {
    const char* text = va_arg(args, const char*);
    param->text = text ? text : "";
    // Text is logged by its length only, which keeps a long custom value from crowding out the
    // line.
    snprintf(line, sizeof line, "paramSetValue %s length=%zu", param->name.c_str(), param->text.size());
  } else if (param->type == kOfxParamTypeInteger) {
    param->integer = va_arg(args, int);
    snprintf(line, sizeof line, "paramSetValue %s %d", param->name.c_str(), param->integer);
  } else if (param->type == kOfxParamTypeDouble) {
    param->number = va_arg(args, double);
    snprintf(line, sizeof line, "paramSetValue %s %g", param->name.c_str(), param->number);
  } else {
    return kOfxStatErrUnsupported;
  }
  if (gHost) gHost->Log(line);
  return kOfxStatOK;
}
OfxStatus ParamGetValue(OfxParamHandle handle, ...) {
  if (!handle) return kBadHandle;
  va_list args;
  // va_start has to name the last fixed argument, which differs between this function and the one
  // with a time, so each sets up its own list and shares only ReadValue.
  va_start(args, handle);
  const OfxStatus status = ReadValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
// Parameters are not animated here: one value stands for all times, so the time is skipped over
// and not used.
OfxStatus ParamGetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  if (!handle) return kBadHandle;
  va_list args;
  va_start(args, time);
  const OfxStatus status = ReadValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
// This and the next fill the table's slots for the derivative and the integral of a parameter over
// time, which mean nothing without animation.
OfxStatus ParamUnsupportedAt(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus ParamUnsupportedBetween(OfxParamHandle, OfxTime, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus ParamSetValue(OfxParamHandle handle, ...) {
  if (!handle) return kBadHandle;
  // Checked before the arguments are touched, so a refused call leaves the parameter as it was.
  if (!MaySetValues()) return Refuse("paramSetValue", kOfxStatFailed, "values are set while changes are reported");
  va_list args;
  va_start(args, handle);
  const OfxStatus status = WriteValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
// Sets the one value the parameter has, whatever the time, and creates no key.
OfxStatus ParamSetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  if (!handle) return kBadHandle;
  if (!MaySetValues()) return Refuse("paramSetValue", kOfxStatFailed, "values are set while changes are reported");
  va_list args;
  va_start(args, time);
  const OfxStatus status = WriteValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
// There are never any keys. The functions below follow from that: asking for or deleting a single
// key fails, while deleting all of them succeeds with nothing to do.
OfxStatus ParamGetNumKeys(OfxParamHandle, unsigned int* keys) {
  if (keys) *keys = 0;
  return kOfxStatOK;
}
OfxStatus ParamGetKeyTime(OfxParamHandle, unsigned int, OfxTime*) { return kOfxStatErrBadIndex; }
OfxStatus ParamGetKeyIndex(OfxParamHandle, OfxTime, int, int*) { return kOfxStatFailed; }
OfxStatus ParamDeleteKey(OfxParamHandle, OfxTime) { return kOfxStatErrBadIndex; }
OfxStatus ParamDeleteAllKeys(OfxParamHandle) { return kOfxStatOK; }
OfxStatus ParamCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kOfxStatErrUnsupported; }
// Edit blocks are accepted so that a plug-in can bracket its changes, but nothing is grouped.
OfxStatus ParamEditBegin(OfxParamSetHandle, const char*) { return kOfxStatOK; }
OfxStatus ParamEditEnd(OfxParamSetHandle) { return kOfxStatOK; }

const OfxParameterSuiteV1 kParameterSuite = {
    ParamDefine,     ParamGetHandle,   ParamSetGetPropertySet, ParamGetPropertySet, ParamGetValue,
    ParamGetValueAtTime, ParamUnsupportedAt, ParamUnsupportedBetween, ParamSetValue, ParamSetValueAtTime,
    ParamGetNumKeys, ParamGetKeyTime,  ParamGetKeyIndex,       ParamDeleteKey,      ParamDeleteAllKeys,
    ParamCopy,       ParamEditBegin,   ParamEditEnd,
};

// Messages are logged and not shown, cut to 511 characters. The answer is OK for every type, so a
// question gets neither a yes nor a no.
OfxStatus Message(void*, const char* type, const char* id, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  if (gHost) gHost->Log(std::string("message ") + (type ? type : "") + " " + (id ? id : "") + " " + text);
  return kOfxStatOK;
}

const OfxMessageSuiteV1 kMessageSuite = {Message};

// Only version 1 of four suites is offered; any other name or version gets null, which the plug-in
// has to cope with. The tables are static, so a suite fetched once can be kept across actions.
const void* FetchSuite(OfxPropertySetHandle, const char* name, int version) {
  if (!name || version != 1) return nullptr;
  if (strcmp(name, kOfxPropertySuite) == 0) return &kPropertySuite;
  if (strcmp(name, kOfxImageEffectSuite) == 0) return &kImageEffectSuite;
  if (strcmp(name, kOfxParameterSuite) == 0) return &kParameterSuite;
  if (strcmp(name, kOfxMessageSuite) == 0) return &kMessageSuite;
  return nullptr;
}

}  // namespace

// These four give direct access to the tables that FetchSuite hands to a plug-in. Calls made
// through them outside an action meet the same checks, so defining clips or fetching images is
// then refused.
const OfxPropertySuiteV1* PropertySuite() { return &kPropertySuite; }
const OfxImageEffectSuiteV1* ImageEffectSuite() { return &kImageEffectSuite; }
const OfxParameterSuiteV1* ParameterSuite() { return &kParameterSuite; }
const OfxMessageSuiteV1* MessageSuite() { return &kMessageSuite; }

// Counts only the values of the current kind. A property that held two strings and is then set as
// an int at index 0 has dimension 1, although the strings are still stored.
int Property::Dimension() const {
  switch (kind) {
    case kString: return static_cast<int>(strings.size());
    case kInt: return static_cast<int>(ints.size());
    case kDouble: return static_cast<int>(doubles.size());
    case kPointer: return static_cast<int>(pointers.size());
  }
  return 0;
}

// The host's own setters write directly and do not consult the refused list, which binds only the
// plug-in's calls. Like those, they switch the property to the kind written.
void PropertySet::SetString(const std::string& name, const std::string& value, int index) {
  Property& p = properties_[name];
  p.kind = Property::kString;
  Put(p.strings, index, value);
}
void PropertySet::SetInt(const std::string& name, int value, int index) {
  Property& p = properties_[name];
  p.kind = Property::kInt;
  Put(p.ints, index, value);
}
void PropertySet::SetDouble(const std::string& name, double value, int index) {
  Property& p = properties_[name];
  p.kind = Property::kDouble;
  Put(p.doubles, index, value);
}
void PropertySet::SetPointer(const std::string& name, void* value, int index) {
  Property& p = properties_[name];
  p.kind = Property::kPointer;
  Put(p.pointers, index, value);
}
// The host's getters do not check the kind and give a default value for an absent property or
// index. A negative index becomes huge in the cast and so counts as out of range.
std::string PropertySet::GetString(const std::string& name, int index) const {
  auto it = properties_.find(name);
  if (it == properties_.end() || static_cast<size_t>(index) >= it->second.strings.size()) return std::string();
  return it->second.strings[static_cast<size_t>(index)];
}
int PropertySet::GetInt(const std::string& name, int index) const {
  auto it = properties_.find(name);
  if (it == properties_.end() || static_cast<size_t>(index) >= it->second.ints.size()) return 0;
  return it->second.ints[static_cast<size_t>(index)];
}
double PropertySet::GetDouble(const std::string& name, int index) const {
  auto it = properties_.find(name);
  if (it == properties_.end() || static_cast<size_t>(index) >= it->second.doubles.size()) return 0.0;
  return it->second.doubles[static_cast<size_t>(index)];
}
void* PropertySet::GetPointer(const std::string& name, int index) const {
  auto it = properties_.find(name);
  if (it == properties_.end() || static_cast<size_t>(index) >= it->second.pointers.size()) return nullptr;
  return it->second.pointers[static_cast<size_t>(index)];
}
int PropertySet::Dimension(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? 0 : it->second.Dimension();
}
// Returns a copy, so the caller can walk the list while the property changes.
std::vector<std::string> PropertySet::Strings(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? std::vector<std::string>() : it->second.strings;
}

// Uses find and not indexing, which would leave an empty slot in the map for each unknown name
// asked for.
Param* Effect::FindParam(const std::string& name) {
  auto it = params.find(name);
  return it == params.end() ? nullptr : it->second.get();
}
Clip* Effect::FindClip(const std::string& name) {
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second.get();
}

Host::Host(const std::string& name) {
  // The host created last is the one the suites report to.
  gHost = this;
  PropertySet& p = hostProperties_;
  p.SetString(kOfxPropType, kOfxTypeImageEffectHost);
  p.SetString(kOfxPropName, name);
  p.SetString(kOfxPropLabel, name);
  // These flags are what the plug-in reads to decide what it may ask for. They have to agree with
  // the suites above: the animation flags are 0, for instance, because parameters hold a single
  // value.
  p.SetInt(kOfxImageEffectHostPropIsBackground, 0);
  p.SetInt(kOfxImageEffectPropSupportsOverlays, 0);
  p.SetInt(kOfxImageEffectPropSupportsMultiResolution, 1);
  p.SetInt(kOfxImageEffectPropSupportsTiles, 0);
  p.SetInt(kOfxImageEffectPropTemporalClipAccess, 1);
  p.SetInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
  p.SetInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
  p.SetInt(kOfxImageEffectPropSetableFrameRate, 0);
  p.SetInt(kOfxImageEffectPropSetableFielding, 0);
  p.SetInt(kOfxParamHostPropSupportsStringAnimation, 0);
  p.SetInt(kOfxParamHostPropSupportsCustomInteract, 0);
  p.SetInt(kOfxParamHostPropSupportsChoiceAnimation, 0);
  p.SetInt(kOfxParamHostPropSupportsBooleanAnimation, 0);
  p.SetInt(kOfxParamHostPropSupportsCustomAnimation, 0);
  // Lists are built index by index. The indexes must run on without gaps, or Put would fill the
  // holes with empty entries.
  p.SetString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
  p.SetString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextTransition, 1);
  p.SetString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA, 0);
  p.SetString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthByte, 0);
  p.SetString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthShort, 1);
  p.SetString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthFloat, 2);
  // The BGR depths of one editor's extension: offered too, so that a plug-in
  // claiming them renders them here.
  p.SetString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthByteBGR, 3);
  p.SetString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthShortBGR, 4);
  p.SetString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthFloatBGR, 5);
  // The plug-in keeps this struct's address from setHost on, and the handle leads into this
  // object, so the host must stay in place until the plug-in is unloaded.
  ofxHost_.host = p.handle();
  ofxHost_.fetchSuite = FetchSuite;
}

Host::~Host() {
  // Walks a copy, because DestroyInstance erases from the set being looped over. Instances go
  // before Unload, as destroying them still needs the plug-in's code.
  for (Effect* instance : std::set<Effect*>(instances_)) DestroyInstance(instance);
  Unload();
  // Cleared last, since the plug-in may still call the suites while it is destroyed and unloaded,
  // and only if no later host has taken the place.
  if (gHost == this) gHost = nullptr;
}

// Locked because the plug-in may call the suites from several threads.
void Host::Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(logLock_);
  log_.push_back(line);
}

std::vector<std::string> Host::TakeLog() {
  std::lock_guard<std::mutex> lock(logLock_);
  std::vector<std::string> lines;
  // The swap empties the log, so each line is handed out once.
  lines.swap(log_);
  return lines;
}

void Host::Fail(const std::string& what) {
  std::lock_guard<std::mutex> lock(logLock_);
  // A failure goes into both lists: the log shows it in sequence with the calls around it, and the
  // failure list can be taken on its own. Taking one does not empty the other.
  log_.push_back("FAIL " + what);
  failures_.push_back("FAIL " + what);
}

std::vector<std::string> Host::TakeFailures() {
  std::lock_guard<std::mutex> lock(logLock_);
  std::vector<std::string> lines;
  lines.swap(failures_);
  return lines;
}

// Saves the outer action so that one action sent from within another restores it on leaving. The
// noted values are per thread: a thread the plug-in starts itself has no action running and is
// refused images. Only pointers are kept, so both strings must outlive the scope.
Host::ActionScope::ActionScope(const char* action, const char* changeReason) : action_(tAction), reason_(tReason) {
  tAction = action;
  tReason = changeReason;
}
Host::ActionScope::~ActionScope() {
  tAction = action_;
  tReason = reason_;
}

bool Host::Load(const std::string& binary) {
  module_ = LoadLibraryA(binary.c_str());
  if (!module_) {
    Log("load failed " + binary);
    return false;
  }
  auto count = reinterpret_cast<OfxGetNumberOfPluginsFn>(
      reinterpret_cast<void*>(GetProcAddress(module_, "OfxGetNumberOfPlugins")));
  auto get = reinterpret_cast<OfxGetPluginFn>(reinterpret_cast<void*>(GetProcAddress(module_, "OfxGetPlugin")));
  // The module stays loaded after this failure and the next; Unload frees it.
  if (!count || !get) {
    Log("no OpenFX exports");
    return false;
  }
  pluginCount_ = count();
  // Only the first plug-in of the binary is used, however many it reports.
  plugin_ = pluginCount_ > 0 ? get(0) : nullptr;
  if (!plugin_ || strcmp(plugin_->pluginApi, kOfxImageEffectPluginApi) != 0) {
    Log("no image-effect plug-in");
    return false;
  }
  // The host has to be set before the first action, because the plug-in fetches its suites through
  // it. Load itself sends no action.
  plugin_->setHost(&ofxHost_);
  return true;
}

void Host::Unload() {
  // Makes a second call harmless, such as the destructor's after an explicit Unload.
  if (!module_) return;
  if (plugin_) Action(kOfxActionUnload, nullptr);
  // Counted after the unload action, so images the plug-in gives back while unloading are not held
  // against it.
  if (outstandingImages_ != 0) Fail("unload with " + std::to_string(outstandingImages_) + " images not given back");
  FreeLibrary(module_);
  module_ = nullptr;
  // With this cleared, Action answers fatal instead of jumping into code that is no longer mapped.
  plugin_ = nullptr;
}

OfxStatus Host::Action(const char* action, const void* handle, PropertySet* in, PropertySet* out) {
  if (!plugin_) return kOfxStatErrFatal;
  // The reason is copied to a local declared before the scope, so the pointer noted for this
  // thread stays valid until the scope has put the old one back.
  const std::string reason = in != nullptr ? in->GetString(kOfxPropChangeReason) : std::string();
  const ActionScope scope(action, reason.c_str());
  // The guarded function is a lambda without captures, so its arguments and result travel through
  // this struct. The status starts as fatal and is replaced only if the entry point returns.
  struct Call {
    OfxPlugin* plugin;
    const char* action;
    const void* handle;
    OfxPropertySetHandle in;
    OfxPropertySetHandle out;
    OfxStatus status;
  } call{plugin_, action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr, kOfxStatErrFatal};
  DWORD code = 0;
  // The filter accepts every exception, so a fault in the plug-in becomes a recorded failure and a
  // fatal status instead of ending the process. An access violation, for example, is reported as
  // "fault 0xc0000005".
  const bool finished = seh_ns::RunGuardedWith(
      [](void* context) {
        auto* c = static_cast<Call*>(context);
        c->status = c->plugin->mainEntry(c->action, c->handle, c->in, c->out);
      },
      &call, [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; }, &code);
  if (!finished) {
    char text[64];
    snprintf(text, sizeof text, "fault 0x%08lx", static_cast<unsigned long>(code));
    Fail(std::string(action ? action : "(null action)") + ": " + text + " reached the host");
    return kOfxStatErrFatal;
  }
  return call.status;
}

Effect& Host::Describe(OfxStatus* status) {
  // Replaces the previous descriptor, so a reference returned by an earlier call is no longer
  // valid.
  descriptor_.reset(new Effect);
  descriptor_->host = this;
  descriptor_->properties.SetString(kOfxPropType, kOfxTypeImageEffect);
  OfxStatus s = Action(kOfxActionDescribe, descriptor_->handle());
  // Describes the same descriptor a second time to see whether the plug-in sets its lists or
  // appends to them. A plug-in that appends turns one supported context into the same context
  // twice, which the check below reports. The status returned is then that of the second call.
  if (s == kOfxStatOK) s = Action(kOfxActionDescribe, descriptor_->handle());
  for (const char* list : {kOfxImageEffectPropSupportedContexts, kOfxImageEffectPropSupportedPixelDepths}) {
    std::set<std::string> seen;
    for (const std::string& value : descriptor_->properties.Strings(list))
      if (!seen.insert(value).second) Fail(std::string("describe twice on one descriptor: ") + list + " holds " + value + " twice");
  }
  if (status) *status = s;
  return *descriptor_;
}

Effect& Host::DescribeInContext(const std::string& context, OfxStatus* status) {
  // There is one descriptor for each context, and describing again replaces it, which ends earlier
  // references. It stays in the map whatever the plug-in answers, and CreateInstance looks for it
  // there.
  auto& descriptor = contextDescriptors_[context];
  descriptor.reset(new Effect);
  descriptor->host = this;
  descriptor->context = context;
  descriptor->properties.SetString(kOfxPropType, kOfxTypeImageEffect);
  descriptor->properties.SetString(kOfxImageEffectPropContext, context);
  // The context is given both on the descriptor and in the action's arguments, so the plug-in can
  // read it from either.
  PropertySet in;
  in.SetString(kOfxImageEffectPropContext, context);
  const OfxStatus s = Action(kOfxImageEffectActionDescribeInContext, descriptor->handle(), &in);
  if (status) *status = s;
  return *descriptor;
}

void Host::BuildInstance(Effect* instance, const Effect& descriptor, const Offer& offer) {
  // Follows the order of definition and builds fresh clips, so the instance shares nothing with
  // the descriptor and can outlive it.
  for (const std::string& name : descriptor.clipOrder) {
    auto clip = std::make_unique<Clip>();
    clip->name = name;
    PropertySet& p = clip->properties;
    p.SetString(kOfxPropType, kOfxTypeClip);
    p.SetString(kOfxPropName, name);
    // All clips get the same depth and order from the offer. CheckOutput depends on that, as it
    // compares input and output byte by byte.
    p.SetString(kOfxImageEffectPropPixelDepth, offer.depth);
    p.SetString(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
    p.SetString(kOfxImageEffectPropPixelOrder, offer.order);
    p.SetString(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    p.SetDouble(kOfxImageEffectPropFrameRange, 0.0, 0);
    // Frames 0 to 99 make 100, which matches the effect duration set below.
    p.SetDouble(kOfxImageEffectPropFrameRange, 99.0, 1);
    p.SetDouble(kOfxImageEffectPropFrameRate, 25.0);
    // A clip counts as unconnected until FillClip gives it pixels.
    p.SetInt(kOfxImageClipPropConnected, 0);
    instance->clipOrder.push_back(name);
    instance->clips[name] = std::move(clip);
  }
  for (const std::string& name : descriptor.paramOrder) {
    // The lookup cannot fail, because ParamDefine adds to the order list and the map together.
    const Param& from = *descriptor.params.at(name);
    auto param = std::make_unique<Param>();
    param->type = from.type;
    param->name = name;
    param->properties.SetString(kOfxPropType, kOfxTypeParameterInstance);
    param->properties.SetString(kOfxPropName, name);
    param->properties.SetString(kOfxParamPropType, from.type);
    // Only doubles take over the descriptor's default, or 0.0 where none was set; other types
    // start from the initial values of Param.
    if (from.type == kOfxParamTypeDouble) param->number = from.properties.GetDouble(kOfxParamPropDefault);
    instance->paramOrder.push_back(name);
    instance->params[name] = std::move(param);
  }
  PropertySet& p = instance->properties;
  p.SetString(kOfxPropType, kOfxTypeImageEffectInstance);
  p.SetString(kOfxImageEffectPropContext, instance->context);
  // Size and extent differ in width, 720 against 768, so a plug-in that confuses them gets visibly
  // different numbers.
  p.SetDouble(kOfxImageEffectPropProjectSize, 720.0, 0);
  p.SetDouble(kOfxImageEffectPropProjectSize, 576.0, 1);
  p.SetDouble(kOfxImageEffectPropProjectExtent, 768.0, 0);
  p.SetDouble(kOfxImageEffectPropProjectExtent, 576.0, 1);
  p.SetDouble(kOfxImageEffectPropProjectPixelAspectRatio, 1.0);
  p.SetDouble(kOfxImageEffectPropFrameRate, 25.0);
  p.SetDouble(kOfxImageEffectInstancePropEffectDuration, 100.0);
}

Effect* Host::CreateInstance(const std::string& context, OfxStatus* status, const Offer& offer) {
  auto found = contextDescriptors_.find(context);
  // A context that was not described yet is described on the way.
  const Effect& descriptor = found != contextDescriptors_.end() ? *found->second : DescribeInContext(context);
  auto* instance = new Effect;
  instance->host = this;
  instance->instance = true;
  instance->context = context;
  // Clips and parameters must be complete before the action, since the plug-in may fetch their
  // handles while it creates its instance.
  BuildInstance(instance, descriptor, offer);
  const OfxStatus s = Action(kOfxActionCreateInstance, instance->handle());
  if (status) *status = s;
  // A default reply counts as success too. After any other answer the instance is dropped without
  // a destroy action, as the plug-in did not accept it.
  if (s != kOfxStatOK && s != kOfxStatReplyDefault) {
    delete instance;
    return nullptr;
  }
  // Registered only after success, so the destructor destroys just the instances the plug-in
  // knows. The lock is taken after the action and so is not held while plug-in code runs.
  std::lock_guard<std::mutex> lock(instancesLock_);
  instances_.insert(instance);
  return instance;
}

OfxStatus Host::DestroyInstance(Effect* instance) {
  {
    std::lock_guard<std::mutex> lock(instancesLock_);
    // Removing it first means that a second destroy, or one from another thread, is answered with
    // bad handle and does not reach the delete.
    if (!instances_.erase(instance)) return kOfxStatErrBadHandle;
  }
  const OfxStatus status = Action(kOfxActionDestroyInstance, instance->handle());
  // The instance is freed whatever the plug-in answered.
  delete instance;
  return status;
}

// Four channels of one, two or four bytes each. Zero marks an unknown depth, for which FillClip
// falls back to 4.
int BytesPerPixel(const std::string& depth) {
  if (depth == kOfxBitDepthByte || depth == kOfxBitDepthByteBGR) return 4;
  if (depth == kOfxBitDepthShort || depth == kOfxBitDepthShortBGR) return 8;
  if (depth == kOfxBitDepthFloat || depth == kOfxBitDepthFloatBGR) return 16;
  return 0;
}

// Takes coordinates of the image plane, not of the buffer, and gives null outside the bounds. With
// its corner at (10, 20) and 4 bytes a pixel, the pixel (12, 21) lies one row and 8 bytes into the
// buffer.
const uint8_t* ImageBuffer::PixelAt(int px, int py) const {
  if (px < x || py < y || px >= x + width || py >= y + height) return nullptr;
  return pixels.data() + static_cast<size_t>(py - y) * RowBytes() + static_cast<size_t>(px - x) * bytesPerPixel;
}

// Sizes the buffer for the clip's depth, so the depth property must be set first. Resizing may
// move the pixels, which leaves images fetched earlier pointing at the old memory.
void Host::FillClip(Clip* clip, const OfxRectI& bounds, uint8_t seed) {
  ImageBuffer& image = clip->image;
  const int bpp = BytesPerPixel(clip->properties.GetString(kOfxImageEffectPropPixelDepth));
  image.x = bounds.x1;
  image.y = bounds.y1;
  image.width = bounds.x2 - bounds.x1;
  image.height = bounds.y2 - bounds.y1;
  image.bytesPerPixel = bpp != 0 ? bpp : 4;
  const size_t rowBytes = static_cast<size_t>(image.RowBytes());
  image.pixels.resize(rowBytes * static_cast<size_t>(image.height));
  // Each byte depends on its position, so shifted pixels show up. With seed 1 and rows of 16
  // bytes, byte 17 is 1 + 119 + 13 = 133. Without the row term, rows of 256 bytes would all be
  // alike, because 7 * 256 wraps to 0. An empty image skips the loop and so the division by a zero
  // row size.
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<uint8_t>(seed + i * 7 + (i / rowBytes) * 13);
  clip->regionOfDefinition = bounds;
  // This lets ClipGetImage hand the image out, while the connected flag below is what the plug-in
  // sees.
  clip->hasImage = true;
  clip->properties.SetInt(kOfxImageClipPropConnected, 1);
}

// Sends the render action alone, without the begin and end of a sequence; RenderSequence adds
// those.
OfxStatus Host::Render(Effect* instance, double time, OfxRectI window, double scaleX, double scaleY) {
  PropertySet in;
  in.SetDouble(kOfxPropTime, time);
  in.SetString(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
  const int w[4] = {window.x1, window.y1, window.x2, window.y2};
  for (int i = 0; i < 4; ++i) in.SetInt(kOfxImageEffectPropRenderWindow, w[i], i);
  in.SetDouble(kOfxImageEffectPropRenderScale, scaleX, 0);
  in.SetDouble(kOfxImageEffectPropRenderScale, scaleY, 1);
  return Action(kOfxImageEffectActionRender, instance->handle(), &in);
}

namespace {

void SetRect(PropertySet& p, const char* name, const OfxRectI& r) {
  const int v[4] = {r.x1, r.y1, r.x2, r.y2};
  for (int i = 0; i < 4; ++i) p.SetInt(name, v[i], i);
}
// Same rectangle as SetRect but stored as doubles. The kind matters, because the suite getters
// refuse a read of the wrong kind.
void SetRectD(PropertySet& p, const char* name, const OfxRectI& r) {
  const int v[4] = {r.x1, r.y1, r.x2, r.y2};
  for (int i = 0; i < 4; ++i) p.SetDouble(name, v[i], i);
}
void SetScale(PropertySet& p) {
  p.SetDouble(kOfxImageEffectPropRenderScale, 1.0, 0);
  p.SetDouble(kOfxImageEffectPropRenderScale, 1.0, 1);
}

}  // namespace

OfxStatus Host::RenderSequence(Effect* instance, double time, OfxRectI window) {
  const void* handle = instance->handle();
  // Records an unwelcome answer and lets the sequence go on, so that one run can show several
  // failures. A default reply is accepted only where the caller allows it.
  auto expect = [&](const char* action, OfxStatus status, bool defaultAllowed) {
    if (status == kOfxStatOK || (defaultAllowed && status == kOfxStatReplyDefault)) return;
    Fail(std::string(action) + " of " + instance->context + " answered " + std::to_string(status));
  };
  PropertySet preferences;
  expect(kOfxImageEffectActionGetClipPreferences, ClipPreferences(instance, &preferences), true);

  PropertySet rodIn;
  rodIn.SetDouble(kOfxPropTime, time);
  SetScale(rodIn);
  PropertySet rodOut;
  expect(kOfxImageEffectActionGetRegionOfDefinition,
         Action(kOfxImageEffectActionGetRegionOfDefinition, handle, &rodIn, &rodOut), true);

  PropertySet roiIn;
  roiIn.SetDouble(kOfxPropTime, time);
  SetScale(roiIn);
  SetRectD(roiIn, kOfxImageEffectPropRegionOfInterest, window);
  PropertySet roiOut;
  expect(kOfxImageEffectActionGetRegionsOfInterest,
         Action(kOfxImageEffectActionGetRegionsOfInterest, handle, &roiIn, &roiOut), true);

  PropertySet identityIn;
  identityIn.SetDouble(kOfxPropTime, time);
  identityIn.SetString(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
  SetRect(identityIn, kOfxImageEffectPropRenderWindow, window);
  SetScale(identityIn);
  PropertySet identityOut;
  // The render below is sent whatever the plug-in answers here; only the status is judged.
  expect(kOfxImageEffectActionIsIdentity, Action(kOfxImageEffectActionIsIdentity, handle, &identityIn, &identityOut),
         true);

  PropertySet sequence;
  // First and last frame are the same, so the sequence is a single frame.
  sequence.SetDouble(kOfxImageEffectPropFrameRange, time, 0);
  sequence.SetDouble(kOfxImageEffectPropFrameRange, time, 1);
  sequence.SetDouble(kOfxImageEffectPropFrameStep, 1.0);
  sequence.SetInt(kOfxPropIsInteractive, 0);
  SetScale(sequence);
  expect(kOfxImageEffectActionBeginSequenceRender,
         Action(kOfxImageEffectActionBeginSequenceRender, handle, &sequence), true);
  Clip* output = instance->FindClip("Output");
  // The render writes into this buffer in place, so a copy is needed to tell afterwards whether
  // bytes outside the window were left alone.
  const std::vector<uint8_t> before = output != nullptr ? output->image.pixels : std::vector<uint8_t>();
  const OfxStatus rendered = Render(instance, time, window);
  // Here a default reply is a failure, as it would mean that nothing was drawn.
  expect(kOfxImageEffectActionRender, rendered, false);
  // CheckOutput uses the output clip without testing it, so the test belongs here.
  if (rendered == kOfxStatOK && output != nullptr) CheckOutput(instance, window, before);
  expect(kOfxImageEffectActionEndSequenceRender, Action(kOfxImageEffectActionEndSequenceRender, handle, &sequence),
         true);

  // A plug-in has to answer default to an action it does not know; even OK is recorded as a
  // failure.
  const OfxStatus unknown = Action(kUnknownAction, handle);
  if (unknown != kOfxStatReplyDefault)
    Fail(std::string("an unknown action to an instance of ") + instance->context + " answered " +
         std::to_string(unknown));
  return rendered;
}

// The stand-in support library inverts every byte of input 0 over the
// window, a transition taking the rows below the window's middle (counted
// from its top) from input 1; where an input has no pixels it reads
// transparent black. Outside the window the output keeps what it held.
void Host::CheckOutput(Effect* instance, const OfxRectI& window, const std::vector<uint8_t>& before) {
  const Clip* output = instance->FindClip("Output");
  const bool transition = instance->context == kOfxImageEffectContextTransition;
  const Clip* first = instance->FindClip(transition ? "SourceFrom" : "Source");
  const Clip* second = transition ? instance->FindClip("SourceTo") : nullptr;
  // Without a filled first input there is nothing to compare with, and the check is skipped.
  if (first == nullptr || !first->hasImage) return;
  // A transition with only its first input filled is expected to use that one for the whole
  // window.
  if (second == nullptr || !second->hasImage) second = first;
  const ImageBuffer& out = output->image;
  const int bpp = out.bytesPerPixel;
  // For an odd height the upper part is the smaller: 5 rows give 2 above and 3 below.
  const int middle = (window.y2 - window.y1) / 2;
  size_t wrong = 0;
  std::string firstWrong;
  for (int y = out.y; y < out.y + out.height; ++y) {
    const bool rowInside = y >= window.y1 && y < window.y2;
    // y grows upwards, so y2 - 1 - y is the row counted from the top. For a window from 0 to 10
    // the middle is 5: y = 9 is row 0 and uses the first input, y = 4 is row 5 and uses the
    // second.
    const Clip* source = transition && rowInside && window.y2 - 1 - y >= middle ? second : first;
    for (int x = out.x; x < out.x + out.width; ++x) {
      // The offset serves both buffers, since the copy was taken from this one and has the same
      // layout.
      const size_t at = static_cast<size_t>(out.PixelAt(x, y) - out.pixels.data());
      const bool inside = rowInside && x >= window.x1 && x < window.x2;
      // An input may be smaller than the window; a null pixel counts as zero and is expected as
      // 255 in the output.
      const uint8_t* in = inside ? source->image.PixelAt(x, y) : nullptr;
      for (int c = 0; c < bpp; ++c) {
        const uint8_t expected = inside ? static_cast<uint8_t>(255 - (in != nullptr ? in[c] : 0)) : before[at + c];
        if (out.pixels[at + c] == expected) continue;
        // All wrong bytes are counted but only the first is described, which keeps the report to
        // one line.
        if (wrong++ == 0) {
          char text[160];
          snprintf(text, sizeof text, " first at (%d, %d) byte %d: %d, not %d", x, y, c, out.pixels[at + c], expected);
          firstWrong = text;
        }
      }
    }
  }
  if (wrong != 0) {
    Fail("render of " + instance->context + " " + output->properties.GetString(kOfxImageEffectPropPixelDepth) + " " +
         output->properties.GetString(kOfxImageEffectPropPixelOrder) + " " + std::to_string(out.width) + "x" +
         std::to_string(out.height) + ": " + std::to_string(wrong) + " bytes wrong," + firstWrong);
  }
}

OfxStatus Host::ParamChanged(Effect* instance, const std::string& name, const char* reason) {
  PropertySet in;
  in.SetString(kOfxPropType, kOfxTypeParameter);
  in.SetString(kOfxPropName, name);
  // Action picks the reason up from these arguments, and the suites then use it: only a user's
  // edit lets the plug-in fetch images while it handles the change.
  in.SetString(kOfxPropChangeReason, reason);
  in.SetDouble(kOfxPropTime, 0.0);
  in.SetDouble(kOfxImageEffectPropRenderScale, 1.0, 0);
  in.SetDouble(kOfxImageEffectPropRenderScale, 1.0, 1);
  return Action(kOfxActionInstanceChanged, instance->handle(), &in);
}

OfxStatus Host::ClipPreferences(Effect* instance, PropertySet* out) {
  return Action(kOfxImageEffectActionGetClipPreferences, instance->handle(), nullptr, out);
}

}  // namespace ofx_host
