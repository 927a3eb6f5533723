// What the plug-in's tests share: the registry set up for the stand-in
// support library, the plug-in DLL with the host object handed over, one
// effect kept alive for the whole program (each effect holds a use of the
// library, so the stand-in and its log stay loaded), the debugger output and
// the stand-in's log.
#ifndef MAGIX_TESTING_MAGIX_TEST_ENV_H
#define MAGIX_TESTING_MAGIX_TEST_ENV_H

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "magix_host/test_host.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "plugins/testing/host_process.h"
#include "rtfx_host/test_host.h"

namespace magix_test {

class Environment : public ::testing::Environment {
 public:
  explicit Environment(const magix_host::PluginModule& plugin) { plugin_ = plugin; }
  void SetUp() override {
    registry_.reset(new QlRegistrySetup);
    registry_->Set(dssupport_standin::VariantPath("good"), "", "");
    capture_.reset(new rtfx_host::DebugCapture);
    ASSERT_EQ(S_OK, plugin_.setHost(&magix_host::App(), nullptr));
    keeper_.reset(new magix_host::TestHost(plugin_, false));
    ASSERT_EQ(S_OK, keeper_->createResult());
    ASSERT_TRUE(dssupport_standin::Controls::Loaded().valid());
  }
  void TearDown() override {
    keeper_.reset();
    capture_.reset();
    registry_.reset();
  }
  static const magix_host::PluginModule& plugin() { return plugin_; }
  // What the process writes to the debugger output (the plug-in logs
  // nothing; its crash reporter does).
  static rtfx_host::DebugCapture& capture() { return *capture_; }

 private:
  static inline magix_host::PluginModule plugin_;
  static inline std::unique_ptr<QlRegistrySetup> registry_;
  static inline std::unique_ptr<magix_host::TestHost> keeper_;
  static inline std::unique_ptr<rtfx_host::DebugCapture> capture_;
};

// Each test starts with an empty stand-in log, no edit script and no
// failures asked.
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

  // A new effect; initialised unless told not to.
  std::unique_ptr<magix_host::TestHost> MakeHost(bool transition, bool initialize = true,
                                                 const magix_host::BitmapLayout& layout = magix_host::BitmapLayout()) {
    std::unique_ptr<magix_host::TestHost> host(new magix_host::TestHost(Environment::plugin(), transition, layout));
    EXPECT_EQ(S_OK, host->createResult());
    if (initialize) EXPECT_EQ(S_OK, host->Initialize());
    return host;
  }

  std::vector<std::string> Log() const { return standin_.Log(); }
  std::vector<std::string> Calls() const { return dssupport_standin::CallNames(standin_.Log()); }
  std::vector<std::string> LinesOf(const std::string& call) const {
    return dssupport_standin::LinesOf(standin_.Log(), call);
  }

  dssupport_standin::Controls standin_ = dssupport_standin::Controls::Loaded();
};

// The bytes of a stored state: generation, project part, GUI state part.
inline std::vector<uint8_t> StateBytes(uint32_t generation, const std::vector<uint8_t>& project,
                                       const std::vector<uint8_t>& gui) {
  std::vector<uint8_t> bytes;
  auto put = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(generation);
  put(static_cast<uint32_t>(project.size()));
  bytes.insert(bytes.end(), project.begin(), project.end());
  put(static_cast<uint32_t>(gui.size()));
  bytes.insert(bytes.end(), gui.begin(), gui.end());
  return bytes;
}

inline std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The plug-in's own GUI state.
inline const std::vector<uint8_t> kOwnGuiState = {1, 0, 0, 0, 0, 0, 0, 0};

using plugins_testing::RunsOnAnotherThread;

// A fresh filter initialised and rendered on another thread: it needs the
// lock, so it renders only while nobody holds it.
inline HRESULT RenderElsewhere() {
  HRESULT result = E_PENDING;
  const bool finished = RunsOnAnotherThread([&] {
    magix_host::TestHost other(Environment::plugin(), false);
    other.Initialize();
    result = other.Render();
  });
  return finished ? result : E_PENDING;
}

}  // namespace magix_test

#endif  // MAGIX_TESTING_MAGIX_TEST_ENV_H
