// A small RTFx host around one effect object: it creates the effect through
// the plug-in's export, keeps the effect's sources, settings and stored
// parameters, renders frames (ProcessBegin, then Process) and opens the
// effect's custom dialog on a window of its own.
#ifndef RTFX_HOST_TEST_HOST_H
#define RTFX_HOST_TEST_HOST_H

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "rtfx/rtfx.h"
#include "rtfx_host/host_objects.h"

namespace rtfx_host {

// The plug-in DLL, loaded with LoadLibrary and never unloaded by this host
// (as the host keeps plug-ins for its whole run).
struct PluginModule {
  HMODULE module = nullptr;
  RTFxV2::CreateEffectInstanceFn create = nullptr;
  RTFxV2::ShutdownFn shutdown = nullptr;
};
PluginModule LoadPlugin(const std::string& path);

class TestHost {
 public:
  // Creates an effect of the class with one source clip (a filter) or two (a
  // transition), `source` giving the clips' images. createResult() tells how
  // the export answered.
  TestHost(RTFxV2::CreateEffectInstanceFn create, const GUID& cls, int sources,
           const ImageLayout& source = ImageLayout());
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  HRESULT createResult() const { return createResult_; }
  RTFxV2::IRTFxEffect* effect() const { return effect_.get(); }
  RTFxV2::IRTFxEffectDialog* dialog() const { return dialog_.get(); }

  HostParams& params() { return params_; }
  HostSettings& settings() { return *settings_.get(); }
  HostInputList& inputs() { return *inputs_.get(); }
  HostApp& app() { return *app_.get(); }
  IUnknown* dataStore() { return store_.get(); }

  // The effect's Create with the stored parameters.
  HRESULT Create();
  // One frame at the settings' current time: ProcessBegin makes the result,
  // Process renders into it. output() is that result's image.
  HRESULT Render();
  HostImage* output() const { return result_ ? static_cast<HostResult*>(result_.get())->output() : nullptr; }
  // The effect's custom dialog on the host's window.
  HRESULT Edit();
  // The host's main window: one for the process, made and shown by the first
  // call on the calling thread.
  static HWND window();

 private:
  HRESULT createResult_ = E_FAIL;
  Ref<RTFxV2::IRTFxEffect> effect_;
  Ref<RTFxV2::IRTFxEffectDialog> dialog_;
  HostParams params_;
  Ref<HostSettings> settings_;
  Ref<HostInputList> inputs_;
  Ref<HostApp> app_;
  Ref<HostDataStore> store_;
  Ref<RTFxV2::IRTFxResult> result_;
};

// Collects what the process writes to the debugger output, from every thread.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<std::string> texts() const;
  void Clear();
  // Also print each text on standard output as "debug: <text>".
  void EchoToStdout(bool echo);
};

}  // namespace rtfx_host

#endif  // RTFX_HOST_TEST_HOST_H
