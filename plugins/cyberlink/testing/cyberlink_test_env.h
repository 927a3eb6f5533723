// What the module's tests share: the registry set up for the stand-in
// support library (the first effect loads it, and the module keeps it until
// it is unloaded), the module, its debugger output and the stand-in's log.
#ifndef CYBERLINK_TESTING_CYBERLINK_TEST_ENV_H
#define CYBERLINK_TESTING_CYBERLINK_TEST_ENV_H

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cyberlink_host/test_host.h"
#include "dssupport/standin_client.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "plugins/testing/host_process.h"
#include "rtfx_host/test_host.h"

namespace cyberlink_test {

class Environment : public ::testing::Environment {
 public:
  explicit Environment(const cyberlink_host::PluginModule& plugin) { plugin_ = plugin; }
  void SetUp() override {
    registry_.reset(new QlRegistrySetup);
    registry_->Set(dssupport_standin::VariantPath("good"), "", "");
    capture_.reset(new rtfx_host::DebugCapture);
    cyberlink_host::TestHost host(plugin_, false);
    ASSERT_EQ(S_OK, host.Create());
    ASSERT_TRUE(dssupport_standin::Controls::Loaded().valid());
  }
  void TearDown() override {
    capture_.reset();
    registry_.reset();
  }
  static const cyberlink_host::PluginModule& plugin() { return plugin_; }
  static rtfx_host::DebugCapture& capture() { return *capture_; }

 private:
  static inline cyberlink_host::PluginModule plugin_;
  static inline std::unique_ptr<QlRegistrySetup> registry_;
  static inline std::unique_ptr<rtfx_host::DebugCapture> capture_;
};

// Each test starts with an empty stand-in log and debugger output, no edit
// script and no failures asked.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_.SetEditScript("");
    standin_.SetEditHook(nullptr, nullptr);
    for (const char* call : {"Ql_NewInstance", "Ql_NewGui", "Ql_Render_h", "Ql_GetPrjInfo_ha", "RenderFault"})
      standin_.FailCalls(call, 0);
    standin_.ClearLog();
    Environment::capture().Clear();
  }

  // A new effect, created (handlers 1 and 6) unless told not to.
  std::unique_ptr<cyberlink_host::TestHost> MakeHost(bool transition, bool create = true, int32_t width = 8,
                                                     int32_t height = 4) {
    std::unique_ptr<cyberlink_host::TestHost> host(
        new cyberlink_host::TestHost(Environment::plugin(), transition, width, height));
    if (create) EXPECT_EQ(S_OK, host->Create());
    return host;
  }

  std::vector<std::string> Log() const { return standin_.Log(); }
  std::vector<std::string> Calls() const { return dssupport_standin::CallNames(standin_.Log()); }
  std::vector<std::string> LinesOf(const std::string& call) const {
    return dssupport_standin::LinesOf(standin_.Log(), call);
  }
  // The debugger texts that report errors (they begin with the bell).
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const std::string& text : Environment::capture().texts())
      if (!text.empty() && text[0] == '\a') errors.push_back(text);
    return errors;
  }

  dssupport_standin::Controls standin_ = dssupport_standin::Controls::Loaded();
};

inline std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

using dssupport_standin::InvertedHex;
using plugins_testing::RunsOnAnotherThread;

// A fresh filter created and rendered on another thread: it needs the lock
// and the edit flag, so it renders only while nobody holds either.
inline HRESULT RenderElsewhere() {
  HRESULT result = E_PENDING;
  const bool finished = RunsOnAnotherThread([&] {
    cyberlink_host::TestHost other(Environment::plugin(), false);
    other.Create();
    result = other.Render();
  });
  return finished ? result : E_PENDING;
}

}  // namespace cyberlink_test

#endif  // CYBERLINK_TESTING_CYBERLINK_TEST_ENV_H
