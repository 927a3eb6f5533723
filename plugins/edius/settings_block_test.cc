// The stored settings block: the bytes written, and blocks read as hostile
// bytes placed right in front of an inaccessible page.
#include "settings_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/testing/guarded_buffer.h"

namespace edius_ns {
namespace {

// Unchecked: offset + 4 must lie inside the vector. The bytes take the machine's order, as in the
// code under test.
void PutU32(std::vector<uint8_t>* block, size_t offset, uint32_t value) {
  memcpy(block->data() + offset, &value, sizeof(value));
}

SettingsRecord Record(const std::string& project, uint8_t descriptorByte = 0) {
  SettingsRecord record;
  record.descriptor.rest[0] = descriptorByte;
  record.project.assign(project.begin(), project.end());
  return record;
}

// The buffer starts as 0xEE, so a byte the writer leaves out differs from the zero expected there.
std::vector<uint8_t> Written(const SettingsRecord& record) {
  std::vector<uint8_t> block(SettingsBlockSize(record), 0xEE);
  WriteSettingsBlock(record, block.data());
  return block;
}

TEST(SettingsBlockTest, WritesTheHeaderTagDescriptorAndProject) {
  const std::vector<uint8_t> block = Written(Record("prj", 0x5A));
  // 308 bytes come before the project, and "prj" adds 3.
  ASSERT_EQ(311u, block.size());
  std::vector<uint8_t> expected(311, 0);
  PutU32(&expected, 0, 0x10000);
  PutU32(&expected, 4, 32);
  memcpy(expected.data() + 8, "korval quillaro", 15);
  PutU32(&expected, 40, 0x10000);
  PutU32(&expected, 44, 260);
  // The descriptor starts at 44 and its two words take 8 bytes, so rest[0] lands at 52.
  expected[52] = 0x5A;
  PutU32(&expected, 304, 3);
  memcpy(expected.data() + 308, "prj", 3);
  EXPECT_EQ(expected, block);

  // The record starts with another project, so a read that answers true without replacing it still
  // fails.
  SettingsRecord read = Record("old");
  ASSERT_TRUE(ReadSettingsBlock(block.data(), block.size(), &read));
  EXPECT_EQ("prj", std::string(read.project.begin(), read.project.end()));
  EXPECT_EQ(0x5A, read.descriptor.rest[0]);
  EXPECT_EQ(260u, read.descriptor.size);
}

// Every block is placed at the very end of a guarded buffer: a read past it
// faults and fails the case.
TEST(SettingsBlockTest, TakesOnlyBlocksWhoseSizesLieInside) {
  const std::vector<uint8_t> good = Written(Record("abcd"));
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    bool taken;
    std::string project;
  };
  // Overwrites one word of the good block, then drops `cut` bytes from its end. The good block has
  // 308 + 4 = 312 bytes, so a length of 0 with a cut of 4 leaves a consistent block of 308.
  auto changed = [&good](size_t offset, uint32_t value, size_t cut = 0) {
    std::vector<uint8_t> block = good;
    PutU32(&block, offset, value);
    block.resize(block.size() - cut);
    return block;
  };
  // A descriptor of 8 bytes: size word, zero word; the project follows.
  std::vector<uint8_t> shortDescriptor(44 + 8 + 4 + 2, 0);
  // The length word follows the short descriptor at 44 + 8 = 52, and the project starts at 56. The
  // descriptor version at 40 stays 0, which is taken because only an upper limit is checked.
  PutU32(&shortDescriptor, 0, 0x10000);
  PutU32(&shortDescriptor, 4, 32);
  PutU32(&shortDescriptor, 44, 8);
  PutU32(&shortDescriptor, 52, 2);
  shortDescriptor[56] = 'x';
  shortDescriptor[57] = 'y';
  // `project` is what the record must hold after the read, so a refusal has to empty it. A
  // descriptor size of 268 would put the length word at 44 + 268 = 312, exactly where the block
  // ends.
  const Case cases[] = {
      {"as written", good, true, "abcd"},
      {"header size 31", changed(4, 31), false, ""},
      {"version 0x10001", changed(0, 0x10001), false, ""},
      {"descriptor version 0x20000", changed(40, 0x20000), true, "abcd"},
      {"descriptor version 0x20001", changed(40, 0x20001), false, ""},
      {"project cut short", good, false, ""},
      {"project length beyond the block", changed(304, 0xFFFFFFF0), false, ""},
      {"descriptor size beyond the block", changed(44, 0xFFFFFFF0), false, ""},
      {"descriptor size past the length word", changed(44, 264 + 4), false, ""},
      {"descriptor size 4", changed(44, 4), false, ""},
      {"no project", changed(304, 0, 4), true, ""},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40), false, ""},
      {"a descriptor of 8 bytes", shortDescriptor, true, "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block = c.block;
    // This case enters the table as the good block and loses its last byte here: 311 bytes remain
    // where the length word still claims 312.
    if (std::string(c.name) == "project cut short") block.pop_back();
    base_testing::GuardedBuffer buffer(block.size());
    ASSERT_TRUE(buffer.ok());
    const auto* placed = reinterpret_cast<const uint8_t*>(buffer.PlaceBytes(block.data(), block.size()));
    SettingsRecord record = Record("old project");
    bool taken = false;
    ASSERT_TRUE(base_testing::FinishesWithoutFault([&] { taken = ReadSettingsBlock(placed, block.size(), &record); }));
    EXPECT_EQ(c.taken, taken);
    EXPECT_EQ(c.project, std::string(record.project.begin(), record.project.end()));
  }
  // No block at all: the default project.
  SettingsRecord record = Record("old project");
  // A null block must be refused before its first word is read.
  EXPECT_FALSE(ReadSettingsBlock(nullptr, 0, &record));
  EXPECT_TRUE(record.project.empty());
}

}  // namespace
}  // namespace edius_ns
