// The plug-in in processes of its own, as the host starts it: the test host
// program loads it, renders a frame of two field calls on two threads, edits,
// and keeps the settings block in a file between runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/edius/edius_test_env.h"
#include "plugins/testing/host_process.h"

namespace edius_test {
namespace {

struct HostRun {
  DWORD exitCode = 0;
  std::vector<std::string> output;  // the host's lines
  std::vector<std::string> log;     // the stand-in's lines
};

class HostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string base = std::string(temp) + "edius-" + std::to_string(GetCurrentProcessId()) + "-";
    store_ = base + "settings.bin";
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
    const std::string command = "\"" + dssupport_standin::WindowsPath(EDIUS_TEST_HOST_PATH) + "\" \"" +
                                PluginPath() + "\" \"" + store_ + "\" " + arguments;
    const plugins_testing::ChildRun child = plugins_testing::RunChildProcess(command);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", nullptr);
    HostRun run;
    run.exitCode = child.exitCode;
    run.output = child.output;
    run.log = plugins_testing::FileLines(log_);
    return run;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::string store_;
  std::string log_;
};

TEST_F(HostProcessTest, StartupRegistersBothEffectsAndAFrameRendersOnce) {
  const HostRun run = Run("transition render");
  EXPECT_EQ(0u, run.exitCode);
  EXPECT_TRUE(Has(run.output, "startup=1"));
  EXPECT_TRUE(Has(run.output, "host: register type=4 Korval Mirelanta Transition"));
  EXPECT_TRUE(Has(run.output, "host: register type=1 Korval Mirelanta Filter"));
  EXPECT_TRUE(Has(run.output, "render 0x00000000 0x00000000 0x00000000"));
  EXPECT_TRUE(Has(run.output, "output rows=efefefefefefefef,efefefefefefefef"));
  // Startup binds and gives its use back; the effect binds again.
  ASSERT_LE(6u, run.log.size());
  EXPECT_EQ((std::vector<std::string>{"Ql_Version -> 1", "Ql_Version -> 1", "Ql_SetV_iai key=1 value=4 size=4",
                                      "Ql_SetV_iai key=3 value=400 size=4", "Ql_SetV_iai key=2 value=1 size=4",
                                      "Ql_Slie_i host=9"}),
            std::vector<std::string>(run.log.begin(), run.log.begin() + 6));
  EXPECT_EQ(1u, dssupport_standin::LinesOf(run.log, "Ql_Render_hi").size());
  EXPECT_TRUE(Has(run.output, "shutdown=1"));
  EXPECT_TRUE(Has(run.output, "unloaded support-library-loaded=0"));
}

TEST_F(HostProcessTest, TheSettingsBlockKeepsTheProjectAcrossProcesses) {
  const HostRun edit = Run("filter edit", "set 70726f6a656374; notify 1 0");
  EXPECT_TRUE(Has(edit.output, "edit=0x00000000"));
  EXPECT_TRUE(Has(edit.output, "host: project-changed context=42"));
  EXPECT_TRUE(Has(edit.output, "save=0x00000000 bytes=315"));

  const HostRun render = Run("filter render");
  EXPECT_TRUE(Has(render.output, "loaded bytes=315"));
  EXPECT_TRUE(Has(render.output, "render 0x00000000 0x00000000 0x00000000"));
  const std::vector<std::string> loads = dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("70726f6a656374", dssupport_standin::Field(loads[0], "bytes"));
  EXPECT_TRUE(Has(render.output, "save=0x00000000 bytes=315"));
}

TEST_F(HostProcessTest, WithoutTheSupportLibraryStartupFails) {
  QlRegistrySetup missing;  // no values while the child runs
  const HostRun run = Run("filter render");
  EXPECT_TRUE(Has(run.output, "startup=0"));
  EXPECT_TRUE(run.log.empty());
}

}  // namespace
}  // namespace edius_test
