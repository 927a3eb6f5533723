// The plug-in in processes of their own, as the editor starts them: the test
// host program loads it, keeps the effect's state in a file between runs and
// unloads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "plugins/testing/host_process.h"

namespace {

using plugins_testing::HasLine;
using HostRun = plugins_testing::StandinHostRun;

class HostProcessTest : public ::testing::Test {
 protected:
  HostRun Run(const std::string& arguments, const std::string& script = "") {
    const std::string command = "\"" + dssupport_standin::WindowsPath(MAGIX_TEST_HOST_PATH) + "\" \"" +
                                dssupport_standin::WindowsPath(MAGIX_PLUGIN_PATH) + "\" \"" + store_ + "\" " +
                                arguments;
    const HostRun run = plugins_testing::RunHostWithStandin(command, log_, script);
    EXPECT_EQ(0u, run.exitCode);
    return run;
  }

  plugins_testing::TempFiles files_{"magix"};
  const std::string store_ = files_.Path("state.bin");
  const std::string log_ = files_.Path("standin.log");
};

TEST_F(HostProcessTest, TheStateOfAChangedEditIsReloadedInANewProcess) {
  const HostRun edit = Run("transition init edit", "set 6d61676978");
  EXPECT_TRUE(HasLine(edit.output, "set-host hr=0x00000000"));
  EXPECT_TRUE(HasLine(edit.output, "edit hr=0x00000000"));
  // Generation 1, the project "magix", the plug-in's own GUI state.
  const std::string stored = "saved bytes=01000000" "05000000" "6d61676978" "08000000" "0100000000000000";
  EXPECT_TRUE(HasLine(edit.output, stored));
  EXPECT_TRUE(HasLine(edit.log, "Ql_Slie_i host=16"));
  // The last effect gave the library back; the server may be unloaded.
  EXPECT_TRUE(HasLine(edit.output, "can-unload hr=0x00000000"));
  EXPECT_TRUE(HasLine(edit.output, "unloaded support-library-loaded=0"));

  const HostRun render = Run("transition init render");
  EXPECT_TRUE(HasLine(render.output, "render hr=0x00000000"));
  const std::vector<std::string> loads = dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("6d61676978", dssupport_standin::Field(loads[0], "bytes"));
  EXPECT_TRUE(dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hi").empty());

  // An edit that changes nothing leaves the stored state as it was.
  const HostRun unchanged = Run("transition init edit", "frame 0 0");
  EXPECT_TRUE(HasLine(unchanged.output, "edit hr=0x00000001"));
  EXPECT_TRUE(HasLine(unchanged.output, stored));
}

TEST_F(HostProcessTest, WithoutTheSupportLibraryTheEffectCannotInitialise) {
  QlRegistrySetup missing;  // no values while the child runs
  const HostRun run = Run("filter init render edit", "set 01");
  EXPECT_TRUE(HasLine(run.output, "init hr=0x80004005"));
  EXPECT_TRUE(HasLine(run.output, "render hr=0x80004005"));
  EXPECT_TRUE(HasLine(run.output, "edit hr=0x80004001"));
  EXPECT_TRUE(HasLine(run.output, "saved bytes="));
  EXPECT_TRUE(run.log.empty());
}

}  // namespace
