// The frame-order queue of a render slot on its own: calls of one frame meet,
// the last one renders, and a call that nobody wakes leaves the queue.
#include "render_slot.h"

#include <gtest/gtest.h>

#include <thread>

#include "edius/edius_interfaces.h"

namespace edius_ns {
namespace {

int dummy[4];

TEST(RenderSlotTest, TheLastCallOfAFrameRendersAndWakesTheOthers) {
  RenderSlot slot;
  ASSERT_TRUE(slot.TryAcquire());
  EXPECT_FALSE(slot.TryAcquire());  // busy until released
  RenderSlot::Arrival first = RenderSlot::kReleased;
  std::thread waiter([&] { first = slot.Arrive(edius::OrderValue(2, 1), &dummy[1]); });
  // The second call arrives once the first one waits.
  for (int i = 0; i < 500; ++i) {
    {
      T_CriticalSectionLock hold(slot.lock());
      RenderSlot::Call call;
      if (slot.FieldCall(1, &call)) break;
    }
    Sleep(2);
  }
  ASSERT_EQ(RenderSlot::kLast, slot.Arrive(edius::OrderValue(2, 0), &dummy[0]));
  {
    T_CriticalSectionLock hold(slot.lock());
    RenderSlot::Call calls[2];
    ASSERT_TRUE(slot.FieldCall(0, &calls[0]));
    ASSERT_TRUE(slot.FieldCall(1, &calls[1]));
    EXPECT_EQ(&dummy[0], calls[0].destination);
    EXPECT_EQ(&dummy[1], calls[1].destination);
    EXPECT_EQ(edius::OrderValue(2, 1), calls[1].order);
    slot.WakeAll();
    EXPECT_FALSE(slot.FieldCall(0, &calls[0]));
  }
  waiter.join();
  EXPECT_EQ(RenderSlot::kWaited, first);

  // The queue starts again for the next frame; a single call is its own last.
  // A single call, and a call of a frame that tells no count, render at once.
  for (const int32_t calls : {1, 0}) {
    EXPECT_EQ(RenderSlot::kLast, slot.Arrive(edius::OrderValue(calls, 0), &dummy[2])) << calls;
    T_CriticalSectionLock hold(slot.lock());
    slot.WakeAll();
  }
  slot.Release();
  EXPECT_EQ(RenderSlot::kReleased, slot.Arrive(edius::OrderValue(1, 0), &dummy[3]));
}

TEST(RenderSlotTest, ACallNobodyWakesTakesItsEntryOut) {
  RenderSlot slot;
  ASSERT_TRUE(slot.TryAcquire());
  EXPECT_EQ(RenderSlot::kTimedOut, slot.Arrive(edius::OrderValue(2, 0), &dummy[0], 50));
  T_CriticalSectionLock hold(slot.lock());
  RenderSlot::Call call;
  EXPECT_FALSE(slot.FieldCall(0, &call));  // a late renderer finds nothing to write
}

TEST(RenderSlotTest, AnOverfullQueueReleasesTheSlot) {
  RenderSlot slot;
  ASSERT_TRUE(slot.TryAcquire());
  // Calls of a frame whose last call never comes, each giving up at once.
  for (int i = 0; i < kQueueEntries; ++i)
    ASSERT_EQ(RenderSlot::kTimedOut, slot.Arrive(edius::OrderValue(1000, 5), &dummy[0], 0)) << i;
  EXPECT_EQ(RenderSlot::kReleased, slot.Arrive(edius::OrderValue(1000, 5), &dummy[0], 0));
  EXPECT_FALSE(slot.busy());
}

}  // namespace
}  // namespace edius_ns
