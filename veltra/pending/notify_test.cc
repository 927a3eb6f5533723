// Waits here with notify_place_exports.cc (and, for command_test.cc, the
// value exports and independent bases); moves to tests/ with them.
// Notifications through the exported interface: which lists see which
// events, the climb to the parents, order, blocking, queues of notify pools
// and callbacks that free what is running them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltra/veltra.h"

namespace {

// What a callback saw, one line per call: "<name>:<flags>[:<place>]".
struct Watcher {
  std::string name;
  // Filled in by the fixture's Dir and Obj. A test that allocates a notification directly has to
  // set it before the first event, since Record writes through it unchecked.
  std::vector<std::string>* log;
  // Returned by Record. It decides whether the event goes on to the parents, but just for a
  // monocast notification.
  int answer = 0;
  bool free_self = false;
  const char* write_back = nullptr;  // address to write while called
  bool place = true;                 // log the event's place
};

std::string Flags(Veltra_Notify notify) {
  // The flags are joined without a separator, and an event with none of them reads "touch", as one
  // raised by Veltra_Touch_n does. Touching a node by address sets the set flag instead.
  std::string flags;
  if (Veltra_IsSetNotify(notify)) flags += "set";
  if (Veltra_IsNewNotify(notify)) flags += "new";
  if (Veltra_IsRemNotify(notify)) flags += "rem";
  return flags.empty() ? "touch" : flags;
}

// The name of the node the event's iterator designates, "-" without one.
std::string Place(Veltra_Notify notify) {
  Veltra_Iterator at = Veltra_AllocNotifyIterator(notify);
  if (at == nullptr) return "-";
  // Starts empty, so the returned string is defined even if the read writes nothing.
  char name[64] = "";
  Veltra_ReadName_tpssi(at, nullptr, nullptr, name, sizeof name);
  Veltra_Free_t(at);
  return name;
}

// The order matters: flags and place are read while the notification is live, and the line is
// logged before the write-back, so events nested in that write appear after it. The watcher
// belongs to the test, not to the notification, which is why its answer can still be read after
// the free.
int Record(Veltra_Notify notify) {
  auto* watcher = static_cast<Watcher*>(Veltra_NotifyArg(notify));
  std::string line = watcher->name + ":" + Flags(notify);
  if (watcher->place) line += ":" + Place(notify);
  watcher->log->push_back(line);
  if (watcher->write_back != nullptr) {
    Veltra_Write32Bit_tpsi(nullptr, nullptr, watcher->write_back, 99);
  }
  if (watcher->free_self) Veltra_Free_n(notify);
  return watcher->answer;
}

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Veltra_Init(), 1);
    // Clears what an earlier run may have left. The result is ignored because /w need not exist.
    Veltra_Remove_tpsi(nullptr, nullptr, "/w", 1);
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/w"), 1);
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/w/a", 1), 1);
  }
  void TearDown() override {
    // Notifications go first. By now the test's local watchers are destroyed, and removing /w
    // raises events that would otherwise reach Record with dangling arguments.
    for (Veltra_Notify notify : notifies_) Veltra_Free_n(notify);
    Veltra_Remove_tpsi(nullptr, nullptr, "/w", 1);
    Veltra_Cleanup();
  }

  // The watcher is passed as a bare pointer and must outlive the notification or at least its last
  // event. The handle is remembered for TearDown, so a test that frees it itself must also take it
  // out of notifies_.
  Veltra_Notify Dir(Watcher* watcher, const char* address = "/w") {
    watcher->log = &log_;
    Veltra_Notify notify = Veltra_AllocDirNotify_tps(nullptr, nullptr, address, &Record, watcher);
    EXPECT_NE(notify, nullptr) << address;
    notifies_.push_back(notify);
    return notify;
  }
  Veltra_Notify Obj(Watcher* watcher, const char* address = "/w/a") {
    watcher->log = &log_;
    Veltra_Notify notify = Veltra_AllocObjNotify_tps(nullptr, nullptr, address, &Record, watcher);
    EXPECT_NE(notify, nullptr) << address;
    notifies_.push_back(notify);
    return notify;
  }

  std::vector<std::string> log_;
  std::vector<Veltra_Notify> notifies_;
};

using Log = std::vector<std::string>;

TEST_F(NotifyTest, ListsSeeTheEventsOfTheirPlace) {
  Watcher dir{"dir"}, obj{"obj"}, root{"root"};
  // The root's lines then end after the flags, as in "root:set".
  root.place = false;
  Dir(&dir);
  Obj(&obj);
  Dir(&root, "/");
  struct Step {
    const char* what;
    int (*run)();
    Log seen;
  };
  // The steps build on each other: /w/b has to be made before it can be removed. Events start at
  // the node's own list and climb, so a write to /w/a gives obj, dir, root. The obj watcher stands
  // at "a" and hears nothing about "b".
  const Step steps[] = {
      {"write a child", [] { return Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 2); },
       {"obj:set:a", "dir:set:w", "root:set"}},
      {"make a child", [] { return Veltra_Make32Bit_tpsi(nullptr, nullptr, "/w/b", 3); },
       {"dir:new:w", "root:new"}},
      {"remove a child", [] { return Veltra_Remove_tpsi(nullptr, nullptr, "/w/b", 0); },
       {"dir:rem:w", "root:rem"}},
      {"touch a child", [] { return Veltra_Touch_tps(nullptr, nullptr, "/w/a"); },
       {"obj:set:a", "dir:set:w", "root:set"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Each step is compared with its own events alone, so the log is emptied before it runs.
    log_.clear();
    EXPECT_EQ(step.run(), 1);
    EXPECT_EQ(log_, step.seen);
  }
}

TEST_F(NotifyTest, MonocastAnswerStopsTheClimb) {
  struct Case {
    int monocast;
    int answer;
    Log seen;
  };
  // With monocast on, answer 1 ends the event at obj and answer 0 lets it climb to dir.
  const Case cases[] = {
      {1, 1, {"obj:set:a"}},
      {1, 0, {"obj:set:a", "dir:set:w"}},
      {0, 1, {"obj:set:a", "dir:set:w"}},  // a multicast answer does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "monocast " << c.monocast << " answer " << c.answer);
    log_.clear();
    // These watchers die with each pass of the loop, so their notifications are freed at its end.
    Watcher obj{"obj"}, dir{"dir"};
    obj.answer = c.answer;
    Veltra_Notify watching = Obj(&obj);
    Veltra_Notify above = Dir(&dir);
    EXPECT_EQ(Veltra_Monocast_ni(watching, c.monocast), 1);
    Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 5);
    EXPECT_EQ(log_, c.seen);
    Veltra_Free_n(watching);
    Veltra_Free_n(above);
    // Both handles are already freed, and TearDown must not free them a second time.
    notifies_.clear();
  }
}

TEST_F(NotifyTest, HigherOrderRunsFirstAndEqualOrdersKeepJoiningOrder) {
  Watcher five{"five"}, nine{"nine"}, nine_too{"nine-too"}, zero{"zero"};
  Veltra_Notify n5 = Obj(&five);
  Veltra_Notify n9 = Obj(&nine);
  Veltra_Notify n9b = Obj(&nine_too);
  // Never given an order, this one runs last, behind 9, 9 and 5. The first to join, "five", comes
  // third, which shows that order outranks joining; joining decides just between the two nines.
  Obj(&zero);
  EXPECT_EQ(Veltra_SetOrder_ni(n5, 5), 1);
  EXPECT_EQ(Veltra_SetOrder_ni(n9, 9), 1);
  EXPECT_EQ(Veltra_SetOrder_ni(n9b, 9), 1);
  Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 5);
  EXPECT_EQ(log_, (Log{"nine:set:a", "nine-too:set:a", "five:set:a", "zero:set:a"}));
}

TEST_F(NotifyTest, EnableRaisesTheBlockingCounterAndDisableLowersIt) {
  Watcher obj{"obj"};
  Veltra_Notify notify = Obj(&obj);
  struct Step {
    void (*change)(Veltra_Notify);
    bool delivered;
  };
  // The counter carries over from step to step and runs -1, 0, 1, 0. Events arrive just at 0, so
  // one Enable too many blocks as much as one Disable.
  const Step steps[] = {
      {&Veltra_Disable_n, false},  // -1: not 0, blocked
      {&Veltra_Enable_n, true},    // back at 0
      {&Veltra_Enable_n, false},   // +1: blocked
      {&Veltra_Disable_n, true},
  };
  for (const Step& step : steps) {
    log_.clear();
    step.change(notify);
    Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 5);
    EXPECT_EQ(log_.size(), step.delivered ? 1u : 0u);
  }
}

TEST_F(NotifyTest, OwnWritesDoNotComeBackAndFreeInsideTheCallbackWaitsForItsEnd) {
  Watcher obj{"obj"};
  // The callback writes 99 to the very node it watches. Were that write delivered back to it,
  // Record would call itself without end; the single log line shows that it is not.
  obj.write_back = "/w/a";
  Obj(&obj);
  Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 5);
  EXPECT_EQ(log_, (Log{"obj:set:a"}));

  log_.clear();
  Watcher freeing{"freeing"};
  freeing.free_self = true;
  // Allocated without the fixture's helper because the callback frees it, and TearDown would
  // otherwise free it again.
  Veltra_Notify notify = Veltra_AllocObjNotify_tps(nullptr, nullptr, "/w/a", &Record, &freeing);
  freeing.log = &log_;
  ASSERT_NE(notify, nullptr);
  // The write of 6 reaches obj, whose write-back of 99 then reaches "freeing" in a nested call.
  // That one logs, frees itself and is gone before the outer event gets to it, so the write of 7
  // finds obj alone.
  Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 6);
  Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 7);
  // obj's own write-back reaches "freeing" while it is still there.
  EXPECT_EQ(log_, (Log{"obj:set:a", "freeing:set:a", "obj:set:a"}));
}

TEST_F(NotifyTest, IteratorWithEventsOffRaisesNothing) {
  Watcher obj{"obj"};
  Obj(&obj);
  Veltra_Iterator at = Veltra_AllocIterator_tps(nullptr, nullptr, "/w/a");
  ASSERT_NE(at, nullptr);
  // Switching events off counts. After two disables the first enable still leaves the iterator
  // silent, so the writes of 5 and 6 go unheard and just the write of 7 is logged. The silenced
  // events are not made up for later.
  EXPECT_EQ(Veltra_DisableNotify_t(at), 1);
  EXPECT_EQ(Veltra_DisableNotify_t(at), 1);
  Veltra_Write32Bit_tpsi(at, nullptr, nullptr, 5);
  EXPECT_EQ(Veltra_EnableNotify_t(at), 1);
  Veltra_Write32Bit_tpsi(at, nullptr, nullptr, 6);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Veltra_EnableNotify_t(at), 1);
  Veltra_Write32Bit_tpsi(at, nullptr, nullptr, 7);
  EXPECT_EQ(log_.size(), 1u);
  Veltra_Free_t(at);
}

TEST_F(NotifyTest, ConnectedNotificationWaitsForItsQueue) {
  Veltra_NotifyPool pool = Veltra_AllocNotifyPool();
  ASSERT_NE(pool, nullptr);
  Watcher obj{"obj"}, dir{"dir"};
  Veltra_Notify queued = Obj(&obj);
  // Never expected to log while obj is queued; it is there to show whether an event climbed.
  Dir(&dir);
  EXPECT_EQ(Veltra_Monocast_ni(queued, 1), 1);
  EXPECT_EQ(Veltra_SetPriority_ni(queued, 1), 1);
  EXPECT_EQ(Veltra_Connect_mn(pool, queued), 1);
  EXPECT_EQ(Veltra_GetConnect_n(queued), pool);

  // Writes to the same node are not merged: the 60 writes leave 60 events in the queue.
  for (int i = 0; i < 60; ++i) Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", i);
  EXPECT_TRUE(log_.empty()) << "a queued monocast notification takes the event: no climb";
  EXPECT_EQ(Veltra_IsQueue_n(queued), 1);
  // The event waits at priority 1. Asking for priority 1 finds it, while asking for 0 reports the
  // pool empty.
  EXPECT_EQ(Veltra_IsEmpty_mi(pool, 1), 0);
  EXPECT_EQ(Veltra_IsEmpty_mi(pool, 0), 1);

  // One call delivers 50 of the 60 events and answers 1 because 10 remain. The second call
  // delivers those 10 and answers 0.
  EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 1);
  EXPECT_EQ(log_.size(), 50u);
  EXPECT_EQ(log_[0], "obj:set:-") << "a queued event has no place";
  EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 0);
  EXPECT_EQ(log_.size(), 60u);
  EXPECT_EQ(Veltra_IsEmpty_m(pool), 1);

  // Another pool may not take it; touching queues an event without flags.
  Veltra_NotifyPool other = Veltra_AllocNotifyPool();
  // The refused connection leaves the old one in place, as the touch below is still processed
  // through the first pool.
  EXPECT_EQ(Veltra_Connect_mn(other, queued), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_CONNECTED_ELSEWHERE);
  log_.clear();
  EXPECT_EQ(Veltra_Touch_n(queued), 1);
  EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 0);
  EXPECT_EQ(log_, (Log{"obj:touch:-"}));

  // Freeing the pool disconnects it; its events then arrive at once again.
  Veltra_Free_m(pool);
  // The notification outlives its pool. Delivered at once, its event has a place again, so the
  // line ends in "a" instead of "-".
  EXPECT_EQ(Veltra_GetConnect_n(queued), nullptr);
  log_.clear();
  Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 1);
  EXPECT_EQ(log_, (Log{"obj:set:a"}));
  Veltra_Free_m(other);
}

int FreeOwnAndCount(Veltra_Notify notify) {
  // The argument here is the test's int counter, not a Watcher. It is fetched through the
  // notification, so the counting must come before the free.
  ++*static_cast<int*>(Veltra_NotifyArg(notify));
  Veltra_Free_n(notify);
  return 0;
}

int FreePoolAndCount(Veltra_Notify notify) {
  ++*static_cast<int*>(Veltra_NotifyArg(notify));
  // Frees the pool whose queue is being processed at this moment. The notification itself stays
  // and is left for the test to free.
  Veltra_Free_m(Veltra_GetConnect_n(notify));
  return 0;
}

TEST_F(NotifyTest, CallbackMayFreeItsNotificationOrItsPoolWhileTheQueueRuns) {
  struct Case {
    const char* what;
    int (*callback)(Veltra_Notify);
    int calls_after_three_events;
  };
  // Three events are queued in both cases, and the first callback puts an end to the rest, so the
  // count is 1 and not 3.
  const Case cases[] = {
      {"frees its notification", &FreeOwnAndCount, 1},
      {"frees its pool", &FreePoolAndCount, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    Veltra_NotifyPool pool = Veltra_AllocNotifyPool();
    // Kept out of notifies_ because which side frees it depends on the case.
    Veltra_Notify notify = Veltra_AllocObjNotify_tps(nullptr, nullptr, "/w/a", c.callback, &calls);
    Veltra_SetPriority_ni(notify, 1);
    Veltra_Connect_mn(pool, notify);
    for (int i = 0; i < 3; ++i) Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", i);
    EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 0);
    EXPECT_EQ(calls, c.calls_after_three_events);
    // Frees whichever of the two the callback left alive, so that each is released exactly once.
    if (c.callback == &FreePoolAndCount) Veltra_Free_n(notify);
    else Veltra_Free_m(pool);
  }
}

TEST_F(NotifyTest, FreedGlobalPoolIsMadeAnewOnNextUse) {
  Veltra_NotifyPool global = Veltra_GlobalNotifyPool();
  ASSERT_NE(global, nullptr);
  // A null pool argument stands for the global pool in the calls below, so freeing it tests what
  // they do when there is none.
  Veltra_Free_m(global);
  // No global pool now: the queries that do not make one say so.
  EXPECT_EQ(Veltra_GetDelay_m(nullptr), 1.0);
  EXPECT_EQ(Veltra_GetDelay_mi(nullptr, 0), 1.0);
  EXPECT_EQ(Veltra_IsEmpty_m(nullptr), 1);
  EXPECT_EQ(Veltra_GetDelay_m(nullptr), 1.0) << "asking made no pool";

  Watcher obj{"obj"};
  Veltra_Notify notify = Obj(&obj);
  // Unlike the queries above, connecting to the null pool makes a new global one. It is compared
  // with a fresh lookup, since the old handle is no longer valid.
  EXPECT_EQ(Veltra_Connect_mn(nullptr, notify), 1);
  Veltra_NotifyPool again = Veltra_GlobalNotifyPool();
  EXPECT_EQ(Veltra_GetConnect_n(notify), again);
  Veltra_Write32Bit_tpsi(nullptr, nullptr, "/w/a", 5);
  EXPECT_EQ(Veltra_GetDelay_m(nullptr), -1.0) << "due at once: nothing to wait for";
  // This notification was given no priority, and its event is processed when asking for 0.
  EXPECT_EQ(Veltra_ProcessQueue_mi(nullptr, 0), 0);
  EXPECT_EQ(log_, (Log{"obj:set:-"}));
}

TEST_F(NotifyTest, NullNotificationChangesNothing) {
  struct Case {
    const char* what;
    int (*call)();
    int answer;
  };
  // Most of these calls treat null as nothing to do and answer 1. Setting the order, asking for a
  // queue and EnableCmd_nii answer 0, yet they too leave no error behind.
  const Case cases[] = {
      {"Connect_mn", [] { return Veltra_Connect_mn(nullptr, nullptr); }, 1},
      {"Disconnect_n", [] { return Veltra_Disconnect_n(nullptr); }, 1},
      {"CleanQueue_n", [] { return Veltra_CleanQueue_n(nullptr); }, 1},
      {"Touch_n", [] { return Veltra_Touch_n(nullptr); }, 1},
      {"SetPriority_ni", [] { return Veltra_SetPriority_ni(nullptr, 1); }, 1},
      {"SetQueueType_ni", [] { return Veltra_SetQueueType_ni(nullptr, 1); }, 1},
      {"SetDelay_nf", [] { return Veltra_SetDelay_nf(nullptr, 1.0); }, 1},
      {"Monocast_ni", [] { return Veltra_Monocast_ni(nullptr, 1); }, 1},
      {"SetOrder_ni", [] { return Veltra_SetOrder_ni(nullptr, 1); }, 0},
      {"IsQueue_n", [] { return Veltra_IsQueue_n(nullptr); }, 0},
      {"EnableCmd_nii", [] { return Veltra_EnableCmd_nii(nullptr, 1, 1); }, 0},
  };
  for (const Case& c : cases) {
    // Preset to a value other than 0, so that a call which left the error untouched would be
    // noticed.
    Veltra_SetError_hi(nullptr, 7);
    EXPECT_EQ(c.call(), c.answer) << c.what;
    EXPECT_EQ(Veltra_LastError(), 0) << c.what << " sets the last error to 0";
  }
  // Set once more because the loop's calls ended with the error at 0.
  Veltra_SetError_hi(nullptr, 7);
  EXPECT_EQ(Veltra_NotifyArg(nullptr), nullptr);
  EXPECT_EQ(Veltra_NotifyConnect_n(nullptr), nullptr);
  EXPECT_EQ(Veltra_LastError(), 7) << "the argument and connection accessors leave it";
}

TEST_F(NotifyTest, AddressesThatCarryNoList) {
  Watcher w{"w"};
  w.log = &log_;
  // With iterator, path and text all null the address is the root, which resolves but has no
  // parent to watch it from.
  EXPECT_EQ(Veltra_AllocObjNotify_tps(nullptr, nullptr, nullptr, &Record, &w), nullptr);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_GENERAL) << "the root stands at no child";
  EXPECT_EQ(Veltra_AllocObjNotify_tps(nullptr, nullptr, "/w/none", &Record, &w), nullptr);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_FOUND);
  // The address resolves, and an object watcher could join at it. The failure comes from entering
  // the int, hence a wrong type and not a missing node.
  EXPECT_EQ(Veltra_AllocDirNotify_tps(nullptr, nullptr, "/w/a", &Record, &w), nullptr);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_WRONG_TYPE) << "an int cannot be entered";
  EXPECT_EQ(Veltra_Touch_tps(nullptr, nullptr, "/w/none"), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_FOUND);
}

}  // namespace
