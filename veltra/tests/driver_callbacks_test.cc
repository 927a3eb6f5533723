// Driver callbacks are a host's own code, and a save or load callback may
// change the tree under the save or load that runs it. Whatever it does, the
// library reads nothing freed (a vectored handler counts the faults the
// exports' guard would hide), answers every later call in bounded time, and
// either succeeds with a stream that loads back to the tree as it stands or
// fails with a code: a save callback that changes the tree fails the save
// with code 1; a load callback that removes or moves the node being loaded,
// or a container being filled, fails the load with code 1 and nothing of it
// is inserted.
//
// The randomised test runs a few seeds in the suite. A long form is run by
// hand with the environment variables
//   VELTRA_CALLBACK_SEED   the first seed (default 1)
//   VELTRA_CALLBACK_SEEDS  how many seeds, one after another (default 12)
//   VELTRA_CALLBACK_STEPS  steps per seed (default 40)
// for example
//   VELTRA_CALLBACK_SEEDS=2000 VELTRA_CALLBACK_STEPS=200 build/wine-run \
//     build/veltra/veltra_export_tests.exe --gtest_filter='*RandomCallbacks*'
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "veltra/testing/call_watch.h"
#include "veltra/testing/memory_stream.h"
#include "veltra/testing/test_random.h"
#include "veltra/veltra.h"

namespace {

using veltra_test::MemoryStream;
using veltra_test::TestRandom;
using Bytes = std::vector<uint8_t>;

// What the next save or load callback does after it has moved its bytes:
// given the node's number and its handle, it answers whether it changed
// the tree. Unset: nothing.
std::function<bool(int32_t, Veltra_DriverHandle)> g_on_save;
std::function<bool(int32_t, Veltra_DriverHandle)> g_on_load;

// The user area holds the node's number, which its stream data carries.
int MakeNumbered(Veltra_DriverHandle h, Veltra_DriverHandle source) {
  *static_cast<int32_t*>(Veltra_GetObject_h(h)) = source ? *static_cast<int32_t*>(Veltra_GetObject_h(source)) : 0;
  return 1;
}
int Destroy(Veltra_DriverHandle) { return 1; }
int WriteNumber(Veltra_DriverHandle h, Veltra_Type type, void* data, int size) {
  if (!Veltra_IsEqual_ys(type, "test.n") || size != 4) return Veltra_SetError_hi(h, 4), 0;
  std::memcpy(Veltra_GetObject_h(h), data, 4);
  return 1;
}
int ReadNumber(Veltra_DriverHandle h, Veltra_Type type, void* data, int size) {
  if (!Veltra_IsEqual_ys(type, "test.n") || size != 4) return Veltra_SetError_hi(h, 4), 0;
  std::memcpy(data, Veltra_GetObject_h(h), 4);
  return 1;
}
int SaveThenMeddle(Veltra_DriverHandle h) {
  const int32_t number = *static_cast<int32_t*>(Veltra_GetObject_h(h));
  if (!Veltra_Write_hsi(h, &number, 4)) return 0;
  if (g_on_save) g_on_save(number, h);
  return 1;
}
int LoadThenMeddle(Veltra_DriverHandle h) {
  if (!Veltra_Read_hsi(h, Veltra_GetObject_h(h), 4)) return 0;
  if (g_on_load) g_on_load(*static_cast<int32_t*>(Veltra_GetObject_h(h)), h);
  return 1;
}

void SetNumber(const std::string& at, int32_t n) {
  ASSERT_EQ(Veltra_Write_tpsyssi(nullptr, nullptr, at.c_str(), nullptr, "test.n", reinterpret_cast<char*>(&n), 4), 1)
      << at;
}

// The parent of a directory driver's node, standing on the node: reached
// from the node's inside, which is all a callback's handle opens.
Veltra_Iterator AllocParentOf(Veltra_DriverHandle h, int levels) {
  Veltra_Iterator inside = Veltra_AllocIterator_h(h);
  Veltra_Iterator parent = inside ? Veltra_AllocParent_ti(inside, levels) : nullptr;
  Veltra_Free_t(inside);
  return parent;
}

bool RemoveAt(Veltra_Iterator it) {
  const bool removed = it != nullptr && Veltra_Remove_tpsi(it, nullptr, nullptr, 1) == 1;
  Veltra_Free_t(it);
  return removed;
}

class RandomCallbacks;

class DriverCallbacksTest : public ::testing::Test {
 protected:
  friend class RandomCallbacks;

  void SetUp() override {
    ASSERT_EQ(Veltra_Init(), 1);
    value_ = Veltra_AllocDriver_ysi6(nullptr, "test.value", 4, MakeNumbered, Destroy, WriteNumber, ReadNumber,
                                     LoadThenMeddle, SaveThenMeddle);
    dir_ = Veltra_AllocDirDriver_ysi6(nullptr, "test.dir", 4, MakeNumbered, Destroy, WriteNumber, ReadNumber,
                                      LoadThenMeddle, SaveThenMeddle);
    ASSERT_NE(value_, nullptr);
    ASSERT_NE(dir_, nullptr);
    value_type_ = Veltra_AllocType_si("test.value", 0);
    dir_type_ = Veltra_AllocType_si("test.dir", 0);
  }
  void TearDown() override {
    g_on_save = nullptr;
    g_on_load = nullptr;
    watch_("teardown", [] {
      for (const char* top : {"/t", "/u", "/v", "/w"}) Veltra_Remove_tpsi(nullptr, nullptr, top, 1);
    });
    Veltra_Free_y(value_type_);
    Veltra_Free_y(dir_type_);
    Veltra_Free_d(value_);
    Veltra_Free_d(dir_);
    Veltra_Cleanup();
    EXPECT_EQ(faults_.Take(), 0) << "faults inside the library";
  }

  // A node of one of the two drivers, with its number.
  void MakeDriverNode(const std::string& at, bool dir, int32_t number) {
    ASSERT_EQ(Veltra_Make_tpsy(nullptr, nullptr, at.c_str(), dir ? dir_type_ : value_type_), 1) << at;
    SetNumber(at, number);
  }

  // Saves with the callbacks as they are set: the answer, the bytes in `out`.
  int Save(const char* at, Bytes* out) {
    MemoryStream mem;
    const int answer = watch_(std::string("save ") + at, [&] {
      return Veltra_Save_tpssav(nullptr, nullptr, at, nullptr, &MemoryStream::Callback, &mem);
    });
    if (out) *out = mem.bytes;
    return answer;
  }
  int Load(const Bytes& bytes, const char* at) {
    MemoryStream mem(bytes);
    return watch_(std::string("load at ") + at, [&] {
      return Veltra_Load_tpssav(nullptr, nullptr, at, nullptr, &MemoryStream::Callback, &mem);
    });
  }
  // The bytes of a save whose callbacks do nothing; empty when it fails.
  Bytes PlainSave(const char* at) {
    const auto on_save = std::move(g_on_save);
    g_on_save = nullptr;
    Bytes bytes;
    if (Save(at, &bytes) != 1) bytes.clear();
    g_on_save = on_save;
    return bytes;
  }
  // Whether the bytes load at `at` (callbacks doing nothing) to a tree that
  // saves as the same bytes again; the loaded tree is removed after.
  bool LoadsBackEqual(const Bytes& bytes, const char* at) {
    const auto on_load = std::move(g_on_load);
    g_on_load = nullptr;
    const bool equal = Load(bytes, at) == 1 && PlainSave(at) == bytes;
    watch_("remove loaded", [&] { Veltra_Remove_tpsi(nullptr, nullptr, at, 1); });
    g_on_load = on_load;
    return equal;
  }
  // The library still serves: an empty dir loads at a new place, is found
  // there and goes again.
  void ExpectLaterCallsServe(const std::string& what) {
    const Bytes empty = {'K', 'o', 'r', 'v', 'a', 'l', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 'd', 'i', 'r',
                         0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Load(empty, "/w"), 1) << what;
    EXPECT_EQ(watch_("exists /w", [] { return Veltra_IsExists_tps(nullptr, nullptr, "/w"); }), 1) << what;
    EXPECT_EQ(watch_("remove /w", [] { return Veltra_Remove_tpsi(nullptr, nullptr, "/w", 1); }), 1) << what;
  }

  Veltra_Driver value_ = nullptr;
  Veltra_Driver dir_ = nullptr;
  Veltra_Type value_type_ = nullptr;
  Veltra_Type dir_type_ = nullptr;
  veltra_test::FaultWatch faults_;
  veltra_test::CallWatchdog watch_{std::chrono::seconds(20)};
};

// ---------------------------------------------------------------------------
// A callback that takes away what its save or load stands on

TEST_F(DriverCallbacksTest, ACallbackThatRemovesWhatItsSaveOrLoadHoldsFailsIt) {
  struct Case {
    const char* what;
    bool dir;      // the meddling node's driver
    bool on_load;  // its load callback meddles, else its save callback
    std::function<bool(int32_t, Veltra_DriverHandle)> action;
  } cases[] = {
      {"a value node's save removes it", false, false,
       [](int32_t, Veltra_DriverHandle) { return Veltra_Remove_tpsi(nullptr, nullptr, "/t/d", 0) == 1; }},
      {"a value node's save removes the saved dir", false, false,
       [](int32_t, Veltra_DriverHandle) { return Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1) == 1; }},
      {"a value node's save removes a sibling not yet saved", false, false,
       [](int32_t, Veltra_DriverHandle) { return Veltra_Remove_tpsi(nullptr, nullptr, "/t/z", 0) == 1; }},
      {"a directory node's save removes it", true, false,
       [](int32_t, Veltra_DriverHandle) { return Veltra_Remove_tpsi(nullptr, nullptr, "/t/d", 1) == 1; }},
      // Its children went into the stream before its own bytes.
      {"a directory node's save adds a child to it", true, false,
       [](int32_t, Veltra_DriverHandle h) {
         Veltra_Iterator inside = Veltra_AllocIterator_h(h);
         const bool made = Veltra_Make32Bit_tpsi(inside, nullptr, "late", 9) == 1;
         Veltra_Free_t(inside);
         return made;
       }},
      {"a directory node's load removes it from the dir being loaded", true, true,
       [](int32_t, Veltra_DriverHandle h) { return RemoveAt(AllocParentOf(h, 1)); }},
  };
  for (Case& c : cases) {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/a", 1), 1);
    MakeDriverNode("/t/d", c.dir, 77);
    if (c.dir) ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/d/x", 3), 1);
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/z", 2), 1);
    const Bytes before = PlainSave("/t");
    ASSERT_FALSE(before.empty());

    int ran = 0;
    auto once = [&](int32_t number, Veltra_DriverHandle h) { return ++ran == 1 && c.action(number, h); };
    int answer, error;
    if (c.on_load) {
      g_on_load = once;
      answer = Load(before, "/u");
      error = Veltra_LastError();
      g_on_load = nullptr;
      EXPECT_EQ(watch_("exists /u", [] { return Veltra_IsExists_tps(nullptr, nullptr, "/u"); }), 0)
          << c.what << ": nothing of a failed load stays";
    } else {
      g_on_save = once;
      Bytes saved;
      answer = Save("/t", &saved);
      error = Veltra_LastError();
      g_on_save = nullptr;
      if (answer == 1) {
        EXPECT_TRUE(LoadsBackEqual(saved, "/u")) << c.what << ": a success whose stream does not load back";
      }
    }
    EXPECT_EQ(ran, 1) << c.what;
    EXPECT_EQ(answer, 0) << c.what;
    EXPECT_EQ(error, 1) << c.what;
    EXPECT_EQ(faults_.Take(), 0) << c.what << ": faults inside the library, the first " << faults_.First();
    ExpectLaterCallsServe(c.what);
    watch_("remove /t", [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1); });
  }
}

// A value node has no inside: the iterator its callback asks for is refused
// with code 4. Such an iterator once stood nowhere, and the exports given it
// faulted or acted at the root; each of them must fail through it with a
// code and leave the tree as it was, should it ever be made again.
TEST_F(DriverCallbacksTest, AValueNodeAnswersNoIteratorAndNothingActsAtTheRootThroughOne) {
  int sink = 0;
  Veltra_Type dir_type = Veltra_AllocType_si("dir", 0);
  ASSERT_NE(dir_type, nullptr);
  const Bytes empty_dir = {'K', 'o', 'r', 'v', 'a', 'l', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 'd', 'i', 'r',
                           0, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* what;
    std::function<bool(Veltra_Iterator)> fails;
  } through[] = {
      {"make dir", [](Veltra_Iterator it) { return Veltra_MakeDir_tps(it, nullptr, "x") == 0; }},
      {"make int", [](Veltra_Iterator it) { return Veltra_Make32Bit_tpsi(it, nullptr, "x", 1) == 0; }},
      {"make by type", [&](Veltra_Iterator it) { return Veltra_Make_tpsy(it, nullptr, "x", dir_type) == 0; }},
      {"make or reuse dir",
       [](Veltra_Iterator it) {
         Veltra_Iterator made = Veltra_AllocMakeDir_tpsi(it, nullptr, "x", 0);
         Veltra_Free_t(made);
         return made == nullptr;
       }},
      {"make dir chain", [](Veltra_Iterator it) { return Veltra_MakeDirTree_tps(it, nullptr, "x/y") == 0; }},
      {"set int", [](Veltra_Iterator it) { return Veltra_Set32Bit_tpsi(it, nullptr, "x", 1) == 0; }},
      {"remove it", [](Veltra_Iterator it) { return Veltra_Remove_tpsi(it, nullptr, nullptr, 1) == 0; }},
      {"write", [](Veltra_Iterator it) { return Veltra_Write32Bit_tpsi(it, nullptr, nullptr, 5) == 0; }},
      {"read", [&](Veltra_Iterator it) { return Veltra_Read32Bit_tpsi(it, nullptr, nullptr, &sink) == 0; }},
      {"load",
       [&](Veltra_Iterator it) {
         MemoryStream in(empty_dir);
         return Veltra_Load_tpssav(it, nullptr, "x", nullptr, &MemoryStream::Callback, &in) == 0;
       }},
      {"save",
       [](Veltra_Iterator it) {
         MemoryStream out;
         return Veltra_Save_tpssav(it, nullptr, nullptr, nullptr, &MemoryStream::Callback, &out) == 0;
       }},
      {"link", [](Veltra_Iterator it) { return Veltra_MakeLink_tpsps(it, nullptr, "x", nullptr, "/t") == 0; }},
      {"link to it",
       [](Veltra_Iterator it) { return Veltra_MakeLink_tpstpsi(nullptr, nullptr, "/t/x", it, nullptr, nullptr, 1) == 0; }},
      {"copy", [](Veltra_Iterator it) { return Veltra_Copy_tpstpsiii(it, nullptr, nullptr, nullptr, nullptr, "/t/x", 0, 0, 1) == 0; }},
      {"move", [](Veltra_Iterator it) { return Veltra_Move_tpstpsi(it, nullptr, nullptr, nullptr, nullptr, "/t/x", 0) == 0; }},
      {"touch", [](Veltra_Iterator it) { return Veltra_Touch_tps(it, nullptr, nullptr) == 0; }},
      {"notification",
       [](Veltra_Iterator it) {
         Veltra_Notify notify = Veltra_AllocDirNotify_tps(it, nullptr, nullptr, nullptr, nullptr);
         Veltra_Free_n(notify);
         return notify == nullptr;
       }},
  };
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  MakeDriverNode("/t/d", false, 5);
  const int top_members = Veltra_GetMembers_tps(nullptr, nullptr, "/");
  bool ran = false;
  Veltra_Iterator it = nullptr;
  int error = -1;
  std::vector<std::string> acted;
  g_on_save = [&](int32_t, Veltra_DriverHandle h) {
    if (ran) return false;
    ran = true;
    it = Veltra_AllocIterator_h(h);
    error = Veltra_LastError();
    if (it == nullptr) return false;
    for (const auto& each : through) {
      if (!each.fails(it) || Veltra_LastError() == 0) acted.push_back(std::string(each.what) + ": answered success");
      if (Veltra_GetMembers_tps(nullptr, nullptr, "/") != top_members) {
        acted.push_back(std::string(each.what) + ": the root changed");
      }
      if (faults_.Take() != 0) acted.push_back(std::string(each.what) + ": faulted, the first " + faults_.First());
    }
    Veltra_Free_t(it);
    return false;
  };
  Save("/t", nullptr);
  g_on_save = nullptr;
  EXPECT_TRUE(ran);
  EXPECT_EQ(it, nullptr);
  EXPECT_EQ(error, 4);
  EXPECT_TRUE(acted.empty()) << ::testing::PrintToString(acted);
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/"), top_members);
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/t"), 1);
  EXPECT_EQ(faults_.Take(), 0) << "faults inside the library, the first " << faults_.First();
  Veltra_Free_y(dir_type);
}

// A handle whose node the callback removed reaches nothing: its user data
// and its iterator answer their failure values, without a fault.
TEST_F(DriverCallbacksTest, AHandleWhoseNodeWasRemovedAnswersCodes) {
  struct Probe {
    const char* what;
    std::function<bool(Veltra_DriverHandle)> call;  // whether it answered failure
    int error;
  };
  const Probe probes[] = {
      {"the user data of a removed node",
       [](Veltra_DriverHandle h) {
         Veltra_Remove_tpsi(nullptr, nullptr, "/t/d", 1);
         Veltra_SetError_hi(h, 0);
         return Veltra_GetObject_h(h) == nullptr;
       },
       0},
      {"an iterator inside a removed node",
       [](Veltra_DriverHandle h) {
         Veltra_Remove_tpsi(nullptr, nullptr, "/t/d", 1);
         return Veltra_AllocIterator_h(h) == nullptr;
       },
       1},
  };
  for (bool dir : {false, true}) {
    for (const Probe& probe : probes) {
      const std::string what = std::string(probe.what) + (dir ? " (directory node)" : " (value node)");
      ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
      MakeDriverNode("/t/d", dir, 5);
      bool ran = false, failed = false;
      int error = -1;
      g_on_save = [&](int32_t, Veltra_DriverHandle h) {
        if (ran) return false;
        ran = true;
        failed = probe.call(h);
        error = Veltra_LastError();
        return false;
      };
      Save("/t", nullptr);
      g_on_save = nullptr;
      EXPECT_TRUE(failed) << what;
      EXPECT_EQ(error, probe.error) << what;
      EXPECT_EQ(faults_.Take(), 0) << what << ": faults inside the library, the first " << faults_.First();
      watch_("remove /t", [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1); });
    }
  }
}

// ---------------------------------------------------------------------------
// Random changes by the callbacks of random trees

struct Runs {
  uint32_t first_seed, seeds, steps;
};

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != 0 ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

class RandomCallbacks {
 public:
  RandomCallbacks(DriverCallbacksTest& test, uint32_t seed) : test_(test), random_(seed) {}

  void Build() {
    paths_.clear();
    dirs_.clear();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
    Fill("/t", 0);
  }

  // The changes a save callback makes: none, or one whose export answered 1.
  bool SaveMeddling(int32_t number) {
    if (random_.Below(4) != 0) return false;
    auto found = paths_.find(number);
    if (found == paths_.end()) return false;
    const std::string self = found->second;
    const std::string parent = self.substr(0, self.rfind('/'));
    switch (random_.Below(7)) {
      case 0:
        return Veltra_Remove_tpsi(nullptr, nullptr, self.c_str(), 1) == 1;
      case 1:
        return RemoveChild(parent);
      case 2:
        return Veltra_Remove_tpsi(nullptr, nullptr, parent.c_str(), 1) == 1;
      case 3:
        return Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1) == 1;
      case 4:
        return Veltra_Make32Bit_tpsi(nullptr, nullptr, NewName(parent).c_str(), 5) == 1;
      case 5:
        return Veltra_Make_tpsy(nullptr, nullptr, NewName("/t").c_str(), test_.value_type_) == 1;
      default:
        return Veltra_Set32Bit_tpsi(nullptr, nullptr, "/t/i0", int(random_.Below(100))) == 1;
    }
  }

  // The changes a load callback makes to the tree being loaded, which only a
  // directory node reaches: `removed` when they took away its node or a
  // container around it.
  bool LoadMeddling(int32_t number, Veltra_DriverHandle h, bool& removed) {
    if (random_.Below(4) != 0) return false;
    const uint32_t action = random_.Below(6);
    switch (dirs_.count(number) != 0 ? action : 5) {
      case 0:
        return removed = RemoveAt(AllocParentOf(h, 1));
      case 1: {
        // A sibling loaded before it.
        Veltra_Iterator at = AllocParentOf(h, 1);
        const int index = at ? Veltra_Position_tps(at, nullptr, nullptr) : 0;
        if (index <= 0 || Veltra_Begin_ti(at, int(random_.Below(uint32_t(index)))) != 1) {
          Veltra_Free_t(at);
          return false;
        }
        return RemoveAt(at);
      }
      case 2:
        return removed = RemoveAt(AllocParentOf(h, 2));
      case 3: {
        Veltra_Iterator inside = Veltra_AllocIterator_h(h);
        const bool made = Veltra_Make32Bit_tpsi(inside, nullptr, NewLeaf().c_str(), 6) == 1;
        Veltra_Free_t(inside);
        return made;
      }
      case 4: {
        // Into the container being filled, after the records loaded so far.
        Veltra_Iterator up = AllocParentOf(h, 2);
        Veltra_Iterator parent = up ? Veltra_AllocEnter_t(up) : nullptr;
        const bool made =
            parent && Veltra_Make_tpsy(parent, nullptr, NewLeaf().c_str(), test_.value_type_) == 1;
        Veltra_Free_t(up);
        Veltra_Free_t(parent);
        return made;
      }
      default:
        // Elsewhere in the tree: not the load's concern.
        Veltra_Make32Bit_tpsi(nullptr, nullptr, NewName("/t").c_str(), 7);
        return false;
    }
  }

 private:
  void Fill(const std::string& at, int depth) {
    const uint32_t children = 1 + random_.Below(depth == 0 ? 6 : 4);
    for (uint32_t i = 0; i < children; ++i) {
      const uint32_t kind = depth >= 3 ? random_.Below(3) : random_.Below(5);
      const std::string child = at + "/" + "ivdgs"[kind] + std::to_string(i);
      switch (kind) {
        case 0:
          ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, child.c_str(), int(random_.Below(1000))), 1);
          break;
        case 1:
        case 3: {
          const int32_t number = next_number_++;
          test_.MakeDriverNode(child, kind == 3, number);
          paths_[number] = child;
          if (kind == 3) {
            dirs_.insert(number);
            Fill(child, depth + 1);
          }
          break;
        }
        case 2:
          ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, child.c_str()), 1);
          Fill(child, depth + 1);
          break;
        default:
          ASSERT_EQ(Veltra_MakeString_tpss(nullptr, nullptr, child.c_str(), "text"), 1);
          break;
      }
    }
  }

  bool RemoveChild(const std::string& parent) {
    const int members = Veltra_GetMembers_tps(nullptr, nullptr, parent.c_str());
    if (members <= 0) return false;
    return RemoveAt(Veltra_AllocIterator_tpsiii(nullptr, nullptr, parent.c_str(), int(random_.Below(uint32_t(members))),
                                                1, 0));
  }

  std::string NewLeaf() { return "n" + std::to_string(next_name_++); }
  std::string NewName(const std::string& parent) { return parent + "/" + NewLeaf(); }

  DriverCallbacksTest& test_;
  TestRandom random_;
  std::map<int32_t, std::string> paths_;  // number of a driver node -> where it was made
  std::set<int32_t> dirs_;                // numbers of directory driver nodes
  int32_t next_number_ = 1;
  int next_name_ = 0;
};

TEST_F(DriverCallbacksTest, RandomCallbacksFailWithACodeOrSaveWhatLoadsBack) {
  const Runs runs{EnvNumber("VELTRA_CALLBACK_SEED", 1), EnvNumber("VELTRA_CALLBACK_SEEDS", 12),
                  EnvNumber("VELTRA_CALLBACK_STEPS", 40)};
  uint32_t saves = 0, failed_saves = 0, loads = 0, failed_loads = 0, changed_loads = 0;
  for (uint32_t seed = runs.first_seed; seed < runs.first_seed + runs.seeds; ++seed) {
    RandomCallbacks run(*this, seed);
    TestRandom choose(seed ^ 0x5EED);
    for (uint32_t step = 0; step < runs.steps && !HasFatalFailure() && !HasNonfatalFailure(); ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      if (Veltra_IsExists_tps(nullptr, nullptr, "/t") != 1) run.Build();
      ASSERT_FALSE(HasFatalFailure()) << where;
      if (choose.Below(2) == 0) {
        ++saves;
        bool changed = false;
        g_on_save = [&](int32_t number, Veltra_DriverHandle) {
          changed = run.SaveMeddling(number) || changed;
          return changed;
        };
        Bytes saved;
        const int answer = Save("/t", &saved);
        const int error = Veltra_LastError();
        g_on_save = nullptr;
        if (changed) {
          ++failed_saves;
          EXPECT_EQ(answer, 0) << where << ": a callback changed the tree";
          EXPECT_EQ(error, 1) << where;
        } else {
          EXPECT_EQ(answer, 1) << where << ": error " << error;
          // The tree as it stands is what was saved, and loads back.
          EXPECT_EQ(saved, PlainSave("/t")) << where;
          EXPECT_TRUE(LoadsBackEqual(saved, "/v")) << where;
        }
      } else {
        ++loads;
        const Bytes plain = PlainSave("/t");
        ASSERT_FALSE(plain.empty()) << where;
        bool changed = false, removed = false;
        g_on_load = [&](int32_t number, Veltra_DriverHandle h) {
          bool gone = false;
          changed = run.LoadMeddling(number, h, gone) || changed;
          removed = removed || gone;
          return changed;
        };
        const int answer = Load(plain, "/u");
        const int error = Veltra_LastError();
        g_on_load = nullptr;
        const int there = watch_("exists /u", [] { return Veltra_IsExists_tps(nullptr, nullptr, "/u"); });
        if (removed) {
          ++failed_loads;
          EXPECT_EQ(answer, 0) << where << ": the node being loaded or its container was removed";
          EXPECT_EQ(error, 1) << where;
          EXPECT_EQ(there, 0) << where << ": a failed load inserted";
        } else {
          EXPECT_EQ(answer, 1) << where << ": error " << error;
          EXPECT_EQ(there, 1) << where;
          // Unchanged, the loaded tree is the saved one; changed, it is
          // what the callbacks left, and that saves and loads back.
          const Bytes loaded = PlainSave("/u");
          if (!changed) EXPECT_EQ(loaded, plain) << where;
          changed_loads += changed ? 1 : 0;
          EXPECT_TRUE(LoadsBackEqual(loaded, "/v")) << where;
        }
        watch_("remove /u", [] { Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1); });
      }
      EXPECT_EQ(faults_.Take(), 0) << where << ": faults inside the library, the first " << faults_.First();
      ExpectLaterCallsServe(where);
    }
    watch_("remove /t", [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1); });
  }
  std::printf(
      "seeds %u..%u, %u steps each: %u saves (%u failed by their callbacks), %u loads (%u failed, %u changed "
      "by their callbacks)\n",
      runs.first_seed, runs.first_seed + runs.seeds - 1, runs.steps, saves, failed_saves, loads, failed_loads,
      changed_loads);
}

}  // namespace
