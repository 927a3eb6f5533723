#include "base/stackwalker.h"

#include <gtest/gtest.h>

#include <string>

#include "base/handles.h"

namespace {

class CollectingWalker : public T_StackWalker {
 public:
  explicit CollectingWalker(int options = kWalkerAllOptions)
      : T_StackWalker(options, nullptr, GetCurrentProcessId(), GetCurrentProcess()) {}
  std::string text;

 protected:
  void OnOutput(const char* line) override { text += line; }
};

size_t Frames(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("\n  #"); at != std::string::npos; at = text.find("\n  #", at + 1)) ++n;
  return n + (text.compare(0, 3, "  #") == 0 ? 1 : 0);
}

DWORD WINAPI WaitForStop(void* event) { return WaitForSingleObject(event, INFINITE); }

TEST(StackWalker, WalksTheCallingThread) {
  CollectingWalker walker;
  EXPECT_TRUE(walker.ShowCallstack(GetCurrentThread()));
  // Module list first (this program with its version), then frames, each
  // "  #NN 0x<16 digits> module!symbol".
  EXPECT_EQ(0u, walker.text.find("Module 0x")) << walker.text;
  EXPECT_NE(std::string::npos, walker.text.find("base_crash_tests.exe (4.0.2.17)\n")) << walker.text;
  EXPECT_GE(Frames(walker.text), 2u) << walker.text;
  EXPECT_NE(std::string::npos, walker.text.find("  #00 0x")) << walker.text;
}

TEST(StackWalker, WalksAnotherThreadAndLetsItRunOn) {
  T_Handle stop(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  T_Handle thread(CreateThread(nullptr, 0, WaitForStop, stop.get(), 0, nullptr));
  ASSERT_TRUE(thread);
  Sleep(100);
  CollectingWalker walker(T_StackWalker::kWalkerSymbols);
  EXPECT_TRUE(walker.ShowCallstack(thread.get()));
  EXPECT_GE(Frames(walker.text), 1u) << walker.text;
  // The walk leaves the thread running: it still ends when told to.
  SetEvent(stop.get());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 10000));
}

TEST(StackWalker, StartsFromAGivenContextWithoutChangingIt) {
  alignas(16) CONTEXT context = {};
  RtlCaptureContext(&context);
  const CONTEXT before = context;
  CollectingWalker walker(0);
  EXPECT_TRUE(walker.ShowCallstack(GetCurrentThread(), &context));
  EXPECT_EQ(0, memcmp(&before, &context, sizeof(context)));
  EXPECT_GE(Frames(walker.text), 1u) << walker.text;
  // Without the module option no module list is written.
  EXPECT_EQ(std::string::npos, walker.text.find("Module 0x")) << walker.text;
}

}  // namespace
