// What the plug-in's tests share: the registry naming the stand-in support
// library, a host that keeps the plug-in and the library loaded for the whole
// program, and the stand-in's log.
#ifndef AVID_AVID_TEST_ENV_H
#define AVID_AVID_TEST_ENV_H

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "avx2_host/test_host.h"
#include "dssupport/standin_client.h"
#include "plugins/qllib/testing/ql_registry_setup.h"

namespace avid_test {

inline std::string PluginPath() { return dssupport_standin::WindowsPath(AVID_PLUGIN_PATH); }

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_.reset(new QlRegistrySetup);
    registry_->Set(dssupport_standin::VariantPath("good"), "", "");
    keeper_.reset(new avx2_host::TestHost(PluginPath(), false));
    ASSERT_EQ(avx2::kAvxOk, keeper_->Register());
    ASSERT_EQ(avx2::kAvxOk, keeper_->CreateObjects());
    ASSERT_EQ(avx2::kAvxOk, keeper_->Initialize());
    ASSERT_TRUE(dssupport_standin::Controls::Loaded().valid());
  }
  void TearDown() override {
    keeper_.reset();
    registry_.reset();
  }

 private:
  std::unique_ptr<QlRegistrySetup> registry_;
  std::unique_ptr<avx2_host::TestHost> keeper_;
};

// Each test starts with an empty stand-in log, no edit script and no failures.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_.SetEditScript("");
    standin_.SetEditHook(nullptr, nullptr);
    for (const char* call : {"Ql_NewInstance", "Ql_Render_h", "Ql_ObtainPrj_hai", "Ql_GetPrjInfo_ha"})
      standin_.FailCalls(call, 0);
    standin_.ClearLog();
  }

  // A host with its effect made and initialised.
  std::unique_ptr<avx2_host::TestHost> MakeHost(bool transition,
                                                const avx2_host::ContextSetup& setup = avx2_host::ContextSetup()) {
    std::unique_ptr<avx2_host::TestHost> host(new avx2_host::TestHost(PluginPath(), transition, setup));
    EXPECT_EQ(avx2::kAvxOk, host->Register());
    EXPECT_EQ(avx2::kAvxOk, host->CreateObjects());
    EXPECT_EQ(avx2::kAvxOk, host->Initialize());
    standin_.ClearLog();
    return host;
  }

  std::vector<std::string> Log() const { return standin_.Log(); }
  std::vector<std::string> Calls() const { return dssupport_standin::CallNames(standin_.Log()); }
  std::vector<std::string> LinesOf(const std::string& call) const {
    return dssupport_standin::LinesOf(standin_.Log(), call);
  }

  dssupport_standin::Controls standin_ = dssupport_standin::Controls::Loaded();
};

}  // namespace avid_test

#endif  // AVID_AVID_TEST_ENV_H
