// Commands through the exported interface: argument and result trees,
// monocast replies, merged multicast results, targets and selectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltra/veltra.h"

namespace {

using Log = std::vector<std::string>;

// A command receiver: reads argument "x", writes `value` under `result_name`
// into the result tree and replies when asked to.
struct Receiver {
  std::string name;
  // Borrowed: `Receiving` points it at the fixture's log. A `Receiver` set up without that helper
  // needs it filled in before its first notification, because `Receive` uses it without a check.
  Log* log;
  // Null means the callback leaves the result tree alone.
  const char* result_name = nullptr;
  int value = 0;
  bool reply = false;
};

// Gives -1 for a failed read, so a stored -1 looks the same as a missing value. Tests therefore
// use values from 0 up, and `Receive` logs x only when it is not negative.
int ReadInt(Veltra_Iterator at, const char* path) {
  int value = -1;
  return Veltra_Read32Bit_tpsi(at, nullptr, path, &value) ? value : -1;
}

// Builds one log line per call: the receiver's name, the command number, then the optional parts.
// A receiver "r" called for command 3 with x = 7 logs "r:3:x=7"; without a readable x the line
// ends at "r:3".
int Receive(Veltra_Notify notify) {
  auto* receiver = static_cast<Receiver*>(Veltra_NotifyArg(notify));
  std::string line = receiver->name + ":" + std::to_string(Veltra_NotifyCmdID_n(notify));
  if (Veltra_AllocNotifyIterator(notify) != nullptr) line += ":has-place";
  Veltra_Iterator arguments = Veltra_AllocCmdIterator_n(notify);
  if (arguments != nullptr) {
    int x = ReadInt(arguments, "x");
    if (x >= 0) line += ":x=" + std::to_string(x);
    Veltra_Free_t(arguments);
  }
  receiver->log->push_back(line);
  if (receiver->result_name != nullptr) {
    // Each receiver writes under its own `result_name`, so several of them can add to one result
    // tree without overwriting each other.
    Veltra_Iterator result = Veltra_AllocCmdResultIterator_n(notify);
    EXPECT_NE(result, nullptr);
    Veltra_Set32Bit_tpsi(result, nullptr, receiver->result_name, receiver->value);
    Veltra_Free_t(result);
  }
  // The reply comes last, when the result is complete: after a reply the library refuses to start
  // the result again, as the last test here shows.
  if (receiver->reply) EXPECT_EQ(Veltra_Reply_n(notify), 1);
  return 1;
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Veltra_Init(), 1);
    pool_ = Veltra_AllocNotifyPool();
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override {
    // Notifies go before the pool they were allocated from, and the library is closed last. A test
    // that frees one of these itself must also take it out of `notifies_`, or it would be freed
    // twice.
    for (Veltra_Notify notify : notifies_) Veltra_Free_n(notify);
    Veltra_Free_m(pool_);
    Veltra_Cleanup();
  }

  // Registers the receiver with the pool and keeps the notify for `TearDown`. Only the pointer to
  // the receiver is passed on, so the receiver must outlive every delivery. The order of these
  // calls is the order in which multicast receivers show up in the log.
  Veltra_Notify Receiving(Receiver* receiver) {
    receiver->log = &log_;
    Veltra_Notify notify = Veltra_AllocCmdNotify_maa(pool_, &Receive, receiver);
    EXPECT_NE(notify, nullptr);
    EXPECT_EQ(Veltra_GetConnect_n(notify), pool_);
    notifies_.push_back(notify);
    return notify;
  }

  // Defines a command with argument x.
  void Define(int x) {
    // The definition has to be open before its argument iterator is requested. A failed ASSERT
    // leaves only this helper, not the calling test.
    ASSERT_EQ(Veltra_BeginDefCmd_m(pool_), 1);
    Veltra_Iterator arguments = Veltra_AllocCmdIterator_m(pool_);
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(Veltra_Make32Bit_tpsi(arguments, nullptr, "x", x), 1);
    Veltra_Free_t(arguments);
  }

  Veltra_NotifyPool pool_ = nullptr;
  // Shared by all receivers of a test, so a comparison checks the order between them as well as
  // what each one saw.
  Log log_;
  std::vector<Veltra_Notify> notifies_;
};

TEST_F(CommandTest, MonocastReplyAnswersOneAndItsResultIsReadable) {
  Receiver r{"r"};
  r.result_name = "sum";
  r.value = 42;
  r.reply = true;
  Receiving(&r);
  Define(7);
  // This kind of send keeps the result in the pool, where it can be read after the call returns.
  EXPECT_EQ(Veltra_ResultViaSend_mi(pool_, 3), 1);
  EXPECT_EQ(Veltra_LastError(), 0);
  EXPECT_EQ(log_, (Log{"r:3:x=7"}));
  Veltra_Iterator result = Veltra_AllocCmdResultIterator_m(pool_);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(ReadInt(result, "sum"), 42);
  Veltra_Free_t(result);

  // SyncSend drops the kept result.
  r.reply = false;
  // Only the reply was switched off and `result_name` is still set, so the 0 comes from the
  // missing reply and not from a missing result.
  EXPECT_EQ(Veltra_SyncSend_mi(pool_, 3), 0) << "no reply this time";
  EXPECT_EQ(Veltra_AllocCmdResultIterator_m(pool_), nullptr);
  EXPECT_EQ(Veltra_LastError(), 0);
}

TEST_F(CommandTest, MulticastReceiversWriteIntoOneResult) {
  Receiver a{"a"}, b{"b"};
  a.result_name = "from-a";
  a.value = 1;
  b.result_name = "from-b";
  b.value = 2;
  Receiving(&a);
  Receiving(&b);
  // Enters command 8 as multicast in the pool's table. Neither receiver replies, yet the send
  // below returns 1, because a multicast command needs no reply to succeed.
  EXPECT_EQ(Veltra_DefCmdAsMulticast_mii(pool_, 8, 1), 1);
  EXPECT_EQ(Veltra_ResultViaSend_mi(pool_, 8), 1);
  EXPECT_EQ(log_, (Log{"a:8", "b:8"}));
  Veltra_Iterator result = Veltra_AllocCmdResultIterator_m(pool_);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(ReadInt(result, "from-a"), 1);
  EXPECT_EQ(ReadInt(result, "from-b"), 2);
  Veltra_Free_t(result);
  EXPECT_EQ(Veltra_ReleaseResult_m(pool_), 1);
  EXPECT_EQ(Veltra_AllocCmdResultIterator_m(pool_), nullptr);

  // The override of one definition beats the table, and ends with its send.
  EXPECT_EQ(Veltra_DefMulticastCmd_mi(pool_, 0), 1);
  EXPECT_EQ(Veltra_SyncSend_mi(pool_, 8), 0) << "monocast without a reply";
  EXPECT_EQ(Veltra_SyncSend_mi(pool_, 8), 1) << "multicast again";
}

TEST_F(CommandTest, TargetReceivesTheReplyOrATouch) {
  struct Case {
    bool reply;
    Log target_saw;
  };
  const Case cases[] = {
      {true, {"target:-1:x=5"}},  // the reply's tree: the receiver's result
      {false, {"target:-1"}},     // touched when the command completes
  };
  for (const Case& c : cases) {
    log_.clear();
    Receiver r{"r"}, target_receiver{"target"};
    // Named "x" on purpose: `Receive` looks for x among its arguments, so a target that logs x=5
    // was handed the receiver's result as its argument tree.
    r.result_name = "x";
    r.value = 5;
    r.reply = c.reply;
    Veltra_Notify receiver = Receiving(&r);
    // The target is not registered with the pool, so `Receiving` cannot be used and the log is set
    // by hand.
    target_receiver.log = &log_;
    Veltra_Notify target = Veltra_AllocNotify_aa(&Receive, &target_receiver);
    EXPECT_EQ(Veltra_Send_mni(pool_, target, 4), 1);
    // Sending only queues the command. These checks must come before the queue is processed, and
    // they find it in queue 0 and not in queue 1.
    EXPECT_EQ(Veltra_IsQueueCmd_mi(pool_, 4), 1);
    EXPECT_EQ(Veltra_IsQueueCmd_mii(pool_, 4, 0), 1);
    EXPECT_EQ(Veltra_IsQueueCmd_mii(pool_, 4, 1), 0);
    EXPECT_EQ(Veltra_ProcessQueue_mi(pool_, 0), 0);
    Log expected{"r:4"};
    expected.insert(expected.end(), c.target_saw.begin(), c.target_saw.end());
    EXPECT_EQ(log_, expected);
    Veltra_Free_n(target);
    // Both receivers die with this pass of the loop, so their notifies are freed now. Left
    // registered, this one could still be called for the next case with a dangling pointer.
    Veltra_Free_n(receiver);
    notifies_.clear();
  }
}

TEST_F(CommandTest, SendsThatDeliverNothing) {
  Receiver late{"late"};
  Veltra_Notify notify = Receiving(&late);
  Veltra_SetPriority_ni(notify, 1);
  EXPECT_EQ(Veltra_SyncSend_mi(pool_, 2), 0) << "queue 1 is not run by a synchronous send";
  EXPECT_EQ(Veltra_IsEmpty_m(pool_), 1) << "and its entry is gone";
  // Returns 1 although no receiver runs, which is why the log is still empty below.
  EXPECT_EQ(Veltra_SyncSend_mi(pool_, -1), 1) << "a negative number touches the catcher";
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Veltra_DefCmdAsMulticast_mii(pool_, -1, 1), 0);
  EXPECT_EQ(Veltra_ResetDefCmd_m(pool_), 1);
  // With the definition reset there are no arguments to iterate. The null is an ordinary answer,
  // and the error code stays 0.
  EXPECT_EQ(Veltra_AllocCmdIterator_m(pool_), nullptr);
  EXPECT_EQ(Veltra_LastError(), 0);
}

TEST_F(CommandTest, SelectorNamesCommandsAndUnknownTextsSendMinusOne) {
  Receiver r{"r"};
  Veltra_Notify notify = Receiving(&r);
  EXPECT_EQ(Veltra_Send_ms(pool_, "go"), 1) << "no selector yet";
  Veltra_Selector selector = Veltra_ObtainSelector_m(pool_);
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(Veltra_Append_lysi(selector, nullptr, "go", 6), 1);
  EXPECT_EQ(Veltra_Send_ms(pool_, "go"), 1);
  EXPECT_EQ(Veltra_Send_ms(pool_, "stop"), 1);
  // Only command 6 is enabled, but -1 passes every command-enable set.
  EXPECT_EQ(Veltra_EnableCmd_nii(notify, 6, 1), 1);
  EXPECT_EQ(Veltra_Send_mi(pool_, 5), 1);
  // Runs until the queue reports 0, so that nothing is still waiting when the log is compared.
  while (Veltra_ProcessQueue_mi(pool_, 0) != 0) {
  }
  // Four sends leave three lines: -1 for "go" before it had a number, 6 once it did, -1 for the
  // unknown "stop", and nothing for 5, which is not enabled.
  EXPECT_EQ(log_, (Log{"r:-1", "r:6", "r:-1"}));

  // With a target: the named command, then the target's touch on completion.
  log_.clear();
  Receiver target_receiver{"target"};
  target_receiver.log = &log_;
  Veltra_Notify target = Veltra_AllocNotify_aa(&Receive, &target_receiver);
  EXPECT_EQ(Veltra_Send_mns(pool_, target, "go"), 1);
  while (Veltra_ProcessQueue_mi(pool_, 0) != 0) {
  }
  EXPECT_EQ(log_, (Log{"r:6", "target:-1"}));
  Veltra_Free_n(target);

  // Every call hands out one more reference to the same selector, and the
  // pool keeps its own: the names stay after the caller's are released.
  Veltra_Selector again = Veltra_ObtainSelector_m(pool_);
  EXPECT_EQ(again, selector);
  Veltra_Free_l(selector);
  Veltra_Free_l(again);
  EXPECT_EQ(Veltra_SelectorID_lys(Veltra_ObtainSelector_m(pool_), nullptr, "go"), 6);
  // Gives back the reference taken inside the line above. That pointer was not stored, but it is
  // the same selector, so this handle can release it.
  Veltra_Free_l(selector);
}

// Records three answers in order: starting the result before the reply, starting it after, and the
// error code. The code is read straight after the failing call so that no other call comes
// between.
int ReplyThenRestart(Veltra_Notify notify) {
  auto* answers = static_cast<std::vector<int>*>(Veltra_NotifyArg(notify));
  answers->push_back(Veltra_BeginDefResult_n(notify));
  Veltra_Reply_n(notify);
  answers->push_back(Veltra_BeginDefResult_n(notify));
  answers->push_back(Veltra_LastError());
  return 1;
}

TEST_F(CommandTest, RestartingAResultAfterTheReplyFails) {
  std::vector<int> answers;
  // Allocated directly because the callback's argument is a vector and not a `Receiver`; it is
  // added to `notifies_` by hand so that `TearDown` frees it.
  Veltra_Notify notify = Veltra_AllocCmdNotify_maa(pool_, &ReplyThenRestart, &answers);
  notifies_.push_back(notify);
  EXPECT_EQ(Veltra_SyncSend_mi(pool_, 1), 1);
  EXPECT_EQ(answers, (std::vector<int>{1, 0, VELTRA_ERR_ALREADY_REPLIED}));
  EXPECT_EQ(Veltra_BeginDefResult_n(notify), 0) << "outside a callback: no command";
}

}  // namespace
