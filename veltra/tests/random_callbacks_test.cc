// Random host code inside every kind of callback: notifications on nodes
// and containers (called at once or queued in notify pools of queue types
// 0, 1 and 3), commands with nested and synchronous sends, the make, clone,
// destroy, write, read, save and load callbacks of drivers, an unknown-type
// handler.
// Each callback does, now and then, what the test's top level does: makes,
// removes, writes, reads, moves, swaps, copies, saves and loads nodes,
// touches them, makes and frees notifications, pools, iterators and
// drivers, fills commands' trees with driver nodes, connects, cleans and
// processes queues, sends commands. Whatever happens, no fault is raised inside the
// library (the vectored handler counts those the exports' guard hides),
// every call returns in bounded time (the watchdog), the tree stays whole
// (a walk over it ends and counts what GetMembers counts), the library
// serves later calls, and every driver node made is destroyed once.
//
// The suite runs a few seeds. A long form is run by hand with
//   VELTRA_CALLBACK_SEED   the first seed (default 1)
//   VELTRA_CALLBACK_SEEDS  how many seeds (default 100)
//   VELTRA_CALLBACK_STEPS  top-level steps per seed (default 100)
// for example
//   VELTRA_CALLBACK_SEEDS=1000 VELTRA_CALLBACK_STEPS=200 build/wine-run \
//     build/veltra/veltra_export_tests.exe --gtest_filter='*RandomHostCode*'
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "veltra/testing/call_watch.h"
#include "veltra/testing/callback_driver.h"
#include "veltra/testing/memory_stream.h"
#include "veltra/testing/test_random.h"
#include "veltra/veltra.h"

namespace {

using veltra_test::CallbackDrivers;
using veltra_test::TestRandom;

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != 0 ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

// Most nested callbacks that act, and most actions in one top-level step.
constexpr int kMaxDepth = 4;
constexpr int kStepBudget = 120;

class HostCode {
 public:
  HostCode(CallbackDrivers& drivers, uint32_t seed) : drivers_(drivers), random_(seed) {
    current() = this;
    CallbackDrivers::hooks().make = [](Veltra_DriverHandle, Veltra_DriverHandle source) {
      current()->Maybe(source != nullptr ? kClone : kMake);
    };
    CallbackDrivers::hooks().destroy = [](Veltra_DriverHandle) { current()->Maybe(kDestroy); };
    CallbackDrivers::hooks().write = [](Veltra_DriverHandle) { current()->Maybe(kWrite); };
    CallbackDrivers::hooks().read = [](Veltra_DriverHandle) { current()->Maybe(kRead); };
    CallbackDrivers::hooks().save = [](Veltra_DriverHandle) { current()->Maybe(kSave); };
    CallbackDrivers::hooks().load = [](Veltra_DriverHandle) { current()->Maybe(kLoad); };
    handler_ = Veltra_AllocUnknownTypeHandler_a2(
        [](Veltra_TypeQuery) {
          current()->Maybe(kHandler);
          return 0;
        },
        nullptr);
    unknown_ = Veltra_AllocType_si("cb.unknown", 0);
  }
  ~HostCode() { End(); }
  // Lets go of everything it made; the tree is left to the caller.
  void End() {
    CallbackDrivers::hooks() = CallbackDrivers::Hooks();
    budget_ = 0;
    for (Veltra_Notify n : notifies_) Veltra_Free_n(n);
    notifies_.clear();
    for (Veltra_Iterator it : iterators_) Veltra_Free_t(it);
    iterators_.clear();
    for (Veltra_NotifyPool p : pools_) Veltra_Free_m(p);
    pools_.clear();
    // A null pool is the global one (connecting with none, when no pool is
    // kept): what waits in its queues goes, commands and their trees too.
    Veltra_Free_m(Veltra_GlobalNotifyPool());
    Veltra_Free_r(handler_);
    handler_ = nullptr;
    Veltra_Free_y(unknown_);
    unknown_ = nullptr;
    current() = nullptr;
  }
  HostCode(const HostCode&) = delete;
  HostCode& operator=(const HostCode&) = delete;

  // One top-level step.
  void Step() {
    budget_ = kStepBudget;
    for (int i = 0; i < 4; ++i) Act();
  }

  // What ran, for the closing line: actions, and callbacks by kind.
  enum Kind { kMake, kClone, kDestroy, kWrite, kRead, kSave, kLoad, kHandler, kNotify, kQueued, kCommand, kKinds };
  static constexpr const char* kKindNames[kKinds] = {
      "make", "clone", "destroy", "write", "read", "save", "load", "unknown-type handler", "notify", "queued notify",
      "command"};
  uint64_t actions = 0;
  uint64_t callbacks[kKinds] = {};

 private:
  static HostCode*& current() {
    static HostCode* code = nullptr;
    return code;
  }

  // Inside a callback: act now and then, while the nesting and the step's
  // budget allow.
  void Maybe(Kind kind) {
    ++callbacks[kind];
    if (depth_ >= kMaxDepth || budget_ <= 0 || random_.Below(2) != 0) return;
    ++depth_;
    const uint32_t n = 1 + random_.Below(2);
    for (uint32_t i = 0; i < n; ++i) Act();
    --depth_;
  }

  static int NotifyCallback(Veltra_Notify notify) {
    HostCode* code = current();
    if (code == nullptr) return 0;
    if (Veltra_NotifyCmdID_n(notify) >= 0) code->AnswerCommand(notify);
    if (code->random_.Below(2) == 0) {
      // The event's place, which the callbacks before may have taken away.
      Veltra_Iterator at = Veltra_AllocNotifyIterator(notify);
      char name[64];
      Veltra_ReadName_tpsiisi(at, nullptr, nullptr, 0, -1, name, sizeof name);
      Veltra_Free_t(at);
    }
    code->Maybe(Veltra_NotifyCmdID_n(notify) >= 0 ? kCommand
                : Veltra_GetConnect_n(notify) != nullptr ? kQueued
                                                          : kNotify);
    return int(code->random_.Below(2));
  }

  void AnswerCommand(Veltra_Notify notify) {
    switch (random_.Below(4)) {
      case 0: {
        Veltra_Iterator result = Veltra_AllocCmdResultIterator_n(notify);
        Veltra_Make32Bit_tpsi(result, nullptr, "r", 1);
        Veltra_Free_t(result);
        Veltra_Reply_n(notify);
        break;
      }
      case 1:
        Veltra_Reply_n(notify);
        break;
      case 2:
        Veltra_BeginDefResult_n(notify);
        break;
      default:
        break;
    }
  }

  // A path below /r: a few names on two levels, so that actions meet.
  std::string Path() {
    std::string path = "/r/" + std::string(1, "abcd"[random_.Below(4)]);
    if (random_.Below(3) != 0) path += "/" + std::string(1, "wxyz"[random_.Below(4)]);
    return path;
  }
  // Takes a random handle out of a list that is not empty (the caller
  // frees it).
  template <class Handle>
  Handle TakeOne(std::vector<Handle>& handles) {
    const size_t i = random_.Below(uint32_t(handles.size()));
    Handle taken = handles[i];
    handles.erase(handles.begin() + std::ptrdiff_t(i));
    return taken;
  }
  // An iterator the test keeps, or null (a path address then). Callbacks
  // may take its place away or free it, also while the call running them
  // was given it.
  Veltra_Iterator Iterator() {
    return iterators_.empty() || random_.Below(3) == 0 ? nullptr
                                                       : iterators_[random_.Below(uint32_t(iterators_.size()))];
  }
  Veltra_NotifyPool Pool() { return pools_.empty() ? nullptr : pools_[random_.Below(uint32_t(pools_.size()))]; }
  Veltra_Notify Notify() {
    return notifies_.empty() ? nullptr : notifies_[random_.Below(uint32_t(notifies_.size()))];
  }
  // A queued notification's settings: queue types 0, 1 and 3, the three
  // queues, monocast or not.
  void Configure(Veltra_Notify n) {
    static const int kTypes[] = {0, 1, 3};
    Veltra_SetQueueType_ni(n, kTypes[random_.Below(3)]);
    Veltra_SetPriority_ni(n, int(random_.Below(3)) - 1);
    Veltra_Monocast_ni(n, int(random_.Below(2)));
    if (random_.Below(2) == 0 && !pools_.empty()) Veltra_Connect_mn(Pool(), n);
  }
  void Keep(Veltra_Notify n) {
    if (n == nullptr) return;
    Configure(n);
    notifies_.push_back(n);
  }

  void Act() {
    if (--budget_ < 0) return;
    ++actions;
    const std::string a = Path(), b = Path();
    switch (random_.Below(32)) {
      case 0:
        Veltra_Make32Bit_tpsi(nullptr, nullptr, a.c_str(), int(random_.Below(9)));
        break;
      case 1:
      case 2:
        drivers_.MakeAt(a.c_str(), random_.Below(2) == 0);
        break;
      case 3:
        Veltra_MakeDir_tps(nullptr, nullptr, a.c_str());
        break;
      case 4:
        Veltra_Remove_tpsi(nullptr, nullptr, a.c_str(), 1);
        break;
      case 5:
        Veltra_Remove_tpsiiii(nullptr, nullptr, "/r", int(random_.Below(4)), 1, 1 + int(random_.Below(2)), 1);
        break;
      case 6:
        Veltra_Write32Bit_tpsi(nullptr, nullptr, a.c_str(), 3);
        break;
      case 7: {
        int value = 0;
        Veltra_Read32Bit_tpsi(nullptr, nullptr, a.c_str(), &value);
        break;
      }
      case 8:
        Veltra_Move_tpstpsi(nullptr, nullptr, a.c_str(), nullptr, nullptr, b.c_str(), int(random_.Below(2)));
        break;
      case 9:
        Veltra_Swap_tpstps(nullptr, nullptr, a.c_str(), nullptr, nullptr, b.c_str());
        break;
      case 10:
        Veltra_Copy_tpstpsiii(nullptr, nullptr, a.c_str(), nullptr, nullptr, b.c_str(), 0, int(random_.Below(2)),
                              int(random_.Below(2)));
        break;
      case 11:
        Veltra_Touch_tps(nullptr, nullptr, a.c_str());
        break;
      case 12:
        Keep(Veltra_AllocObjNotify_tps(nullptr, nullptr, a.c_str(), NotifyCallback, nullptr));
        break;
      case 13:
        Keep(Veltra_AllocDirNotify_tps(nullptr, nullptr, random_.Below(2) ? "/r" : a.c_str(), NotifyCallback,
                                       nullptr));
        break;
      case 14:
        if (!notifies_.empty()) Veltra_Free_n(TakeOne(notifies_));
        break;
      case 15:
        if (Veltra_Notify n = Notify()) {
          switch (random_.Below(4)) {
            case 0:
              Veltra_Connect_mn(Pool(), n);
              break;
            case 1:
              Veltra_Disconnect_n(n);
              break;
            case 2:
              Veltra_CleanQueue_n(n);
              break;
            default:
              Veltra_Touch_n(n);
              break;
          }
        }
        break;
      case 16:
      case 17:
        if (Veltra_NotifyPool p = Pool()) Veltra_ProcessQueue_mi(p, int(random_.Below(3)) - 1);
        break;
      case 18:
        if (pools_.size() < 3) {
          if (Veltra_NotifyPool p = Veltra_AllocNotifyPool()) pools_.push_back(p);
        } else {
          Veltra_Free_m(TakeOne(pools_));
        }
        break;
      case 19:
        if (Veltra_NotifyPool p = Pool()) {
          Veltra_Notify n = Veltra_AllocCmdNotify_maa(p, NotifyCallback, nullptr);
          if (n != nullptr) {
            static const int kTypes[] = {0, 1, 3};
            Veltra_SetQueueType_ni(n, kTypes[random_.Below(3)]);
            Veltra_SetPriority_ni(n, random_.Below(4) == 0 ? 1 : 0);
            notifies_.push_back(n);
          }
        }
        break;
      case 20:
      case 21:
        if (Veltra_NotifyPool p = Pool()) {
          if (random_.Below(2) == 0) Veltra_BeginDefCmd_m(p);
          if (random_.Below(3) == 0) Veltra_DefMulticastCmd_mi(p, int(random_.Below(2)));
          const int command = int(random_.Below(3));
          switch (random_.Below(4)) {
            case 0:
              Veltra_Send_mi(p, command);
              break;
            case 1:
              Veltra_Send_mni(p, Notify(), command);
              break;
            case 2:
              Veltra_SyncSend_mi(p, command);
              break;
            default:
              Veltra_ResultViaSend_mi(p, command);
              break;
          }
        }
        break;
      case 22:
        if (Veltra_NotifyPool p = Pool()) Veltra_CleanQueueCmd_mi(p, int(random_.Below(3)) - 1);
        break;
      case 23:
        Veltra_Make_tpsy(nullptr, nullptr, a.c_str(), unknown_);
        break;
      case 24:
        Veltra_Copy_tpstpsiii(nullptr, nullptr, "/r/a", nullptr, nullptr, b.c_str(), 0, 1, 1);
        break;
      case 25:
        Veltra_Move_tpstpsi(nullptr, nullptr, a.c_str(), nullptr, nullptr, "/r/d", 1);
        break;
      case 27: {
        // Saved and loaded again elsewhere, through memory.
        veltra_test::MemoryStream saved;
        if (Veltra_Save_tpssav(nullptr, nullptr, a.c_str(), nullptr, &veltra_test::MemoryStream::Callback, &saved) == 1) {
          veltra_test::MemoryStream load(saved.bytes);
          Veltra_Load_tpssav(nullptr, nullptr, b.c_str(), nullptr, &veltra_test::MemoryStream::Callback, &load);
        }
        break;
      }
      case 26:
        if (!iterators_.empty() && random_.Below(2) == 0) {
          Veltra_Free_t(TakeOne(iterators_));
          // At once another, which a call still standing on the freed one
          // would meet in its place.
          if (random_.Below(2) == 0) {
            if (Veltra_Iterator it = Veltra_AllocIterator_tpsiii(nullptr, nullptr, b.c_str(), 0, 0, 0)) {
              iterators_.push_back(it);
            }
          }
        } else if (iterators_.size() < 4) {
          if (Veltra_Iterator it = Veltra_AllocIterator_tpsiii(nullptr, nullptr, a.c_str(), 0, 0, 0)) {
            iterators_.push_back(it);
          }
        }
        break;
      case 28:
        // Freed from anywhere (its nodes are let go), and made anew.
        if (random_.Below(3) == 0) {
          drivers_.Free(random_.Below(2) == 0);
        } else {
          drivers_.Register();
        }
        break;
      case 29:
        // Driver nodes in a command's tree (the pool's definition), which
        // go when the command completes or is dropped.
        if (Veltra_NotifyPool p = Pool()) {
          Veltra_Iterator tree = Veltra_AllocCmdIterator_m(p);
          // Without a definition there is no tree (and a null iterator
          // would address the root).
          if (tree == nullptr && Veltra_BeginDefCmd_m(p) == 1) tree = Veltra_AllocCmdIterator_m(p);
          const char* name = random_.Below(2) == 0 ? "n" : "m";
          if (tree != nullptr && random_.Below(3) != 0) {
            Veltra_Make_tpsy(tree, nullptr, name, drivers_.Type(random_.Below(2) == 0));
          } else if (tree != nullptr) {
            Veltra_Remove_tpsi(tree, nullptr, name, 1);
          }
          Veltra_Free_t(tree);
        }
        break;
      default:
        // Through the caller's own position (the shortcut), where one is kept.
        if (Veltra_Iterator it = Iterator()) {
          switch (random_.Below(5)) {
            case 0:
              Veltra_Write32Bit_tpsi(it, nullptr, nullptr, 4);
              break;
            case 1:
              Veltra_Remove_tpsi(it, nullptr, nullptr, 1);
              break;
            case 2:
              Veltra_Move_tpstpsi(it, nullptr, nullptr, nullptr, nullptr, b.c_str(), 0);
              break;
            case 3:
              Veltra_Touch_tps(it, nullptr, nullptr);
              break;
            default:
              Veltra_Next_t(it);
              break;
          }
        }
        break;
    }
  }

  CallbackDrivers& drivers_;
  TestRandom random_;
  std::vector<Veltra_Notify> notifies_;
  std::vector<Veltra_NotifyPool> pools_;
  std::vector<Veltra_Iterator> iterators_;
  Veltra_TypeHandler handler_ = nullptr;
  Veltra_Type unknown_ = nullptr;
  int depth_ = 0;
  int budget_ = 0;
};

// Counts the nodes below the container `inside` stands in (on no child) by
// walking them; -1 when the walk meets more nodes than any step can have
// made (a list closed into a circle) or a container whose walk disagrees
// with its member count.
int WalkCount(Veltra_Iterator inside, int depth) {
  if (depth > 8) return -1;
  const int members = Veltra_GetMembers_tps(inside, nullptr, nullptr);
  int count = 0, walked = 0;
  for (int more = Veltra_Begin_t(inside); more == 1; more = Veltra_Next_t(inside)) {
    if (++walked > 100000) return -1;
    int below = 0;
    if (Veltra_IsDir_tps(inside, nullptr, nullptr) == 1) {
      Veltra_Iterator child = Veltra_AllocEnter_t(inside);
      below = child != nullptr ? WalkCount(child, depth + 1) : 0;
      Veltra_Free_t(child);
    }
    if (below < 0) return -1;
    count += 1 + below;
  }
  return walked == members ? count : -1;
}

class RandomHostCodeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Veltra_Init(), 1); }
  void TearDown() override { Veltra_Cleanup(); }

  veltra_test::FaultWatch faults_;
  veltra_test::CallWatchdog watch_{std::chrono::seconds(20)};
};

TEST_F(RandomHostCodeTest, EveryCallbackKindMayChangeTheTree) {
  const uint32_t first = EnvNumber("VELTRA_CALLBACK_SEED", 1);
  const uint32_t seeds = EnvNumber("VELTRA_CALLBACK_SEEDS", 100);
  const uint32_t steps = EnvNumber("VELTRA_CALLBACK_STEPS", 100);
  uint64_t actions = 0, callbacks[HostCode::kKinds] = {};
  for (uint32_t seed = first; seed < first + seeds && !HasFailure(); ++seed) {
    CallbackDrivers drivers;
    ASSERT_TRUE(drivers.Ready());
    CallbackDrivers::made() = CallbackDrivers::destroyed() = 0;
    {
      HostCode code(drivers, seed);
      for (uint32_t step = 0; step < steps && !HasFailure(); ++step) {
        const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
        watch_(where, [] { Veltra_MakeDir_tps(nullptr, nullptr, "/r"); });
        watch_(where, [&] { code.Step(); });
        ASSERT_EQ(faults_.Take(), 0) << where << ": faults inside the library, the first "
                                     << veltra_test::FaultWatch::First();
        const int walked = watch_(where + " walk", [] {
          Veltra_Iterator top = Veltra_AllocIterator_tps(nullptr, nullptr, "/r");
          const int count = top != nullptr ? WalkCount(top, 0) : 0;
          Veltra_Free_t(top);
          return count;
        });
        ASSERT_GE(walked, 0) << where << ": the tree is no longer whole";
      }
      actions += code.actions;
      for (int k = 0; k < HostCode::kKinds; ++k) callbacks[k] += code.callbacks[k];
      watch_("seed " + std::to_string(seed) + " end", [&] {
        code.End();
        Veltra_Remove_tpsi(nullptr, nullptr, "/r", 1);
      });
    }
    EXPECT_EQ(CallbackDrivers::made(), CallbackDrivers::destroyed()) << "seed " << seed;
    ASSERT_EQ(faults_.Take(), 0) << "seed " << seed << ": faults inside the library, the first "
                                 << veltra_test::FaultWatch::First();
    EXPECT_EQ(watch_("later", [] { return Veltra_MakeDir_tps(nullptr, nullptr, "/later"); }), 1);
    EXPECT_EQ(watch_("later", [] { return Veltra_Remove_tpsi(nullptr, nullptr, "/later", 1); }), 1);
  }
  std::printf("seeds %u..%u, %u steps each: %llu actions; callbacks:", first, first + seeds - 1, steps,
              static_cast<unsigned long long>(actions));
  for (int k = 0; k < HostCode::kKinds; ++k) {
    std::printf(" %s %llu%s", HostCode::kKindNames[k], static_cast<unsigned long long>(callbacks[k]),
                k + 1 < HostCode::kKinds ? "," : "\n");
  }
}

}  // namespace
