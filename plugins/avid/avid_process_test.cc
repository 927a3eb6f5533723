// The plug-in in processes of its own, as the host starts them: the test host
// program loads it and keeps the effect's parameters in a file between runs,
// with the stand-in's log written to a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/avid/avid_test_env.h"
#include "plugins/testing/host_process.h"

namespace {

struct HostRun {
  std::vector<std::string> output;  // the host's lines
  std::vector<std::string> log;     // the stand-in's lines
};

class AvidProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string base = std::string(temp) + "avx2-" + std::to_string(GetCurrentProcessId()) + "-";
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
    std::string command = "\"" + dssupport_standin::WindowsPath(AVX2_TEST_HOST_PATH) + "\" \"" +
                          avid_test::PluginPath() + "\" \"" + store_ + "\" " + arguments;
    const plugins_testing::ChildRun child = plugins_testing::RunChildProcess(command);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("DSSUPPORT_STANDIN_SCRIPT", nullptr);
    EXPECT_FALSE(child.timedOut) << "the host ran over its time and was ended";
    HostRun run;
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

// The stored parameters in the order of their identifier texts: "DataID",
// "data", "ID".
constexpr char kDataId[] = "{6AFC575A-952E-4F05-B8A3-FE4431E7D0CB}=";
constexpr char kData[] = "{C00CEEA4-FE0B-4D91-BB98-C0540D97944D}=";

TEST_F(AvidProcessTest, NewProcessRegistersBindsAndRendersBothKinds) {
  for (const char* kind : {"filter", "transition"}) {
    SCOPED_TRACE(kind);
    const HostRun run = Run(std::string(kind) + " init render");
    EXPECT_TRUE(Has(run.output, "register=0x00000000"));
    EXPECT_TRUE(Has(run.output, "create=0x00000000"));
    EXPECT_TRUE(Has(run.output, "render=0x00000000"));
    ASSERT_LE(5u, run.log.size());
    const std::vector<std::string> start(run.log.begin(), run.log.begin() + 5);
    EXPECT_EQ((std::vector<std::string>{"Ql_Version -> 1", "Ql_SetV_iai key=1 value=4 size=4",
                                        "Ql_SetV_iai key=3 value=400 size=4", "Ql_SetV_iai key=2 value=1 size=4",
                                        "Ql_Slie_i host=11"}),
              start);
    EXPECT_EQ(std::string(kind) == "filter" ? "2" : "1",
              dssupport_standin::Field(dssupport_standin::LinesOf(run.log, "Ql_Render_h").at(0), "kind"));
    // The released objects gave their uses back: no object keeps the plug-in.
    EXPECT_TRUE(Has(run.output, "release=0x00000000"));
    EXPECT_TRUE(Has(run.output, "unloaded support-library-loaded=0"));
  }
}

TEST_F(AvidProcessTest, ParametersKeepTheProjectAcrossAReload) {
  const HostRun edit = Run("transition edit", "set 70726f6a656374");
  EXPECT_TRUE(Has(edit.output, "edit=0x00000000"));
  ASSERT_FALSE(edit.output.empty());
  const std::string saved = edit.output[edit.output.size() - 3];
  EXPECT_NE(std::string::npos, saved.find(std::string(kDataId) + "02000000")) << saved;
  EXPECT_NE(std::string::npos, saved.find(std::string(kData) + "70726f6a656374")) << saved;
  EXPECT_EQ(std::string::npos, saved.find("=00000000000000000000000000000000")) << saved;

  const HostRun render = Run("transition init render");
  ASSERT_FALSE(render.output.empty());
  EXPECT_NE(std::string::npos, render.output[2].find("loaded"));
  EXPECT_EQ(saved.substr(5), render.output[2].substr(6));
  EXPECT_TRUE(Has(render.output, "render=0x00000000"));
  const std::vector<std::string> loads = dssupport_standin::LinesOf(render.log, "Ql_ObtainPrj_hai");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("70726f6a656374", dssupport_standin::Field(loads[0], "bytes"));
}

}  // namespace
