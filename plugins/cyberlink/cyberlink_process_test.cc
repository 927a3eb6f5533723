// The module in processes of their own, as the editor starts them: the test
// host program loads it, keeps the current bin and the keyframes in a file
// between runs and unloads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/testing/time_limits.h"
#include "dssupport/standin_client.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "plugins/testing/host_process.h"

namespace {

using plugins_testing::HasLine;
using HostRun = plugins_testing::StandinHostRun;

class HostProcessTest : public ::testing::Test {
 protected:
  HostRun Run(const std::string& arguments, const std::string& script = "",
              const std::function<void(DWORD)>& whileRunning = nullptr) {
    const std::string command = "\"" + dssupport_standin::WindowsPath(CYBERLINK_TEST_HOST_PATH) + "\" \"" +
                                dssupport_standin::WindowsPath(CYBERLINK_PLUGIN_PATH) + "\" \"" + store_ + "\" " +
                                arguments;
    const HostRun run = plugins_testing::RunHostWithStandin(command, log_, script, whileRunning);
    EXPECT_EQ(0u, run.exitCode);
    return run;
  }

  plugins_testing::TempFiles files_{"cyberlink"};
  const std::string store_ = files_.Path("project.txt");
  const std::string log_ = files_.Path("standin.log");
};

TEST_F(HostProcessTest, TheKeyframesOfAChangedEditAreReloadedInANewProcess) {
  const HostRun edit = Run("filter create keyframes=2 edit", "set 6379626572");
  EXPECT_TRUE(HasLine(edit.output, "create hr=0x00000000"));
  EXPECT_TRUE(HasLine(edit.output, "edit hr=0x00000000"));
  EXPECT_TRUE(HasLine(edit.output, "changed=1"));
  EXPECT_TRUE(HasLine(edit.output, "keyframe 100 size=13"));
  EXPECT_TRUE(HasLine(edit.output, "keyframe 200 size=13"));
  ASSERT_LE(4u, edit.log.size());
  const std::vector<std::string> settings(edit.log.begin(), edit.log.begin() + 5);
  const std::vector<std::string> expected = {"Ql_Version -> 1", "Ql_SetV_iai key=1 value=4 size=4",
                                             "Ql_SetV_iai key=3 value=400 size=4",
                                             "Ql_SetV_iai key=2 value=1 size=4", "Ql_Slie_i host=7"};
  EXPECT_EQ(expected, settings);
  // The module keeps the library until it is unloaded itself.
  EXPECT_TRUE(HasLine(edit.output, "unloaded support-library-loaded=0"));

  // The host's next run renders from the values it stored (a stored effect
  // is not created again: that would give it the empty default bin).
  const HostRun render = Run("filter render");
  EXPECT_TRUE(HasLine(render.output, "loaded project=cyber keyframes=2"));
  EXPECT_TRUE(HasLine(render.output, "render hr=0x00000000"));
  EXPECT_EQ("6379626572",
            dssupport_standin::Field(dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai").at(0), "bytes"));
}

TEST_F(HostProcessTest, AStoredBinIsRenderedInANewProcessAndAnUnchangedEditKeepsIt) {
  const HostRun edit = Run("transition create edit", "set 6379626572");
  EXPECT_TRUE(HasLine(edit.output, "saved project=cyber keyframes=0"));

  const HostRun render = Run("transition render");
  EXPECT_TRUE(HasLine(render.output, "loaded project=cyber keyframes=0"));
  EXPECT_TRUE(HasLine(render.output, "render hr=0x00000000"));
  const std::vector<std::string> loads = dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("6379626572", dssupport_standin::Field(loads[0], "bytes"));

  const HostRun unchanged = Run("transition edit", "frame 0 0");
  EXPECT_TRUE(HasLine(unchanged.output, "edit hr=0x00000000"));
  EXPECT_TRUE(HasLine(unchanged.output, "changed=0"));
  EXPECT_TRUE(HasLine(unchanged.output, "saved project=cyber keyframes=0"));
}

// Answers every box the child shows with OK until it ends; collects the
// boxes' texts.
std::vector<std::string> AnswerBoxes(DWORD processId) {
  std::vector<std::string> texts;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < test_limits::kChildRunMs && WaitForSingleObject(process, 50) == WAIT_TIMEOUT) {
    HWND box = FindWindowA(nullptr, "Mirelanta 4.0 Plug-in");
    if (!box) continue;
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    texts.push_back(text);
    SendMessageA(box, WM_COMMAND, IDOK, 0);
  }
  if (process) CloseHandle(process);
  return texts;
}

TEST_F(HostProcessTest, AMissingSupportLibraryIsToldByABoxAtEveryAttempt) {
  QlRegistrySetup missing;  // no values while the child runs
  std::vector<std::string> boxes;
  const HostRun run = Run("filter create render", "", [&](DWORD id) { boxes = AnswerBoxes(id); });
  EXPECT_TRUE(HasLine(run.output, "create hr=0x8007000e"));
  EXPECT_TRUE(HasLine(run.output, "render hr=0x8007000e"));
  EXPECT_TRUE(run.log.empty());
  // The create (which stops at its failed instance) and the render each try again.
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(0u, boxes[1].find("Cannot load Mirelanta support-library.\nPlease install the new Mirelanta "
                              "ServicePack.\nFrom: "));
}

}  // namespace
