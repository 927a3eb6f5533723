#include "qllib/entry_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/outside_call.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"
#include "rtfx_host/test_host.h"

namespace {

// The guards here need no crash report: the fault is the test's own.
class EntryFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = seh_ns::SetEntryFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
  }
  void TearDown() override { seh_ns::SetEntryFilter(previous_); }

  // Whether another thread gets the lock within `milliseconds`.
  static bool FreeElsewhere(T_EntryLock& lock, DWORD milliseconds = 0) {
    bool entered = false;
    std::thread([&] {
      entered = lock.TryEnter(milliseconds);
      if (entered) lock.Leave();
    }).join();
    return entered;
  }

  seh_ns::ExceptionFilter previous_ = nullptr;
};

__attribute__((noinline)) void Fault() { *static_cast<volatile int*>(nullptr) = 1; }
// The host's C++ exception, as its compiler raises it.
__attribute__((noinline)) void Raise() { plugins_testing::raised_detail::RaisingOperation(); }

// A fault with levels entered inside the entry answers the entry's failure
// code and leaves exactly those levels: the ones the thread held before the
// entry stay held, and once they are left another thread gets the lock.
TEST_F(EntryFrameTest, AFaultLeavesTheLevelsTheEntryTookAndAnswersItsCode) {
  for (T_EntryLock::Kind kind : {T_EntryLock::kCriticalSection, T_EntryLock::kMutex}) {
    SCOPED_TRACE(kind);
    T_EntryLock lock(kind);
    rtfx_host::DebugCapture capture;
    lock.Enter();
    const int answer = GuardedEntry(
        lock, -7,
        [&]() -> int {
          lock.Enter();
          lock.Enter();
          Fault();
          return 0;
        },
        "\aRender Exception\n");
    EXPECT_EQ(-7, answer);
    EXPECT_EQ(1, lock.Depth());
    EXPECT_FALSE(FreeElsewhere(lock));
    lock.Leave();
    lock.Leave();  // one too many is ignored
    EXPECT_EQ(0, lock.Depth());
    EXPECT_TRUE(FreeElsewhere(lock));
    const std::vector<std::string> texts = capture.texts();
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "\aRender Exception\n"));
    // Work that returns answers its own result and logs nothing.
    capture.Clear();
    EXPECT_EQ(S_FALSE, GuardedEntry(lock, E_FAIL, [] { return S_FALSE; }, "\aRender Exception\n"));
    EXPECT_TRUE(capture.texts().empty());
  }
}

// A host's C++ exception that the work's own code lets pass ends the entry
// as its failure, not as a fault: the levels the work took are left, the
// fault path (crash report, fault line) is not taken.
TEST_F(EntryFrameTest, AHostExceptionTheWorkLetsPassAnswersTheFailureWithoutAFault) {
  T_EntryLock lock(T_EntryLock::kMutex);
  rtfx_host::DebugCapture capture;
  int faults = 0;
  const int answer = GuardedEntryWith(
      lock, -7,
      [&]() -> int {
        lock.Enter();
        T_EntryLockScope scope(lock);
        seh_ns::CallOutside([] { Raise(); });
        return 0;
      },
      [&] { ++faults; });
  EXPECT_EQ(-7, answer);
  EXPECT_EQ(0, faults);
  EXPECT_EQ(0, lock.Depth());
  EXPECT_TRUE(FreeElsewhere(lock));
  const std::vector<std::string> texts = capture.texts();
  EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "Mirelanta: host C++ exception\n"));
}

// Our own C++ exception that the work lets pass (memory that cannot be had,
// a length out of range, anything thrown) is no fault either: with the crash
// reporter behind the guard, as the plug-ins ship, every entry answers its
// failure code, the levels the work took are left, no report and no dump is
// written, and the process lives on well past the reporter's nine reports.
TEST(EntryFrameOwnExceptions, AnswerTheFailureWithoutAReport) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  FILETIME started;
  GetSystemTimeAsFileTime(&started);
  const int dumps = plugins_testing::CrashDumpsSince("plugins_qllib_tests", started);
  struct Thrown {};
  void (*const throwers[])() = {
      [] { static_cast<void>(::operator new(size_t{1} << 62)); },  // a real allocation failure
      [] {
        std::vector<char> bytes;
        bytes.reserve(bytes.max_size() + 1);  // std::length_error
      },
      [] { throw std::bad_alloc(); },
      [] { throw 7; },
      [] { throw Thrown(); },
  };
  T_EntryLock lock(T_EntryLock::kMutex);
  rtfx_host::DebugCapture capture;
  int faults = 0;
  for (int call = 0; call < 20; ++call) {
    for (void (*thrower)() : throwers) {
      const int answer = GuardedEntryWith(
          lock, -7,
          [&]() -> int {
            lock.Enter();
            T_EntryLockScope scope(lock);
            thrower();
            return 0;
          },
          [&] { ++faults; });
      EXPECT_EQ(-7, answer);
      EXPECT_EQ(0, lock.Depth());
    }
    // The logging form too.
    EXPECT_EQ(E_FAIL, GuardedEntry(lock, E_FAIL, []() -> HRESULT { throw std::bad_alloc(); }, "\aRender Exception\n"));
  }
  EXPECT_EQ(0, faults);
  bool entered = false;
  std::thread([&] {
    entered = lock.TryEnter(0);
    if (entered) lock.Leave();
  }).join();
  EXPECT_TRUE(entered);
  const std::vector<std::string> texts = capture.texts();
  EXPECT_EQ(20 * 6, std::count(texts.begin(), texts.end(), "Mirelanta: C++ exception\n"));
  EXPECT_EQ(0, std::count(texts.begin(), texts.end(), "\aRender Exception\n"));
  EXPECT_EQ(dumps, plugins_testing::CrashDumpsSince("plugins_qllib_tests", started));
}

// A bounded enter gives up while another thread holds the lock, and gets it
// once the holder is gone; a mutex whose holder ended without leaving it is
// taken over.
TEST_F(EntryFrameTest, ABoundedEnterWaitsOnlyWhileTheLockIsHeld) {
  for (T_EntryLock::Kind kind : {T_EntryLock::kCriticalSection, T_EntryLock::kMutex}) {
    SCOPED_TRACE(kind);
    T_EntryLock lock(kind);
    lock.Enter();
    EXPECT_FALSE(FreeElsewhere(lock, 30));
    lock.Leave();
    EXPECT_TRUE(FreeElsewhere(lock, 30));
  }
  T_EntryLock mutex(T_EntryLock::kMutex);
  std::thread([&] { mutex.Enter(); }).join();
  EXPECT_TRUE(mutex.TryEnter(1000));
  mutex.Leave();
}

// A deferred lock that was never made locks nothing, and every enter succeeds.
TEST_F(EntryFrameTest, ALockNotMadeLocksNothing) {
  T_EntryLock lock(T_EntryLock::kDeferred);
  EXPECT_FALSE(lock.made());
  EXPECT_TRUE(lock.TryEnter(0));
  lock.Leave();
  ASSERT_TRUE(lock.Make());
  EXPECT_TRUE(FreeElsewhere(lock));
  lock.Free();
  EXPECT_FALSE(lock.made());
}

}  // namespace
