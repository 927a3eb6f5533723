// The plug-in in processes of its own, as the host starts it: the test host
// program loads it, renders a frame of two field calls on two threads, edits,
// and keeps the settings block in a file between runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "plugins/edius/edius_test_env.h"
#include "plugins/testing/host_process.h"

namespace edius_test {
namespace {

using plugins_testing::HasLine;
using plugins_testing::StandinHostRun;

// The runs of one test share a store and a log path, so what a second Run finds of the first is
// what that process left on disk.
class HostProcessTest : public ::testing::Test {
 protected:
  StandinHostRun Run(const std::string& arguments, const std::string& script = "") {
    // Program, plug-in and store are each quoted, so a path with spaces stays one argument. The
    // rest is left unquoted so that "transition render" arrives as two.
    const std::string command = "\"" + dssupport_standin::WindowsPath(EDIUS_TEST_HOST_PATH) + "\" \"" +
                                PluginPath() + "\" \"" + store_ + "\" " + arguments;
    return plugins_testing::RunHostWithStandin(command, log_, script);
  }

  // Declared before the two paths: members are initialised in this order, and both ask files_ for
  // theirs.
  plugins_testing::TempFiles files_{"edius"};
  const std::string store_ = files_.Path("settings.bin");
  const std::string log_ = files_.Path("standin.log");
};

TEST_F(HostProcessTest, StartupRegistersBothEffectsAndAFrameRendersOnce) {
  const StandinHostRun run = Run("transition render");
  EXPECT_EQ(0u, run.exitCode);
  EXPECT_TRUE(HasLine(run.output, "startup=1"));
  EXPECT_TRUE(HasLine(run.output, "host: register type=4 Korval Mirelanta Transition"));
  EXPECT_TRUE(HasLine(run.output, "host: register type=1 Korval Mirelanta Filter"));
  EXPECT_TRUE(HasLine(run.output, "render 0x00000000 0x00000000 0x00000000"));
  EXPECT_TRUE(HasLine(run.output, "output rows=efefefefefefefef,efefefefefefefef"));
  // Startup binds and gives its use back; the effect binds again.
  ASSERT_LE(6u, run.log.size());
  // The size assertion comes first because begin() + 6 is not valid on a shorter log.
  EXPECT_EQ((std::vector<std::string>{"Ql_Version -> 1", "Ql_Version -> 1", "Ql_SetV_iai key=1 value=4 size=4",
                                      "Ql_SetV_iai key=3 value=400 size=4", "Ql_SetV_iai key=2 value=1 size=4",
                                      "Ql_Slie_i host=9"}),
            std::vector<std::string>(run.log.begin(), run.log.begin() + 6));
  // The two field calls share this one pass; a render per call would log two.
  EXPECT_EQ(1u, dssupport_standin::LinesOf(run.log, "Ql_Render_hi").size());
  EXPECT_TRUE(HasLine(run.output, "shutdown=1"));
  EXPECT_TRUE(HasLine(run.output, "unloaded support-library-loaded=0"));
}

TEST_F(HostProcessTest, TheSettingsBlockKeepsTheProjectAcrossProcesses) {
  const StandinHostRun edit = Run("filter edit", "set 70726f6a656374; notify 1 0");
  EXPECT_TRUE(HasLine(edit.output, "edit=0x00000000"));
  EXPECT_TRUE(HasLine(edit.output, "host: project-changed context=42"));
  EXPECT_TRUE(HasLine(edit.output, "save=0x00000000 bytes=315"));

  const StandinHostRun render = Run("filter render");
  EXPECT_TRUE(HasLine(render.output, "loaded bytes=315"));
  EXPECT_TRUE(HasLine(render.output, "render 0x00000000 0x00000000 0x00000000"));
  // A new process has only the block to go by, so these seven bytes can have come only from the
  // file the first run saved.
  const std::vector<std::string> loads = dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("70726f6a656374", dssupport_standin::Field(loads[0], "bytes"));
  EXPECT_TRUE(HasLine(render.output, "save=0x00000000 bytes=315"));
}

TEST_F(HostProcessTest, WithoutTheSupportLibraryStartupFails) {
  // A named object, not a temporary: it lives to the end of the test and so outlasts the child.
  QlRegistrySetup missing;  // no values while the child runs
  const StandinHostRun run = Run("filter render");
  EXPECT_TRUE(HasLine(run.output, "startup=0"));
  EXPECT_TRUE(run.log.empty());
}

}  // namespace
}  // namespace edius_test
