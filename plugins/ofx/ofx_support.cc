/*
 * Puts typed C++ access over the host's C function tables. SetHost fills one shared record of
 * suites, and the property, clip, image and parameter wrappers reach the host through that record,
 * so it has to run before they are of use. A refused required call becomes a SuiteError through
 * Check, while the Try forms and the Fetch methods turn a refusal into a fallback or a null
 * pointer. The wrappers hold raw host handles; of these, Image alone gives its handle back when
 * destroyed.
 */
#include "ofx_support.h"

namespace ofx_support {

// Built on first use and handed out by reference, so SetHost's assignment is seen by every later
// caller.
HostSuites& Suites() {
  static HostSuites suites;
  return suites;
}

void SetHost(OfxHost* host) {
  HostSuites& s = Suites();
  // Clearing first means a null host, or one without fetchSuite, leaves no suite pointer of an
  // earlier host behind.
  s = HostSuites();
  s.host = host;
  if (!host || !host->fetchSuite) return;
  // A suite the host lacks is stored as null and not reported here; it surfaces at the first call
  // that needs it.
  s.property = static_cast<const OfxPropertySuiteV1*>(host->fetchSuite(host->host, kOfxPropertySuite, 1));
  s.effect = static_cast<const OfxImageEffectSuiteV1*>(host->fetchSuite(host->host, kOfxImageEffectSuite, 1));
  s.parameter = static_cast<const OfxParameterSuiteV1*>(host->fetchSuite(host->host, kOfxParameterSuite, 1));
  s.message = static_cast<const OfxMessageSuiteV1*>(host->fetchSuite(host->host, kOfxMessageSuite, 1));
}

void Check(OfxStatus status) {
  if (status != kOfxStatOK) throw SuiteError{status};
}

namespace {

const OfxPropertySuiteV1& Props() {
  const OfxPropertySuiteV1* suite = Suites().property;
  if (!suite) throw SuiteError{kOfxStatErrMissingHostFeature};
  return *suite;
}

// With required false the host's refusal is dropped, but a missing property suite still throws,
// because Props() runs before this does.
void Finish(OfxStatus status, bool required) {
  if (required) Check(status);
}

}  // namespace

void PropertySet::SetString(const char* name, const char* value, int index, bool required) const {
  Finish(Props().propSetString(handle_, name, index, value), required);
}
void PropertySet::SetInt(const char* name, int value, int index, bool required) const {
  Finish(Props().propSetInt(handle_, name, index, value), required);
}
void PropertySet::SetDouble(const char* name, double value, int index, bool required) const {
  Finish(Props().propSetDouble(handle_, name, index, value), required);
}
void PropertySet::SetPointer(const char* name, void* value, int index, bool required) const {
  Finish(Props().propSetPointer(handle_, name, index, value), required);
}
// The count comes from the list itself: two contexts give a count of 2, and the host replaces the
// whole value in one call.
void PropertySet::SetStrings(const char* name, std::initializer_list<const char*> values) const {
  Check(Props().propSetStringN(handle_, name, static_cast<int>(values.size()), values.begin()));
}

// The text is copied into a string because the returned pointer belongs to the host. A null
// pointer with an OK status gives an empty string.
std::string PropertySet::GetString(const char* name, int index) const {
  char* value = nullptr;
  Check(Props().propGetString(handle_, name, index, &value));
  return value ? value : "";
}
int PropertySet::GetInt(const char* name, int index) const {
  int value = 0;
  Check(Props().propGetInt(handle_, name, index, &value));
  return value;
}
double PropertySet::GetDouble(const char* name, int index) const {
  double value = 0;
  Check(Props().propGetDouble(handle_, name, index, &value));
  return value;
}
void* PropertySet::GetPointer(const char* name, int index) const {
  void* value = nullptr;
  Check(Props().propGetPointer(handle_, name, index, &value));
  return value;
}
int PropertySet::Dimension(const char* name) const {
  int count = 0;
  Check(Props().propGetDimension(handle_, name, &count));
  return count;
}

// The suite is tested before Props() is called, since Props() would throw and this form must not
// fail for a missing suite. The fallback becomes a std::string, so it must not be null.
std::string PropertySet::TryString(const char* name, int index, const char* fallback) const {
  char* value = nullptr;
  if (!handle_ || !Suites().property || Props().propGetString(handle_, name, index, &value) != kOfxStatOK || !value)
    return fallback;
  return value;
}
int PropertySet::TryInt(const char* name, int index, int fallback) const {
  int value = 0;
  if (!handle_ || !Suites().property || Props().propGetInt(handle_, name, index, &value) != kOfxStatOK)
    return fallback;
  return value;
}
double PropertySet::TryDouble(const char* name, int index, double fallback) const {
  double value = 0;
  if (!handle_ || !Suites().property || Props().propGetDouble(handle_, name, index, &value) != kOfxStatOK)
    return fallback;
  return value;
}
// Success of the dimension query is the whole answer: a property that exists with zero values
// counts as present.
bool PropertySet::Has(const char* name) const {
  int count = 0;
  return handle_ && Suites().property && Props().propGetDimension(handle_, name, &count) == kOfxStatOK;
}

// Tests the suite directly and ignores the release status, because a destructor must not throw.
Image::~Image() {
  if (Suites().effect && properties_.handle()) Suites().effect->clipReleaseImage(properties_.handle());
}

OfxRectI Image::Bounds() const {
  return OfxRectI{properties_.GetInt(kOfxImagePropBounds, 0), properties_.GetInt(kOfxImagePropBounds, 1),
                  properties_.GetInt(kOfxImagePropBounds, 2), properties_.GetInt(kOfxImagePropBounds, 3)};
}

// The null argument passes no region of interest, leaving the area to the host. The returned
// object owns the image, so dropping it releases the pixels.
std::unique_ptr<Image> Clip::FetchImage(double time) const {
  OfxPropertySetHandle image = nullptr;
  if (!Suites().effect || Suites().effect->clipGetImage(handle_, time, nullptr, &image) != kOfxStatOK || !image)
    return nullptr;
  return std::make_unique<Image>(image);
}

namespace {
const OfxParameterSuiteV1& ParamSuite() {
  const OfxParameterSuiteV1* suite = Suites().parameter;
  if (!suite) throw SuiteError{kOfxStatErrMissingHostFeature};
  return *suite;
}
}  // namespace

// paramGetValue takes variable arguments, so the compiler can't check the pointer type: this
// getter fits string and custom parameters, GetInteger integer ones and GetDouble double ones.
std::string Param::GetText() const {
  const char* text = nullptr;
  Check(ParamSuite().paramGetValue(handle_, &text));
  return text ? text : "";
}
void Param::SetText(const char* text) const { Check(ParamSuite().paramSetValue(handle_, text)); }
int Param::GetInteger() const {
  int value = 0;
  Check(ParamSuite().paramGetValue(handle_, &value));
  return value;
}
void Param::SetInteger(int value) const { Check(ParamSuite().paramSetValue(handle_, value)); }
double Param::GetDouble() const {
  double value = 0;
  Check(ParamSuite().paramGetValue(handle_, &value));
  return value;
}

// Throws if the suite is missing or either query is refused, so a constructed object has both its
// property set and its parameter set.
ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle) {
  const OfxImageEffectSuiteV1* suite = Suites().effect;
  if (!suite) throw SuiteError{kOfxStatErrMissingHostFeature};
  OfxPropertySetHandle properties = nullptr;
  Check(suite->getPropertySet(handle, &properties));
  properties_ = PropertySet(properties);
  Check(suite->getParamSet(handle, &paramSet_));
}

// Clips of a descriptor are only defined: asking a descriptor for a clip
// handle is not valid in a describe action, and a host may answer it through
// the wrong object.
PropertySet ImageEffect::DefineClip(const char* name) const {
  OfxPropertySetHandle properties = nullptr;
  Check(Suites().effect->clipDefine(handle_, name, &properties));
  return PropertySet(properties);
}

// The lookup makes a repeated describe harmless: a second "Transition" of type double returns the
// existing properties. A name found with another type falls through to paramDefine, whose refusal
// throws.
PropertySet ImageEffect::DefineParam(const char* type, const char* name) const {
  OfxPropertySetHandle properties = nullptr;
  OfxParamHandle existing = nullptr;
  if (ParamSuite().paramGetHandle(paramSet_, name, &existing, &properties) == kOfxStatOK && properties &&
      PropertySet(properties).TryString(kOfxParamPropType) == type)
    return PropertySet(properties);
  Check(ParamSuite().paramDefine(paramSet_, type, name, &properties));
  return PropertySet(properties);
}

std::unique_ptr<Clip> ImageEffect::FetchClip(const char* name) const {
  OfxImageClipHandle clip = nullptr;
  OfxPropertySetHandle properties = nullptr;
  if (Suites().effect->clipGetHandle(handle_, name, &clip, &properties) != kOfxStatOK || !clip) return nullptr;
  return std::make_unique<Clip>(clip, properties);
}

// A name the host refuses gives null, but a missing parameter suite throws from ParamSuite().
std::unique_ptr<Param> ImageEffect::FetchParam(const char* name) const {
  OfxParamHandle param = nullptr;
  OfxPropertySetHandle properties = nullptr;
  if (ParamSuite().paramGetHandle(paramSet_, name, &param, &properties) != kOfxStatOK || !param) return nullptr;
  return std::make_unique<Param>(param, properties);
}

}  // namespace ofx_support
