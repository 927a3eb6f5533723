// The child-host runner must give back a child's output and must not let a
// child that hangs hold the test program up.
#include "plugins/testing/host_process.h"
#include "base/testing/time_limits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Self() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string("\"") + path + "\"";
}

TEST(RunChildProcessTest, CollectsOutputAndExitCode) {
  const plugins_testing::ChildRun run = plugins_testing::RunChildProcess(Self() + " --child-speaks");
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 7u);
  ASSERT_EQ(run.output.size(), 2u);
  EXPECT_EQ(run.output[0], "first line");
  EXPECT_EQ(run.output[1], "second line");
}

std::string ReadyEventName(DWORD process) { return "host-process-test-ready-" + std::to_string(process); }

TEST(RunChildProcessTest, EndsAChildThatRunsOverItsTimeAndKeepsItsOutput) {
  DWORD start = 0;
  const plugins_testing::ChildRun run = plugins_testing::RunChildProcess(
      Self() + " --child-hangs", nullptr,
      [&](DWORD process) {
        // The time limit counts from the moment the child has spoken (a
        // child starts slowly on a busy machine).
        const T_Handle ready(CreateEventA(nullptr, TRUE, FALSE, ReadyEventName(process).c_str()));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready.get(), test_limits::kChildRunMs));
        start = GetTickCount();
      },
      500);
  EXPECT_LT(GetTickCount() - start, 20000u);
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(run.exitCode, 99u);
  ASSERT_EQ(run.output.size(), 1u);
  EXPECT_EQ(run.output[0], "waiting forever");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child-speaks") == 0) {
    std::printf("first line\n\nsecond line\n");
    return 7;
  }
  if (argc > 1 && std::strcmp(argv[1], "--child-hangs") == 0) {
    std::printf("waiting forever\n");
    std::fflush(stdout);
    const T_Handle ready(CreateEventA(nullptr, TRUE, FALSE, ReadyEventName(GetCurrentProcessId()).c_str()));
    SetEvent(ready.get());
    Sleep(INFINITE);
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
