// The bundle in processes of their own, as a host starts them: the test host
// program loads it and keeps the instance's parameters in a file between
// runs, with the stand-in's log written to a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/testing/host_process.h"
#include "standin/picture.h"

namespace {

class OfxProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string base = std::string(temp) + "ofx-" + std::to_string(GetCurrentProcessId()) + "-";
    state_ = base + "state.txt";
    log_ = base + "standin.log";
    DeleteFileA(state_.c_str());
  }
  void TearDown() override {
    DeleteFileA(state_.c_str());
    DeleteFileA(log_.c_str());
  }

  std::vector<std::string> Run(const std::string& arguments, const std::string& script = "") {
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", log_.c_str());
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", script.empty() ? nullptr : script.c_str());
    const std::string command = "\"" + dssupport_standin::WindowsPath(OFX_TEST_HOST_PATH) + "\" \"" +
                                dssupport_standin::WindowsPath(OFX_BUNDLE_PATH) + "\" \"" + state_ + "\" " +
                                arguments;
    const plugins_testing::ChildRun child = plugins_testing::RunChildProcess(command);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", nullptr);
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(0u, child.exitCode);
    return child.output;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::string state_;
  std::string log_;
};

TEST_F(OfxProcessTest, HostListsThePlugInAndKeepsTheEditedProjectBetweenRuns) {
  std::vector<std::string> out = Run("transition describe");
  EXPECT_TRUE(Has(out, "plugin com.Korval:Mirelanta 1.0 api OfxImageEffectPluginAPI 1 count 1"));
  EXPECT_TRUE(Has(out, "context OfxImageEffectContextFilter"));
  EXPECT_TRUE(Has(out, "context OfxImageEffectContextTransition"));
  EXPECT_TRUE(Has(out, "clip SourceTo"));
  EXPECT_TRUE(Has(out, "param OfxParamTypeDouble Transition"));

  out = Run("filter edit render", "set 6b6570");
  EXPECT_TRUE(Has(out, "edit 0"));
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& line) {
    return line.rfind("render 0 out ", 0) == 0;
  })) << "the render succeeded";
  const std::vector<std::string> state = plugins_testing::FileLines(state_);
  EXPECT_TRUE(Has(state, "StreamParam=a2Vw")) << "Base64 of 6b 65 70";
  EXPECT_TRUE(Has(state, "StreamModifyParam=1"));

  // A new process renders the stored project.
  Run("filter render");
  const std::vector<std::string> log = plugins_testing::FileLines(log_);
  const auto loaded = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("Ql_ObtainPrj_hai", 0) == 0;
  });
  ASSERT_NE(log.end(), loaded);
  EXPECT_NE(std::string::npos, loaded->find("bytes=6b6570 -> 1")) << *loaded;
}

// The host program runs the whole strict run in a process of its own, as the
// demonstration and the deployed medium's checks could.
TEST_F(OfxProcessTest, ProgramRunsTheStrictHostsWholeRun) {
  const std::vector<std::string> out = Run("transition conformance");
  EXPECT_TRUE(Has(out, "conformance 104 renders on 4 threads, 0 failures"));
  EXPECT_FALSE(std::any_of(out.begin(), out.end(), [](const std::string& line) { return line.rfind("FAIL", 0) == 0; }));
}

// A fault that no guard of the plug-in catches reaches the host's guard
// around the action: a failure named after the action, and the exit code
// says so.
TEST_F(OfxProcessTest, FaultReachingTheHostsGuardFailsTheAction) {
  const std::string command = "\"" + dssupport_standin::WindowsPath(OFX_TEST_HOST_PATH) + "\" \"" +
                              dssupport_standin::WindowsPath(OFX_FAULTY_PLUGIN_PATH) + "\" \"" + state_ +
                              "\" filter render";
  const plugins_testing::ChildRun child = plugins_testing::RunChildProcess(command);
  EXPECT_FALSE(child.timedOut);
  EXPECT_EQ(7u, child.exitCode);
  EXPECT_TRUE(Has(child.output, "FAIL OfxImageEffectActionRender: fault 0xc0000005 reached the host"));
  EXPECT_TRUE(std::any_of(child.output.begin(), child.output.end(),
                          [](const std::string& line) { return line.rfind("render 2 out ", 0) == 0; }));
}

// The host's picture options, as a demonstration uses them: the source frame
// is the picture of a PNG file and the rendered frame is written as one, rows
// and colours where they were (the stand-in's render inverts every byte).
TEST_F(OfxProcessTest, RendersAPictureFileIntoAPictureFile) {
  const std::string input = state_ + ".in.png";
  const std::string output = state_ + ".out.png";
  const standin::Picture picture = standin::TestPicture(37, 11);
  ASSERT_TRUE(standin::WritePng(input, picture));
  const std::vector<std::string> out = Run("filter input=" + input + " render output=" + output);
  EXPECT_TRUE(Has(out, "input 37x11"));
  EXPECT_TRUE(Has(out, "output written"));
  standin::Picture rendered;
  ASSERT_TRUE(standin::ReadPng(output, &rendered));
  DeleteFileA(input.c_str());
  DeleteFileA(output.c_str());
  EXPECT_EQ(37, rendered.width);
  EXPECT_EQ(11, rendered.height);
  std::vector<uint8_t> inverted = picture.rgb;
  for (uint8_t& byte : inverted) byte = static_cast<uint8_t>(255 - byte);
  EXPECT_TRUE(inverted == rendered.rgb) << "the output is the inverted picture, top row first";
}

}  // namespace
