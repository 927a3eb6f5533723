/*
 * Checks the timer queue and ListNodeData, with a clock that moves only when a test sets it. A
 * typical test adds timers through one helper, advances the clock, calls FireTimers for a list and
 * compares the log that the listeners wrote. A timer lives only as long as its IDC_TimerRef, so
 * the references are kept in locals even where nothing reads them again. List 0 fires one timer
 * per call, while lists 1 and 2 fire everything that is due.
 */
#include "gui/timer_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace intui_gui {
namespace {

// A queue whose clock the test sets.
class TestClockQueue : public IDC_TimerQueue {
 public:
  double Now() override { return now; }
  double now = 100.0;
};

// A listener that logs its name when it fires.
class Listener : public intui_msg::IDC_GuiSignature {
 public:
  Listener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  uint8_t Sync(uint8_t* flag) override {
    log_->push_back(name_);
    // Runs after the name is logged, so a listener that releases its own timer here has still left
    // its trace.
    if (on_fire) on_fire();
    return *flag;
  }
  std::function<void()> on_fire;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// The returned reference is what keeps the timer scheduled. It is empty when the queue refuses the
// request.
IDC_TimerRef Add(IDC_TimerQueue* queue, Listener* listener, double interval, int32_t list,
                 bool one_shot = false) {
  IDC_TimerRef handle;
  IDC_TimerRequest request{interval, listener, list, static_cast<uint8_t>(one_shot)};
  queue->AddTimer(&handle, &request);
  return handle;
}

// b and c are due at 100.1, a at 100.3 and d at 100.5. At 100.3 the first three fire, because a
// timer is due as soon as the clock equals its time.
TEST(TimerQueue, FiresTickListsInDueOrder) {
  std::vector<std::string> log;
  TestClockQueue queue;
  Listener a("a", &log), b("b", &log), c("c", &log), d("d", &log);
  IDC_TimerRef ta = Add(&queue, &a, 0.3, 1);
  IDC_TimerRef tb = Add(&queue, &b, 0.1, 1);
  IDC_TimerRef tc = Add(&queue, &c, 0.1, 1);  // same due time as b: after it
  IDC_TimerRef td = Add(&queue, &d, 0.5, 1);
  EXPECT_EQ(ta->RefCount(), 1);
  queue.now = 100.05;
  EXPECT_EQ(queue.FireTimers(1), 0);
  EXPECT_TRUE(log.empty()) << "nothing due yet";
  queue.now = 100.3;
  queue.FireTimers(1);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a"}));
}

// The firing at 0.85 moves the due time on from 0.25 in steps of the interval, over 0.5 and 0.75,
// to 1.0: the first step that lies after the clock.
TEST(TimerQueue, RepeatingTickTimerSkipsMissedPeriods) {
  std::vector<std::string> log;
  TestClockQueue queue;
  queue.now = 0.0;
  Listener a("a", &log);
  IDC_TimerRef t = Add(&queue, &a, 0.25, 1);  // due 0.25
  queue.now = 0.25 + 0.6;                      // delayed by 0.6: two periods missed
  queue.FireTimers(1);
  EXPECT_EQ(log.size(), 1u) << "one firing, not three";
  queue.now = 0.99;
  queue.FireTimers(1);
  EXPECT_EQ(log.size(), 1u) << "next due at 1.0, the first multiple after the old due time";
  queue.now = 1.0;
  queue.FireTimers(1);
  EXPECT_EQ(log.size(), 2u);
}

// At 2.0 the first call fires a, sets it to 2.5 and returns 1 because b has been due since 0.75.
// The second call fires b, sets it to 2.75 and finds nothing else due.
TEST(TimerQueue, IdleListFiresOneTimerPerCallAndRearmsFromNow) {
  std::vector<std::string> log;
  TestClockQueue queue;
  queue.now = 0.0;
  Listener a("a", &log), b("b", &log);
  IDC_TimerRef ta = Add(&queue, &a, 0.5, 0);
  IDC_TimerRef tb = Add(&queue, &b, 0.75, 0);
  queue.now = 2.0;
  EXPECT_EQ(queue.FireTimers(0), 1) << "another idle timer is due";
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(queue.FireTimers(0), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  queue.now = 2.49;
  queue.FireTimers(0);
  EXPECT_EQ(log.size(), 2u) << "re-armed from 2.0, not from its old due time";
  queue.now = 2.5;
  queue.FireTimers(0);
  EXPECT_EQ(log.back(), "a");
}

// The timer is due at 100.1, so it is overdue at 101 and waits only for the hold count to reach 0.
// The release itself calls FireTimers for list 2; no further call is needed.
TEST(TimerQueue, HoldsNestAndTheLastReleaseFiresListTwo) {
  std::vector<std::string> log;
  TestClockQueue queue;
  Listener a("a", &log);
  IDC_TimerRef t = Add(&queue, &a, 0.1, 2);
  queue.now = 101.0;
  const IDC_HoldRequest hold{2, kTimerHold};
  const IDC_HoldRequest release{2, kTimerRelease};
  EXPECT_EQ(queue.HoldTimers(&hold), 1);
  queue.HoldTimers(&hold);
  EXPECT_EQ(queue.FireTimers(2), 0);
  queue.HoldTimers(&release);
  EXPECT_TRUE(log.empty()) << "still held once";
  queue.HoldTimers(&release);
  EXPECT_EQ(log, (std::vector<std::string>{"a"})) << "the last release fires at once";
  // A release without a hold must not wrap the count into a hold for good.
  queue.HoldTimers(&release);
  EXPECT_EQ(queue.HoldCount(2), 0);
  queue.now = 102.0;
  queue.FireTimers(2);
  EXPECT_EQ(log.size(), 2u);
}

// A disabled timer that comes due at 101 is re-armed for 102 without a call to its listener.
// Enabling it again therefore does not make up for the missed firing.
TEST(TimerQueue, DisabledTimerKeepsItsScheduleSilently) {
  std::vector<std::string> log;
  TestClockQueue queue;
  Listener a("a", &log);
  IDC_TimerRef t = Add(&queue, &a, 1.0, 1);
  EXPECT_EQ(t->SetEnabled(0), 1);
  queue.now = 101.0;
  queue.FireTimers(1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(t->SetEnabled(1), 0);
  queue.now = 101.5;
  queue.FireTimers(1);
  EXPECT_TRUE(log.empty()) << "rescheduled to 102 while silent";
  queue.now = 102.0;
  queue.FireTimers(1);
  EXPECT_EQ(log.size(), 1u);
}

// Two ways for an entry to go: releasing the handle takes it out at once, and a one-shot timer
// loses it on firing while its handle lives on, no longer pending.
TEST(TimerQueue, ReleasingTheHandleStopsTheTimer) {
  std::vector<std::string> log;
  TestClockQueue queue;
  Listener a("a", &log), once("once", &log);
  IDC_TimerRef t = Add(&queue, &a, 1.0, 1);
  IDC_TimerRef shot = Add(&queue, &once, 1.0, 1, true);
  EXPECT_EQ(queue.EntryCount(1), 2);
  t.Reset();
  EXPECT_EQ(queue.EntryCount(1), 1);
  queue.now = 101.0;
  queue.FireTimers(1);
  EXPECT_EQ(log, (std::vector<std::string>{"once"}));
  EXPECT_FALSE(shot->IsPending());
  EXPECT_EQ(queue.EntryCount(1), 0);
  shot.Reset();  // after its firing: nothing left to remove
  EXPECT_EQ(queue.EntryCount(1), 0);
}

// The entry of a is freed during its own callback. The queue has to look at the head of the list
// again and go on with b, whose entry is the one left.
TEST(TimerQueue, ListenerMayReleaseItsOwnTimerWhileFiring) {
  std::vector<std::string> log;
  TestClockQueue queue;
  Listener a("a", &log), b("b", &log);
  IDC_TimerRef ta = Add(&queue, &a, 0.1, 1);
  IDC_TimerRef tb = Add(&queue, &b, 0.2, 1);
  a.on_fire = [&ta] { ta.Reset(); };
  queue.now = 101.0;
  queue.FireTimers(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(queue.EntryCount(1), 1);
}

// After firing, such a timer is due at the next double above the clock. That ends the loop of this
// call, yet the timer is due again once the clock has moved.
TEST(TimerQueue, NonPositiveIntervalFiresOncePerCall) {
  std::vector<std::string> log;
  TestClockQueue queue;
  Listener a("a", &log), z("z", &log);
  IDC_TimerRef t1 = Add(&queue, &a, 0.0, 1);
  IDC_TimerRef t0 = Add(&queue, &z, -1.0, 0);
  queue.FireTimers(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a"})) << "must not loop for ever";
  EXPECT_EQ(queue.FireTimers(0), 0) << "the idle loop must not be asked again at once";
  EXPECT_EQ(log.size(), 2u);
  queue.now += 1.0;
  queue.FireTimers(1);
  EXPECT_EQ(log.size(), 3u);
}

// The reference is declared outside the block so that the queue dies first and has to cut the
// handle's link to its list.
TEST(TimerQueue, HandleOutlivesItsQueue) {
  std::vector<std::string> log;
  Listener a("a", &log);
  IDC_TimerRef t;
  {
    TestClockQueue queue;
    t = Add(&queue, &a, 1.0, 2);
    EXPECT_TRUE(t->IsPending());
  }
  EXPECT_FALSE(t->IsPending()) << "the queue let go of its handles";
  t.Reset();  // must not walk the freed list
}

TEST(TimerQueue, RefusesAListOutOfRange) {
  TestClockQueue queue;
  std::vector<std::string> log;
  Listener a("a", &log);
  EXPECT_FALSE(Add(&queue, &a, 1.0, 3));
  EXPECT_FALSE(Add(&queue, &a, 1.0, -1));
}

TEST(ListNodeData, PayloadFollowsTheLinks) {
  struct Node : T_ListNode {
    int payload;
  } node{};
  T_ListNode* pointer = &node;
  EXPECT_EQ(ListNodeData(&pointer), &node.payload);
  pointer = nullptr;
  EXPECT_EQ(ListNodeData(&pointer), nullptr);
}

}  // namespace
}  // namespace intui_gui
