#include "base/debugout.h"

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the text's length
// (terminator included) and address; a vectored handler sees it first.
CRITICAL_SECTION gCaptureLock;
std::vector<std::string>* gCaptured = nullptr;

LONG CALLBACK CaptureDebugText(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 && gCaptured) {
    const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    const size_t length = record->ExceptionInformation[0];
    EnterCriticalSection(&gCaptureLock);
    gCaptured->emplace_back(text, length ? length - 1 : 0);
    LeaveCriticalSection(&gCaptureLock);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

class DebugPrintfTest : public testing::Test {
 protected:
  void SetUp() override {
    InitializeCriticalSection(&gCaptureLock);
    gCaptured = &captured_;
    handler_ = AddVectoredExceptionHandler(1, CaptureDebugText);
  }
  void TearDown() override {
    RemoveVectoredExceptionHandler(handler_);
    gCaptured = nullptr;
    DeleteCriticalSection(&gCaptureLock);
  }
  // The captured texts, or none when the platform does not pass them through
  // an exception (the checks on them are then skipped).
  std::vector<std::string> captured_;
  void* handler_ = nullptr;
};

TEST_F(DebugPrintfTest, FormatsWithTheOwnEngine) {
  DebugPrintf("\a%s: %D items, %.2f\n", "load", 1234567, 3.14159);
  if (captured_.empty()) GTEST_SKIP() << "debugger output is not observable here";
  ASSERT_EQ(1u, captured_.size());
  EXPECT_EQ("\aload: 1.234.567 items, 3.14\n", captured_[0]);
}

TEST_F(DebugPrintfTest, LongTextIsCutToTheBuffer) {
  const std::string longText(3 * kDebugOutputBufferSize, 'z');
  DebugPrintf("%s", longText.c_str());
  DebugPrintf("%50000d|", 7);
  DebugPrintf("after");
  if (captured_.empty()) GTEST_SKIP() << "debugger output is not observable here";
  ASSERT_EQ(3u, captured_.size());
  EXPECT_EQ(std::string(kDebugOutputBufferSize - 1, 'z'), captured_[0]);
  EXPECT_EQ(std::string(kDebugOutputBufferSize - 1, ' '), captured_[1]);
  EXPECT_EQ("after", captured_[2]);
}

// Threads write long texts of their own letter at the same time; each text
// must arrive whole, never mixed with another thread's.
TEST_F(DebugPrintfTest, ConcurrentTextsStayWhole) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string text(3000, static_cast<char>('a' + t));
      for (int i = 0; i < kRounds; ++i) DebugPrintf("%s", text.c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (captured_.empty()) GTEST_SKIP() << "debugger output is not observable here";
  ASSERT_EQ(static_cast<size_t>(kThreads * kRounds), captured_.size());
  for (const std::string& text : captured_) {
    ASSERT_EQ(3000u, text.size());
    EXPECT_EQ(std::string(3000, text[0]), text);
  }
}

}  // namespace
