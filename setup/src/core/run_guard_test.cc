// One setup run at a time: the guard as runs meet it. A mutex belongs to a
// thread, so each run here is a thread of its own.
#include "setup/run_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace setup_ns {
namespace {

using Outcome = RunGuard::Outcome;

std::string GuardName() { return RunGuardName("Korval", ("guard-test-" + std::to_string(GetCurrentProcessId())).c_str()); }

// A run on a thread of its own: takes the guard at once and holds it until
// told to end, or ends without giving it up (a crash leaves it so).
class RunOnThread {
 public:
  explicit RunOnThread(bool give_up = true) : give_up_(give_up) {
    thread_ = std::thread([this] {
      auto guard = std::make_unique<RunGuard>(GuardName());
      outcome_ = guard->Take();
      taken_ = true;
      while (!end_) Sleep(5);
      // As a crash ends it: the thread goes with the mutex still its own
      // (abandoned), the guard's handle left open.
      if (!give_up_) static_cast<void>(guard.release());
    });
    while (!taken_) Sleep(5);
  }
  ~RunOnThread() { End(); }
  void End() {
    end_ = true;
    if (thread_.joinable()) thread_.join();
  }
  Outcome outcome() const { return outcome_; }

 private:
  bool give_up_;
  std::thread thread_;
  std::atomic<bool> taken_{false};
  std::atomic<bool> end_{false};
  std::atomic<Outcome> outcome_{Outcome::kUnavailable};
};

TEST(RunGuard, NameIsMachineWideAndHasNoFolders) {
  EXPECT_EQ("Global\\Korval-Mirelanta-setup", RunGuardName("Korval", "Mirelanta"));
  EXPECT_EQ("Global\\Korval-a_b-setup", RunGuardName("Korval", "a\\b"));
}

// The first run holds it; a second only tries and is refused, also while
// the first is in a wait of its own; once the first has ended, given up or
// not (a crash), the next takes it.
TEST(RunGuard, OneRunAtATime) {
  struct Case {
    const char* what;
    bool gives_up;
  };
  for (const Case& c : {Case{"ended", true}, Case{"crashed", false}}) {
    SCOPED_TRACE(c.what);
    RunOnThread first(c.gives_up);
    EXPECT_EQ(Outcome::kHeld, first.outcome());
    {
      RunOnThread second;
      EXPECT_EQ(Outcome::kBusy, second.outcome());
    }
    first.End();
    RunOnThread next;
    EXPECT_EQ(Outcome::kHeld, next.outcome());
  }
}

// The holder hands the guard over to the program it starts: that program
// gets it, no third run does meanwhile, and the name of the handover is
// gone from the environment the moment it was read.
TEST(RunGuard, HandoverGoesToTheStartedProgramAlone) {
  RunGuard holder(GuardName());
  ASSERT_EQ(Outcome::kHeld, holder.Take());
  std::atomic<Outcome> started_outcome{Outcome::kUnavailable};
  std::atomic<bool> end{false};
  // Set when the started program has ended.
  const T_Handle ended(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::thread started;
  {
    RunGuardHandover handover(&holder);
    char name[128] = "";
    ASSERT_NE(0u, GetEnvironmentVariableA(kRunGuardHandoverVariable, name, sizeof(name)));
    started = std::thread([&] {
      RunGuard guard(GuardName());
      started_outcome = guard.Take();
      // Without the guard it is of no more use: it ends, and says so.
      if (started_outcome != Outcome::kHeld) SetEvent(ended.get());
      while (!end) Sleep(5);
    });
    EXPECT_TRUE(handover.Complete(ended.get()));
  }
  EXPECT_FALSE(holder.held());
  EXPECT_EQ(0u, GetEnvironmentVariableA(kRunGuardHandoverVariable, nullptr, 0));
  for (int i = 0; i < 400 && started_outcome == Outcome::kUnavailable; ++i) Sleep(5);
  EXPECT_EQ(Outcome::kHeld, started_outcome.load());
  {
    RunOnThread third;
    EXPECT_EQ(Outcome::kBusy, third.outcome());
  }
  end = true;
  started.join();
}

// A program that ends before it waits (a command line it refused) takes
// nothing: the holder keeps the guard. A handover named in the environment
// that no holder made gives a run no right to wait.
TEST(RunGuard, NoHandoverWithoutAWaitingProgram) {
  RunGuard holder(GuardName());
  ASSERT_EQ(Outcome::kHeld, holder.Take());
  {
    RunGuardHandover handover(&holder);
    // The started program's end, already come.
    const T_Handle ended(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    EXPECT_FALSE(handover.Complete(ended.get()));
    EXPECT_EQ(0u, GetEnvironmentVariableA(kRunGuardHandoverVariable, nullptr, 0));
  }
  EXPECT_TRUE(holder.held());
  SetEnvironmentVariableA(kRunGuardHandoverVariable, "Local\\korval-setup-handover-nobody");
  RunOnThread other;
  EXPECT_EQ(Outcome::kBusy, other.outcome());
  EXPECT_EQ(0u, GetEnvironmentVariableA(kRunGuardHandoverVariable, nullptr, 0));
}

}  // namespace
}  // namespace setup_ns
