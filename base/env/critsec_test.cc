/*
 * Tests the critical section functions and their lock classes: mutual exclusion between four
 * threads, repeated entry by one thread, null sections, and a section that is made and freed on
 * request. The threads work on one Shared on the test's stack, so the test waits for them before
 * it reads the totals or returns.
 */
#include "base/critsec.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Shared {
  T_CriticalSection* section;
  volatile long inside;  // threads inside the section at once
  // This and count are changed without interlocked calls; only the section guards them.
  long most_inside;
  long count;
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ThreadHandle = std::unique_ptr<void, HandleCloser>;

DWORD WINAPI Worker(void* context) {
  Shared* shared = static_cast<Shared*>(context);
  for (int i = 0; i < 2000; ++i) {
    T_CriticalSectionLock lock(*shared->section);
    // Counted with interlocked calls so that the number stays right even if two threads got in
    // together, which is the case to be detected.
    const long now = InterlockedIncrement(&shared->inside);
    if (now > shared->most_inside) shared->most_inside = now;
    ++shared->count;
    // Offers the processor to other threads while the section is held, ten times per worker (i =
    // 0, 200, ... 1800), to provoke an overlap.
    if (i % 200 == 0) Sleep(0);
    InterlockedDecrement(&shared->inside);
  }
  return 0;
}

TEST(CriticalSection, SerialisesThreads) {
  T_CriticalSection section;
  ASSERT_NE(nullptr, section.get());
  Shared shared = {&section, 0, 0, 0};
  ThreadHandle threads[4];
  HANDLE handles[4];
  for (int i = 0; i < 4; ++i) {
    threads[i].reset(CreateThread(nullptr, 0, Worker, &shared, 0, nullptr));
    ASSERT_NE(nullptr, threads[i].get());
    handles[i] = threads[i].get();
  }
  WaitForMultipleObjects(4, handles, TRUE, INFINITE);
  // Four workers add 2000 each; an update lost between threads would leave less.
  EXPECT_EQ(8000, shared.count);
  EXPECT_EQ(1, shared.most_inside);
}

TEST(CriticalSection, IsReentrantAndNullIsIgnored) {
  CRITICAL_SECTION* section = NewCriticalSection();
  ASSERT_NE(nullptr, section);
  IDL_EnterCriticalSection(section);
  IDL_EnterCriticalSection(section);
  // Each enter needs its own leave; the section is free only after the second.
  IDL_LeaveCriticalSection(section);
  IDL_LeaveCriticalSection(section);
  FreeCriticalSection(section);

  IDL_EnterCriticalSection(nullptr);
  IDL_LeaveCriticalSection(nullptr);
  FreeCriticalSection(nullptr);
  { T_BareCriticalSectionLock lock(nullptr); }
}

TEST(CriticalSection, DeferredSectionLivesFromMakeToFree) {
  T_CriticalSection section(T_CriticalSection::kDeferred);
  EXPECT_EQ(nullptr, section.get());
  ASSERT_TRUE(section.Make());
  CRITICAL_SECTION* made = section.get();
  ASSERT_NE(nullptr, made);
  EXPECT_TRUE(section.Make());  // a second Make keeps the section
  EXPECT_EQ(made, section.get());
  {
    T_CriticalSectionLock lock(section);
    section.AssertHeld();
    EXPECT_EQ(GetCurrentThreadId(), HandleToULong(made->OwningThread));
  }
  // Read before Free, while made still points at a live section.
  EXPECT_EQ(nullptr, made->OwningThread);
  section.Free();
  EXPECT_EQ(nullptr, section.get());
  // Without a section the lock does nothing.
  T_CriticalSectionLock lock(section);
  section.AssertHeld();
}

}  // namespace
