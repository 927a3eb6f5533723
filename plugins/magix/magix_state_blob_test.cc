// The stored state's reader and writer, linked in: the bytes the host keeps
// are read as hostile input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugins/magix/testing/magix_test_env.h"
#include "state_blob.h"

namespace {

using magix_ns::ReadStateBlob;
using magix_ns::T_StateRecord;
using magix_test::StateBytes;

std::vector<uint8_t> Filled(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

// An empty vector may hand over a null pointer with length 0, so the reader has to refuse that
// pair without touching the bytes.
bool Read(T_StateRecord* state, const std::vector<uint8_t>& bytes, bool force, bool* changed) {
  return ReadStateBlob(state, bytes.data(), static_cast<uint32_t>(bytes.size()), force, changed);
}

// Each limit is tried from both sides: the smallest length is taken (4), the upper limit itself is
// refused (0x3FFFFFF passes, 0x4000000 does not). One part varies while the other keeps a valid
// length, so a refusal comes from the part named in the row.
TEST(StateBlobTest, PartLengthsAtTheirLimits) {
  const struct {
    const char* name;
    size_t project;
    size_t gui;
    bool accepted;
  } cases[] = {
      {"project 3", 3, 8, false},
      {"project 4", 4, 8, true},
      {"project 0x3FFFFFF", 0x3FFFFFF, 8, true},
      {"project 0x4000000", 0x4000000, 8, false},
      {"gui 3", 4, 3, false},
      {"gui 4", 4, 4, true},
      {"gui 0x3FFFF", 4, 0x3FFFF, true},
      {"gui 0x40000", 4, 0x40000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T_StateRecord state;
    // Starts as true so that a refused read is seen to clear it.
    bool changed = true;
    const bool read = Read(&state, StateBytes(7, Filled(c.project, 0xAB), Filled(c.gui, 0xCD)), false, &changed);
    EXPECT_EQ(c.accepted, read);
    EXPECT_EQ(c.accepted, changed);
    // A new record has generation 0, which is below 7, so an accepted read takes over the stored
    // 7.
    EXPECT_EQ(c.accepted ? 7u : 0u, state.generation);
    // A refused state's generation is not recorded: the next read parses it again.
    EXPECT_EQ(c.accepted ? 7u : 0u, state.lastRead);
    if (c.accepted) {
      EXPECT_EQ(c.project, state.project.length);
      EXPECT_EQ(0xAB, state.project.bytes[c.project - 1]);
      EXPECT_EQ(c.gui, state.gui.length);
    }
  }
}

// The whole state is 24 bytes: generation 4, project 4 + 4, GUI state 4 + 8. The cuts from 0 to 23
// therefore end inside every field and on every border between two fields, and none of them may
// pass as a shorter valid state.
TEST(StateBlobTest, LengthsBeyondTheBytesAndCutStatesAreRefused) {
  std::vector<uint8_t> good = StateBytes(3, magix_test::Text("proj"), magix_test::kOwnGuiState);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    T_StateRecord state;
    bool changed = true;
    // A copy of just these bytes, so that a read beyond the cut leaves the vector instead of
    // finding the rest of the good state.
    std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
    EXPECT_FALSE(Read(&state, bytes, false, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(0u, state.lastRead);
  }
  // A project length that claims more than the bytes that follow.
  std::vector<uint8_t> claiming = good;
  // Byte 4 is the low byte of the project length, which goes from 4 to 255. That is far below the
  // project limit, so only the comparison with the 16 bytes left can refuse it.
  claiming[4] = 0xFF;
  T_StateRecord state;
  bool changed = true;
  EXPECT_FALSE(Read(&state, claiming, false, &changed));
  EXPECT_TRUE(state.project.empty());
}

// The buffer is padded to 8 bytes but the length stays 4. The state is written as 4 + (4 + 4) + (4
// + 4) = 20 bytes; a length rounded up to 8 would make it 24.
TEST(StateBlobTest, ShortGuiStateFillsTheStartOfItsEightBytesAndIsWrittenBackAsRead) {
  T_StateRecord state;
  bool changed = false;
  const std::vector<uint8_t> bytes = StateBytes(9, magix_test::Text("abcd"), {0x11, 0x22, 0x33, 0x44});
  ASSERT_TRUE(Read(&state, bytes, false, &changed));
  const uint8_t expected[8] = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(expected, state.gui.bytes.get(), 8));
  std::vector<uint8_t> written(magix_ns::StateBlobSize(state));
  ASSERT_TRUE(magix_ns::WriteStateBlob(&state, written.data(), written.size()));
  EXPECT_EQ(bytes, written);
}

TEST(StateBlobTest, TheGenerationLastReadIsNotParsedAgainUnlessForced) {
  T_StateRecord state;
  bool changed = false;
  ASSERT_TRUE(Read(&state, StateBytes(5, magix_test::Text("first"), magix_test::kOwnGuiState), false, &changed));
  ASSERT_TRUE(changed);
  // Other bytes under the same generation: taken as read already.
  EXPECT_TRUE(Read(&state, StateBytes(5, magix_test::Text("other"), magix_test::kOwnGuiState), false, &changed));
  // The flag was true from the first read, so this also shows that a skipped parse resets it.
  EXPECT_FALSE(changed);
  EXPECT_EQ(0, memcmp("first", state.project.bytes.get(), 5));
  EXPECT_TRUE(Read(&state, StateBytes(5, magix_test::Text("other"), magix_test::kOwnGuiState), true, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(0, memcmp("other", state.project.bytes.get(), 5));
}

TEST(StateBlobTest, TheStatesGenerationFollowsTheReadOneOrRises) {
  const struct {
    uint32_t before;
    uint32_t read;
    uint32_t after;
  } cases[] = {
      {0, 5, 5},            // smaller: takes the read one
      {5, 5, 6},            // equal (forced): one more
      {9, 5, 10},           // larger: one more
      {0xFFFFFFFF, 5, 1},   // never 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    T_StateRecord state;
    // Only the generation is preset; lastRead stays 0, so the result depends on the two
    // generations alone.
    state.generation = c.before;
    bool changed = false;
    ASSERT_TRUE(Read(&state, StateBytes(c.read, magix_test::Text("proj"), magix_test::kOwnGuiState), true, &changed));
    EXPECT_EQ(c.after, state.generation);
  }
  EXPECT_EQ(1u, magix_ns::NextGeneration(0xFFFFFFFF));
}

TEST(StateBlobTest, WritingNeedsAGenerationAndRoom) {
  T_StateRecord state;
  ASSERT_TRUE(magix_ns::EnsureGuiState(&state));
  std::vector<uint8_t> buffer(64, 0xEE);
  EXPECT_FALSE(magix_ns::WriteStateBlob(&state, buffer.data(), buffer.size()));
  EXPECT_EQ(std::vector<uint8_t>(64, 0xEE), buffer);  // nothing written for generation 0

  state.generation = 2;
  // The size needed is 4 + (4 + 0) + (4 + 8) = 20. The buffer has 64 bytes, so it is the size
  // passed in, 19, that causes the refusal.
  EXPECT_FALSE(magix_ns::WriteStateBlob(&state, buffer.data(), magix_ns::StateBlobSize(state) - 1));
  ASSERT_TRUE(magix_ns::WriteStateBlob(&state, buffer.data(), magix_ns::StateBlobSize(state)));
  buffer.resize(magix_ns::StateBlobSize(state));
  // The project was never set and is written as a zero length with no bytes after it.
  EXPECT_EQ(StateBytes(2, {}, magix_test::kOwnGuiState), buffer);
  EXPECT_EQ(2u, state.lastRead);
}

}  // namespace
