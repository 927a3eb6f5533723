// A small AVX2 host: the objects a plug-in meets (host object, definition
// factory and definitions, effect context with clips, images and layouts,
// stored parameters, the edit preview and the logger) and a driver that
// loads a plug-in, registers it and renders and edits one effect. Every call
// of the plug-in into the host is written to the host's log.
#ifndef AVX2_HOST_TEST_HOST_H
#define AVX2_HOST_TEST_HOST_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "avx2/avx2_interfaces.h"

namespace avx2_host {

std::string GuidText(const GUID& guid);
std::string Narrow(const wchar_t* text);

// What the plug-in defined: one record per definition it asked for.
struct ParameterRecord {
  GUID id = {};
  std::string name;
  GUID type = {};
  std::vector<uint8_t> defaultValue;
};
struct DefinitionRecord {
  std::string kind;                 // "plugin", "effect", "edit", "parameter"
  std::vector<std::string> lines;   // the calls, in order
  std::vector<ParameterRecord> parameters;
  ParameterRecord own;              // a parameter definition's own values
  GUID component = {};              // a component's identifiers and name
  GUID cls = {};
  std::string name;
  GUID editComponent = {};          // an effect's edit UI component
};

// The effect's stored parameters: identifier -> (type, bytes).
struct StoredParameter {
  GUID type = {};
  std::vector<uint8_t> bytes;
};
class ParameterStore {
 public:
  std::map<std::string, StoredParameter>& values() { return values_; }
  StoredParameter* Find(const GUID& id);
  int32_t Int(const GUID& id);
  // The file keeps the parameters between runs; Load answers false without one.
  bool Load(const std::string& path);
  bool Save(const std::string& path) const;

 private:
  std::map<std::string, StoredParameter> values_;
};

// The images the host hands over.
struct ImageSetup {
  int32_t width = 720;
  int32_t height = 576;
  bool bottomUp = false;
  int32_t kind = 1;
  int32_t depth = 4;
  int32_t fieldMode = 0;
  int32_t fieldParity = 0;
};

struct ContextSetup {
  int32_t width = 720;
  int32_t height = 576;
  double displayAspect = 4.0 / 3.0;
  int32_t length = 100;
  double frameRate = 25.0;
  ImageSetup image;
};

// Called at the start of every operation the plug-in calls on a host object
// (AddRef and Release aside) with the operation's name, e.g. "parameter
// read" or "image pixels": a test makes the host wait, fail or raise there.
// One for the process, set while no plug-in call runs; empty: none.
using OperationHook = std::function<void(const char* operation)>;
void SetOperationHook(OperationHook hook);

// The hook for a scope.
class ScopedOperationHook {
 public:
  explicit ScopedOperationHook(OperationHook hook) { SetOperationHook(std::move(hook)); }
  ~ScopedOperationHook() { SetOperationHook(nullptr); }
  ScopedOperationHook(const ScopedOperationHook&) = delete;
  ScopedOperationHook& operator=(const ScopedOperationHook&) = delete;
};

// The host objects alive in the process (the host object, definitions,
// contexts, clips, images, parameters, ...): a plug-in that keeps none
// gives back every one it was handed.
LONG LiveHostObjects();

class TestHost {
 public:
  // Loads the plug-in file; `transition` picks the effect it drives.
  TestHost(const std::string& pluginPath, bool transition, const ContextSetup& setup = ContextSetup());
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // ACFRegisterPlugin and ACFRegisterComponent 0 to 3; the stored parameters
  // start from the defaults of the effect's definition. First failing answer.
  avx2::AvxResult Register();
  // The effect and edit UI objects from their class factories.
  avx2::AvxResult CreateObjects();
  avx2::AvxResult Initialize();
  avx2::AvxResult Reset();
  // One frame: the frame number, the time object's position and integer.
  avx2::AvxResult Render(int32_t frame = 10, double position = 10.0, int32_t timeValue = 0);
  avx2::AvxResult Edit(double position = 10.0);
  // Releases the objects; ACFCanUnloadNow's answer after that.
  avx2::AvxResult ReleaseObjects();

  HMODULE module() const { return module_; }
  IUnknown* hostObject() const;
  avx2::IEffect* effect() const { return effect_; }
  avx2::IEditUI* editUi() const { return editUi_; }
  ParameterStore& parameters() { return store_; }
  std::vector<std::string>& log() { return *log_; }
  const std::vector<std::shared_ptr<DefinitionRecord>>& definitions() const;
  // The first bytes of the output's first row in memory, as hex.
  std::string OutputTop() const;
  ContextSetup& setup() { return setup_; }

  avx2::RegisterPluginFn registerPlugin = nullptr;
  avx2::RegisterComponentFn registerComponent = nullptr;
  avx2::GetClassFactoryFn getClassFactory = nullptr;
  avx2::CanUnloadNowFn canUnloadNow = nullptr;

 private:
  bool transition_;
  ContextSetup setup_;
  HMODULE module_ = nullptr;
  std::shared_ptr<std::vector<std::string>> log_;
  ParameterStore store_;
  IUnknown* host_ = nullptr;
  avx2::IEffect* effect_ = nullptr;
  avx2::IEditUI* editUi_ = nullptr;
  std::vector<uint8_t> output_;
  std::map<std::string, std::string> names_;  // parameter identifier text -> name

  avx2::IEffectContext* NewContext();
  const DefinitionRecord* EffectDefinition() const;
};

}  // namespace avx2_host

#endif  // AVX2_HOST_TEST_HOST_H
