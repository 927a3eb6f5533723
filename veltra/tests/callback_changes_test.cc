// Host code that runs inside a library call (driver callbacks, notifications,
// queued notifies and commands) may change the tree under that call. Whatever
// it does, the library reads nothing that went away (a vectored handler
// counts the faults the exports' guard would hide), every call ends in
// bounded time, a call whose place went away answers 0 with code 1, a copy
// whose callbacks changed the tree answers 0 with code 1 and keeps nothing
// of itself, and every node made is destroyed once (its destroy callback
// runs once).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "veltra/testing/call_watch.h"
#include "veltra/testing/callback_driver.h"
#include "veltra/testing/memory_stream.h"
#include "veltra/veltra.h"

namespace {

using veltra_test::CallbackDrivers;

bool Exists(const char* at) { return Veltra_IsExists_tps(nullptr, nullptr, at) == 1; }
bool RemoveTree(const char* at) { return Veltra_Remove_tpsi(nullptr, nullptr, at, 1) == 1; }

class CallbackChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Veltra_Init(), 1);
    drivers_ = new CallbackDrivers();
    ASSERT_TRUE(drivers_->Ready());
    CallbackDrivers::made() = CallbackDrivers::destroyed() = 0;
  }
  void TearDown() override {
    CallbackDrivers::hooks() = CallbackDrivers::Hooks();
    watch_("teardown", [] {
      for (const char* top : {"/a", "/b", "/s", "/t"}) RemoveTree(top);
    });
    EXPECT_EQ(CallbackDrivers::made(), CallbackDrivers::destroyed()) << "nodes made and destroyed";
    delete drivers_;
    Veltra_Cleanup();
    EXPECT_EQ(faults_.Take(), 0) << "faults inside the library";
  }

  // The call's answer and last error, after which the library still serves:
  // a dir is made, found and removed again.
  struct Outcome {
    int answer, error;
  };
  Outcome Run(const std::string& what, const std::function<int()>& call) {
    const int answer = watch_(what, call);
    const int error = Veltra_LastError();
    CallbackDrivers::hooks() = CallbackDrivers::Hooks();
    EXPECT_EQ(faults_.Take(), 0) << what << ": faults inside the library, the first "
                                 << veltra_test::FaultWatch::First();
    EXPECT_EQ(watch_("later make", [] { return Veltra_MakeDir_tps(nullptr, nullptr, "/later"); }), 1) << what;
    EXPECT_TRUE(watch_("later exists", [] { return Exists("/later"); })) << what;
    EXPECT_TRUE(watch_("later remove", [] { return RemoveTree("/later"); })) << what;
    return {answer, error};
  }
  void Clear() {
    watch_("clear", [] {
      for (const char* top : {"/a", "/b", "/s", "/t"}) RemoveTree(top);
    });
    EXPECT_EQ(CallbackDrivers::made(), CallbackDrivers::destroyed());
  }

  CallbackDrivers* drivers_ = nullptr;
  veltra_test::FaultWatch faults_;
  veltra_test::CallWatchdog watch_{std::chrono::seconds(20)};
};

// A write's callback removes its own node or the container around it: by
// path and through an iterator, with and without a notification on the node.
TEST_F(CallbackChangesTest, AWriteWhoseCallbackRemovesItsPlaceFailsWithCode1) {
  for (bool dir : {false, true}) {
    for (const char* removed : {"/t/d", "/t"}) {
      for (bool through_iterator : {false, true}) {
        for (bool watched : {false, true}) {
          const std::string what = std::string(dir ? "dir" : "value") + " node, removing " + removed +
                                   (through_iterator ? ", through an iterator" : ", by path") +
                                   (watched ? ", watched" : "");
          ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
          ASSERT_EQ(drivers_->MakeAt("/t/d", dir), 1);
          Veltra_Notify notify =
              watched ? Veltra_AllocObjNotify_tps(nullptr, nullptr, "/t/d", [](Veltra_Notify) { return 0; }, nullptr)
                      : nullptr;
          Veltra_Iterator at = through_iterator ? Veltra_AllocIterator_tps(nullptr, nullptr, "/t/d") : nullptr;
          CallbackDrivers::hooks().write = [removed](Veltra_DriverHandle) { RemoveTree(removed); };
          const Outcome out = Run(what, [&] {
            return at != nullptr ? Veltra_Write32Bit_tpsi(at, nullptr, nullptr, 5)
                                 : Veltra_Write32Bit_tpsi(nullptr, nullptr, "/t/d", 5);
          });
          EXPECT_EQ(out.answer, 0) << what;
          EXPECT_EQ(out.error, 1) << what;
          EXPECT_FALSE(Exists(removed)) << what;
          Veltra_Free_t(at);
          Veltra_Free_n(notify);
          Clear();
        }
      }
    }
  }
  // Repeated, the library stays sound: no fault builds on another.
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(drivers_->MakeAt("/t/d", i % 2 == 0), 1) << i;
    CallbackDrivers::hooks().write = [](Veltra_DriverHandle) { RemoveTree("/t/d"); };
    const int answer = watch_("repeated write", [] { return Veltra_Write32Bit_tpsi(nullptr, nullptr, "/t/d", 1); });
    CallbackDrivers::hooks() = CallbackDrivers::Hooks();
    ASSERT_EQ(answer, 0) << i;
    ASSERT_EQ(faults_.Take(), 0) << i;
  }
}

// A read's callback that removes its node: the read answers 0 with code 1
// and nothing of the node is read.
TEST_F(CallbackChangesTest, AReadWhoseCallbackRemovesItsPlaceFailsWithCode1) {
  for (bool dir : {false, true}) {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
    ASSERT_EQ(drivers_->MakeAt("/t/d", dir), 1);
    CallbackDrivers::hooks().read = [](Veltra_DriverHandle) { RemoveTree("/t"); };
    int value = -1;
    const Outcome out = Run("read", [&] { return Veltra_Read32Bit_tpsi(nullptr, nullptr, "/t/d", &value); });
    EXPECT_EQ(out.answer, 0);
    EXPECT_EQ(out.error, 1);
    Clear();
  }
}

// A destroy callback that removes its own node or the container around it
// while the node is being removed: the node goes with its destroy callback
// run once, the nested removal is refused with code 1, the removal succeeds.
TEST_F(CallbackChangesTest, ADestroyCallbackCannotRemoveWhatIsBeingRemoved) {
  for (bool dir : {false, true}) {
    for (const char* removed : {"/t/d", "/t"}) {
      for (bool several : {false, true}) {
        const std::string what = std::string(dir ? "dir" : "value") + " node removing " + removed +
                                 (several ? " during Remove_tpsiiii" : " during Remove_tpsi");
        ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
        ASSERT_EQ(drivers_->MakeAt("/t/d", dir), 1);
        if (dir) ASSERT_EQ(drivers_->MakeAt("/t/d/e", false), 1);
        ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/z", 1), 1);
        int nested = -1, nested_error = -1;
        CallbackDrivers::hooks().destroy = [&, removed](Veltra_DriverHandle) {
          if (nested != -1) return;
          nested = RemoveTree(removed) ? 1 : 0;
          nested_error = Veltra_LastError();
        };
        const Outcome out = Run(what, [&] {
          return several ? Veltra_Remove_tpsiiii(nullptr, nullptr, "/t", 0, 1, 1, 1)
                         : Veltra_Remove_tpsi(nullptr, nullptr, "/t/d", 1);
        });
        EXPECT_EQ(out.answer, 1) << what << ": error " << out.error;
        EXPECT_EQ(nested, 0) << what;
        EXPECT_EQ(nested_error, 1) << what;
        EXPECT_FALSE(Exists("/t/d")) << what;
        EXPECT_TRUE(Exists("/t/z")) << what;
        EXPECT_EQ(CallbackDrivers::made(), CallbackDrivers::destroyed()) << what;
        Clear();
      }
    }
  }
  // The base a node being removed lives in cannot be freed by its destroy
  // callback either.
  Veltra_Base base = Veltra_AllocBase();
  ASSERT_NE(base, nullptr);
  Veltra_Iterator inside = Veltra_AllocIterator_b(base);
  ASSERT_EQ(Veltra_Make_tpsy(inside, nullptr, "d", drivers_->Type(true)), 1);
  int freed_error = -1;
  CallbackDrivers::hooks().destroy = [&](Veltra_DriverHandle) {
    if (freed_error != -1) return;
    Veltra_Free_b(base);
    freed_error = Veltra_LastError();
  };
  const Outcome out = Run("a destroy callback frees its base", [&] {
    return Veltra_Remove_tpsi(inside, nullptr, "d", 1);
  });
  EXPECT_EQ(out.answer, 1);
  EXPECT_EQ(freed_error, 1);
  Veltra_Free_t(inside);
  Veltra_Free_b(base);
}

// Notifications that take away the other place of a move or a swap, and a
// destroy callback of an overwriting copy that takes away its destination.
TEST_F(CallbackChangesTest, NotificationsThatRemoveTheOtherPlaceFailTheCallWithCode1) {
  struct Case {
    const char* what;
    std::function<Veltra_Notify()> watch;  // the notification, or null
    std::function<int()> call;
  };
  static const char* removed = "/b";
  auto remover = [](Veltra_Notify) {
    RemoveTree(removed);
    return 0;
  };
  const Case cases[] = {
      {"swap with an object notify on the first node that removes the second's dir",
       [&] { return Veltra_AllocObjNotify_tps(nullptr, nullptr, "/a/v1", remover, nullptr); },
       [] { return Veltra_Swap_tpstps(nullptr, nullptr, "/a/v1", nullptr, nullptr, "/b/v1"); }},
      {"move with a dir notify on the source's dir that removes the destination's dir",
       [&] {
         return Veltra_AllocDirNotify_tps(nullptr, nullptr, "/a", [](Veltra_Notify n) {
           if (Veltra_IsRemNotify(n)) RemoveTree(removed);
           return 0;
         }, nullptr);
       },
       [] { return Veltra_Move_tpstpsi(nullptr, nullptr, "/a/v1", nullptr, nullptr, "/b/w", 0); }},
      {"overwriting copy whose replaced node's destroy removes the destination's dir",
       [&] {
         CallbackDrivers::hooks().destroy = [](Veltra_DriverHandle) { RemoveTree(removed); };
         return Veltra_Notify(nullptr);
       },
       [] { return Veltra_Copy_tpstpsiii(nullptr, nullptr, "/a/v1", nullptr, nullptr, "/b/v1", 0, 1, 1); }},
  };
  for (const Case& c : cases) {
    for (const char* top : {"/a", "/b"}) ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, top), 1);
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/a/v1", 1), 1);
    ASSERT_EQ(drivers_->MakeAt("/b/v1", false), 1);
    Veltra_Notify notify = c.watch();
    const Outcome out = Run(c.what, c.call);
    EXPECT_EQ(out.answer, 0) << c.what;
    EXPECT_EQ(out.error, 1) << c.what;
    EXPECT_FALSE(Exists("/b")) << c.what;
    Veltra_Free_n(notify);
    Clear();
  }
}

// A clone callback that removes the copy's destination or its source: the
// copy answers 0 with code 1 and nothing of it stays; every copy made is
// destroyed once.
TEST_F(CallbackChangesTest, ACopyWhoseCloneCallbackChangesTheTreeFailsAndKeepsNothing) {
  struct Case {
    const char* what;
    const char* removed;
    const char* destination;
    const char* left;  // what of the copy must not exist afterwards
  } cases[] = {
      {"clone removes the destination's dir", "/t", "/t/c", "/t/c"},
      {"clone removes the source", "/s", "/t/c", "/t/c"},
      {"clone removes a source child not yet copied", "/s/z", "/t/c", "/t/c"},
      {"clone removes the source, merging into an existing dir", "/s", "/t/m", "/t/m/v"},
  };
  for (const Case& c : cases) {
    for (bool dir : {false, true}) {
      const std::string what = std::string(c.what) + (dir ? " (dir driver)" : " (value driver)");
      ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/s"), 1);
      ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/s/a", 1), 1);
      ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/s/b"), 1);
      ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/s/b/x", 1), 1);
      ASSERT_EQ(drivers_->MakeAt("/s/v", dir), 1);
      if (dir) ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/s/v/in", 2), 1);
      ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/s/z", 3), 1);
      ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
      ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t/m"), 1);
      const char* removed = c.removed;
      bool ran = false;
      CallbackDrivers::hooks().make = [&](Veltra_DriverHandle, Veltra_DriverHandle source) {
        if (source == nullptr || ran) return;
        ran = true;
        RemoveTree(removed);
      };
      const std::string destination = c.destination;
      const bool merge = destination == "/t/m";
      const Outcome out = Run(what, [&] {
        return merge ? Veltra_Copy_tpstpsiii(nullptr, nullptr, "/s", nullptr, nullptr, "/t/m", 0, 0, 1)
                     : Veltra_Copy_tpstpsiii(nullptr, nullptr, "/s", nullptr, nullptr, "/t/c", 0, 0, 1);
      });
      EXPECT_TRUE(ran) << what;
      EXPECT_EQ(out.answer, 0) << what;
      EXPECT_EQ(out.error, 1) << what;
      EXPECT_FALSE(Exists(c.left)) << what << ": a partial copy stayed";
      if (merge) EXPECT_FALSE(Exists("/t/m/a")) << what << ": a partial copy stayed";
      Clear();
    }
  }
}

// Queue type 1: a second event takes the place of a queued command, whose
// release completes the command; its target's callback cleans the
// receiver's queue, the entry being replaced among it.
TEST_F(CallbackChangesTest, AReplacedQueuedCommandWhoseTargetCleansTheQueue) {
  for (int type : {0, 1}) {
    Veltra_NotifyPool pool = Veltra_AllocNotifyPool();
    ASSERT_NE(pool, nullptr);
    static Veltra_Notify receiver;
    receiver = Veltra_AllocCmdNotify_maa(pool, [](Veltra_Notify) { return 0; }, nullptr);
    ASSERT_EQ(Veltra_SetQueueType_ni(receiver, type), 1);
    Veltra_Notify target = Veltra_AllocNotify_aa([](Veltra_Notify) {
      Veltra_CleanQueue_n(receiver);
      return 0;
    }, nullptr);
    const std::string what = "queue type " + std::to_string(type);
    const Outcome out = Run(what, [&] {
      return Veltra_Send_mni(pool, target, 5) == 1 && Veltra_Send_mi(pool, 5) == 1 &&
             Veltra_ProcessQueue_mi(pool, 0) >= 0;
    });
    EXPECT_EQ(out.answer, 1) << what;
    watch_("free pool", [&] { Veltra_Free_m(pool); });
    Veltra_Free_n(receiver);
    Veltra_Free_n(target);
    EXPECT_EQ(faults_.Take(), 0) << what;
  }
}

// A command notification ends while commands wait in its queue; letting
// one go completes it, and its target's callback sends a command to the
// pool's command notifications, or processes the queue that holds the
// other. The ending notification is reached by nothing (ending it twice gave
// its memory back twice: two later notifications shared it and the pool's
// connected list closed into a circle, so that freeing the pool never
// returned).
TEST_F(CallbackChangesTest, ANotificationEndingWhileItsQueuedCommandsComplete) {
  static Veltra_NotifyPool pool;
  static int receiver_calls;
  const Veltra_NotifyCallback targets[] = {
      [](Veltra_Notify) { return Veltra_Send_mi(pool, 7), 0; },
      [](Veltra_Notify) { return Veltra_ProcessQueue_mi(pool, 0), 0; },
  };
  for (Veltra_NotifyCallback on_target : targets) {
    pool = Veltra_AllocNotifyPool();
    ASSERT_NE(pool, nullptr);
    receiver_calls = 0;
    Veltra_Notify receiver =
        Veltra_AllocCmdNotify_maa(pool, [](Veltra_Notify) { return ++receiver_calls, 0; }, nullptr);
    Veltra_Notify target = Veltra_AllocNotify_aa(on_target, nullptr);
    ASSERT_EQ(Veltra_Send_mni(pool, target, 5), 1);
    // The other carries no command record, so no target holds it back.
    ASSERT_EQ(Veltra_Send_mi(pool, 6), 1);
    Run("free the receiver", [&] {
      Veltra_Free_n(receiver);
      return 1;
    });
    EXPECT_EQ(receiver_calls, 0) << "an ending notification was called";
    // Two new notifications, both connected to the pool, and the pool freed.
    Veltra_Notify one = Veltra_AllocNotify_aa([](Veltra_Notify) { return 0; }, nullptr);
    Veltra_Notify two = Veltra_AllocNotify_aa([](Veltra_Notify) { return 0; }, nullptr);
    EXPECT_NE(one, two);
    Run("connect and free the pool", [&] {
      Veltra_Connect_mn(pool, one);
      Veltra_Connect_mn(pool, two);
      Veltra_Free_m(pool);
      return 1;
    });
    for (Veltra_Notify n : {one, two, target}) Veltra_Free_n(n);
  }
}

// Host code that makes the library's last leave (Veltra_Cleanup until the
// count is 0) from inside a call, in every kind of callback: the call ends
// without reading anything the leave frees, the tree goes once the call has
// ended, and a new Init builds a fresh one.
TEST_F(CallbackChangesTest, TheLastCleanupFromACallbackWaitsForTheCallToEnd) {
  // The uses held now: the DLL's own and this fixture's.
  static int left;
  static auto leave = [] {
    if (left++ == 0) {
      Veltra_Cleanup();
      Veltra_Cleanup();
    }
  };
  static Veltra_NotifyPool pool;
  struct Case {
    const char* what;
    std::function<int()> call;  // sets up what calls `leave`, then makes the call
  };
  const Case cases[] = {
      {"driver write",
       [&] {
         CallbackDrivers::hooks().write = [](Veltra_DriverHandle) { leave(); };
         return Veltra_Write32Bit_tpsi(nullptr, nullptr, "/t/d", 5);
       }},
      {"driver destroy",
       [&] {
         CallbackDrivers::hooks().destroy = [](Veltra_DriverHandle) { leave(); };
         return Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1);
       }},
      {"clone",
       [&] {
         CallbackDrivers::hooks().make = [](Veltra_DriverHandle, Veltra_DriverHandle source) {
           if (source != nullptr) leave();
         };
         return Veltra_Copy_tpstpsiii(nullptr, nullptr, "/t", nullptr, nullptr, "/c", 0, 0, 1);
       }},
      {"notification",
       [&] {
         Veltra_AllocObjNotify_tps(nullptr, nullptr, "/t/v", [](Veltra_Notify) { return leave(), 0; }, nullptr);
         return Veltra_Set32Bit_tpsi(nullptr, nullptr, "/t/v", 9);
       }},
      {"command received in a synchronous send",
       [&] {
         pool = Veltra_AllocNotifyPool();
         Veltra_AllocCmdNotify_maa(pool, [](Veltra_Notify n) { return leave(), Veltra_Reply_n(n), 0; }, nullptr);
         return Veltra_SyncSend_mi(pool, 4);
       }},
      {"stream callback of a save",
       [&] {
         return Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, [](int, Veltra_StreamRequest* request) {
           leave();
           request->count = request->length;
           return 1;
         }, nullptr);
       }},
      {"unknown-type handler",
       [&] {
         Veltra_AllocUnknownTypeHandler_a2([](Veltra_TypeQuery) { return leave(), 0; }, nullptr);
         Veltra_Type unknown = Veltra_AllocType_si("no.such.kind", 0);
         return Veltra_Make_tpsy(nullptr, nullptr, "/t/u", unknown);
       }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1) << c.what;
    ASSERT_EQ(drivers_->MakeAt("/t/d", false), 1) << c.what;
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/v", 1), 1) << c.what;
    left = 0;
    watch_(c.what, c.call);
    EXPECT_EQ(left, 1) << c.what << ": the callback did not run";
    EXPECT_EQ(faults_.Take(), 0) << c.what << ": faults inside the library, the first "
                                 << veltra_test::FaultWatch::First();
    CallbackDrivers::hooks() = CallbackDrivers::Hooks();
    // Everything the case made went with the library (the drivers too).
    ASSERT_EQ(Veltra_Init(), 1) << c.what;
    ASSERT_EQ(Veltra_Init(), 1) << c.what;
    EXPECT_FALSE(Exists("/t")) << c.what << ": the tree was not torn down";
    drivers_ = new CallbackDrivers();
    ASSERT_TRUE(drivers_->Ready());
    CallbackDrivers::made() = CallbackDrivers::destroyed() = 0;
  }
}

// A node of a command's tree (the pool's definition, reached through its
// iterator) is removed, and its destroy callback lets the command go: it
// drops or replaces the definition, sends it (with no receiver, the send
// completes it at once), sends it synchronously, or frees the pool. The
// tree being released under the removal stays until the call has ended;
// the removal succeeds and every node of the tree is destroyed once.
TEST_F(CallbackChangesTest, ACommandTreeLetGoByCallbacksRunningInIt) {
  static Veltra_NotifyPool pool;
  struct Case {
    const char* what;
    void (*let_go)();
  } cases[] = {
      {"reset the definition", [] { Veltra_ResetDefCmd_m(pool); }},
      {"begin a new definition", [] { Veltra_BeginDefCmd_m(pool); }},
      {"send the definition", [] { Veltra_Send_mi(pool, 5); }},
      {"send the definition synchronously", [] { Veltra_SyncSend_mi(pool, 5); }},
      {"free the pool", [] { Veltra_Free_m(pool); }},
  };
  // A new pool with a definition: an iterator on its tree, or null.
  auto new_definition = [] {
    pool = Veltra_AllocNotifyPool();
    return pool != nullptr && Veltra_BeginDefCmd_m(pool) == 1 ? Veltra_AllocCmdIterator_m(pool) : nullptr;
  };
  for (const Case& c : cases) {
    for (bool dir : {false, true}) {
      const std::string what = std::string(c.what) + (dir ? " (dir driver)" : " (value driver)");
      Veltra_Iterator tree = new_definition();
      ASSERT_NE(tree, nullptr) << what;
      ASSERT_EQ(Veltra_Make_tpsy(tree, nullptr, "d", drivers_->Type(dir)), 1) << what;
      if (dir) ASSERT_EQ(Veltra_Make_tpsy(tree, nullptr, "d/e", drivers_->Type(false)), 1) << what;
      ASSERT_EQ(Veltra_Make_tpsy(tree, nullptr, "z", drivers_->Type(false)), 1) << what;
      static bool freed_pool;
      static void (*let_go)();
      let_go = c.let_go;
      freed_pool = let_go == cases[4].let_go;
      static bool ran;
      ran = false;
      CallbackDrivers::hooks().destroy = [](Veltra_DriverHandle) {
        if (ran) return;
        ran = true;
        let_go();
      };
      const Outcome out = Run(what, [&] { return Veltra_Remove_tpsi(tree, nullptr, "d", 1); });
      EXPECT_TRUE(ran) << what;
      EXPECT_EQ(out.answer, 1) << what << ": error " << out.error;
      EXPECT_EQ(CallbackDrivers::made(), CallbackDrivers::destroyed()) << what;
      EXPECT_EQ(Veltra_IsExists_tps(tree, nullptr, "z"), 0) << what << ": the tree is still there";
      Veltra_Free_t(tree);
      if (!freed_pool) watch_("free pool", [&] { Veltra_Free_m(pool); });
      EXPECT_EQ(faults_.Take(), 0) << what;
    }
  }
  // The same let go by notifications in the tree: on a value set there, and
  // on the removal of a node of it.
  for (const Case& c : cases) {
    for (bool removal : {false, true}) {
      const std::string what = std::string(c.what) + (removal ? " on a removal" : " on a set");
      Veltra_Iterator tree = new_definition();
      ASSERT_NE(tree, nullptr) << what;
      ASSERT_EQ(Veltra_MakeDir_tps(tree, nullptr, "d"), 1) << what;
      ASSERT_EQ(Veltra_Make32Bit_tpsi(tree, nullptr, "d/v", 1), 1) << what;
      static void (*let_go)();
      let_go = c.let_go;
      const bool freed_pool = let_go == cases[4].let_go;
      auto once = [](Veltra_Notify) {
        if (let_go != nullptr) std::exchange(let_go, nullptr)();
        return 0;
      };
      Veltra_Notify notify = removal ? Veltra_AllocDirNotify_tps(tree, nullptr, "d", once, nullptr)
                                     : Veltra_AllocObjNotify_tps(tree, nullptr, "d/v", once, nullptr);
      ASSERT_NE(notify, nullptr) << what;
      const Outcome out = Run(what, [&] {
        return removal ? Veltra_Remove_tpsi(tree, nullptr, "d/v", 1) : Veltra_Set32Bit_tpsi(tree, nullptr, "d/v", 2);
      });
      EXPECT_EQ(let_go, nullptr) << what << ": the notification did not run";
      EXPECT_EQ(out.answer, 1) << what << ": error " << out.error;
      Veltra_Free_n(notify);
      Veltra_Free_t(tree);
      if (!freed_pool) watch_("free pool", [&] { Veltra_Free_m(pool); });
      EXPECT_EQ(faults_.Take(), 0) << what;
    }
  }
}

// A callback frees a handle that the call running it was given: its
// iterator, its path object, its type handle, or the driver whose callback
// it is. The handle is dead at once: a call that looks it up afterwards
// answers code 1, one that holds it already goes on with it (a decoy made
// right after the free, which would take over the freed record, is left
// alone). Freeing a driver with live nodes changes the tree, which fails a
// copy or a save under their rule.
TEST_F(CallbackChangesTest, ACallbackFreesAHandleItsCallWasGiven) {
  static Veltra_Iterator iterator;
  static Veltra_Path path;
  static Veltra_Type type;
  static Veltra_Driver driver;
  static int freed;
  // Made right after a free, from the same kind of record.
  static Veltra_Iterator decoy_iterator;
  static Veltra_Path decoy_path;
  static Veltra_Type decoy_type;
  struct Case {
    const char* what;
    bool dir;                          // which driver the nodes are of
    void (*hook)(CallbackDrivers::Hooks&, void (*free)());  // where `free` runs
    void (*free)();
    std::function<int()> call;
    int answer = 1, error = 0;
  };
  auto free_iterator = [] {
    Veltra_Free_t(std::exchange(iterator, nullptr)), ++freed;
    decoy_iterator = Veltra_AllocIterator_tps(nullptr, nullptr, "/s/decoy");
  };
  auto free_path = [] {
    Veltra_Free_p(std::exchange(path, nullptr)), ++freed;
    decoy_path = Veltra_AllocPath_ps(nullptr, "/s/decoy");
  };
  auto free_type = [] {
    Veltra_Free_y(std::exchange(type, nullptr)), ++freed;
    decoy_type = Veltra_AllocType_si("int", 0);
  };
  auto free_driver = [] {
    if (driver != nullptr) Veltra_Free_d(std::exchange(driver, nullptr)), ++freed;
  };
  static void (*on_free)();
  auto in_write = [](CallbackDrivers::Hooks& h, void (*f)()) { on_free = f, h.write = [](Veltra_DriverHandle) { on_free(); }; };
  auto in_read = [](CallbackDrivers::Hooks& h, void (*f)()) { on_free = f, h.read = [](Veltra_DriverHandle) { on_free(); }; };
  auto in_make = [](CallbackDrivers::Hooks& h, void (*f)()) {
    on_free = f, h.make = [](Veltra_DriverHandle, Veltra_DriverHandle) { on_free(); };
  };
  auto in_destroy = [](CallbackDrivers::Hooks& h, void (*f)()) { on_free = f, h.destroy = [](Veltra_DriverHandle) { on_free(); }; };
  auto in_save = [](CallbackDrivers::Hooks& h, void (*f)()) { on_free = f, h.save = [](Veltra_DriverHandle) { on_free(); }; };
  auto write_at_iterator = [] { return Veltra_Write32Bit_tpsi(iterator, nullptr, nullptr, 5); };
  auto write_at_path = [] { return Veltra_Write32Bit_tpsi(nullptr, path, nullptr, 5); };
  auto read_at_iterator = [] {
    int value = 0;
    return Veltra_Read32Bit_tpsi(iterator, nullptr, nullptr, &value);
  };
  auto make_in_t = [] { return Veltra_Make_tpsy(nullptr, nullptr, "/t/n", type); };
  const Case cases[] = {
      {"write frees the iterator", false, in_write, free_iterator, write_at_iterator},
      {"write frees the path object", false, in_write, free_path, write_at_path},
      {"dir write frees the iterator", true, in_write, free_iterator, write_at_iterator},
      {"read frees the iterator", false, in_read, free_iterator,
read_at_iterator},
      {"make frees the type handle", false, in_make, free_type,
make_in_t},
      // The address is looked up after the node is made.
      {"make frees the iterator it makes at", true, in_make, free_iterator,
       [] { return Veltra_Make_tpsy(iterator, nullptr, "n", type); }, 0, 1},
      {"make frees the path object", false, in_make, free_path,
       [] { return Veltra_Make_tpsy(nullptr, path, "n", type); }, 0, 1},
      {"unknown-type handler frees the type handle", false, nullptr, free_type,
       [] {
         Veltra_Free_y(std::exchange(type, Veltra_AllocType_si("no.such.kind", 0)));
         Veltra_TypeHandler handler = Veltra_AllocUnknownTypeHandler_a2([](Veltra_TypeQuery) {
           return on_free(), 0;
         }, nullptr);
         on_free = [] {
           Veltra_Free_y(std::exchange(type, nullptr)), ++freed;
           decoy_type = Veltra_AllocType_si("int", 0);
         };
         const int answer = Veltra_Make_tpsy(nullptr, nullptr, "/t/n", type);
         const int error = Veltra_LastError();
         Veltra_Free_r(handler);
         Veltra_SetError_hi(nullptr, error);
         return answer;
       }, 0, 12},
      {"destroy frees the iterator it removes at", false, in_destroy, free_iterator,
       [] { return Veltra_Remove_tpsi(iterator, nullptr, nullptr, 1); }},
      {"write frees its driver", false, in_write, free_driver, write_at_iterator},
      {"dir write frees its driver", true, in_write, free_driver, write_at_iterator},
      {"read frees its driver", false, in_read, free_driver,
read_at_iterator},
      {"make frees its driver", false, in_make, free_driver,
make_in_t},
      {"dir make frees its driver", true, in_make, free_driver,
make_in_t},
      {"clone frees its driver", true, in_make, free_driver,
       [] { return Veltra_Copy_tpstpsiii(nullptr, nullptr, "/t/d", nullptr, nullptr, "/t/c", 0, 0, 1); }, 0, 1},
      {"destroy frees its driver", true, in_destroy, free_driver,
       [] { return Veltra_Remove_tpsi(nullptr, nullptr, "/t/d", 1); }},
      {"save frees its driver", true, in_save, free_driver,
       [] {
         veltra_test::MemoryStream stream;
         return Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, &veltra_test::MemoryStream::Callback, &stream);
       }, 0, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1) << c.what;
    ASSERT_EQ(drivers_->MakeAt("/t/d", c.dir), 1) << c.what;
    if (c.dir) ASSERT_EQ(drivers_->MakeAt("/t/d/e", false), 1) << c.what;
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/s"), 1) << c.what;
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/s/decoy", 1), 1) << c.what;
    decoy_iterator = nullptr, decoy_path = nullptr, decoy_type = nullptr;
    const bool makes = c.hook == +in_make && c.free != +free_driver;
    iterator = Veltra_AllocIterator_tps(nullptr, nullptr, makes ? "/t" : "/t/d");
    path = Veltra_AllocPath_ps(nullptr, makes ? "/t" : "/t/d");
    type = Veltra_AllocType_si(c.dir ? "cb.dir" : "cb.value", 0);
    driver = drivers_->Driver(c.dir);
    ASSERT_TRUE(iterator && path && type) << c.what;
    freed = 0;
    if (c.hook != nullptr) c.hook(CallbackDrivers::hooks(), c.free);
    const Outcome out = Run(c.what, c.call);
    EXPECT_EQ(freed, 1) << c.what << ": the callback did not run";
    EXPECT_EQ(out.answer, c.answer) << c.what << ": error " << out.error;
    EXPECT_EQ(out.error, c.error) << c.what;
    EXPECT_TRUE(Exists("/s/decoy")) << c.what << ": the call went on with a decoy";
    if (decoy_iterator != nullptr) EXPECT_EQ(Veltra_IsExists_tps(decoy_iterator, nullptr, nullptr), 1) << c.what;
    if (decoy_path != nullptr) EXPECT_EQ(Veltra_IsExists_tps(nullptr, decoy_path, nullptr), 1) << c.what;
    for (Veltra_Iterator it : {iterator, decoy_iterator}) Veltra_Free_t(it);
    for (Veltra_Path p : {path, decoy_path}) Veltra_Free_p(p);
    for (Veltra_Type y : {type, decoy_type}) Veltra_Free_y(y);
    Clear();
    delete drivers_;
    drivers_ = new CallbackDrivers();
    ASSERT_TRUE(drivers_->Ready());
    CallbackDrivers::made() = CallbackDrivers::destroyed() = 0;
  }
}

}  // namespace
