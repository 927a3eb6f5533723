// The SettingsBlock: the effect's project as the host stores it, a header
// with a tag, the settings descriptor and the support library's serialized
// project. Every offset is fixed (checked below); the stored bytes are read
// as hostile: a block is taken only when every size it claims lies inside it.
#ifndef EDIUS_SETTINGS_BLOCK_H
#define EDIUS_SETTINGS_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace edius_ns {

constexpr uint32_t kSettingsVersion = 0x10000;
constexpr uint32_t kSettingsHeaderSize = 32;
constexpr char kSettingsTag[] = "korval quillaro";
// The descriptor version written, and the highest one read.
constexpr uint32_t kDescriptorVersion = 0x10000;
constexpr uint32_t kMaxDescriptorVersion = 0x20000;
constexpr uint32_t kDescriptorSize = 260;
// A stored descriptor shorter than its size word and the zero word after it
// cannot be one.
constexpr uint32_t kMinStoredDescriptorSize = 8;

// The settings descriptor: its size (260), 0, then bytes of the host's.
struct SettingsDescriptor {
  uint32_t size = kDescriptorSize;
  uint32_t zero = 0;
  uint8_t rest[252] = {};
};

// The block as written: header, tag, descriptor version, descriptor, project
// length; the project bytes follow at kSettingsProjectOffset.
struct SettingsBlockHeader {
  uint32_t version;
  uint32_t headerSize;
  char tag[32];
  uint32_t descriptorVersion;
  SettingsDescriptor descriptor;
  uint32_t projectLength;
};
constexpr size_t kSettingsProjectOffset = 308;

static_assert(sizeof(SettingsDescriptor) == 260, "SettingsDescriptor");
static_assert(offsetof(SettingsBlockHeader, headerSize) == 4 && offsetof(SettingsBlockHeader, tag) == 8 &&
                  offsetof(SettingsBlockHeader, descriptorVersion) == 40 &&
                  offsetof(SettingsBlockHeader, descriptor) == 44 &&
                  offsetof(SettingsBlockHeader, projectLength) == 304,
              "SettingsBlock offsets");
static_assert(sizeof(SettingsBlockHeader) == kSettingsProjectOffset, "SettingsBlock header size");

// The effect's settings record: the descriptor and the project bytes (none:
// the support library's default project).
struct SettingsRecord {
  SettingsDescriptor descriptor;
  std::vector<uint8_t> project;
};

size_t SettingsBlockSize(const SettingsRecord& record);
// Writes the block into `block`, which holds SettingsBlockSize bytes.
void WriteSettingsBlock(const SettingsRecord& record, uint8_t* block);

// Reads a stored block of `size` bytes (null: none). A block is taken when
// its header size is 32, its version 0x10000, its descriptor version at most
// 0x20000, and its descriptor and project lie inside the block; the
// descriptor then takes the stored one (its size word 260) and the project
// the stored bytes. Any other block empties the project and answers false.
bool ReadSettingsBlock(const uint8_t* block, size_t size, SettingsRecord* record);

}  // namespace edius_ns

#endif  // EDIUS_SETTINGS_BLOCK_H
