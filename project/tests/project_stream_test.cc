// Projects saved in the data tree's stream format and loaded by a process of
// their own (project_tree_tool.exe): the tree and the generation come back,
// and an old project is repaired there.
#include <windows.h>

#include <sstream>

#include "base/handles.h"
#include "project_fixture.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"

namespace {

struct ToolRun {
  DWORD exit_code = 0;
  Lines output;
};

// Runs the tool on the stream file with its output through a pipe.
ToolRun RunTool(const std::string& file, const char* mode) {
  std::string command = std::string("\"") + PROJECT_TREE_TOOL_PATH + "\" \"" + file + "\" " + mode;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ToolRun run;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  T_Handle read(read_end);
  SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  BOOL started;
  {
    // Our end of the write side goes before reading, so the pipe ends with
    // the tool.
    T_Handle write(write_end);
    started = StartTestProcess(nullptr, &command[0], TRUE, 0, nullptr, &startup, &process);
  }
  EXPECT_TRUE(started) << GetLastError();
  std::string text;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(read.get(), block, sizeof(block), &got, nullptr) && got > 0) text.append(block, got);
  if (started) {
    T_Handle tool(process.hProcess);
    T_Handle thread(process.hThread);
    WaitForSingleObject(tool.get(), test_limits::kChildRunMs);
    GetExitCodeProcess(tool.get(), &run.exit_code);
  }
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) run.output.push_back(line);
  }
  return run;
}

class ProjectStreamTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    file_ = std::string(temp) + "project-" + std::to_string(GetCurrentProcessId()) + ".mprj";
  }
  void TearDown() override {
    DeleteFileA(file_.c_str());
    ProjectFixture::TearDown();
  }
  std::string file_;
};

TEST_F(ProjectStreamTest, ASavedProjectLoadsInANewProcess) {
  SetApplicationType(2);
  Project_Handle handle = MakeProject();
  ASSERT_NO_THROW(Project_Create_h(handle));
  ASSERT_EQ(Project_WriteGenVersion_hi(handle, Project_GenVersion()), 1);
  ASSERT_EQ(Veltra_Save_tpsss(home_, nullptr, "prj", file_.c_str(), "project"), 1) << Veltra_LastError();

  const ToolRun run = RunTool(file_, "load");
  ASSERT_EQ(run.exit_code, 0u) << testing::PrintToString(run.output);
  Lines expected = {"genversion 2"};
  for (const std::string& line : List("prj")) expected.push_back(line);
  expected.push_back("master column reached");
  EXPECT_EQ(run.output, expected);
}

// A project of generation 1 with only a part of the tree is completed when
// the new process repairs it; its generation stays the application's to
// write.
TEST_F(ProjectStreamTest, AnOldProjectIsRepairedAfterLoading) {
  Project_Handle handle = MakeProject();
  ASSERT_EQ(Project_WriteGenVersion_hi(handle, 1), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/settings"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/settings/piece"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, "prj/timeline"), 1);
  ASSERT_EQ(Veltra_Save_tpsss(home_, nullptr, "prj", file_.c_str(), "project"), 1) << Veltra_LastError();

  const ToolRun run = RunTool(file_, "repair");
  ASSERT_EQ(run.exit_code, 0u) << testing::PrintToString(run.output);
  EXPECT_EQ(
      run.output,
      Join(Join({"genversion 1", "genversion int = 1", "settings dir", "settings/piece dir"},
                project_lines::kMasterColumn),
           {"timeline dir", "timeline/settings dir", project_lines::kTimelineLink, "env dir",
            "env/.basic dir", "env/.basic/gvs string = gui.rgvs", "undo dir", "master column reached"}));
}

}  // namespace
