#include "base/stackwalker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/handles.h"
#include "base/seh/seh_fault.h"
#include "base/testing/time_limits.h"

namespace {

class CollectingWalker : public T_StackWalker {
 public:
  explicit CollectingWalker(int options = kWalkerAllOptions)
      : T_StackWalker(options, nullptr, GetCurrentProcessId(), GetCurrentProcess()) {}
  std::string text;
  // The next frame line faults instead of being kept.
  bool fault_at_frame = false;

 protected:
  void OnOutput(const char* line) override {
    if (fault_at_frame && strncmp(line, "  #", 3) == 0) {
      fault_at_frame = false;
      seh_test::WriteToLowMemory();
    }
    text += line;
  }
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
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), test_limits::kAnswerMs));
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

// Addresses where nothing is mapped: reserved, never committed.
class UnmappedPages {
 public:
  UnmappedPages() : base_(static_cast<char*>(VirtualAlloc(nullptr, kSize, MEM_RESERVE, PAGE_NOACCESS))) {}
  ~UnmappedPages() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  DWORD64 middle() const { return reinterpret_cast<DWORD64>(base_ + kSize / 2); }
  bool valid() const { return base_ != nullptr; }

 private:
  static constexpr SIZE_T kSize = 1 << 20;
  char* base_;
};

// A walk from a context that points into unmapped memory ends with what
// it could find (or one line saying it faulted) and leaves the process and
// the walker fit for the next walk.
TEST(StackWalker, ContextPointingAtUnmappedMemoryEndsOnlyThatWalk) {
  UnmappedPages unmapped;
  ASSERT_TRUE(unmapped.valid());
  struct Case {
    const char* name;
    bool unmapped_pc;
  } const cases[] = {
      {"stack and frame pointers unmapped", false},
      {"instruction pointer unmapped too", true},
  };
  CollectingWalker walker;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alignas(16) CONTEXT context = {};
    RtlCaptureContext(&context);
    context.Rsp = context.Rbp = unmapped.middle();
    if (c.unmapped_pc) context.Rip = unmapped.middle() + 0x40;
    const CONTEXT before = context;
    walker.text.clear();
    walker.ShowCallstack(GetCurrentThread(), &context);
    EXPECT_EQ(0, memcmp(&before, &context, sizeof(context)));
    // Nothing on an unmapped stack can be followed far: at most the frame
    // the instruction pointer names and the one dbghelp guesses beside it.
    EXPECT_LE(Frames(walker.text), 2u) << walker.text;
  }
  walker.text.clear();
  EXPECT_TRUE(walker.ShowCallstack(GetCurrentThread()));
  EXPECT_GE(Frames(walker.text), 2u) << walker.text;
}

TEST(StackWalker, FaultInsideAWalkEndsItWithOneLine) {
  CollectingWalker walker(T_StackWalker::kWalkerSymbols);
  walker.fault_at_frame = true;
  EXPECT_FALSE(walker.ShowCallstack(GetCurrentThread()));
  EXPECT_EQ("StackWalker: the walk faulted after 0 frames (exception 0xc0000005)\n", walker.text);

  // The walker and dbghelp go on: the next walk is whole.
  walker.text.clear();
  EXPECT_TRUE(walker.ShowCallstack(GetCurrentThread()));
  EXPECT_GE(Frames(walker.text), 2u) << walker.text;
  EXPECT_EQ(std::string::npos, walker.text.find("faulted")) << walker.text;
}

}  // namespace
