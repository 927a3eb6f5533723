// The plug-in in processes of their own, as the editor starts them: the test
// host program loads it, keeps the effect's state in a file between runs and
// unloads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "plugins/testing/host_process.h"

namespace {

struct HostRun {
  std::vector<std::string> output;  // the host's lines
  std::vector<std::string> log;     // the stand-in's lines
};

class HostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string base = std::string(temp) + "magix-" + std::to_string(GetCurrentProcessId()) + "-";
    store_ = base + "state.bin";
    log_ = base + "standin.log";
    DeleteFileA(store_.c_str());
  }
  void TearDown() override {
    DeleteFileA(store_.c_str());
    DeleteFileA(log_.c_str());
  }

  HostRun Run(const std::string& arguments, const std::string& script = "") {
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", log_.c_str());
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", script.empty() ? nullptr : script.c_str());
    const std::string command = "\"" + dssupport_standin::WindowsPath(MAGIX_TEST_HOST_PATH) + "\" \"" +
                                dssupport_standin::WindowsPath(MAGIX_PLUGIN_PATH) + "\" \"" + store_ + "\" " +
                                arguments;
    const plugins_testing::ChildRun child = plugins_testing::RunChildProcess(command);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", nullptr);
    EXPECT_EQ(0u, child.exitCode);
    return {child.output, plugins_testing::FileLines(log_)};
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::string store_;
  std::string log_;
};

TEST_F(HostProcessTest, TheStateOfAChangedEditIsReloadedInANewProcess) {
  const HostRun edit = Run("transition init edit", "set 6d61676978");
  EXPECT_TRUE(Has(edit.output, "set-host hr=0x00000000"));
  EXPECT_TRUE(Has(edit.output, "edit hr=0x00000000"));
  // Generation 1, the project "magix", the plug-in's own GUI state.
  const std::string stored = "saved bytes=01000000" "05000000" "6d61676978" "08000000" "0100000000000000";
  EXPECT_TRUE(Has(edit.output, stored));
  EXPECT_TRUE(Has(edit.log, "Ql_Slie_i host=16"));
  // The last effect gave the library back; the server may be unloaded.
  EXPECT_TRUE(Has(edit.output, "can-unload hr=0x00000000"));
  EXPECT_TRUE(Has(edit.output, "unloaded support-library-loaded=0"));

  const HostRun render = Run("transition init render");
  EXPECT_TRUE(Has(render.output, "render hr=0x00000000"));
  const std::vector<std::string> loads = dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("6d61676978", dssupport_standin::Field(loads[0], "bytes"));
  EXPECT_TRUE(dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hi").empty());

  // An edit that changes nothing leaves the stored state as it was.
  const HostRun unchanged = Run("transition init edit", "frame 0 0");
  EXPECT_TRUE(Has(unchanged.output, "edit hr=0x00000001"));
  EXPECT_TRUE(Has(unchanged.output, stored));
}

TEST_F(HostProcessTest, WithoutTheSupportLibraryTheEffectCannotInitialise) {
  QlRegistrySetup missing;  // no values while the child runs
  const HostRun run = Run("filter init render edit", "set 01");
  EXPECT_TRUE(Has(run.output, "init hr=0x80004005"));
  EXPECT_TRUE(Has(run.output, "render hr=0x80004005"));
  EXPECT_TRUE(Has(run.output, "edit hr=0x80004001"));
  EXPECT_TRUE(Has(run.output, "saved bytes="));
  EXPECT_TRUE(run.log.empty());
}

}  // namespace
