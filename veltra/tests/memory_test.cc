// What the library holds over many loads and after its trees are gone,
// measured as the process's own memory through the DLL.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veltra/testing/memory_stream.h"
#include "veltra/testing/process_memory.h"
#include "veltra/veltra.h"

namespace {

using veltra_test::CurrentProcessMemory;
using veltra_test::MemoryStream;
using Bytes = std::vector<uint8_t>;

constexpr double kMB = 1024.0 * 1024.0;

void Append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
Bytes U32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes Text(const std::string& s) {
  Bytes bytes = U32(uint32_t(s.size()));
  bytes.insert(bytes.end(), s.begin(), s.end());
  return bytes;
}
Bytes Header() {
  Bytes bytes = {'K', 'o', 'r', 'v', 'a', 'l'};
  for (const Bytes& part : {U32(1), U32(1), Text("dir"), Text("")}) Append(bytes, part);
  return bytes;
}
// A record: its type, its length, then the name and the node's own bytes.
Bytes Record(const std::string& type, const std::string& name, const Bytes& data) {
  Bytes bytes = Text(type);
  Append(bytes, U32(uint32_t(4 + name.size() + data.size())));
  Append(bytes, Text(name));
  Append(bytes, data);
  return bytes;
}

// The process's private bytes; Wine keeps no count of them and answers 0,
// its resident pages then stand in (every figure below compares one with
// itself).
double HeldMB() {
  const veltra_test::ProcessMemory memory = CurrentProcessMemory();
  return double(memory.private_bytes != 0 ? memory.private_bytes : memory.working_set) / kMB;
}

int Load(const Bytes& bytes, const char* at) {
  MemoryStream mem(bytes);
  return Veltra_Load_tpssav(nullptr, nullptr, at, nullptr, &MemoryStream::Callback, &mem);
}

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Veltra_Init(), 1); }
  void TearDown() override {
    Veltra_Remove_tpsi(nullptr, nullptr, "/mem", 1);
    Veltra_Cleanup();
  }
};

// Driver callbacks that keep a few bytes of their own and store them.
int UserMake(Veltra_DriverHandle handle, Veltra_DriverHandle) {
  std::memset(Veltra_GetObject_h(handle), 0x5a, 4);
  return 1;
}
int UserDestroy(Veltra_DriverHandle) { return 1; }
int UserValue(Veltra_DriverHandle, Veltra_Type, void*, int) { return 1; }
int UserLoad(Veltra_DriverHandle handle) { return Veltra_Read_hsi(handle, Veltra_GetObject_h(handle), 4); }
int UserSave(Veltra_DriverHandle handle) { return Veltra_Write_hsi(handle, Veltra_GetObject_h(handle), 4); }

TEST_F(MemoryTest, LoadsOfDriverNodesHoldMemoryFlat) {
  // User areas of sizes that no built-in node has, value-like and directory.
  Veltra_Driver value = Veltra_AllocDriver_ysi6(nullptr, "mem.value", 120, UserMake, UserDestroy, UserValue,
                                                UserValue, UserLoad, UserSave);
  Veltra_Driver dir = Veltra_AllocDirDriver_ysi6(nullptr, "mem.dir", 100, UserMake, UserDestroy, UserValue,
                                                 UserValue, UserLoad, UserSave);
  ASSERT_NE(value, nullptr);
  ASSERT_NE(dir, nullptr);
  Bytes document = Header();
  Append(document, U32(100));
  const Bytes user = {1, 2, 3, 4};
  for (int i = 0; i < 100; ++i) {
    const std::string name = "n" + std::to_string(i);
    if (i % 2 == 0) {
      Append(document, Record("mem.value", name, user));
    } else {
      Bytes data = U32(0);  // no children
      Append(data, user);
      Append(document, Record("mem.dir", name, data));
    }
  }
  auto load_rounds = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      ASSERT_EQ(Load(document, "/mem"), 1) << Veltra_LastError();
      ASSERT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/mem"), 100);
      ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/mem", 1), 1);
    }
  };
  load_rounds(200);
  const double before = HeldMB();
  load_rounds(2000);
  const double growth = HeldMB() - before;
  // 200,000 nodes that each kept their block would hold some 35 MB.
  EXPECT_LT(growth, 2.0) << "MB held after 2,000 more loads of 100 driver nodes";
  EXPECT_EQ(Veltra_Free_d(value), 1);
  EXPECT_EQ(Veltra_Free_d(dir), 1);
}

TEST_F(MemoryTest, LoadsOfLongDistinctNamesHoldMemoryFlat) {
  const std::string stem(200, 'x');
  auto load_rounds = [&](int first, int rounds) {
    for (int round = first; round < first + rounds; ++round) {
      Bytes document = Header();
      Append(document, U32(50));
      for (int i = 0; i < 50; ++i) {
        Append(document, Record("int", stem + std::to_string(round) + "_" + std::to_string(i), U32(uint32_t(i))));
      }
      ASSERT_EQ(Load(document, "/mem"), 1) << Veltra_LastError();
      ASSERT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/mem"), 50);
      ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/mem", 1), 1);
    }
  };
  load_rounds(0, 200);
  const double before = HeldMB();
  load_rounds(200, 2000);
  const double growth = HeldMB() - before;
  // 100,000 names of 200 bytes kept in the registry would hold over 20 MB.
  EXPECT_LT(growth, 3.0) << "MB held after 2,000 more loads of 50 new long names";
}

// A tree of 1,000 values per dir built by path, saved, loaded once more (so
// that load blocks serve it too) and removed.
void BuildSaveLoadAndRemoveATree(int dirs, double* with_tree) {
  char path[64];
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/mem"), 1);
  for (int d = 0; d < dirs; ++d) {
    std::snprintf(path, sizeof path, "/mem/d%03d", d);
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, path), 1);
    for (int v = 0; v < 1000; ++v) {
      std::snprintf(path, sizeof path, "/mem/d%03d/v%03d", d, v);
      if (v % 4 == 0) {
        ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, path, "a text value of some length"), 1);
      } else {
        ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, path, v), 1);
      }
    }
  }
  {
    MemoryStream saved;
    ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/mem", nullptr, &MemoryStream::Callback, &saved), 1);
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/mem", 1), 1);
    ASSERT_EQ(Load(saved.bytes, "/mem"), 1) << Veltra_LastError();
  }
  *with_tree = HeldMB();
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/mem", 1), 1);
}

// What the process held around a measured round of `round` (the size
// `measured`), before it, with its tree, after its removal and after the
// last cleanup. A first round, of the size `small`, with its own cleanup,
// goes before: what earlier tests left goes, and the code, stack and C heap
// pages the measured round touches are resident before it. Without it the
// figure depends on which tests ran before (resident pages are all Wine
// counts). Small, so that memory it kept would not serve the measured tree.
struct HeldAround {
  double before = 0, with_tree = 0, removed = 0, after = 0;
};
template <class Round>
void MeasureAroundCleanup(Round round, int small, int measured, HeldAround* held) {
  ASSERT_EQ(Veltra_Init(), 1);
  round(small, &held->with_tree);
  Veltra_Cleanup();
  if (::testing::Test::HasFatalFailure()) return;
  held->before = HeldMB();

  ASSERT_EQ(Veltra_Init(), 1);
  round(measured, &held->with_tree);
  held->removed = HeldMB();
  Veltra_Cleanup();
  if (::testing::Test::HasFatalFailure()) return;
  held->after = HeldMB();
  std::printf("held: %.1f MB before, %.1f MB with the tree, %.1f MB removed, %.1f MB after cleanup\n",
              held->before, held->with_tree, held->removed, held->after);
}

// The DLL holds a use of the library of its own; the application's last
// cleanup still gives back what the trees it removed held.
TEST(MemoryAfterCleanupTest, TheLastCleanupGivesBackWhatRemovedTreesHeld) {
  HeldAround held;
  MeasureAroundCleanup(BuildSaveLoadAndRemoveATree, 30, 300, &held);
  if (HasFatalFailure()) return;
  ASSERT_GT(held.with_tree - held.before, 20.0) << "the tree of 300,000 values is measured at all";
  EXPECT_LT(held.after - held.before, 1.0) << "MB held after the tree was removed and the library cleaned up";
}

// The benchmark's pattern: a top dir of many dirs (its name index grows past
// what a block pool chunk holds) with values made and set by path, looked up,
// saved and loaded, in two rounds, everything removed. `saved` gets the
// stream of the last round.
void BuildWideTreesAndRemoveThem(int dirs, double* with_tree, Bytes* saved = nullptr) {
  char path[64];
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/wide"), 1);
    for (int d = 0; d < dirs; ++d) {
      std::snprintf(path, sizeof path, "/wide/d%d", d);
      ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, path), 1);
      for (int v = 0; v < 10; ++v) {
        std::snprintf(path, sizeof path, "/wide/d%d/v%d", d, v);
        const int made = round == 0 ? Veltra_Make32Bit_tpsi(nullptr, nullptr, path, v)
                                    : Veltra_SetCString_tpss(nullptr, nullptr, path, "a text value");
        ASSERT_EQ(made, 1);
      }
    }
    for (int d = 0; d < dirs; d += 7) {
      std::snprintf(path, sizeof path, "/wide/d%d/v3", d);
      int value = 0;
      ASSERT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, path, &value), 1);
    }
    MemoryStream stream;
    ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/wide", nullptr, &MemoryStream::Callback, &stream), 1);
    ASSERT_EQ(Load(stream.bytes, "/loaded"), 1) << Veltra_LastError();
    ASSERT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/loaded"), dirs);
    *with_tree = HeldMB();
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/loaded", 1), 1);
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/wide", 1), 1);
    if (saved != nullptr) *saved = stream.bytes;
  }
}

TEST(MemoryAfterCleanupTest, TheLastCleanupGivesBackWhatWideTreesLeftBehind) {
  HeldAround held;
  MeasureAroundCleanup([](int dirs, double* with_tree) { BuildWideTreesAndRemoveThem(dirs, with_tree); }, 200,
                       40000, &held);
  if (HasFatalFailure()) return;
  ASSERT_GT(held.with_tree - held.before, 20.0) << "the trees of 400,000 values are measured at all";
  EXPECT_LT(held.after - held.before, 1.0) << "MB held after the trees were removed and the library cleaned up";

  // The library works on after what it kept went back: the trees built
  // right after the cleanup save the same bytes as those built on what the
  // same trees before them left (free lists, kept parent, spare blocks).
  Bytes kept, given_back;
  double unused = 0;
  ASSERT_EQ(Veltra_Init(), 1);
  BuildWideTreesAndRemoveThem(300, &unused);
  BuildWideTreesAndRemoveThem(300, &unused, &kept);
  Veltra_Cleanup();
  ASSERT_EQ(Veltra_Init(), 1);
  BuildWideTreesAndRemoveThem(300, &unused, &given_back);
  Veltra_Cleanup();
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(kept == given_back) << "the tree built after the cleanup saves other bytes";
}

}  // namespace
