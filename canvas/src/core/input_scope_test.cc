/*
 * Checks that ends asked for inside nested input scopes wait for the outermost scope to close and
 * then run in the order asked, and that outside a scope they run at once. The ends append letters
 * to one shared string, which thus records their order.
 */
#include "canvas/input_scope.h"

#include <gtest/gtest.h>

#include <string>

namespace canvas_test {
namespace {

using canvas_ns::EndAfterInput;
using canvas_ns::PendingInputEnds;
using canvas_ns::T_InputScope;

std::string g_ended;

void EndA(void*) { g_ended += "A"; }
void EndB(void*) { g_ended += "B"; }
// An end that asks for another one: it runs after it, still in the same
// unwinding.
void EndAskingC(void*) {
  g_ended += "X";
  EndAfterInput([](void*) { g_ended += "C"; }, nullptr);
}

TEST(InputScopeTest, EndsWaitForTheOutermostScopeAndRunInTheOrderAsked) {
  g_ended.clear();
  EndAfterInput(EndA, nullptr);
  EXPECT_EQ(g_ended, "A") << "outside input an end runs at once";
  EXPECT_FALSE(T_InputScope::Active());

  g_ended.clear();
  {
    T_InputScope outer;
    EndAfterInput(EndA, nullptr);
    {
      T_InputScope inner;
      EXPECT_TRUE(T_InputScope::Active());
      EndAfterInput(EndAskingC, nullptr);
      EndAfterInput(EndB, nullptr);
    }
    EXPECT_EQ(g_ended, "") << "an inner scope leaves the ends waiting";
    EXPECT_EQ(PendingInputEnds(), 3);
  }
  // EndAskingC adds X and queues C behind the waiting B, so C comes last.
  EXPECT_EQ(g_ended, "AXBC");
  EXPECT_EQ(PendingInputEnds(), 0);
  EXPECT_FALSE(T_InputScope::Active());
}

}  // namespace
}  // namespace canvas_test
