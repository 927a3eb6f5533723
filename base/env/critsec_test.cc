#include "base/critsec.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Shared {
  CRITICAL_SECTION* section;
  volatile long inside;  // threads inside the section at once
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
    T_CriticalSectionLock lock(shared->section);
    const long now = InterlockedIncrement(&shared->inside);
    if (now > shared->most_inside) shared->most_inside = now;
    ++shared->count;
    if (i % 200 == 0) Sleep(0);
    InterlockedDecrement(&shared->inside);
  }
  return 0;
}

TEST(CriticalSection, SerialisesThreads) {
  T_CriticalSection section;
  ASSERT_NE(nullptr, section.get());
  Shared shared = {section.get(), 0, 0, 0};
  ThreadHandle threads[4];
  HANDLE handles[4];
  for (int i = 0; i < 4; ++i) {
    threads[i].reset(CreateThread(nullptr, 0, Worker, &shared, 0, nullptr));
    ASSERT_NE(nullptr, threads[i].get());
    handles[i] = threads[i].get();
  }
  WaitForMultipleObjects(4, handles, TRUE, INFINITE);
  EXPECT_EQ(8000, shared.count);
  EXPECT_EQ(1, shared.most_inside);
}

TEST(CriticalSection, IsReentrantAndNullIsIgnored) {
  CRITICAL_SECTION* section = NewCriticalSection();
  ASSERT_NE(nullptr, section);
  IDL_EnterCriticalSection(section);
  IDL_EnterCriticalSection(section);
  IDL_LeaveCriticalSection(section);
  IDL_LeaveCriticalSection(section);
  FreeCriticalSection(section);

  IDL_EnterCriticalSection(nullptr);
  IDL_LeaveCriticalSection(nullptr);
  FreeCriticalSection(nullptr);
  { T_CriticalSectionLock lock(nullptr); }
}

}  // namespace
