// What the plug-in's tests share: the registry set up for the stand-in
// support library, the plug-in's export, the debugger output and the
// stand-in's log, and helpers to run work on a thread of its own.
#ifndef PINNACLE_TESTING_PINNACLE_TEST_ENV_H
#define PINNACLE_TESTING_PINNACLE_TEST_ENV_H

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/testing/host_process.h"
#include "pinnacle/identifiers.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "rtfx_host/test_host.h"

namespace pinnacle_test {

// The registry names the good stand-in for the whole program; the first
// effect loads it, and the plug-in keeps it loaded from then on.
class Environment : public ::testing::Environment {
 public:
  explicit Environment(RTFxV2::CreateEffectInstanceFn create) { create_ = create; }
  void SetUp() override {
    registry_.reset(new QlRegistrySetup);
    registry_->Set(dssupport_standin::VariantPath("good"), "", "");
    capture_.reset(new rtfx_host::DebugCapture);
    rtfx_host::TestHost host(create_, pinnacle_ns::kClassFilter, 1);
    ASSERT_EQ(S_OK, host.Create());
    ASSERT_TRUE(dssupport_standin::Controls::Loaded().valid());
  }
  void TearDown() override {
    capture_.reset();
    registry_.reset();
  }
  static RTFxV2::CreateEffectInstanceFn create() { return create_; }
  static QlRegistrySetup& registry() { return *registry_; }
  static rtfx_host::DebugCapture& capture() { return *capture_; }

 private:
  static inline RTFxV2::CreateEffectInstanceFn create_ = nullptr;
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
    for (const char* call : {"Ql_NewInstance", "Ql_NewGui", "Ql_Render_h", "Ql_ObtainPrj_hai", "Ql_GetPrjInfo_ha"})
      standin_.FailCalls(call, 0);
    standin_.ClearLog();
    Environment::capture().Clear();
  }

  std::unique_ptr<rtfx_host::TestHost> MakeHost(bool transition,
                                                const rtfx_host::ImageLayout& layout = rtfx_host::ImageLayout()) {
    return std::unique_ptr<rtfx_host::TestHost>(new rtfx_host::TestHost(
        Environment::create(), transition ? pinnacle_ns::kClassTransition : pinnacle_ns::kClassFilter,
        transition ? 2 : 1, layout));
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
  std::vector<std::string> DebugTexts() const { return Environment::capture().texts(); }

  dssupport_standin::Controls standin_ = dssupport_standin::Controls::Loaded();
};

// Bytes as the stand-in logs them.
inline std::string Hex(const uint8_t* bytes, int count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

using plugins_testing::RunsOnAnotherThread;

// Renders one frame of a fresh filter on another thread: it needs the
// plug-in's lock, so it finishes only while nobody holds that lock.
inline bool LockIsFree() {
  HRESULT result = E_PENDING;
  const bool finished = RunsOnAnotherThread([&] {
    rtfx_host::TestHost host(Environment::create(), pinnacle_ns::kClassFilter, 1);
    result = host.Render();
  });
  return finished && result == S_OK;
}

}  // namespace pinnacle_test

#endif  // PINNACLE_TESTING_PINNACLE_TEST_ENV_H
