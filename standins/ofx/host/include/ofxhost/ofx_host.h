// A small OpenFX host, written from the standard: property sets, the
// property, image-effect, parameter and message suites, clips with images in
// memory and parameter storage. It loads a plug-in binary, reaches it only
// through OfxGetNumberOfPlugins, OfxGetPlugin and the actions, and logs what
// the plug-in does with its suites, so that tests can assert it.
//
// It is as strict as the standard: a suite call that is not valid in the
// action running on the calling thread (or on that kind of handle) is refused
// with the standard's status and logged as a "FAIL" line, as is a fault that
// reaches the host's guard around an action and an image not given back by
// the unload.
#ifndef OFXHOST_OFX_HOST_H
#define OFXHOST_OFX_HOST_H

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ofx/ofx_api.h"

namespace ofx_host {

// One property: a name with values of one kind.
struct Property {
  enum Kind { kString, kInt, kDouble, kPointer } kind = kString;
  std::vector<std::string> strings;
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<void*> pointers;
  int Dimension() const;
};

class PropertySet {
 public:
  PropertySet() = default;
  PropertySet(const PropertySet&) = delete;
  PropertySet& operator=(const PropertySet&) = delete;

  OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
  static PropertySet* From(OfxPropertySetHandle handle) { return reinterpret_cast<PropertySet*>(handle); }

  void SetString(const std::string& name, const std::string& value, int index = 0);
  void SetInt(const std::string& name, int value, int index = 0);
  void SetDouble(const std::string& name, double value, int index = 0);
  void SetPointer(const std::string& name, void* value, int index = 0);
  std::string GetString(const std::string& name, int index = 0) const;
  int GetInt(const std::string& name, int index = 0) const;
  double GetDouble(const std::string& name, int index = 0) const;
  void* GetPointer(const std::string& name, int index = 0) const;
  bool Has(const std::string& name) const { return properties_.count(name) != 0; }
  int Dimension(const std::string& name) const;
  std::vector<std::string> Strings(const std::string& name) const;

  std::map<std::string, Property>& properties() { return properties_; }
  // Names the plug-in may not set: the set answers kOfxStatErrUnknown.
  std::set<std::string>& refused() { return refused_; }

 private:
  std::map<std::string, Property> properties_;
  std::set<std::string> refused_;
};

struct Param {
  std::string type;
  std::string name;
  PropertySet properties;
  std::string text;  // custom and string parameters
  int integer = 0;
  double number = 0.0;
};

// An image in memory, bottom-up as OpenFX images are (row 0 at the bottom),
// its first pixel at (x, y) of the canonical pixel grid.
struct ImageBuffer {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 4;
  std::vector<uint8_t> pixels;
  int RowBytes() const { return width * bytesPerPixel; }
  OfxRectI Bounds() const { return OfxRectI{x, y, x + width, y + height}; }
  // The pixel at (px, py) of the grid; null outside the bounds.
  const uint8_t* PixelAt(int px, int py) const;
};

struct Clip {
  std::string name;
  PropertySet properties;
  ImageBuffer image;
  // The clip's region of definition; the image's bounds may differ from it.
  OfxRectI regionOfDefinition = {};
  bool hasImage = false;
  // Its images point at memory that cannot be read (a host's broken frame).
  bool unreadable = false;
};

// An action no plug-in can know: the standard's answer to it is the default.
constexpr char kUnknownAction[] = "OfxTestHostActionNobodyKnows";

// What the host offers an instance's clips.
struct Offer {
  std::string depth = kOfxBitDepthByte;
  std::string order = kOfxImagePixelOrderBGRA;
};

// 4, 8 or 16 for the 8-bit, 16-bit and float depths, 0 for others.
int BytesPerPixel(const std::string& depth);

class Host;

// A descriptor (describe, describe in context) or an instance.
struct Effect {
  Host* host = nullptr;
  bool instance = false;
  std::string context;
  PropertySet properties;
  std::map<std::string, std::unique_ptr<Param>> params;
  std::vector<std::string> paramOrder;
  std::map<std::string, std::unique_ptr<Clip>> clips;
  std::vector<std::string> clipOrder;
  Param* FindParam(const std::string& name);
  Clip* FindClip(const std::string& name);
  OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
};

class Host {
 public:
  explicit Host(const std::string& name = "Korval OFX Test Host");
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads the binary and finds plug-in 0: false with a reason in the log.
  bool Load(const std::string& binary);
  void Unload();
  HMODULE module() const { return module_; }
  OfxPlugin* plugin() const { return plugin_; }
  int pluginCount() const { return pluginCount_; }

  // Sends an action inside the host's guard: a fault that reaches it is a
  // failure of that action.
  OfxStatus Action(const char* action, const void* handle, PropertySet* in = nullptr, PropertySet* out = nullptr);
  OfxStatus LoadAction() { return Action(kOfxActionLoad, nullptr); }
  // The plug-in's description: the descriptor of describe, described twice
  // as hosts do; a list that then holds an entry twice is a failure.
  Effect& Describe(OfxStatus* status = nullptr);
  Effect& DescribeInContext(const std::string& context, OfxStatus* status = nullptr);

  // A new instance in a context, with the clips and parameters of that
  // context's description (described first when needed); its parameters
  // take the values of `stored` (name to text) before creation.
  Effect* CreateInstance(const std::string& context, OfxStatus* status = nullptr, const Offer& offer = Offer());
  OfxStatus DestroyInstance(Effect* instance);

  // Fills a clip with a test pattern over the bounds (its region of
  // definition too), in the clip's pixel depth, and connects it.
  static void FillClip(Clip* clip, const OfxRectI& bounds, uint8_t seed);
  static void FillClip(Clip* clip, int width, int height, uint8_t seed) {
    FillClip(clip, OfxRectI{0, 0, width, height}, seed);
  }
  OfxStatus Render(Effect* instance, double time, OfxRectI window, double scaleX = 1.0, double scaleY = 1.0);
  // A frame as hosts render one: clip preferences, region of definition,
  // regions of interest, identity, begin sequence, render, end sequence, and
  // an action the plug-in cannot know. An answer the standard does not allow
  // is a failure; so is any output byte other than what the stand-in
  // support library makes of the inputs. Answers the render's status.
  OfxStatus RenderSequence(Effect* instance, double time, OfxRectI window);
  OfxStatus ParamChanged(Effect* instance, const std::string& name, const char* reason = kOfxChangeUserEdited);
  OfxStatus ClipPreferences(Effect* instance, PropertySet* out);

  // What happened, one line each: suite calls that changed something,
  // messages, value changes by the plug-in.
  std::vector<std::string> TakeLog();
  void Log(const std::string& line);
  // The failures seen since the last call, one "FAIL ..." line each.
  std::vector<std::string> TakeFailures();
  void Fail(const std::string& what);
  int OutstandingImages() const { return outstandingImages_; }
  // Forgets images a plug-in can no longer give back (a fault skipped it).
  void ForgetImages(int count) { outstandingImages_ -= count; }

  PropertySet& hostProperties() { return hostProperties_; }
  OfxHost* ofxHost() { return &ofxHost_; }

  // Called from the suites.
  void ImageFetched() { ++outstandingImages_; }
  void ImageReleased() { --outstandingImages_; }

  // The action running on the calling thread, as the suites judge calls:
  // Action opens one; a test that calls the suites itself opens its own.
  class ActionScope {
   public:
    explicit ActionScope(const char* action, const char* changeReason = "");
    ~ActionScope();
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

   private:
    const char* action_;
    const char* reason_;
  };

 private:
  void BuildInstance(Effect* instance, const Effect& descriptor, const Offer& offer);
  void CheckOutput(Effect* instance, const OfxRectI& window, const std::vector<uint8_t>& before);

  HMODULE module_ = nullptr;
  OfxPlugin* plugin_ = nullptr;
  int pluginCount_ = 0;
  PropertySet hostProperties_;
  OfxHost ofxHost_ = {};
  std::unique_ptr<Effect> descriptor_;
  std::map<std::string, std::unique_ptr<Effect>> contextDescriptors_;
  std::mutex instancesLock_;
  std::set<Effect*> instances_;
  std::mutex logLock_;
  std::vector<std::string> log_;
  std::vector<std::string> failures_;
  std::atomic<int> outstandingImages_{0};
};

// The suites every host gives.
const OfxPropertySuiteV1* PropertySuite();
const OfxImageEffectSuiteV1* ImageEffectSuite();
const OfxParameterSuiteV1* ParameterSuite();
const OfxMessageSuiteV1* MessageSuite();

}  // namespace ofx_host

#endif  // OFXHOST_OFX_HOST_H
