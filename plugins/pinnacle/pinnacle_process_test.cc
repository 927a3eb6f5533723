// The plug-in in processes of their own, as the host starts them: the test
// host program loads it, with the stand-in's log written to a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugins/pinnacle/testing/pinnacle_test_env.h"
#include "plugins/testing/host_process.h"
#include "standin/picture.h"

namespace {

using pinnacle_test::Environment;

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
    const std::string base = std::string(temp) + "rtfx-" + std::to_string(GetCurrentProcessId()) + "-";
    store_ = base + "params.bin";
    log_ = base + "standin.log";
    DeleteFileA(store_.c_str());
  }
  void TearDown() override {
    DeleteFileA(store_.c_str());
    DeleteFileA(log_.c_str());
  }

  // Runs the test host with the arguments after the parameter file; the
  // stand-in runs `script` as its edit.
  HostRun Run(const std::string& arguments, const std::string& script = "") {
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", log_.c_str());
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", script.empty() ? nullptr : script.c_str());
    std::string command = "\"" + dssupport_standin::WindowsPath(RTFX_TEST_HOST_PATH) + "\" \"" +
                          dssupport_standin::WindowsPath(PINNACLE_PLUGIN_PATH) + "\" \"" + store_ + "\" " + arguments;
    const plugins_testing::ChildRun child = plugins_testing::RunChildProcess(command);
    EXPECT_FALSE(child.timedOut) << "the host ran over its time and was ended";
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

TEST_F(HostProcessTest, NewProcessBindsSendsTheSettingsAndRendersBothKinds) {
  for (const char* kind : {"filter", "transition"}) {
    SCOPED_TRACE(kind);
    const HostRun run = Run(std::string(kind) + " create render");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(Has(run.output, "create hr=0x00000000"));
    EXPECT_TRUE(Has(run.output, "render hr=0x00000000"));
    ASSERT_LE(5u, run.log.size());
    const std::vector<std::string> start(run.log.begin(), run.log.begin() + 5);
    const std::vector<std::string> expected = {"Ql_Version -> 1", "Ql_SetV_iai key=1 value=4 size=4",
                                               "Ql_SetV_iai key=3 value=400 size=4",
                                               "Ql_SetV_iai key=2 value=1 size=4", "Ql_Slie_i host=1"};
    EXPECT_EQ(expected, start);
    EXPECT_EQ(std::string(kind) == "filter" ? "2" : "1",
              dssupport_standin::Field(dssupport_standin::LinesOf(run.log, "Ql_Render_h").at(0), "kind"));
    // Unloading the plug-in unloads the support library it loaded.
    EXPECT_TRUE(Has(run.output, "unloaded support-library-loaded=0"));
  }
}

TEST_F(HostProcessTest, StoredParametersRestoreTheProjectInANewProcess) {
  const HostRun edit = Run("transition edit", "frame 1 2; set 70726f6a6563742d31");
  EXPECT_TRUE(Has(edit.output, "edit hr=0x00000000"));
  EXPECT_TRUE(Has(edit.output, "saved touch=1 bytes=9"));

  const HostRun render = Run("transition render");
  EXPECT_TRUE(Has(render.output, "loaded touch=1 bytes=9"));
  EXPECT_TRUE(Has(render.output, "render hr=0x00000000"));
  const std::vector<std::string> loads = dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("70726f6a6563742d31", dssupport_standin::Field(loads[0], "bytes"));
  EXPECT_TRUE(dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hi").empty());

  // A second edit that changes nothing keeps the stored project and touch.
  const HostRun unchanged = Run("transition edit", "frame 0 0");
  EXPECT_TRUE(Has(unchanged.output, "edit hr=0x80004005"));
  EXPECT_TRUE(Has(unchanged.output, "saved touch=1 bytes=9"));
}

// An effect the user never edited stores touch 0 and no bytes: its default
// project is loaded once, not again for every frame.
TEST_F(HostProcessTest, ANeverEditedEffectLoadsItsDefaultProjectOnce) {
  const HostRun run = Run("filter create render render render");
  EXPECT_EQ(3u, dssupport_standin::LinesOf(run.log, "Ql_Render_h").size());
  EXPECT_EQ(1u, dssupport_standin::LinesOf(run.log, "Ql_ObtainPrj_hi").size());
  EXPECT_TRUE(dssupport_standin::LinesOf(run.log, "Ql_ObtainPrj_hai").empty());
}

TEST_F(HostProcessTest, WithoutTheSupportLibraryNothingIsRenderedOrStored) {
  {
    rtfx_host::HostParams params;
    params.Set(3, "abc");
    ASSERT_TRUE(params.Save(store_));
  }
  QlRegistrySetup missing;  // no values while the child runs
  const HostRun run = Run("filter create render edit", "set 01");
  EXPECT_TRUE(Has(run.output, "create hr=0x00000000"));
  EXPECT_TRUE(Has(run.output, "render hr=0x80004005"));
  EXPECT_TRUE(Has(run.output, "edit hr=0x80004005"));
  EXPECT_TRUE(Has(run.output, "saved touch=3 bytes=3"));
  EXPECT_TRUE(Has(run.output, "debug: \aT_QlLib::Open OpenQlSupportLibrary failed"));
  EXPECT_TRUE(Has(run.output, "debug: \aT_Ql::OpenProject Error: OpenHandle() failed"));
  EXPECT_TRUE(Has(run.output, "debug: \aT_UI::DoModal Error: OpenHandle() failed"));
  EXPECT_TRUE(run.log.empty());
}

// The host's picture options, as a demonstration uses them: the source frame
// is the picture of a PNG file and the rendered frame is written as one, rows
// and colours where they were (the stand-in's render inverts every byte).
TEST_F(HostProcessTest, RendersAPictureFileIntoAPictureFile) {
  const std::string input = store_ + ".in.png";
  const std::string output = store_ + ".out.png";
  const standin::Picture picture = standin::TestPicture(37, 11);
  ASSERT_TRUE(standin::WritePng(input, picture));
  const HostRun run = Run("filter create render input=" + input + " output=" + output);
  EXPECT_EQ(0u, run.exitCode);
  EXPECT_TRUE(Has(run.output, "render hr=0x00000000"));
  EXPECT_TRUE(Has(run.output, "output written"));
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
