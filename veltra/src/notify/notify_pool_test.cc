// Queues of notify pools: order by due time, the five queue types, batch
// limits, waits, and callbacks that free what the queue loop is using.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/timeutil.h"
#include "core/block_pool.h"
#include "core/tree_events.h"
#include "notify/command_table.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"

namespace database {
namespace {

// Under a busy Wine the tick count moves in the steps of the server's own
// timer, so a fixed sleep may pass while the library's clock stands still.
// Cases that need a later due time wait until the clock has moved (two
// seconds at most).
void SleepUntilTheClockMoved() {
  const double start = TickClockSeconds();
  Sleep(20);
  // The 400 rounds of 5 ms make up the two seconds. Running out of rounds is not reported here, so
  // a caller then goes on with an unchanged clock.
  for (int i = 0; i < 400 && TickClockSeconds() <= start; ++i) Sleep(5);
}

// The queues need nothing of the tree but the library's block pool.
class BlockPoolScope {
 public:
  BlockPoolScope() { CreateBlockPool(); }
  ~BlockPoolScope() {
    // The global pool and the recycled notification memory live in the block pool, so they must be
    // let go before it is deleted.
    DestroyNotificationState();
    DeleteBlockPool();
  }
};

// Gives each test a fresh pool and helpers to queue events and read back what is waiting or was
// delivered. Tests either look into the queues directly or run them and compare the log.
class NotifyPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { pool_ = NewNotifyPool(); }
  void TearDown() override { DestroyNotifyPool(pool_); }

  // A notification of the pool whose callback logs its argument's text.
  T_Notify* Connected(const char* name, int8_t priority = 0, uint8_t queue_type = 3) {
    // The notification keeps the bare pointer, so the text must outlive it; the tests pass string
    // literals. The callback only reads through it, which makes the const_cast harmless.
    T_Notify* notify = NewNotify(&LogCallback, const_cast<char*>(name));
    notify->priority = priority;
    notify->queue_type = queue_type;
    ConnectNotify(pool_, notify);
    return notify;
  }

  // Writes one line per delivery, such as "a:7" for command 7 or "n:set" for a set event. A touch
  // carries no flag and no command and leaves the name alone.
  static int32_t LogCallback(T_Notify* notify) {
    std::string line = static_cast<const char*>(notify->argument);
    const T_NotifyEvent* event = notify->current;
    if (event->event.set) line += ":set";
    if (event->event.made) line += ":new";
    if (event->event.removed) line += ":rem";
    if (event->event.command >= 0) line += ":" + std::to_string(event->event.command);
    log_.push_back(line);
    return 0;
  }

  // 1, 2 and 3 choose set, new and remove; 0 sets no flag, which is how a touch or a pure command
  // event looks. A command of -1 means none.
  static T_NotifyEvent Event(int which, int32_t command = -1) {
    T_NotifyEvent event;
    event.event.set = which == 1;
    event.event.made = which == 2;
    event.event.removed = which == 3;
    event.event.command = command;
    return event;
  }

  // What a queue holds: "set", "new", "rem" or "touch" per entry.
  static std::vector<std::string> Contents(T_List* queue) {
    std::vector<std::string> out;
    for (T_ListNode* node = queue->Next(nullptr); node; node = queue->Next(node)) {
      // The list node is the first member of T_QueueEntry, which is what allows the cast from node
      // to entry.
      const T_NotifyEvent& event = reinterpret_cast<T_QueueEntry*>(node)->record;
      out.push_back(event.event.set ? "set" : event.event.made ? "new"
                                          : event.event.removed ? "rem" : "touch");
    }
    return out;
  }
  // The queue must not be empty: Next answers null then, and this would read through it.
  static double FirstDue(T_List* queue) {
    return reinterpret_cast<T_QueueEntry*>(queue->Next(nullptr))->due;
  }

  // As a member it is built before SetUp makes the pool and destroyed after TearDown has freed it,
  // so the block pool outlasts everything allocated from it.
  BlockPoolScope memory_;
  T_NotifyPool* pool_ = nullptr;
  // Static because the callback is a plain function without access to the fixture. It therefore
  // carries over between tests, and those that read it clear it first.
  static std::vector<std::string> log_;
};

std::vector<std::string> NotifyPoolTest::log_;

TEST(CommandTableTest, KeepsNumbersSortedAndOverwritesFlags) {
  BlockPoolScope memory;
  {
    // The inner scope ends the table before the block pool it may draw on is deleted.
    T_CommandTable table;
    EXPECT_TRUE(table.IsEmpty());
    // Six calls leave five entries: the second 7 finds the first and only changes its flag from 1
    // to 0.
    for (auto [command, flag] : std::vector<std::pair<int32_t, uint8_t>>{
             {7, 1}, {2, 0}, {9, 1}, {-3, 1}, {7, 0}, {5, 1}}) {
      table.Set(command, flag);
    }
    ASSERT_EQ(table.Count(), 5);
    std::vector<std::pair<int32_t, int>> pairs;
    for (int32_t i = 0; i < table.Count(); ++i) pairs.push_back({table.At(i).command, table.At(i).flag});
    EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int>>{{-3, 1}, {2, 0}, {5, 1}, {7, 0}, {9, 1}}));
    EXPECT_TRUE(table.Holds(2));
    EXPECT_EQ(table.Flag(2), 0);
    EXPECT_EQ(table.Flag(9), 1);
    EXPECT_FALSE(table.Holds(4));
    // A missing number gives the same flag as 2, which is stored with 0, so only Holds tells them
    // apart.
    EXPECT_EQ(table.Flag(4), 0);
  }
}

// Three events for one notification within its delay: set, then new, then
// remove. What each queue type leaves behind.
TEST_F(NotifyPoolTest, QueueTypesDecideWhatThreeEventsLeave) {
  struct Case {
    uint8_t queue_type;
    std::vector<std::string> left;
    bool first_due_kept;  // the first entry keeps the first event's due time
  };
  // Type 0 swaps the new event into the waiting entry and keeps its due time; type 1 swaps it too
  // but moves the entry to the new due time. Type 2 holds two at most, so the third event pushes
  // out the later one, "new". Type 3 keeps all, type 4 keeps the first and drops the rest, and
  // type 5 is outside the range and queues nothing.
  const Case cases[] = {
      {0, {"rem"}, true},
      {1, {"rem"}, false},
      {2, {"set", "rem"}, true},
      {3, {"set", "new", "rem"}, true},
      {4, {"set"}, true},
      {5, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "queue type " << int(c.queue_type));
    T_Notify* notify = Connected("n", 0, c.queue_type);
    notify->delay = 100.0f;
    T_NotifyEvent first = Event(1);
    EnqueueEvent(pool_, notify, first);
    // Type 5 leaves the queue empty, where FirstDue may not be called.
    double first_due = pool_->queue_zero.IsEmpty() ? 0 : FirstDue(&pool_->queue_zero);
    // Without a clock step the new due time could equal the first, and type 1 would look as if it
    // had kept it.
    SleepUntilTheClockMoved();
    T_NotifyEvent second = Event(2);
    T_NotifyEvent third = Event(3);
    EnqueueEvent(pool_, notify, second);
    SleepUntilTheClockMoved();
    EnqueueEvent(pool_, notify, third);
    EXPECT_EQ(Contents(&pool_->queue_zero), c.left);
    if (!c.left.empty()) {
      EXPECT_EQ(FirstDue(&pool_->queue_zero) == first_due, c.first_due_kept);
    }
    // Drops the only reference, which also clears the shared queue for the next case.
    ReleaseRef(notify);
    EXPECT_TRUE(pool_->queue_zero.IsEmpty()) << "destroying a notification removes its entries";
  }
}

TEST_F(NotifyPoolTest, CommandEventsMatchOnlyTheirOwnNumber) {
  // Type 4 makes the matching visible, since an event that matches a waiting entry is dropped and
  // the count stays the same.
  T_Notify* notify = Connected("n", 0, 4);
  notify->delay = 100.0f;
  T_NotifyEvent three = Event(0, 3), four = Event(0, 4), again = Event(0, 3), plain = Event(1);
  EnqueueEvent(pool_, notify, three);
  EnqueueEvent(pool_, notify, four);   // another number: inserted
  EnqueueEvent(pool_, notify, again);  // same number: dropped (type 4)
  EXPECT_EQ(Contents(&pool_->queue_zero).size(), 2u);
  EnqueueEvent(pool_, notify, plain);  // no number: matches any entry, dropped
  EXPECT_EQ(Contents(&pool_->queue_zero).size(), 2u);
  ReleaseRef(notify);
}

TEST_F(NotifyPoolTest, PrioritySelectsTheQueueAndOthersAreDropped) {
  T_Notify* one = Connected("one", 1);
  T_Notify* zero = Connected("zero", 0);
  // As a signed byte 255 is -1, the same conversion that Veltra_SetPriority_ni makes.
  T_Notify* minus = Connected("minus", static_cast<int8_t>(255));
  T_Notify* five = Connected("five", 5);
  for (T_Notify* notify : {one, zero, minus, five}) TouchNotify(notify);
  EXPECT_EQ(Contents(&pool_->queue_one), std::vector<std::string>{"touch"});
  EXPECT_EQ(Contents(&pool_->queue_zero), std::vector<std::string>{"touch"});
  EXPECT_EQ(Contents(&pool_->queue_minus_one), std::vector<std::string>{"touch"});
  // PoolQueue has no queue for 5, so the event was dropped on arrival, although the notification
  // itself is connected.
  EXPECT_FALSE(QueueHoldsNotify(pool_, five));
  EXPECT_TRUE(QueueHoldsNotify(pool_, minus));
  for (T_Notify* notify : {one, zero, minus, five}) ReleaseRef(notify);
}

TEST_F(NotifyPoolTest, BatchLimitsAndOrderOfEqualDueTimes) {
  log_.clear();
  T_Notify* notify = Connected("a", 1);
  // The same value that Veltra_SetDelay_nf stores for 0 seconds: each entry is due just before the
  // reading that queued it, so it can run at once.
  notify->delay = 0.0f - 1e-6f;
  for (int i = 0; i < 60; ++i) {
    T_NotifyEvent event = Event(0, i);
    EnqueueEvent(pool_, notify, event);
  }
  // The first call stops at kQueueOneBatch, 50 of the 60, and answers 1 for the ten left. The
  // second delivers those and answers 0.
  EXPECT_EQ(ProcessQueue(pool_, 1), 1);
  ASSERT_EQ(log_.size(), 50u);
  EXPECT_EQ(ProcessQueue(pool_, 1), 0);
  ASSERT_EQ(log_.size(), 60u);
  // Equal due times keep their order of arrival, because InsertByDue steps back only past entries
  // that are strictly later.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(log_[i], "a:" + std::to_string(i));

  log_.clear();
  // The priority is read when an event is queued, so the same notification now feeds queue 0,
  // which gives up one entry per call.
  notify->priority = 0;
  TouchNotify(notify);
  TouchNotify(notify);
  EXPECT_EQ(ProcessQueue(pool_, 0), 1);
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(ProcessQueue(pool_, 2), 0) << "no such queue";
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(ProcessQueue(pool_, 0), 0);
  EXPECT_EQ(log_.size(), 2u);
  ReleaseRef(notify);
}

TEST_F(NotifyPoolTest, DelaysAndWaits) {
  // The two waits report emptiness differently: PoolDelay answers -1 when it finds no wait to
  // report, QueueDelay 0 for an empty queue and -1 for a number that names no queue.
  EXPECT_EQ(PoolDelay(pool_), -1.0) << "nothing to wait for";
  EXPECT_EQ(QueueDelay(pool_, 0), 0.0);
  EXPECT_EQ(QueueDelay(pool_, 7), -1.0);

  T_Notify* later = Connected("later", 1);
  later->delay = 30.0f;
  TouchNotify(later);
  // The half second of tolerance covers the time that passes between queueing and reading the
  // clock.
  EXPECT_NEAR(PoolDelay(pool_), 30.0, 0.5);
  EXPECT_NEAR(QueueDelay(pool_, 1), 30.0, 0.5);
  // The answer tells whether entries remain, not whether one was delivered.
  EXPECT_EQ(ProcessQueue(pool_, 1), 1) << "not due yet, still queued";

  T_Notify* overdue = Connected("overdue", -1);
  // Puts the due time five seconds into the past, so the wait of its queue is negative. The check
  // against -4 leaves room for rounding and clock steps.
  overdue->delay = -5.0f;
  TouchNotify(overdue);
  EXPECT_LT(QueueDelay(pool_, -1), -4.0);
  EXPECT_NEAR(PoolDelay(pool_), 30.0, 0.5) << "an overdue queue does not count";
  ReleaseRef(later);
  // The overdue entry is still queued, so -1 from PoolDelay does not prove that the queues are
  // empty.
  EXPECT_EQ(PoolDelay(pool_), -1.0);
  ReleaseRef(overdue);
}

// Callbacks that free what the queue loop is using.
int32_t FreeOwnCallback(T_Notify* notify) {
  auto* count = static_cast<int*>(notify->argument);
  ++*count;
  // The entry being delivered has already left the queue, so the release removes only the entries
  // still waiting and the loop goes on with a valid list.
  UserRelease(notify);
  return 0;
}

int32_t CountCallback(T_Notify* notify) {
  ++*static_cast<int*>(notify->argument);
  return 0;
}

TEST_F(NotifyPoolTest, CallbackMayFreeItsOwnNotificationMidQueue) {
  int freeing_calls = 0, other_calls = 0;
  T_Notify* freeing = NewNotify(&FreeOwnCallback, &freeing_calls);
  T_Notify* other = NewNotify(&CountCallback, &other_calls);
  for (T_Notify* notify : {freeing, other}) {
    notify->priority = 1;
    ConnectNotify(pool_, notify);
  }
  // Queued in turn, the entries of the two notifications alternate, and removing those of the
  // first must leave the links between the others intact.
  for (int i = 0; i < 3; ++i) {
    TouchNotify(freeing);
    TouchNotify(other);
  }
  // The first delivery frees its notification and takes the two other entries with it. The three
  // of the second follow in the same call, which leaves the queue empty.
  EXPECT_EQ(ProcessQueue(pool_, 1), 0);
  EXPECT_EQ(freeing_calls, 1) << "its other entries went with it";
  EXPECT_EQ(other_calls, 3);
  // Only this one is released here; the callback has already given up the other.
  ReleaseRef(other);
}

int32_t FreePoolCallback(T_Notify* notify) {
  ++*static_cast<int*>(notify->argument);
  DestroyNotifyPool(notify->pool);
  return 0;
}

TEST_F(NotifyPoolTest, CallbackMayFreeThePoolMidQueue) {
  int calls = 0, other_calls = 0;
  // A pool of its own, because TearDown destroys pool_ and must not meet one that a callback has
  // freed.
  T_NotifyPool* doomed = NewNotifyPool();
  T_Notify* freeing = NewNotify(&FreePoolCallback, &calls);
  T_Notify* other = NewNotify(&CountCallback, &other_calls);
  for (T_Notify* notify : {freeing, other}) {
    notify->priority = 1;
    ConnectNotify(doomed, notify);
  }
  TouchNotify(freeing);
  TouchNotify(other);
  // Destruction clears the pool's alive flag, which ends the loop after one delivery and makes the
  // answer 0. The holds of ProcessQueue and RunDueEntries keep the memory readable until both are
  // done.
  EXPECT_EQ(ProcessQueue(doomed, 1), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(other_calls, 0) << "the pool's queues went with it";
  // The notifications outlive their pool: its destruction only clears their link to it, so both
  // still have to be released.
  EXPECT_EQ(freeing->pool, nullptr);
  EXPECT_EQ(other->pool, nullptr);
  ReleaseRef(freeing);
  ReleaseRef(other);
}

TEST_F(NotifyPoolTest, FreeingTheGlobalPoolForgetsIt) {
  T_NotifyPool* global = GlobalNotifyPool(true);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(GlobalNotifyPool(false), global);
  DestroyNotifyPool(global);
  EXPECT_EQ(GlobalNotifyPool(false), nullptr);
  // The new pool is not freed here; the fixture's memory_ member destroys it through
  // DestroyNotificationState.
  T_NotifyPool* again = GlobalNotifyPool(true);
  ASSERT_NE(again, nullptr);
  // The new pool may get the old one's address, so it is recognised by its empty queues instead.
  EXPECT_EQ(PoolDelay(again), -1.0);
}

}  // namespace
}  // namespace database
