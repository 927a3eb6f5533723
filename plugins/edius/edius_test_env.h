// What the plug-in's tests share: the registry naming the stand-in support
// library, one host that ran Startup and keeps an effect (so the plug-in and
// the library stay loaded for the whole program), and the stand-in's log.
#ifndef EDIUS_EDIUS_TEST_ENV_H
#define EDIUS_EDIUS_TEST_ENV_H

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "edius_host/test_host.h"
#include "plugins/qllib/testing/ql_registry_setup.h"

namespace edius_test {

inline std::string PluginPath() { return dssupport_standin::WindowsPath(EDIUS_PLUGIN_PATH); }

// The one host of the program.
edius_host::TestHost& Host();

class Environment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// Each test starts with empty logs, no edit script, no failures and plain
// project information.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_.SetEditScript("");
    standin_.SetEditHook(nullptr, nullptr);
    standin_.SetProjectFlags(0, 0);
    for (const char* call : {"Ql_NewInstance", "Ql_Render_h", "Ql_ObtainPrj_hai", "Ql_GetPrjInfo_ha",
                             "Ql_SetRenderInput_ha", "Ql_Read_giisi", "Ql_NewGui"})
      standin_.FailCalls(call, 0);
    Host().services().sequence() = edius_host::SequenceSetup();
    Host().services().missing.clear();
    Host().services().substitutes.clear();
    standin_.ClearLog();
    Host().log().Clear();
  }

  // An effect made with the block (none: no settings memory object).
  std::unique_ptr<edius_host::HostEffect> MakeEffect(bool transition, const std::vector<uint8_t>* block = nullptr) {
    std::unique_ptr<edius_host::HostEffect> effect(new edius_host::HostEffect);
    EXPECT_EQ(S_OK, Host().MakeEffect(transition, block, effect.get()));
    standin_.ClearLog();
    Host().log().Clear();
    return effect;
  }

  std::vector<std::string> Log() const { return standin_.Log(); }
  std::vector<std::string> Calls() const { return dssupport_standin::CallNames(standin_.Log()); }
  std::vector<std::string> LinesOf(const std::string& call) const {
    return dssupport_standin::LinesOf(standin_.Log(), call);
  }
  std::vector<std::string> HostLines(const std::string& prefix) const { return Host().log().LinesOf(prefix); }

  dssupport_standin::Controls standin_ = dssupport_standin::Controls::Loaded();
};

// A host image of 8 x 4 pixels, BGRA, every byte `fill`.
inline edius_host::Ref<edius_host::HostImage> Image(uint8_t fill, edius_host::ImageSetup setup = {}) {
  setup.fill = fill;
  return edius_host::Ref<edius_host::HostImage>(new edius_host::HostImage(setup));
}

}  // namespace edius_test

#endif  // EDIUS_EDIUS_TEST_ENV_H
