// Notifications through the exported interface: which lists see which
// events, the climb to the parents and where each list's iterator stands,
// order, blocking, queues of notify pools and callbacks that free what is
// running them.
#include <string>
#include <vector>

#include "veltra/testing/tree_fixture.h"

namespace {

using Log = std::vector<std::string>;

// What a callback saw, one line per call: "<name>:<flags>[:<place>]".
struct Watcher {
  // The notification holds a bare pointer to the watcher, so the watcher has to live as long as
  // events can reach it.
  std::string name;
  // Shared by the watchers of a test, so that the lines show the order of calls across different
  // lists. Join sets it together with `top`.
  Log* log = nullptr;
  const std::string* top = nullptr;  // the test's own directory
  // What Record returns. It matters for a monocast notification, where 1 ends the climb and 0 lets
  // it go on.
  int answer = 0;
  bool free_self = false;
  const char* set_back = nullptr;    // child below the top to raise a set event on while called
  bool place = true;                 // log the event's place
  const char* remove = nullptr;      // address below the top to remove (with all below) while called
};

// A set event on the list of a child that is a directory (`child` has a
// container part): a directory tree made through an iterator standing at the
// child touches that child. Each
// call makes a tree of its own below it.
int RaiseSetOn(Veltra_Iterator from, const std::string& child) {
  // The counter gives each tree a fresh name (made1, made2 and so on), so a repeated call does not
  // meet a name it has already used.
  static int made = 0;
  // For "w/a" the iterator is first placed inside "w" and then moved to the child "a". It has to
  // stand at the child, since that is the node the event is raised on.
  size_t slash = child.rfind('/');
  if (slash == std::string::npos) return 0;
  Veltra_Iterator at = Veltra_AllocIterator_tps(from, nullptr, child.substr(0, slash).c_str());
  if (at == nullptr) return 0;
  std::string name = "made" + std::to_string(++made);
  // The tree is made only if the child was found; otherwise it would be made without the iterator
  // standing where the event is wanted.
  int result = Veltra_Find_ts(at, child.c_str() + slash + 1) == 1 &&
               Veltra_MakeDirTree_tps(at, nullptr, name.c_str()) == 1;
  Veltra_Free_t(at);
  return result;
}

// Joins the names of the flags that are set. An event with none of the three is written as
// "touch", which is what Veltra_Touch_n on a queued notification gives.
std::string Flags(Veltra_Notify notify) {
  std::string flags;
  if (Veltra_IsSetNotify(notify)) flags += "set";
  if (Veltra_IsNewNotify(notify)) flags += "new";
  if (Veltra_IsRemNotify(notify)) flags += "rem";
  return flags.empty() ? "touch" : flags;
}

// Where the event's iterator stands: the path of the node it designates,
// below the test's directory ("top" for that directory itself), "-" without
// an iterator.
std::string Place(Veltra_Notify notify, const std::string& top) {
  // The iterator is allocated for this call and has to be freed here. A queued event has none,
  // which gives "-".
  Veltra_Iterator at = Veltra_AllocNotifyIterator(notify);
  if (at == nullptr) return "-";
  char buffer[512] = "";
  Veltra_ReadName_tpsiisi(at, nullptr, nullptr, 0, -1, buffer, sizeof buffer);
  Veltra_Free_t(at);
  std::string path = buffer;
  if (path == top) return "top";
  // The slash is part of the comparison so that a sibling whose name merely begins like the test's
  // directory is not cut: with the top "/t", "/t/w" gives "w" but "/t2/w" stays whole. Paths
  // outside the directory, such as the root's "/", are returned unchanged.
  if (path.compare(0, top.size() + 1, top + "/") == 0) return path.substr(top.size() + 1);
  return path;
}

// The callback behind the watchers. It logs first and acts afterwards: the place must be read
// before a removal takes the node away, and the line must be in the log before a nested event adds
// its own. Freeing the notification comes last, and the answer is still readable then because it
// lies in the watcher.
int Record(Veltra_Notify notify) {
  auto* watcher = static_cast<Watcher*>(Veltra_NotifyArg(notify));
  std::string line = watcher->name + ":" + Flags(notify);
  if (watcher->place) line += ":" + Place(notify, *watcher->top);
  watcher->log->push_back(line);
  if (watcher->set_back != nullptr) {
    // Raised while the outer event is still being delivered, so lists called by this one add their
    // lines before the outer event goes on.
    RaiseSetOn(nullptr, *watcher->top + "/" + watcher->set_back);
  }
  if (watcher->remove != nullptr) {
    Veltra_Remove_tpsi(nullptr, nullptr, (*watcher->top + "/" + watcher->remove).c_str(), 1);
  }
  if (watcher->free_self) Veltra_Free_n(notify);
  return watcher->answer;
}

// The test's directory holds "w" and "w/a"; notifications made through the
// fixture are freed at its end.
class NotifyTest : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    MakeDirs({"w", "w/a"});
  }
  void TearDown() override {
    // Whatever is still in the list is freed here. A test that frees such a notification itself
    // must call ForgetNotifies afterwards, or it would be freed twice.
    for (Veltra_Notify notify : notifies_) Veltra_Free_n(notify);
    TreeFixture::TearDown();
  }

  // Watches a container from the inside: events of its children and those climbing through it
  // arrive here.
  Veltra_Notify Dir(Watcher* watcher, const char* address = "w") {
    return Attach(&Veltra_AllocDirNotify_tps, watcher, address);
  }
  // Watches one child, whether a directory or a value; events raised on that node itself arrive
  // here.
  Veltra_Notify Obj(Watcher* watcher, const char* address = "w/a") {
    return Attach(&Veltra_AllocObjNotify_tps, watcher, address);
  }
  template <class Alloc>
  Veltra_Notify Attach(Alloc alloc, Watcher* watcher, const char* address) {
    // Comes before the allocation so that the log and the top are set by the time the first event
    // can arrive.
    Join(watcher);
    Veltra_Notify notify = alloc(home_, nullptr, address, &Record, watcher);
    EXPECT_NE(notify, nullptr) << address;
    notifies_.push_back(notify);
    return notify;
  }
  void Join(Watcher* watcher) {
    watcher->log = &log_;
    watcher->top = &top_;
  }
  int Touch(const char* address) { return Veltra_Touch_tps(home_, nullptr, address); }
  int Set(const char* child) { return RaiseSetOn(home_, child); }
  void ForgetNotifies() { notifies_.clear(); }

  Log log_;
  std::vector<Veltra_Notify> notifies_;
};

// Each list sees the events of its place, and an event that climbs arrives
// at every container with an iterator inside that container, however many
// levels it has come up.
TEST_F(NotifyTest, ListsSeeTheEventsOfTheirPlaceAndTheClimbEntersEachContainer) {
  Watcher inner{"inner"}, dir{"dir"}, top{"top"}, obj{"obj"}, value{"value"}, root{"root"};
  ASSERT_EQ(Veltra_Make32Bit_tpsi(home_, nullptr, "w/n", 1), 1);
  Dir(&inner, "w/a");
  Dir(&dir, "w");
  Dir(&top, "");
  Obj(&obj, "w/a");
  Obj(&value, "w/n");
  Join(&root);
  // Attached with a null iterator and "/", outside the test's directory, to show that the climb
  // goes on to the root of the tree.
  Veltra_Notify at_root = Veltra_AllocDirNotify_tps(nullptr, nullptr, "/", &Record, &root);
  ASSERT_NE(at_root, nullptr);
  notifies_.push_back(at_root);

  // A step sets at most one of the four addresses. With none set, it raises a set event on "w/a"
  // instead.
  struct Step {
    const char* what;
    const char* touch;   // touched when set
    const char* make;    // made when set
    const char* remove;  // removed when set
    const char* write;   // an int written when set
    Log seen;
  };
  // A set event starts at the node's own list and then climbs: writing w/n calls value, dir, top
  // and root in that order. New and remove events start at the container, so making w/a/x begins
  // with inner, and obj, which watches w/a from outside, is not called as the event passes.
  // Touching the container w/a also arrives inside it as "new".
  const Step steps[] = {
      {"write a value", nullptr, nullptr, nullptr, "w/n",
       {"value:set:w/n", "dir:set:w", "top:set:top", "root:set:/"}},
      {"set a child", nullptr, nullptr, nullptr, nullptr,
       {"obj:set:w/a", "dir:set:w", "top:set:top", "root:set:/"}},
      {"make a grandchild", nullptr, "w/a/x", nullptr, nullptr,
       {"inner:new:w/a", "dir:new:w", "top:new:top", "root:new:/"}},
      {"touch the grandchild", "w/a/x", nullptr, nullptr, nullptr,
       {"inner:new:w/a", "dir:new:w", "top:new:top", "root:new:/"}},
      {"remove the grandchild", nullptr, nullptr, "w/a/x", nullptr,
       {"inner:rem:w/a", "dir:rem:w", "top:rem:top", "root:rem:/"}},
      {"make a child", nullptr, "w/b", nullptr, nullptr, {"dir:new:w", "top:new:top", "root:new:/"}},
      {"remove a child", nullptr, nullptr, "w/b", nullptr,
       {"dir:rem:w", "top:rem:top", "root:rem:/"}},
      {"touch a container", "w/a", nullptr, nullptr, nullptr,
       {"inner:new:w/a", "dir:new:w", "top:new:top", "root:new:/"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    log_.clear();
    if (step.touch != nullptr) EXPECT_EQ(Touch(step.touch), 1);
    if (step.write != nullptr) EXPECT_EQ(Veltra_Write32Bit_tpsi(home_, nullptr, step.write, 7), 1);
    if (!step.touch && !step.make && !step.remove && !step.write) EXPECT_EQ(Set("w/a"), 1);
    if (step.make != nullptr) EXPECT_EQ(Veltra_MakeDir_tps(home_, nullptr, step.make), 1);
    if (step.remove != nullptr) EXPECT_EQ(Veltra_Remove_tpsi(home_, nullptr, step.remove, 0), 1);
    EXPECT_EQ(log_, step.seen);
  }
}

TEST_F(NotifyTest, MonocastAnswerStopsTheClimb) {
  struct Case {
    int monocast;
    int answer;
    Log seen;
  };
  // The first case is the one that stops: monocast and answer 1 leave "dir" uncalled. Changing
  // either of the two lets the event climb again.
  const Case cases[] = {
      {1, 1, {"obj:set:w/a"}},
      {1, 0, {"obj:set:w/a", "dir:set:w"}},
      {0, 1, {"obj:set:w/a", "dir:set:w"}},  // a multicast answer does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "monocast " << c.monocast << " answer " << c.answer);
    log_.clear();
    Watcher obj{"obj"}, dir{"dir"};
    obj.answer = c.answer;
    Veltra_Notify watching = Obj(&obj);
    Veltra_Notify above = Dir(&dir);
    EXPECT_EQ(Veltra_Monocast_ni(watching, c.monocast), 1);
    Set("w/a");
    EXPECT_EQ(log_, c.seen);
    // The watchers live for one round, so their notifications must be gone before the next one
    // starts.
    Veltra_Free_n(watching);
    Veltra_Free_n(above);
    ForgetNotifies();
  }
}

TEST_F(NotifyTest, HigherOrderRunsFirstAndEqualOrdersKeepJoiningOrder) {
  Watcher five{"five"}, nine{"nine"}, nine_too{"nine-too"}, zero{"zero"};
  Veltra_Notify n5 = Obj(&five);
  Veltra_Notify n9 = Obj(&nine);
  Veltra_Notify n9b = Obj(&nine_too);
  // Left at the order it was made with, which puts it behind 5. The joining order five, nine,
  // nine-too, zero thus becomes nine, nine-too, five, zero.
  Obj(&zero);
  EXPECT_EQ(Veltra_SetOrder_ni(n5, 5), 1);
  EXPECT_EQ(Veltra_SetOrder_ni(n9, 9), 1);
  EXPECT_EQ(Veltra_SetOrder_ni(n9b, 9), 1);
  Set("w/a");
  EXPECT_EQ(log_, (Log{"nine:set:w/a", "nine-too:set:w/a", "five:set:w/a", "zero:set:w/a"}));
}

TEST_F(NotifyTest, EnableRaisesTheBlockingCounterAndDisableLowersIt) {
  Watcher obj{"obj"};
  Veltra_Notify notify = Obj(&obj);
  struct Step {
    void (*change)(Veltra_Notify);
    bool delivered;
  };
  // The steps build on each other, since the counter is kept from one to the next: -1, 0, +1, 0.
  // Events are delivered at 0 and blocked on either side of it.
  const Step steps[] = {
      {&Veltra_Disable_n, false},  // -1: not 0, blocked
      {&Veltra_Enable_n, true},    // back at 0
      {&Veltra_Enable_n, false},   // +1: blocked
      {&Veltra_Disable_n, true},
  };
  for (const Step& step : steps) {
    log_.clear();
    step.change(notify);
    Set("w/a");
    EXPECT_EQ(log_.size(), step.delivered ? 1u : 0u);
  }
}

TEST_F(NotifyTest, OwnEventsDoNotComeBackAndFreeInsideTheCallbackWaitsForItsEnd) {
  Watcher obj{"obj"};
  // The callback raises the same event on the node it watches. If that came back to it, it would
  // call itself without end; one line in the log shows that it does not.
  obj.set_back = "w/a";
  Obj(&obj);
  Set("w/a");
  EXPECT_EQ(log_, (Log{"obj:set:w/a"}));

  log_.clear();
  Watcher freeing{"freeing"};
  freeing.free_self = true;
  Join(&freeing);
  // Made without the fixture's list because it frees itself; in the list it would be freed a
  // second time at the end of the test.
  Veltra_Notify notify = Veltra_AllocObjNotify_tps(home_, nullptr, "w/a", &Record, &freeing);
  ASSERT_NE(notify, nullptr);
  // The first event calls obj, whose nested event reaches "freeing", which logs and frees itself.
  // The outer event then goes on without it, and the second event finds obj alone. That makes
  // three lines.
  Set("w/a");
  Set("w/a");
  // obj's own set-back reaches "freeing" while it is still there.
  EXPECT_EQ(log_, (Log{"obj:set:w/a", "freeing:set:w/a", "obj:set:w/a"}));
}

// A callback may remove the node whose list it is called from, or the
// container the event came up to: the event goes no further than that node,
// and the removal's own event is reported as usual.
TEST_F(NotifyTest, CallbackThatRemovesTheWatchedNodeEndsTheClimbThere) {
  struct Case {
    const char* what;
    bool remover_is_dir;  // the remover watches "w", else "w/n"
    const char* removes;
    Log seen;
  };
  // The set event from writing w/n ends at the removed node, so no list above reports "set". What
  // follows comes from the removal: "dir" sees it when w/n goes, while "top" sees it when "w" goes
  // and takes dir's list along.
  const Case cases[] = {
      {"the child removes itself", false, "w/n",
       {"remover:set:w/n", "dir:rem:w", "top:rem:top"}},
      {"the child removes its container", false, "w", {"remover:set:w/n", "top:rem:top"}},
      {"the container removes itself", true, "w", {"remover:set:w", "top:rem:top"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before may have removed "w" or its value, so both are built anew.
    Veltra_Remove_tpsi(home_, nullptr, "w", 1);
    MakeDirs({"w"});
    ASSERT_EQ(Veltra_Make32Bit_tpsi(home_, nullptr, "w/n", 1), 1);
    Watcher remover{"remover"}, later{"later"}, dir{"dir"}, top{"top"};
    remover.remove = c.removes;
    if (c.remover_is_dir) {
      Dir(&remover, "w");
    } else {
      Obj(&remover, "w/n");
      // Joined after the remover on the same list. It is missing from the expected logs, which
      // shows that the rest of the list is skipped too, not just the climb.
      Obj(&later, "w/n");
      Dir(&dir, "w");
    }
    Dir(&top, "");
    log_.clear();
    EXPECT_EQ(Veltra_Write32Bit_tpsi(home_, nullptr, "w/n", 2), 1);
    EXPECT_EQ(log_, c.seen);
    // The handles are still freed by the test, though the nodes some of them watched have been
    // removed.
    for (Veltra_Notify notify : notifies_) Veltra_Free_n(notify);
    ForgetNotifies();
  }
}

TEST_F(NotifyTest, IteratorWithEventsOffRaisesNothing) {
  Watcher obj{"obj"};
  Obj(&obj);
  Veltra_Iterator at = Veltra_AllocIterator_tps(home_, nullptr, "w");
  ASSERT_NE(at, nullptr);
  // The iterator has to stand at "a" for the trees made below to raise a set event there.
  ASSERT_EQ(Veltra_Find_ts(at, "a"), 1);
  // Disabling counts: after two calls a single enable is not enough, so t1 and t2 stay silent and
  // t3 is the first to be reported.
  EXPECT_EQ(Veltra_DisableNotify_t(at), 1);
  EXPECT_EQ(Veltra_DisableNotify_t(at), 1);
  Veltra_MakeDirTree_tps(at, nullptr, "t1");
  EXPECT_EQ(Veltra_EnableNotify_t(at), 1);
  Veltra_MakeDirTree_tps(at, nullptr, "t2");
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Veltra_EnableNotify_t(at), 1);
  Veltra_MakeDirTree_tps(at, nullptr, "t3");
  EXPECT_EQ(log_.size(), 1u);
  Veltra_Free_t(at);
}

TEST_F(NotifyTest, ConnectedNotificationWaitsForItsQueue) {
  Veltra_NotifyPool pool = Veltra_AllocNotifyPool();
  ASSERT_NE(pool, nullptr);
  Watcher obj{"obj"}, dir{"dir"};
  Veltra_Notify queued = Obj(&obj);
  Dir(&dir);
  EXPECT_EQ(Veltra_Monocast_ni(queued, 1), 1);
  // The priority names the queue within the pool. The events wait in queue 1, so queue 0 stays
  // empty.
  EXPECT_EQ(Veltra_SetPriority_ni(queued, 1), 1);
  EXPECT_EQ(Veltra_Connect_mn(pool, queued), 1);
  EXPECT_EQ(Veltra_GetConnect_n(queued), pool);

  for (int i = 0; i < 60; ++i) Set("w/a");
  EXPECT_TRUE(log_.empty()) << "a queued monocast notification takes the event: no climb";
  EXPECT_EQ(Veltra_IsQueue_n(queued), 1);
  EXPECT_EQ(Veltra_IsEmpty_mi(pool, 1), 0);
  EXPECT_EQ(Veltra_IsEmpty_mi(pool, 0), 1);

  // One call delivers at most 50 events and answers 1 while some are left. Of the 60, the second
  // call delivers the other 10 and answers 0.
  EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 1);
  EXPECT_EQ(log_.size(), 50u);
  EXPECT_EQ(log_[0], "obj:set:-") << "a queued event has no place";
  EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 0);
  EXPECT_EQ(log_.size(), 60u);
  EXPECT_EQ(Veltra_IsEmpty_m(pool), 1);

  // Another pool may not take it; touching queues an event without flags.
  Veltra_NotifyPool other = Veltra_AllocNotifyPool();
  // The notification still belongs to the first pool, and connecting does not move it.
  EXPECT_EQ(Veltra_Connect_mn(other, queued), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_CONNECTED_ELSEWHERE);
  log_.clear();
  // Raises an event straight on the notification, without any node being changed, and it waits in
  // the queue like the others.
  EXPECT_EQ(Veltra_Touch_n(queued), 1);
  EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 0);
  EXPECT_EQ(log_, (Log{"obj:touch:-"}));

  // Freeing the pool disconnects it; its events then arrive at once again.
  Veltra_Free_m(pool);
  EXPECT_EQ(Veltra_GetConnect_n(queued), nullptr);
  log_.clear();
  Set("w/a");
  // With "obj" no longer queued, its callback runs at once and its answer counts. That answer is
  // 0, so the event now climbs to "dir", which it did not do while the queue took it.
  EXPECT_EQ(log_, (Log{"obj:set:w/a", "dir:set:w"}));
  Veltra_Free_m(other);
}

int FreeOwnAndCount(Veltra_Notify notify) {
  ++*static_cast<int*>(Veltra_NotifyArg(notify));
  // The count is raised first, since the argument is read from the notification that is about to
  // go.
  Veltra_Free_n(notify);
  return 0;
}

int FreePoolAndCount(Veltra_Notify notify) {
  ++*static_cast<int*>(Veltra_NotifyArg(notify));
  // The pool is the one running this callback; it is found through the notification's connection,
  // so the callback needs no other argument than its counter.
  Veltra_Free_m(Veltra_GetConnect_n(notify));
  return 0;
}

TEST_F(NotifyTest, CallbackMayFreeItsNotificationOrItsPoolWhileTheQueueRuns) {
  struct Case {
    const char* what;
    int (*callback)(Veltra_Notify);
    bool frees_pool;
  };
  const Case cases[] = {
      {"frees its notification", &FreeOwnAndCount, false},
      {"frees its pool", &FreePoolAndCount, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    Veltra_NotifyPool pool = Veltra_AllocNotifyPool();
    Veltra_Notify notify = Veltra_AllocObjNotify_tps(home_, nullptr, "w/a", c.callback, &calls);
    ASSERT_NE(notify, nullptr);
    Veltra_SetPriority_ni(notify, 1);
    Veltra_Connect_mn(pool, notify);
    for (int i = 0; i < 3; ++i) Set("w/a");
    // Three events wait, but the first one frees the notification or the pool. The other two are
    // dropped with it, so nothing is left and the answer is 0.
    EXPECT_EQ(Veltra_ProcessQueue_mi(pool, 1), 0);
    EXPECT_EQ(calls, 1) << "the other two events left with what was freed";
    // The test frees whichever of the two the callback did not, so that neither is freed twice.
    if (c.frees_pool) {
      Veltra_Free_n(notify);
    } else {
      Veltra_Free_m(pool);
    }
  }
}

TEST_F(NotifyTest, FreedGlobalPoolIsMadeAnewOnNextUse) {
  Veltra_NotifyPool global = Veltra_GlobalNotifyPool();
  ASSERT_NE(global, nullptr);
  // A null pool in the calls below stands for the global one. Freeing it does not end its use:
  // connecting to null further down makes it again.
  Veltra_Free_m(global);
  // No global pool now: the queries that do not make one say so.
  EXPECT_EQ(Veltra_GetDelay_m(nullptr), 1.0);
  EXPECT_EQ(Veltra_GetDelay_mi(nullptr, 0), 1.0);
  EXPECT_EQ(Veltra_IsEmpty_m(nullptr), 1);
  EXPECT_EQ(Veltra_GetDelay_m(nullptr), 1.0) << "asking made no pool";

  Watcher obj{"obj"};
  Veltra_Notify notify = Obj(&obj);
  EXPECT_EQ(Veltra_Connect_mn(nullptr, notify), 1);
  Veltra_NotifyPool again = Veltra_GlobalNotifyPool();
  // Compared with the pool asked for now, not with the freed pointer, whose address may or may not
  // be used again.
  EXPECT_EQ(Veltra_GetConnect_n(notify), again);
  Set("w/a");
  // The delay tells the two states apart: 1.0 with no pool to ask, -1.0 once an event is waiting
  // and already due.
  EXPECT_EQ(Veltra_GetDelay_m(nullptr), -1.0) << "due at once: nothing to wait for";
  // No priority was set on this notification, and its event is found in queue 0.
  EXPECT_EQ(Veltra_ProcessQueue_mi(nullptr, 0), 0);
  EXPECT_EQ(log_, (Log{"obj:set:-"}));
}

TEST_F(NotifyTest, NullNotificationChangesNothing) {
  struct Case {
    const char* what;
    int (*call)();
    int answer;
  };
  // The lambdas capture nothing, so they convert to the plain function pointer of the table. The
  // answers differ by call: most report success for null, while SetOrder_ni and the two queries at
  // the end give 0.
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
    // A value other than 0 is set first, so that the 0 found afterwards must come from the call.
    Veltra_SetError_hi(nullptr, 7);
    EXPECT_EQ(c.call(), c.answer) << c.what;
    EXPECT_EQ(Veltra_LastError(), 0) << c.what << " sets the last error to 0";
  }
  Veltra_SetError_hi(nullptr, 7);
  EXPECT_EQ(Veltra_NotifyArg(nullptr), nullptr);
  EXPECT_EQ(Veltra_NotifyConnect_n(nullptr), nullptr);
  EXPECT_EQ(Veltra_LastError(), 7) << "the argument and connection accessors leave it";
}

TEST_F(NotifyTest, AddressesThatCarryNoList) {
  Watcher w{"w"};
  Join(&w);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(home_, nullptr, "w/n", 1), 1);
  Veltra_Iterator inside = Veltra_AllocIterator_tps(home_, nullptr, "w");
  ASSERT_NE(inside, nullptr);
  struct Case {
    const char* what;
    Veltra_Notify (*alloc)(Veltra_Iterator, Veltra_Path, const char*, Veltra_NotifyCallback,
                           void*);
    Veltra_Iterator from;
    const char* address;
    int error;
  };
  // An object list hangs on a child, so a place that is the inside of a container has none to
  // offer; a directory list needs a container that can be entered. A null iterator with a null
  // address means the root.
  const Case cases[] = {
      {"the root stands at no child", &Veltra_AllocObjNotify_tps, nullptr, nullptr,
       VELTRA_ERR_GENERAL},
      {"a container's inside stands at no child", &Veltra_AllocObjNotify_tps, inside, nullptr,
       VELTRA_ERR_GENERAL},
      {"missing child", &Veltra_AllocObjNotify_tps, home_, "w/none", VELTRA_ERR_NOT_FOUND},
      {"missing container", &Veltra_AllocDirNotify_tps, home_, "w/none", VELTRA_ERR_NOT_FOUND},
      {"an int cannot be entered", &Veltra_AllocDirNotify_tps, home_, "w/n",
       VELTRA_ERR_WRONG_TYPE},
  };
  for (const Case& c : cases) {
    Veltra_SetError_hi(nullptr, 0);
    // The watcher is never called here; it is passed so that a wrongly made notification would
    // still have a valid argument.
    EXPECT_EQ(c.alloc(c.from, nullptr, c.address, &Record, &w), nullptr) << c.what;
    EXPECT_EQ(Veltra_LastError(), c.error) << c.what;
  }
  Veltra_Free_t(inside);
  // Touching a missing node reports the same error as attaching to one.
  EXPECT_EQ(Veltra_Touch_tps(home_, nullptr, "w/none"), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_FOUND);
}

}  // namespace
