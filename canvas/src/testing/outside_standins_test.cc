// The outside libraries' stand-ins as the canvas tests use them: what they
// log is what the tests of the handle element compare against.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "canvaslayout/layout_controls.h"
#include "canvasrenderer/renderer_controls.h"

namespace {

// The %p text lets the expected log lines be built from an address that is known only at run time.
std::string Ptr(const void* p) {
  char text[32];
  snprintf(text, sizeof text, "%p", p);
  return text;
}

TEST(RendererStandIn, RecordsEachCallWithItsTargetAndExactArguments) {
  Rnd_ClearCalls();
  int storage = 0;
  // The target serves only as an identity in the log: it is the address of a local int, and the
  // test never reads through it.
  RndTarget* target = reinterpret_cast<RndTarget*>(&storage);
  const double m[16] = {0.5, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10.25, -3, 0, 1};
  Rnd_PushState(target);
  Rnd_MultMatrix(target, m);
  Rnd_MoveTo(target, 0.1, -7);
  Rnd_PopState(target);
  const std::string t = Ptr(target);
  // 0.1 is expected with 17 significant digits, while 0.5 and 10.25 are exact in binary and stay
  // short, so a log of lower precision fails here.
  const std::vector<std::string> expected = {
      "PushState " + t,
      "MultMatrix " + t + " 0.5 0 0 0 0 2 0 0 0 0 1 0 10.25 -3 0 1",
      "MoveTo " + t + " 0.10000000000000001 -7",
      "PopState " + t,
  };
  EXPECT_EQ(RndRecordedCalls(), expected);
  Rnd_ClearCalls();
  EXPECT_TRUE(RndRecordedCalls().empty());
}

TEST(LayoutStandIn, EvaluatesFiguresFailsOnRequestAndCountsLiveObjects) {
  // Taken first and compared as a difference, so handles alive before the test do not matter.
  const int32_t handles = Lyh_LiveHandles();
  LyhHandle* handle = Lyh_MakeHandle(30, 12, 1.5, -2.0, 9.0);
  LyhHandle* copy = Lyh_Clone(handle);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Lyh_LiveHandles(), handles + 2);

  LyhEvaluated* evaluated = Lyh_Evaluate(copy, 0, 1.0);
  ASSERT_NE(evaluated, nullptr);
  int32_t w = 0, h = 0;
  double x = 0, y = 0;
  EXPECT_EQ(Lyh_GetSize(evaluated, &w, &h), 1);
  EXPECT_EQ(Lyh_GetOrigin(evaluated, &x, &y), 1);
  EXPECT_EQ(std::vector<double>({30, 12, 1.5, -2.0, 9.0}),
            std::vector<double>({double(w), double(h), x, y, Lyh_GetBaseline(evaluated)}));
  // With w preset to -1, the failed call must be seen to leave its output untouched.
  Lyh_FailCall("GetSize", 1);
  w = -1;
  EXPECT_EQ(Lyh_GetSize(evaluated, &w, &h), 0);
  EXPECT_EQ(w, -1);
  Lyh_ReleaseEvaluated(evaluated);
  EXPECT_EQ(Lyh_LiveEvaluated(), 0);

  // One failure is ordered: the first Evaluate gives null, the second on the same handle succeeds.
  Lyh_FailCall("Evaluate", 1);
  EXPECT_EQ(Lyh_Evaluate(handle, 0, 0.0), nullptr);
  LyhEvaluated* again = Lyh_Evaluate(handle, 0, 0.0);
  EXPECT_NE(again, nullptr);
  Lyh_ReleaseEvaluated(again);

  Lyh_Release(copy);
  Lyh_Release(handle);
  EXPECT_EQ(Lyh_LiveHandles(), handles);
}

}  // namespace
