#include "ofxhost/ofx_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ofx_host {

namespace {

// What the suites answer for a handle that is not one of ours.
constexpr OfxStatus kBadHandle = kOfxStatErrBadHandle;

const Property* Find(OfxPropertySetHandle handle, const char* name) {
  if (!handle || !name) return nullptr;
  auto& properties = PropertySet::From(handle)->properties();
  auto it = properties.find(name);
  return it == properties.end() ? nullptr : &it->second;
}

Property* Writable(OfxPropertySetHandle handle, const char* name, Property::Kind kind, int index, OfxStatus* status) {
  *status = kOfxStatOK;
  if (!handle || !name || index < 0) {
    *status = kBadHandle;
    return nullptr;
  }
  PropertySet* set = PropertySet::From(handle);
  if (set->refused().count(name)) {
    *status = kOfxStatErrUnknown;
    return nullptr;
  }
  Property& property = set->properties()[name];
  property.kind = kind;
  return &property;
}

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
  for (int i = 0; i < count; ++i)
    if (OfxStatus s = each(i)) return s;
  return kOfxStatOK;
}

OfxStatus SetPointerN(OfxPropertySetHandle h, const char* name, int count, void* const* value) {
  return EachIndex(count, [&](int i) { return SetPointer(h, name, i, value[i]); });
}
OfxStatus SetStringN(OfxPropertySetHandle h, const char* name, int count, const char* const* value) {
  return EachIndex(count, [&](int i) { return SetString(h, name, i, value[i]); });
}
OfxStatus SetDoubleN(OfxPropertySetHandle h, const char* name, int count, const double* value) {
  return EachIndex(count, [&](int i) { return SetDouble(h, name, i, value[i]); });
}
OfxStatus SetIntN(OfxPropertySetHandle h, const char* name, int count, const int* value) {
  return EachIndex(count, [&](int i) { return SetInt(h, name, i, value[i]); });
}

// Reads value `index` of a property of kind `kind`.
template <class T>
OfxStatus Get(OfxPropertySetHandle h, const char* name, int index, T* value, Property::Kind kind,
              const std::vector<T> Property::*values) {
  if (!value) return kBadHandle;
  const Property* p = Find(h, name);
  if (!p) return kOfxStatErrUnknown;
  if (p->kind != kind) return kOfxStatErrValue;
  const std::vector<T>& all = p->*values;
  if (index < 0 || static_cast<size_t>(index) >= all.size()) return kOfxStatErrBadIndex;
  *value = all[static_cast<size_t>(index)];
  return kOfxStatOK;
}

OfxStatus GetPointer(OfxPropertySetHandle h, const char* name, int index, void** value) {
  return Get(h, name, index, value, Property::kPointer, &Property::pointers);
}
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

const OfxPropertySuiteV1 kPropertySuite = {
    SetPointer, SetString, SetDouble, SetInt, SetPointerN, SetStringN, SetDoubleN, SetIntN, GetPointer,
    GetString,  GetDouble, GetInt,    GetPointerN, GetStringN, GetDoubleN, GetIntN, Reset, GetDimension,
};

Effect* EffectOf(OfxImageEffectHandle handle) { return reinterpret_cast<Effect*>(handle); }
Clip* ClipOf(OfxImageClipHandle handle) { return reinterpret_cast<Clip*>(handle); }

// Clips are looked up in the effect; an image is a property set of its own
// that points into the clip's buffer.
struct Image : PropertySet {
  Host* host = nullptr;
};

OfxStatus EffectGetPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* out) {
  if (!effect || !out) return kBadHandle;
  *out = EffectOf(effect)->properties.handle();
  return kOfxStatOK;
}
OfxStatus EffectGetParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* out) {
  if (!effect || !out) return kBadHandle;
  *out = reinterpret_cast<OfxParamSetHandle>(effect);
  return kOfxStatOK;
}
OfxStatus ClipDefine(OfxImageEffectHandle effect, const char* name, OfxPropertySetHandle* out) {
  if (!effect || !name) return kBadHandle;
  Effect* e = EffectOf(effect);
  auto& clip = e->clips[name];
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
  Clip* found = EffectOf(effect)->FindClip(name);
  if (!found) return kOfxStatErrUnknown;
  if (clip) *clip = reinterpret_cast<OfxImageClipHandle>(found);
  if (props) *props = found->properties.handle();
  return kOfxStatOK;
}
OfxStatus ClipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* out) {
  if (!clip || !out) return kBadHandle;
  *out = ClipOf(clip)->properties.handle();
  return kOfxStatOK;
}
// The host of a clip: every clip belongs to an instance of the one host in
// the process, so the host remembers itself here.
Host* gHost = nullptr;

OfxStatus ClipGetImage(OfxImageClipHandle handle, OfxTime time, const OfxRectD*, OfxPropertySetHandle* out) {
  if (!handle || !out) return kBadHandle;
  Clip* clip = ClipOf(handle);
  if (!clip->hasImage) return kOfxStatFailed;
  auto* image = new Image;
  image->host = gHost;
  PropertySet& p = *image;
  p.SetString(kOfxPropType, kOfxTypeImage);
  p.SetPointer(kOfxImagePropData,
               clip->unreadable ? reinterpret_cast<void*>(uintptr_t{0x100}) : clip->image.pixels.data());
  const int bounds[4] = {0, 0, clip->image.width, clip->image.height};
  for (int i = 0; i < 4; ++i) p.SetInt(kOfxImagePropBounds, bounds[i], i);
  p.SetInt(kOfxImagePropRowBytes, clip->image.RowBytes());
  p.SetString(kOfxImageEffectPropPixelDepth, clip->properties.GetString(kOfxImageEffectPropPixelDepth));
  p.SetString(kOfxImageEffectPropComponents, clip->properties.GetString(kOfxImageEffectPropComponents));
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
  return kOfxStatOK;
}
OfxStatus ClipReleaseImage(OfxPropertySetHandle handle) {
  if (!handle) return kBadHandle;
  Image* image = static_cast<Image*>(PropertySet::From(handle));
  if (image->host) image->host->ImageReleased();
  delete image;
  return kOfxStatOK;
}
OfxStatus ClipGetRegionOfDefinition(OfxImageClipHandle handle, OfxTime, OfxRectD* bounds) {
  if (!handle || !bounds) return kBadHandle;
  Clip* clip = ClipOf(handle);
  *bounds = OfxRectD{0, 0, static_cast<double>(clip->image.width), static_cast<double>(clip->image.height)};
  return kOfxStatOK;
}
int Abort(OfxImageEffectHandle) { return 0; }
OfxStatus MemoryAlloc(OfxImageEffectHandle, size_t, OfxImageMemoryHandle*) { return kOfxStatErrMemory; }
OfxStatus MemoryHandleOnly(OfxImageMemoryHandle) { return kOfxStatErrBadHandle; }
OfxStatus MemoryLock(OfxImageMemoryHandle, void**) { return kOfxStatErrBadHandle; }

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    EffectGetPropertySet, EffectGetParamSet, ClipDefine,  ClipGetHandle,    ClipGetPropertySet,
    ClipGetImage,         ClipReleaseImage,  ClipGetRegionOfDefinition, Abort, MemoryAlloc,
    MemoryHandleOnly,     MemoryLock,        MemoryHandleOnly,
};

Param* ParamOf(OfxParamHandle handle) { return reinterpret_cast<Param*>(handle); }

OfxStatus ParamDefine(OfxParamSetHandle set, const char* type, const char* name, OfxPropertySetHandle* out) {
  if (!set || !type || !name) return kBadHandle;
  Effect* effect = reinterpret_cast<Effect*>(set);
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
OfxStatus ParamGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
  if (!set || !name) return kBadHandle;
  Param* found = reinterpret_cast<Effect*>(set)->FindParam(name);
  if (!found) return kOfxStatErrUnknown;
  if (param) *param = reinterpret_cast<OfxParamHandle>(found);
  if (props) *props = found->properties.handle();
  return kOfxStatOK;
}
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
  if (param->type == kOfxParamTypeCustom || param->type == kOfxParamTypeString) {
    *va_arg(args, const char**) = param->text.c_str();
  } else if (param->type == kOfxParamTypeInteger) {
    *va_arg(args, int*) = param->integer;
  } else if (param->type == kOfxParamTypeDouble) {
    *va_arg(args, double*) = param->number;
  } else {
    return kOfxStatErrUnsupported;
  }
  return kOfxStatOK;
}
OfxStatus WriteValue(Param* param, va_list args) {
  char line[200];
  if (param->type == kOfxParamTypeCustom || param->type == kOfxParamTypeString) {
    const char* text = va_arg(args, const char*);
    param->text = text ? text : "";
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
  va_start(args, handle);
  const OfxStatus status = ReadValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
OfxStatus ParamGetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  if (!handle) return kBadHandle;
  va_list args;
  va_start(args, time);
  const OfxStatus status = ReadValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
OfxStatus ParamUnsupportedAt(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus ParamUnsupportedBetween(OfxParamHandle, OfxTime, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus ParamSetValue(OfxParamHandle handle, ...) {
  if (!handle) return kBadHandle;
  va_list args;
  va_start(args, handle);
  const OfxStatus status = WriteValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
OfxStatus ParamSetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  if (!handle) return kBadHandle;
  va_list args;
  va_start(args, time);
  const OfxStatus status = WriteValue(ParamOf(handle), args);
  va_end(args);
  return status;
}
OfxStatus ParamGetNumKeys(OfxParamHandle, unsigned int* keys) {
  if (keys) *keys = 0;
  return kOfxStatOK;
}
OfxStatus ParamGetKeyTime(OfxParamHandle, unsigned int, OfxTime*) { return kOfxStatErrBadIndex; }
OfxStatus ParamGetKeyIndex(OfxParamHandle, OfxTime, int, int*) { return kOfxStatFailed; }
OfxStatus ParamDeleteKey(OfxParamHandle, OfxTime) { return kOfxStatErrBadIndex; }
OfxStatus ParamDeleteAllKeys(OfxParamHandle) { return kOfxStatOK; }
OfxStatus ParamCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kOfxStatErrUnsupported; }
OfxStatus ParamEditBegin(OfxParamSetHandle, const char*) { return kOfxStatOK; }
OfxStatus ParamEditEnd(OfxParamSetHandle) { return kOfxStatOK; }

const OfxParameterSuiteV1 kParameterSuite = {
    ParamDefine,     ParamGetHandle,   ParamSetGetPropertySet, ParamGetPropertySet, ParamGetValue,
    ParamGetValueAtTime, ParamUnsupportedAt, ParamUnsupportedBetween, ParamSetValue, ParamSetValueAtTime,
    ParamGetNumKeys, ParamGetKeyTime,  ParamGetKeyIndex,       ParamDeleteKey,      ParamDeleteAllKeys,
    ParamCopy,       ParamEditBegin,   ParamEditEnd,
};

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

const void* FetchSuite(OfxPropertySetHandle, const char* name, int version) {
  if (!name || version != 1) return nullptr;
  if (strcmp(name, kOfxPropertySuite) == 0) return &kPropertySuite;
  if (strcmp(name, kOfxImageEffectSuite) == 0) return &kImageEffectSuite;
  if (strcmp(name, kOfxParameterSuite) == 0) return &kParameterSuite;
  if (strcmp(name, kOfxMessageSuite) == 0) return &kMessageSuite;
  return nullptr;
}

}  // namespace

const OfxPropertySuiteV1* PropertySuite() { return &kPropertySuite; }
const OfxImageEffectSuiteV1* ImageEffectSuite() { return &kImageEffectSuite; }
const OfxParameterSuiteV1* ParameterSuite() { return &kParameterSuite; }
const OfxMessageSuiteV1* MessageSuite() { return &kMessageSuite; }

int Property::Dimension() const {
  switch (kind) {
    case kString: return static_cast<int>(strings.size());
    case kInt: return static_cast<int>(ints.size());
    case kDouble: return static_cast<int>(doubles.size());
    case kPointer: return static_cast<int>(pointers.size());
  }
  return 0;
}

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
std::vector<std::string> PropertySet::Strings(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? std::vector<std::string>() : it->second.strings;
}

Param* Effect::FindParam(const std::string& name) {
  auto it = params.find(name);
  return it == params.end() ? nullptr : it->second.get();
}
Clip* Effect::FindClip(const std::string& name) {
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second.get();
}

Host::Host(const std::string& name) {
  gHost = this;
  PropertySet& p = hostProperties_;
  p.SetString(kOfxPropType, kOfxTypeImageEffectHost);
  p.SetString(kOfxPropName, name);
  p.SetString(kOfxPropLabel, name);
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
  p.SetString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
  p.SetString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextTransition, 1);
  p.SetString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA, 0);
  p.SetString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthByte, 0);
  ofxHost_.host = p.handle();
  ofxHost_.fetchSuite = FetchSuite;
}

Host::~Host() {
  for (Effect* instance : std::set<Effect*>(instances_)) DestroyInstance(instance);
  Unload();
  if (gHost == this) gHost = nullptr;
}

void Host::Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(logLock_);
  log_.push_back(line);
}

std::vector<std::string> Host::TakeLog() {
  std::lock_guard<std::mutex> lock(logLock_);
  std::vector<std::string> lines;
  lines.swap(log_);
  return lines;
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
  if (!count || !get) {
    Log("no OpenFX exports");
    return false;
  }
  pluginCount_ = count();
  plugin_ = pluginCount_ > 0 ? get(0) : nullptr;
  if (!plugin_ || strcmp(plugin_->pluginApi, kOfxImageEffectPluginApi) != 0) {
    Log("no image-effect plug-in");
    return false;
  }
  plugin_->setHost(&ofxHost_);
  return true;
}

void Host::Unload() {
  if (!module_) return;
  if (plugin_) Action(kOfxActionUnload, nullptr);
  FreeLibrary(module_);
  module_ = nullptr;
  plugin_ = nullptr;
}

OfxStatus Host::Action(const char* action, const void* handle, PropertySet* in, PropertySet* out) {
  if (!plugin_) return kOfxStatErrFatal;
  return plugin_->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
}

Effect& Host::Describe(OfxStatus* status) {
  descriptor_.reset(new Effect);
  descriptor_->host = this;
  descriptor_->properties.SetString(kOfxPropType, kOfxTypeImageEffect);
  const OfxStatus s = Action(kOfxActionDescribe, descriptor_->handle());
  if (status) *status = s;
  return *descriptor_;
}

Effect& Host::DescribeInContext(const std::string& context, OfxStatus* status) {
  auto& descriptor = contextDescriptors_[context];
  descriptor.reset(new Effect);
  descriptor->host = this;
  descriptor->context = context;
  descriptor->properties.SetString(kOfxPropType, kOfxTypeImageEffect);
  descriptor->properties.SetString(kOfxImageEffectPropContext, context);
  PropertySet in;
  in.SetString(kOfxImageEffectPropContext, context);
  const OfxStatus s = Action(kOfxImageEffectActionDescribeInContext, descriptor->handle(), &in);
  if (status) *status = s;
  return *descriptor;
}

void Host::BuildInstance(Effect* instance, const Effect& descriptor) {
  for (const std::string& name : descriptor.clipOrder) {
    auto clip = std::make_unique<Clip>();
    clip->name = name;
    PropertySet& p = clip->properties;
    p.SetString(kOfxPropType, kOfxTypeClip);
    p.SetString(kOfxPropName, name);
    p.SetString(kOfxImageEffectPropPixelDepth, kOfxBitDepthByte);
    p.SetString(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
    p.SetString(kOfxImageEffectPropPixelOrder, kOfxImagePixelOrderBGRA);
    p.SetString(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    p.SetDouble(kOfxImageEffectPropFrameRange, 0.0, 0);
    p.SetDouble(kOfxImageEffectPropFrameRange, 99.0, 1);
    p.SetDouble(kOfxImageEffectPropFrameRate, 25.0);
    p.SetInt(kOfxImageClipPropConnected, 0);
    instance->clipOrder.push_back(name);
    instance->clips[name] = std::move(clip);
  }
  for (const std::string& name : descriptor.paramOrder) {
    const Param& from = *descriptor.params.at(name);
    auto param = std::make_unique<Param>();
    param->type = from.type;
    param->name = name;
    param->properties.SetString(kOfxPropType, kOfxTypeParameterInstance);
    param->properties.SetString(kOfxPropName, name);
    param->properties.SetString(kOfxParamPropType, from.type);
    if (from.type == kOfxParamTypeDouble) param->number = from.properties.GetDouble(kOfxParamPropDefault);
    instance->paramOrder.push_back(name);
    instance->params[name] = std::move(param);
  }
  PropertySet& p = instance->properties;
  p.SetString(kOfxPropType, kOfxTypeImageEffectInstance);
  p.SetString(kOfxImageEffectPropContext, instance->context);
  p.SetDouble(kOfxImageEffectPropProjectSize, 720.0, 0);
  p.SetDouble(kOfxImageEffectPropProjectSize, 576.0, 1);
  p.SetDouble(kOfxImageEffectPropProjectExtent, 768.0, 0);
  p.SetDouble(kOfxImageEffectPropProjectExtent, 576.0, 1);
  p.SetDouble(kOfxImageEffectPropPixelAspectRatio, 1.0);
  p.SetDouble(kOfxImageEffectPropFrameRate, 25.0);
  p.SetDouble(kOfxImageEffectInstancePropEffectDuration, 100.0);
}

Effect* Host::CreateInstance(const std::string& context, OfxStatus* status) {
  auto found = contextDescriptors_.find(context);
  const Effect& descriptor = found != contextDescriptors_.end() ? *found->second : DescribeInContext(context);
  auto* instance = new Effect;
  instance->host = this;
  instance->instance = true;
  instance->context = context;
  BuildInstance(instance, descriptor);
  const OfxStatus s = Action(kOfxActionCreateInstance, instance->handle());
  if (status) *status = s;
  if (s != kOfxStatOK && s != kOfxStatReplyDefault) {
    delete instance;
    return nullptr;
  }
  instances_.insert(instance);
  return instance;
}

OfxStatus Host::DestroyInstance(Effect* instance) {
  if (!instances_.erase(instance)) return kOfxStatErrBadHandle;
  const OfxStatus status = Action(kOfxActionDestroyInstance, instance->handle());
  delete instance;
  return status;
}

void Host::FillClip(Clip* clip, int width, int height, uint8_t seed) {
  clip->image.width = width;
  clip->image.height = height;
  clip->image.bytesPerPixel = 4;
  clip->image.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < clip->image.pixels.size(); ++i)
    clip->image.pixels[i] = static_cast<uint8_t>(seed + i * 7 + (i / (static_cast<size_t>(width) * 4)) * 13);
  clip->hasImage = true;
  clip->properties.SetInt(kOfxImageClipPropConnected, 1);
}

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

OfxStatus Host::ParamChanged(Effect* instance, const std::string& name, const char* reason) {
  PropertySet in;
  in.SetString(kOfxPropType, kOfxTypeParameter);
  in.SetString(kOfxPropName, name);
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
