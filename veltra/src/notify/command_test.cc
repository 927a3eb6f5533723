// Commands through a notify pool: monocast replies, multicast completion,
// targets that are served or touched, synchronous sends and their queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/block_pool.h"
#include "core/errors.h"
#include "core/tree_events.h"
#include "notify/command.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"

namespace database {
namespace {

// Each test gets a fresh pool and an empty log. Receivers write to the log as they run, so
// comparing it checks both who was called and in which order.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateBlockPool();
    pool_ = NewNotifyPool();
    log_.clear();
  }
  // Takes down in reverse order what SetUp made, the block pool last. The pool pointer is null
  // here after the test whose callback destroys the pool.
  void TearDown() override {
    DestroyNotifyPool(pool_);
    DestroyNotificationState();
    DeleteBlockPool();
  }

  // What a receiver does with a command: how it answers.
  enum Behaviour { kIgnore, kReply, kFreeSelf, kFreePool };
  struct Receiver {
    const char* name;
    Behaviour behaviour;
  };

  // One callback serves receivers and targets alike; the argument tells them apart. It logs the
  // name and number, with "+record" when the event carries a command, so "r:3+record" is receiver
  // r getting command 3 with its record.
  static int32_t Receive(T_Notify* notify) {
    auto* receiver = static_cast<Receiver*>(notify->argument);
    // RunCallback sets the current event only for the length of the callback, so it is read here
    // and not kept.
    const T_NotifyEvent* event = notify->current;
    log_.push_back(std::string(receiver->name) + ":" + std::to_string(event->event.command) +
                   (CommandOfEvent(event->event) ? "+record" : ""));
    T_Command* command = CurrentCommand(notify);
    switch (receiver->behaviour) {
      case kIgnore:
        break;
      case kReply:
        if (command != nullptr) ReplyCommand(command);
        break;
      case kFreeSelf:
        // RunCallback holds its own reference during the callback, so this only blocks and
        // disconnects the notification; it is destroyed when that hold ends.
        UserRelease(notify);
        break;
      case kFreePool:
        DestroyNotifyPool(notify->pool);
        break;
    }
    return 1;
  }

  T_Notify* CommandReceiver(Receiver* receiver, int8_t priority = 0) {
    T_Notify* notify = NewCommandNotify(pool_, &Receive, receiver);
    notify->priority = priority;
    return notify;
  }

  T_NotifyPool* pool_ = nullptr;
  static std::vector<std::string> log_;
};

// Static because the callback is a plain function with no fixture to reach, hence the clearing
// before each test.
std::vector<std::string> CommandTest::log_;

TEST_F(CommandTest, SendWaitsInTheQueueUntilProcessed) {
  Receiver a{"a", kIgnore};
  T_Notify* receiver = CommandReceiver(&a);
  SendCommand(pool_, nullptr, 7);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(QueueHoldsCommand(&pool_->queue_zero, 7));
  EXPECT_EQ(ProcessQueue(pool_, 0), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:7"})) << "no target, monocast: no record";
  ReleaseRef(receiver);
}

TEST_F(CommandTest, SyncSendAnswersByReplyPriorityAndNumber) {
  struct Case {
    const char* name;
    Behaviour behaviour;
    int8_t priority;
    int32_t command;
    bool multicast;
    int32_t answer;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"monocast reply", kReply, 0, 3, false, 1, {"r:3+record"}},
      {"monocast without reply", kIgnore, 0, 3, false, 0, {"r:3+record"}},
      {"receiver in queue 1 never sees it", kReply, 1, 3, false, 0, {}},
      {"negative number touches the catcher", kIgnore, 0, -1, false, 1, {}},
      {"multicast answers at completion", kIgnore, 0, 4, true, 1, {"r:4+record"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    Receiver receiver{"r", c.behaviour};
    T_Notify* notify = CommandReceiver(&receiver, c.priority);
    // The pool is shared by all rows, so each row writes its own flag first. The row for -1 writes
    // to number 0 instead, leaving the numbers other rows send alone.
    pool_->multicast_table.Set(c.command < 0 ? 0 : c.command, c.multicast ? 1 : 0);
    EXPECT_EQ(SyncSendCommand(pool_, c.command, false), c.answer);
    EXPECT_EQ(log_, c.log);
    EXPECT_FALSE(QueueHoldsNotify(pool_, notify)) << "a synchronous command leaves no entry";
    // A send that sends nothing leaves the definition for the next one.
    EXPECT_EQ(pool_->definition != nullptr, c.command < 0);
    // Without this, a definition left by the row that sends nothing would carry over into the next
    // row.
    DropDefinition(pool_);
    ReleaseRef(notify);
  }
}

TEST_F(CommandTest, TargetIsServedWithTheReplyOrTouchedAtCompletion) {
  struct Case {
    Behaviour behaviour;
    std::vector<std::string> target_log;
  };
  const Case cases[] = {
      {kReply, {"t:-1"}},   // the reply: command -1, the (empty) result record
      {kIgnore, {"t:-1"}},  // no reply: touched when the record completes
  };
  for (const Case& c : cases) {
    log_.clear();
    Receiver receiver{"r", c.behaviour};
    Receiver target_receiver{"t", kIgnore};
    T_Notify* notify = CommandReceiver(&receiver);
    T_Notify* target = NewNotify(&Receive, &target_receiver);
    SendCommand(pool_, target, 5);
    // The receiver belongs to a pool, so Deliver only queues the event and nothing has run yet.
    EXPECT_TRUE(log_.empty());
    ProcessQueue(pool_, 0);
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0], "r:5+record");
    EXPECT_EQ(std::vector<std::string>(log_.begin() + 1, log_.end()), c.target_log);
    UserRelease(target);
    ReleaseRef(notify);
  }
}

TEST_F(CommandTest, BlockedTargetStopsTheSend) {
  Receiver receiver{"r", kReply};
  T_Notify* notify = CommandReceiver(&receiver);
  Receiver target_receiver{"t", kIgnore};
  T_Notify* target = NewNotify(&Receive, &target_receiver);
  // Deliver turns away every event while this counter is not zero. The first send must therefore
  // queue nothing, while the second, made with the counter back at zero, is queued and then held
  // back at processing.
  ++target->enable;
  SendCommand(pool_, target, 5);
  EXPECT_TRUE(pool_->queue_zero.IsEmpty());
  --target->enable;
  SendCommand(pool_, target, 5);
  ++target->enable;  // blocked before the receiver's turn
  ProcessQueue(pool_, 0);
  EXPECT_TRUE(log_.empty());
  UserRelease(target);
  ReleaseRef(notify);
}

TEST_F(CommandTest, CommandEnableSetFiltersNumbersButNotMinusOne) {
  Receiver receiver{"r", kIgnore};
  T_Notify* notify = CommandReceiver(&receiver);
  // Once the set has an entry, an absent number reads as flag 0. So 3 is refused by its stored
  // flag and 4 because it is missing, until 4 is set to 1. Number -1 passes throughout, since
  // Deliver checks only numbers from 0 up.
  notify->enabled_commands.Set(3, 0);  // no longer empty: nothing passes
  SendCommand(pool_, nullptr, 3);
  SendCommand(pool_, nullptr, 4);
  notify->enabled_commands.Set(4, 1);
  SendCommand(pool_, nullptr, 4);
  SendCommand(pool_, nullptr, -1);
  // One call may leave entries waiting, so it repeats until the answer is 0.
  while (ProcessQueue(pool_, 0) != 0) {
  }
  EXPECT_EQ(log_, (std::vector<std::string>{"r:4", "r:-1"}));
  ReleaseRef(notify);
}

TEST_F(CommandTest, BeginResultAfterReplyFails) {
  T_Command* command = DefinitionOf(pool_);
  Receiver target_receiver{"t", kIgnore};
  T_Notify* target = NewNotify(&Receive, &target_receiver);
  command->target = target;
  // The record's target is a counted reference of its own, apart from the one the test gives up at
  // the end.
  AddRef(target);
  EXPECT_EQ(BeginResult(command), 1);
  ReplyCommand(command);
  try {
    BeginResult(command);
    ADD_FAILURE() << "no error raised";
  } catch (const error_type& error) {
    EXPECT_EQ(error.code, kErrAlreadyReplied);
  }
  // The same record, already replied to, no longer raises once it is marked multicast.
  command->multicast = 1;
  EXPECT_EQ(BeginResult(command), 1) << "multicast: nothing happens";
  DropDefinition(pool_);
  UserRelease(target);
}

TEST_F(CommandTest, ReceiversMayFreeThemselvesOrThePoolDuringSyncSend) {
  Receiver self{"self", kFreeSelf};
  // The pointer is not kept, because the receiver releases itself in its callback and must not be
  // released again here.
  CommandReceiver(&self);
  EXPECT_EQ(SyncSendCommand(pool_, 2, false), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"self:2+record"}));

  log_.clear();
  Receiver pool_killer{"killer", kFreePool};
  Receiver after{"after", kReply};
  // The killer joins first and runs first. The second receiver would reply and turn the answer
  // into 1, so an answer of 0 and a single log line show that it was never reached.
  T_Notify* killer = CommandReceiver(&pool_killer);
  T_Notify* later = CommandReceiver(&after);
  T_NotifyPool* doomed = pool_;
  // Cleared before the send, since the callback destroys this pool and TearDown must not destroy
  // it again.
  pool_ = nullptr;
  EXPECT_EQ(SyncSendCommand(doomed, 2, true), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"killer:2+record"}));
  EXPECT_EQ(killer->pool, nullptr);
  EXPECT_EQ(killer->entry, nullptr) << "detached from the destroyed pool's list";
  // Both notifications outlive the pool, because the test still holds a reference on each.
  ReleaseRef(killer);
  ReleaseRef(later);
}

}  // namespace
}  // namespace database
