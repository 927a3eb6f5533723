// A loaded tree's entries and nodes live in load blocks: each node ends on
// its own (removed, replaced, left behind by a failed load) while its block
// goes only with the last of them.
#include <gtest/gtest.h>

#include <string>

#include "core/load_block.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/memory_stream.h"

namespace database {
namespace {

using veltra_test::MemoryStream;

constexpr int kDirs = 40;
constexpr int kPairs = 30;

std::string At(const char* top, int dir, const char* leaf = nullptr, int index = 0) {
  std::string path = std::string(top) + "/d" + std::to_string(dir);
  if (leaf != nullptr) path += "/" + std::string(leaf) + std::to_string(index);
  return path;
}

std::string Text(int dir, int index) {
  // Every fifth text is too long to stay inside its node.
  std::string text = "text " + std::to_string(dir) + "." + std::to_string(index);
  return index % 5 == 0 ? text + std::string(40, '+') : text;
}

int ReadInt(const std::string& path, Veltra_Iterator from = nullptr) {
  int value = -1;
  return Veltra_Read32Bit_tpsi(from, nullptr, path.empty() ? nullptr : path.c_str(), &value) == 1 ? value : -1;
}

std::string ReadText(const std::string& path) {
  char buffer[128] = {};
  if (Veltra_ReadString_tpssi(nullptr, nullptr, path.c_str(), buffer, sizeof buffer) != 1) return "(none)";
  return buffer;
}

class LoadBlocksTest : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/doc"), 1);
    for (int d = 0; d < kDirs; ++d) {
      ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, At("/doc", d).c_str()), 1);
      for (int i = 0; i < kPairs; ++i) {
        ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, At("/doc", d, "i", i).c_str(), d * 100 + i), 1);
        ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, At("/doc", d, "s", i).c_str(), Text(d, i).c_str()), 1);
      }
    }
    ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/doc", "t", &MemoryStream::Callback, &saved_), 1);
    ASSERT_EQ(CurrentLoadBlockFigures().blocks, 0u) << "built nodes come from the block pool";
  }

  int Load(const char* at) {
    saved_.position = 0;
    return Veltra_Load_tpssav(nullptr, nullptr, at, "t", &MemoryStream::Callback, &saved_);
  }

  // Every value of the loaded document under `top`, but those of the
  // directory `skip_dir`.
  void ExpectDocument(const char* top, int skip_dir = -1) {
    for (int d = 0; d < kDirs; ++d) {
      if (d == skip_dir) continue;
      for (int i = 0; i < kPairs; ++i) {
        ASSERT_EQ(ReadInt(At(top, d, "i", i)), d * 100 + i) << At(top, d, "i", i);
        ASSERT_EQ(ReadText(At(top, d, "s", i)), Text(d, i)) << At(top, d, "s", i);
      }
    }
  }

  MemoryStream saved_;
};

TEST_F(LoadBlocksTest, TheBlocksGoWithTheLastOfTheirNodesInAnyOrder) {
  ASSERT_EQ(Load("/l"), 1);
  const LoadBlockFigures loaded = CurrentLoadBlockFigures();
  EXPECT_GT(loaded.blocks, 1u);
  // Two entries and two nodes per pair, an entry and a node per directory.
  EXPECT_GE(loaded.live_objects, size_t(kDirs) * (4 * kPairs + 2));
  ExpectDocument("/l");

  // Leaves from the middle, then directories from the back: what is left
  // reads as before while its neighbours' memory stays cut.
  for (int d = 0; d < kDirs; d += 3) {
    for (int i = 1; i < kPairs; i += 2) {
      ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, At("/l", d, "s", i).c_str(), 0), 1);
    }
  }
  EXPECT_LT(CurrentLoadBlockFigures().live_objects, loaded.live_objects);
  for (int d = kDirs - 1; d >= 0; --d) {
    EXPECT_EQ(ReadInt(At("/l", d, "i", kPairs - 1)), d * 100 + kPairs - 1);
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, At("/l", d).c_str(), 1), 1);
  }
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
  const LoadBlockFigures after = CurrentLoadBlockFigures();
  EXPECT_EQ(after.blocks, 0u);
  EXPECT_EQ(after.live_objects, 0u);

  // A second load takes the blocks kept from the first.
  EXPECT_GT(after.spare_bytes, 0u);
  ASSERT_EQ(Load("/l"), 1);
  EXPECT_LT(CurrentLoadBlockFigures().spare_bytes, after.spare_bytes);
  ExpectDocument("/l");
}

// A document removed whole ends its blocks whole: none of their pages was
// given back on the way (the next load would fault each in again), and the
// blocks kept for the next load are whole.
TEST_F(LoadBlocksTest, ADocumentRemovedWholeKeepsItsBlocksWhole) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Load("/l"), 1);
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
    const LoadBlockFigures after = CurrentLoadBlockFigures();
    EXPECT_EQ(after.blocks, 0u);
    EXPECT_GT(after.spare_bytes, 0u);
    EXPECT_EQ(after.spare_committed_bytes, after.spare_bytes) << "round " << round;
  }
}

TEST_F(LoadBlocksTest, AnIteratorOnARemovedLoadedNodeIsDead) {
  ASSERT_EQ(Load("/l"), 1);
  Veltra_Iterator doomed = Veltra_AllocIterator_tps(nullptr, nullptr, At("/l", 7, "i", 3).c_str());
  Veltra_Iterator sibling = Veltra_AllocIterator_tps(nullptr, nullptr, At("/l", 7, "i", 2).c_str());
  Veltra_Iterator neighbour = Veltra_AllocIterator_tps(nullptr, nullptr, At("/l", 8).c_str());
  ASSERT_NE(doomed, nullptr);
  ASSERT_NE(sibling, nullptr);
  ASSERT_NE(neighbour, nullptr);
  EXPECT_EQ(ReadInt("", doomed), 703);

  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, At("/l", 7, "i", 3).c_str(), 0), 1);
  EXPECT_EQ(ReadInt("", doomed), -1);
  EXPECT_NE(Veltra_LastError(), 0);
  // An iterator on another child of the same directory stays.
  EXPECT_EQ(ReadInt("", sibling), 702);

  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, At("/l", 7).c_str(), 1), 1);
  EXPECT_EQ(ReadInt("", sibling), -1);
  EXPECT_EQ(ReadInt("i4", neighbour), 804);
  ExpectDocument("/l", 7);

  // The iterators outlive the tree; its blocks still go.
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
  EXPECT_EQ(CurrentLoadBlockFigures().blocks, 0u);
  EXPECT_EQ(ReadInt("i4", neighbour), -1);
  Veltra_Free_t(doomed);
  Veltra_Free_t(sibling);
  Veltra_Free_t(neighbour);
}

TEST_F(LoadBlocksTest, ALoadThatCannotEnterOrCannotBeReadLeavesNoBlocks) {
  ASSERT_EQ(Load("/l"), 1);
  const LoadBlockFigures first = CurrentLoadBlockFigures();
  // Over the tree already loaded there: the whole second tree is made, then
  // refused at its insertion.
  EXPECT_EQ(Load("/l"), 0);
  EXPECT_EQ(CurrentLoadBlockFigures().blocks, first.blocks);
  EXPECT_EQ(CurrentLoadBlockFigures().live_objects, first.live_objects);
  ExpectDocument("/l");

  // A stream cut short fails in the middle of the records.
  MemoryStream cut(std::vector<uint8_t>(saved_.bytes.begin(), saved_.bytes.begin() + saved_.bytes.size() / 2));
  EXPECT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/cut", "t", &MemoryStream::Callback, &cut), 0);
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/cut"), 0);
  EXPECT_EQ(CurrentLoadBlockFigures().live_objects, first.live_objects);

  // Removed and loaded again in its place.
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
  ASSERT_EQ(Load("/l"), 1);
  EXPECT_EQ(CurrentLoadBlockFigures().live_objects, first.live_objects);
  ExpectDocument("/l");
}

TEST_F(LoadBlocksTest, CopiesOfLoadedSubtreesOutliveTheirBlocks) {
  ASSERT_EQ(Load("/l"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/copies"), 1);
  for (int d = 0; d < kDirs; d += 6) {
    ASSERT_EQ(Veltra_Copy_tpstpsiii(nullptr, nullptr, At("/l", d).c_str(), nullptr, nullptr, At("/copies", d).c_str(), 0, 0, 1), 1);
  }
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
  EXPECT_EQ(CurrentLoadBlockFigures().blocks, 0u) << "copies are made outside any load";
  for (int d = 0; d < kDirs; ++d) {
    const bool copied = d % 6 == 0;
    for (int i = 0; i < kPairs; ++i) {
      EXPECT_EQ(ReadInt(At("/copies", d, "i", i)), copied ? d * 100 + i : -1);
      EXPECT_EQ(ReadText(At("/copies", d, "s", i)), copied ? Text(d, i) : "(none)");
    }
  }
}

// A node moved out of each loaded document and kept holds the pages it
// sits on, not its whole block; it stays whole and writable, a kept dir
// with its children too, and the blocks given back whole are taken for the
// next loads with every page.
TEST_F(LoadBlocksTest, KeptNodesHoldTheirPagesNotTheirBlocks) {
  constexpr int kLoads = 12;
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/kept"), 1);
  for (int n = 0; n < kLoads; ++n) {
    ASSERT_EQ(Load("/l"), 1);
    ExpectDocument("/l");
    // From the middle of the document, where the blocks are largest.
    const std::string from = n % 2 == 0 ? At("/l", 30, "s", 5) : At("/l", 31);
    const std::string to = "/kept/k" + std::to_string(n);
    ASSERT_EQ(Veltra_Move_tpstpsi(nullptr, nullptr, from.c_str(), nullptr, nullptr, to.c_str(), 0), 1);
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
  }
  const LoadBlockFigures kept = CurrentLoadBlockFigures();
  EXPECT_GE(kept.blocks, size_t{kLoads});
  EXPECT_GE(kept.bytes, size_t{kLoads} * 32 * 1024) << "the kept nodes sit in blocks of the middle";
  // An entry, a node and a text, a dir with its children: a few pages each.
  EXPECT_LE(kept.committed_bytes, size_t{kLoads} * 4 * kLoadPageSize)
      << kept.committed_bytes << " bytes committed in blocks of " << kept.bytes;
  for (int n = 0; n < kLoads; ++n) {
    const std::string to = "/kept/k" + std::to_string(n);
    if (n % 2 == 0) {
      EXPECT_EQ(ReadText(to), Text(30, 5)) << to;
      ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, to.c_str(), "changed"), 1);
      EXPECT_EQ(ReadText(to), "changed");
    } else {
      for (int i = 0; i < kPairs; ++i) {
        EXPECT_EQ(ReadInt(to + "/i" + std::to_string(i)), 3100 + i);
        EXPECT_EQ(ReadText(to + "/s" + std::to_string(i)), Text(31, i));
      }
    }
  }
  ASSERT_EQ(Load("/l"), 1);
  ExpectDocument("/l");
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/kept", 1), 1);
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
  EXPECT_EQ(CurrentLoadBlockFigures().blocks, 0u);
}

TEST_F(LoadBlocksTest, LoadedAndBuiltNodesSideBySide) {
  ASSERT_EQ(Load("/l"), 1);
  // Built nodes among loaded ones, and loaded ones overwritten and removed
  // around them.
  for (int d = 0; d < kDirs; d += 4) {
    ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, At("/l", d, "new", 0).c_str(), -d), 1);
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, At("/l", d, "sub", 0).c_str()), 1);
    ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, (At("/l", d, "sub", 0) + "/x").c_str(), "built"), 1);
    ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, At("/l", d, "s", 1).c_str(), "overwritten"), 1);
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, At("/l", d, "i", 2).c_str(), 0), 1);
  }
  MemoryStream mixed;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/l", "t", &MemoryStream::Callback, &mixed), 1);
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/l", 1), 1);
  EXPECT_EQ(CurrentLoadBlockFigures().blocks, 0u) << "the built nodes held no block";

  mixed.position = 0;
  ASSERT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/m", "t", &MemoryStream::Callback, &mixed), 1);
  for (int d = 0; d < kDirs; ++d) {
    const bool changed = d % 4 == 0;
    EXPECT_EQ(ReadInt(At("/m", d, "new", 0)), changed ? -d : -1);
    EXPECT_EQ(ReadText(At("/m", d, "sub", 0) + "/x"), changed ? "built" : "(none)");
    EXPECT_EQ(ReadText(At("/m", d, "s", 1)), changed ? "overwritten" : Text(d, 1));
    EXPECT_EQ(ReadInt(At("/m", d, "i", 2)), changed ? -1 : d * 100 + 2);
    EXPECT_EQ(ReadText(At("/m", d, "s", 9)), Text(d, 9));
  }
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/m", 1), 1);
  EXPECT_EQ(CurrentLoadBlockFigures().blocks, 0u);
}

}  // namespace
}  // namespace database
