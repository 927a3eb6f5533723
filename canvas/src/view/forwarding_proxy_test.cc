/*
 * Tests a proxy that finds its target afresh through a lookup function and forwards calls to it,
 * and then the small call adaptors. The target writes its calls, its finish and its destruction to
 * one global event list, so each proxy test checks order as well as results. Both proxy tests
 * clear that list first, since it and the global owner outlive a single test.
 */
#include "canvas/forwarding_proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/objectholder.h"

namespace {

using namespace canvas_ns;

std::vector<std::string> g_events;

class Target : public T_ProxyTarget {
 public:
  int32_t Twice(int32_t v) {
    g_events.push_back("twice " + std::to_string(v));
    if (on_call) on_call();
    return 2 * v;
  }
  // A plain function pointer takes only lambdas without captures, so the hook has to reach the
  // target through g_owner.
  void (*on_call)() = nullptr;

 protected:
  ~Target() override { g_events.push_back("destroyed"); }
  void Finish() override { g_events.push_back("finish"); }
};

struct Owner {
  Target* target = nullptr;
  static Target* Current(void* owner) { return static_cast<Owner*>(owner)->target; }
};

Owner g_owner;

TEST(ForwardingProxy, CallsTheCurrentTargetOrAnswersZero) {
  g_events.clear();
  ForwardingProxy<Target> proxy(&g_owner, &Owner::Current);
  // The proxy already exists while the owner has no target; the same proxy then answers 8 once one
  // is set, so the lookup happens per call.
  g_owner.target = nullptr;
  EXPECT_EQ(proxy.Forward(&Target::Twice, 4), 0);
  g_owner.target = new Target;
  EXPECT_EQ(proxy.Forward(&Target::Twice, 4), 8);
  EXPECT_EQ(g_owner.target->Depth(), 1) << "the call's hold is given back";
  // Depth is 1 here, so this Leave gives up the last hold and brings on "finish" and then
  // "destroyed".
  g_owner.target->Leave();
  EXPECT_EQ(g_events, (std::vector<std::string>{"twice 4", "finish", "destroyed"}));
}

TEST(ForwardingProxy, ATargetDroppedDuringACallEndsWhenTheCallReturns) {
  g_events.clear();
  ForwardingProxy<Target> proxy(&g_owner, &Owner::Current);
  g_owner.target = new Target;
  // The outside caller re-enters and the owner lets its target go.
  g_owner.target->on_call = [] {
    Target* target = g_owner.target;
    // Cleared before Leave, so the owner no longer points to a target it has given up.
    g_owner.target = nullptr;
    target->Leave();
    g_events.push_back("owner dropped it");
  };
  EXPECT_EQ(proxy.Forward(&Target::Twice, 3), 6);
  // "finish" comes after "owner dropped it": the hold taken for the running call outlasts the
  // owner's Leave, and Twice can still return 6.
  EXPECT_EQ(g_events, (std::vector<std::string>{"twice 3", "owner dropped it", "finish", "destroyed"}));
}

struct Group {
  int32_t Element(int32_t a, int32_t middle, int32_t b) { return a * 100 + middle * 10 + b; }
};

struct Counted {
  void Dispose() { delete this; }
};

TEST(ForwardingProxy, TheOneLineAdaptors) {
  T_ObjectHolder<Counted> holder(new Counted);
  Counted* handed = nullptr;
  EXPECT_FALSE(PassHolderContent(holder, [&](Counted* c) { handed = c; }));
  EXPECT_FALSE(holder);
  ASSERT_NE(handed, nullptr);
  handed->Dispose();
  EXPECT_FALSE(AnswerFalse(1, "x"));
  EXPECT_TRUE(Negated([] { return false; }));
  EXPECT_EQ(Forwarded([] { return 7; }), 7);
  Group group;
  // The adaptor supplies the middle argument as 0: 1 * 100 + 0 * 10 + 2 = 102.
  EXPECT_EQ(GroupElementCall(&group, &Group::Element, 1, 2), 102);
}

}  // namespace
