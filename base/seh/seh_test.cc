#include "base/seh.h"
#include "base/export_boundary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <new>
#include <string>

#include "base/crashreport.h"
#include "base/entry_point.h"

#include "seh_fault.h"

namespace {

struct FilterLog {
  int calls = 0;
  DWORD code = 0;
};
FilterLog g_log;

LONG RecordingFilter(EXCEPTION_POINTERS* pointers) {
  ++g_log.calls;
  g_log.code = pointers->ExceptionRecord->ExceptionCode;
  return EXCEPTION_EXECUTE_HANDLER;
}

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = FilterLog(); }
  void TearDown() override { seh_ns::SetEntryFilter(nullptr); }
};

TEST_F(GuardTest, AccessViolationReachesFilterAndHandlerRuns) {
  bool afterFault = false;
  DWORD code = 0;
  bool completed = seh_ns::Guarded([&] {
    seh_test::WriteToLowMemory();
    afterFault = true;
  }, RecordingFilter, &code);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(afterFault);
  EXPECT_EQ(1, g_log.calls);
  EXPECT_EQ(0xC0000005u, g_log.code);
  EXPECT_EQ(0xC0000005u, code);
}

TEST_F(GuardTest, NormalWorkCompletesWithoutFilter) {
  int value = 0;
  DWORD code = 123;
  EXPECT_TRUE(seh_ns::Guarded([&] { value = 7; }, RecordingFilter, &code));
  EXPECT_EQ(7, value);
  EXPECT_EQ(0u, code);
  EXPECT_EQ(0, g_log.calls);
}

TEST_F(GuardTest, RaisedExceptionCodeIsPassedThrough) {
  DWORD code = 0;
  EXPECT_FALSE(seh_ns::Guarded([] { RaiseException(0xE0001234, 0, 0, nullptr); }, RecordingFilter, &code));
  EXPECT_EQ(0xE0001234u, code);
}

std::string g_report;
void CollectReport(const char* text) { g_report += text; }

TEST_F(GuardTest, EntryFilterIsTheCrashReporterUnlessReplaced) {
  // By default the crash reporter writes its report and the guard's handler runs.
  g_report.clear();
  SetCrashReportOutputRoutine(CollectReport);
  EXPECT_FALSE(seh_ns::Guarded([] { seh_test::WriteToLowMemory(); }));
  SetCrashReportOutputRoutine(nullptr);
  EXPECT_EQ(0, g_log.calls);
  EXPECT_NE(std::string::npos, g_report.find("Exception ACCESS_VIOLATION write to 0x000000010"))
      << g_report;
  EXPECT_NE(std::string::npos, g_report.find("### Crash-Thread 0x")) << g_report;
  // The first report of the process writes its dump (this case is the only
  // one here that reports; run again in the same process it writes none);
  // this test leaves none behind.
  static bool first_report = true;
  const std::string head = "Write Dump-File: ";
  const size_t at = g_report.find(head);
  if (first_report) {
    first_report = false;
    ASSERT_NE(std::string::npos, at) << g_report;
    const std::string dump = g_report.substr(at + head.size(), g_report.find('\n', at) - at - head.size());
    EXPECT_TRUE(DeleteFileA(dump.c_str())) << dump;
  } else {
    EXPECT_EQ(std::string::npos, at) << "a second dump in one process";
  }

  EXPECT_EQ(nullptr, seh_ns::SetEntryFilter(RecordingFilter));
  EXPECT_FALSE(seh_ns::Guarded([] { seh_test::WriteToLowMemory(); }));
  EXPECT_EQ(1, g_log.calls);
  EXPECT_EQ(0xC0000005u, g_log.code);
}

TEST_F(GuardTest, FilterThatPassesOnLetsOuterGuardHandle) {
  DWORD outerCode = 0;
  bool innerReturned = false;
  EXPECT_FALSE(seh_ns::Guarded([&] {
    seh_ns::Guarded([] { seh_test::WriteToLowMemory(); },
                    [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_CONTINUE_SEARCH; });
    innerReturned = true;
  }, RecordingFilter, &outerCode));
  EXPECT_FALSE(innerReturned);
  EXPECT_EQ(0xC0000005u, outerCode);
}

// The read filter answers the faults of reading doubtful memory and passes
// every other exception on to the guard around it.
TEST_F(GuardTest, MemoryReadFilterTakesOnlyReadFaults) {
  struct ReadCase {
    DWORD code;
    bool taken;
  };
  const ReadCase cases[] = {
      {EXCEPTION_ACCESS_VIOLATION, true},    {EXCEPTION_GUARD_PAGE, true},
      {EXCEPTION_IN_PAGE_ERROR, true},       {EXCEPTION_INT_DIVIDE_BY_ZERO, false},
      {EXCEPTION_STACK_OVERFLOW, false},     {0xE0001234, false},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.code);
    g_log = FilterLog();
    // The code to raise, the inner guard's code, whether its handler ran.
    DWORD slots[3] = {c.code, 0, 0};
    const bool outerCompleted = seh_ns::RunGuardedWith(
        [](void* context) {
          auto* s = static_cast<DWORD*>(context);
          const bool completed = seh_ns::RunGuardedWith(
              [](void* inner) { RaiseException(*static_cast<DWORD*>(inner), 0, 0, nullptr); }, s,
              seh_ns::MemoryReadFilter, &s[1]);
          s[2] = completed ? 0 : 1;
        },
        slots, RecordingFilter);
    EXPECT_EQ(c.taken, outerCompleted);
    EXPECT_EQ(c.taken ? 1u : 0u, slots[2]);
    EXPECT_EQ(c.taken ? c.code : 0u, slots[1]);
    EXPECT_EQ(c.taken ? 0 : 1, g_log.calls);
  }
  // A real fault, not only its code.
  DWORD code = 0;
  EXPECT_FALSE(seh_ns::RunGuardedWith([](void*) { seh_test::WriteToLowMemory(); }, nullptr,
                                      seh_ns::MemoryReadFilter, &code));
  EXPECT_EQ(0xC0000005u, code);
}

// The guarded read answers without touching what it must not: a page with a
// guard keeps its guard (a thread's stack grows through it), a page that
// forbids reading is not read.
TEST_F(GuardTest, ReadableBytesChecksEveryPageOfTheRange) {
  constexpr size_t kPage = 4096;
  auto* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 3 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, pages);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + kPage, kPage, PAGE_NOACCESS, &old));
  ASSERT_TRUE(VirtualProtect(pages + 2 * kPage, kPage, PAGE_READWRITE | PAGE_GUARD, &old));
  const struct {
    const char* name;
    const void* bytes;
    size_t size;
    bool readable;
  } cases[] = {
      {"null", nullptr, 4, false},
      {"nothing to read", pages + kPage, 0, true},
      {"one readable page", pages, kPage, true},
      {"one byte into a page without access", pages, kPage + 1, false},
      {"a page without access", pages + kPage, 1, false},
      {"a page with a guard", pages + 2 * kPage, 1, false},
      {"an address nothing lives at", reinterpret_cast<const void*>(0x10), 1, false},
      {"a range that wraps around", pages, ~size_t{0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.readable, seh_ns::ReadableBytes(c.bytes, c.size));
  }
  MEMORY_BASIC_INFORMATION region = {};
  ASSERT_NE(0u, VirtualQuery(pages + 2 * kPage, &region, sizeof(region)));
  EXPECT_NE(0u, region.Protect & PAGE_GUARD);
  VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(GuardTest, CaughtCxxExceptionInsideWorkDoesNotReachFilter) {
  bool caught = false;
  EXPECT_TRUE(seh_ns::Guarded([&] {
    try {
      throw std::runtime_error("inside");
    } catch (const std::exception&) {
      caught = true;
    }
  }, RecordingFilter));
  EXPECT_TRUE(caught);
  EXPECT_EQ(0, g_log.calls);
}

TEST(GuardDllTest, FaultInDllExportIsCaughtThere) {
  HMODULE dll = LoadLibraryA("base_seh_test_dll.dll");
  ASSERT_NE(nullptr, dll) << GetLastError();
  using FaultFn = int (*)(int);
  using CodeFn = DWORD (*)();
  using CallsFn = LONG (*)();
  auto fault = EntryPoint<FaultFn>(dll, "GuardedFault");
  auto lastCode = EntryPoint<CodeFn>(dll, "LastFilterCode");
  auto calls = EntryPoint<CallsFn>(dll, "FilterCalls");
  ASSERT_TRUE(fault && lastCode && calls);

  EXPECT_EQ(42, fault(0));
  EXPECT_EQ(0, calls());
  EXPECT_EQ(-1, fault(1));
  EXPECT_EQ(1, calls());
  EXPECT_EQ(0xC0000005u, lastCode());
  // The DLL stays usable after the caught fault.
  EXPECT_EQ(42, fault(0));
  FreeLibrary(dll);
}

}  // namespace

namespace {

// A C++ exception that nobody inside the work catches is a structured
// exception as well: the guard stops it at the entry point.
TEST_F(GuardTest, UncaughtCxxExceptionReachesFilter) {
  DWORD code = 0;
  bool after = false;
  EXPECT_FALSE(seh_ns::Guarded([&] {
    throw std::runtime_error("escapes the work");
    after = true;
  }, RecordingFilter, &code));
  EXPECT_FALSE(after);
  EXPECT_EQ(1, g_log.calls);
  EXPECT_NE(0u, code);
}

}  // namespace

namespace {

struct CountsItsEnd {
  int* ends;
  ~CountsItsEnd() { ++*ends; }
};

__attribute__((noinline)) void ThrowBeneath(int* ends) {
  CountsItsEnd inner{ends};
  throw std::runtime_error("two frames down");
}

__attribute__((noinline)) void FaultBeneath(int* ends) {
  CountsItsEnd inner{ends};
  seh_test::WriteToLowMemory();
}

// A C++ exception the guard stops ends the objects alive between the throw
// and the guard, once each, and the caller goes on; a structured fault with
// objects alive in between stops the work as well (their ends are skipped,
// as in any code built without asynchronous exceptions).
TEST_F(GuardTest, StoppedWorkWithLiveObjectsReturnsToTheCaller) {
  int ends = 0;
  DWORD code = 0;
  EXPECT_FALSE(seh_ns::Guarded([&] {
    CountsItsEnd outer{&ends};
    std::string text(100, 'x');
    ThrowBeneath(&ends);
  }, RecordingFilter, &code));
  EXPECT_EQ(2, ends);
  EXPECT_EQ(1, g_log.calls);
  EXPECT_NE(0u, code);

  EXPECT_FALSE(seh_ns::Guarded([&] {
    CountsItsEnd outer{&ends};
    FaultBeneath(&ends);
  }, RecordingFilter, &code));
  EXPECT_EQ(0xC0000005u, code);
  EXPECT_EQ(2, g_log.calls);
  // The guard is usable again afterwards.
  EXPECT_TRUE(seh_ns::Guarded([] {}, RecordingFilter));
}

// A C++ exception the filter passes on still reaches a C++ handler outside
// the guard, the same exception object.
TEST_F(GuardTest, CxxExceptionPassedOnReachesTheCatchOutside) {
  std::string caught;
  try {
    seh_ns::Guarded([] { throw std::runtime_error("for the caller"); }, seh_ns::MemoryReadFilter);
  } catch (const std::runtime_error& error) {
    caught = error.what();
  }
  EXPECT_EQ("for the caller", caught);
}

// A window procedure handed to the system lets none of our C++ exceptions
// into a message loop that may be a host's: the message answers 0, and the
// window handles the next one as before.
TEST(WindowProcedureTest, OurExceptionAnswersZeroAndTheWindowLivesOn) {
  constexpr UINT kThrows = WM_APP, kAnswers = WM_APP + 1;
  WNDCLASSA description = {};
  description.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    return seh_ns::WindowProcedure([&]() -> LRESULT {
      if (message == kThrows && wparam == 0) throw std::bad_alloc();
      if (message == kThrows) throw 7;
      if (message == kAnswers) return 42;
      return DefWindowProcA(window, message, wparam, lparam);
    });
  };
  description.hInstance = GetModuleHandleA(nullptr);
  description.lpszClassName = "base_seh_window_procedure_test";
  ASSERT_NE(0, RegisterClassA(&description));
  HWND window = CreateWindowExA(0, description.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                description.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(0, SendMessageA(window, kThrows, round % 2, 0));
    EXPECT_EQ(42, SendMessageA(window, kAnswers, 0, 0));
  }
  DestroyWindow(window);
  UnregisterClassA(description.lpszClassName, description.hInstance);
}

}  // namespace
