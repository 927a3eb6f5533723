// The plug-in's own small layer over the OpenFX C interface: the host's
// suites, typed property access that turns a refusal into an exception, and
// the image-effect, clip, image and parameter handles the effect works with.
#ifndef PLUGINS_OFX_OFX_SUPPORT_H
#define PLUGINS_OFX_OFX_SUPPORT_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "ofx/ofx_api.h"

namespace ofx_support {

// A host status that ends the running action: thrown by the accessors of
// required values, answered to the host by the action dispatch.
struct SuiteError {
  OfxStatus status;
};

// The host and its suites, fetched when the host is set. Null when the host
// lacks one.
struct HostSuites {
  OfxHost* host = nullptr;
  const OfxPropertySuiteV1* property = nullptr;
  const OfxImageEffectSuiteV1* effect = nullptr;
  const OfxParameterSuiteV1* parameter = nullptr;
  const OfxMessageSuiteV1* message = nullptr;
};
HostSuites& Suites();
void SetHost(OfxHost* host);

// Throws SuiteError for a status other than OK.
void Check(OfxStatus status);

// A property set. Setters throw on refusal unless told the value is best
// effort; getters throw on failure, the Try forms answer a fallback.
class PropertySet {
 public:
  PropertySet() = default;
  explicit PropertySet(OfxPropertySetHandle handle) : handle_(handle) {}
  OfxPropertySetHandle handle() const { return handle_; }
  bool valid() const { return handle_ != nullptr; }

  void SetString(const char* name, const char* value, int index = 0, bool required = true) const;
  void SetInt(const char* name, int value, int index = 0, bool required = true) const;
  void SetDouble(const char* name, double value, int index = 0, bool required = true) const;
  void SetPointer(const char* name, void* value, int index = 0, bool required = true) const;
  // Sets the whole list, whatever it held before (required).
  void SetStrings(const char* name, std::initializer_list<const char*> values) const;

  std::string GetString(const char* name, int index = 0) const;
  int GetInt(const char* name, int index = 0) const;
  double GetDouble(const char* name, int index = 0) const;
  void* GetPointer(const char* name, int index = 0) const;
  int Dimension(const char* name) const;

  std::string TryString(const char* name, int index = 0, const char* fallback = "") const;
  int TryInt(const char* name, int index = 0, int fallback = 0) const;
  double TryDouble(const char* name, int index = 0, double fallback = 0.0) const;
  bool Has(const char* name) const;

 private:
  OfxPropertySetHandle handle_ = nullptr;
};

// An image fetched from a clip; given back to the host when it goes.
class Image {
 public:
  explicit Image(OfxPropertySetHandle handle) : properties_(handle) {}
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  const PropertySet& properties() const { return properties_; }
  void* Data() const { return properties_.GetPointer(kOfxImagePropData); }
  int RowBytes() const { return properties_.GetInt(kOfxImagePropRowBytes); }
  OfxRectI Bounds() const;
  std::string PixelDepth() const { return properties_.TryString(kOfxImageEffectPropPixelDepth); }
  std::string Components() const { return properties_.TryString(kOfxImageEffectPropComponents); }
  std::string PreMultiplication() const { return properties_.TryString(kOfxImageEffectPropPreMultiplication); }

 private:
  PropertySet properties_;
};

class Clip {
 public:
  Clip(OfxImageClipHandle handle, OfxPropertySetHandle properties) : handle_(handle), properties_(properties) {}
  const PropertySet& properties() const { return properties_; }
  bool Connected() const { return properties_.TryInt(kOfxImageClipPropConnected) != 0; }
  // Null when the host has no image at that time.
  std::unique_ptr<Image> FetchImage(double time) const;
  std::string Name() const { return properties_.TryString(kOfxPropName); }

 private:
  OfxImageClipHandle handle_;
  PropertySet properties_;
};

class Param {
 public:
  Param(OfxParamHandle handle, OfxPropertySetHandle properties) : handle_(handle), properties_(properties) {}
  OfxParamHandle handle() const { return handle_; }
  const PropertySet& properties() const { return properties_; }
  std::string GetText() const;
  void SetText(const char* text) const;
  int GetInteger() const;
  void SetInteger(int value) const;
  double GetDouble() const;

 private:
  OfxParamHandle handle_;
  PropertySet properties_;
};

// A descriptor or an instance of the image effect.
class ImageEffect {
 public:
  explicit ImageEffect(OfxImageEffectHandle handle);
  OfxImageEffectHandle handle() const { return handle_; }
  const PropertySet& properties() const { return properties_; }
  OfxParamSetHandle paramSet() const { return paramSet_; }

  // The definitions of describe in context: a parameter of the same name
  // and type is reused; a clip is defined.
  PropertySet DefineClip(const char* name) const;
  PropertySet DefineParam(const char* type, const char* name) const;
  // Null when the host has none of that name.
  std::unique_ptr<Clip> FetchClip(const char* name) const;
  std::unique_ptr<Param> FetchParam(const char* name) const;

 private:
  OfxImageEffectHandle handle_;
  PropertySet properties_;
  OfxParamSetHandle paramSet_ = nullptr;
};

}  // namespace ofx_support

#endif  // PLUGINS_OFX_OFX_SUPPORT_H
