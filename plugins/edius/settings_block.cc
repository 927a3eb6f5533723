/*
 * Turns a SettingsRecord into the flat block the host stores, and back. A writer first asks
 * SettingsBlockSize for the size, then has WriteSettingsBlock fill a buffer of that size.
 * ReadSettingsBlock proves each size before following it and leaves the record's descriptor
 * untouched unless the whole block passes.
 */
#include "settings_block.h"

#include <algorithm>
#include <cstring>

namespace edius_ns {
namespace {

// Copies the word because the offset can be unaligned: the stored descriptor size decides one of
// them. The caller must know that offset + 4 lies inside the block.
uint32_t U32At(const uint8_t* block, size_t offset) {
  uint32_t value;
  memcpy(&value, block + offset, sizeof(value));
  return value;
}

}  // namespace

size_t SettingsBlockSize(const SettingsRecord& record) { return kSettingsProjectOffset + record.project.size(); }

void WriteSettingsBlock(const SettingsRecord& record, uint8_t* block) {
  SettingsBlockHeader header = {};
  header.version = kSettingsVersion;
  header.headerSize = kSettingsHeaderSize;
  memcpy(header.tag, kSettingsTag, sizeof(kSettingsTag));
  header.descriptorVersion = kDescriptorVersion;
  header.descriptor = record.descriptor;
  header.descriptor.size = kDescriptorSize;
  header.projectLength = static_cast<uint32_t>(record.project.size());
  memcpy(block, &header, sizeof(header));
  if (!record.project.empty()) memcpy(block + kSettingsProjectOffset, record.project.data(), record.project.size());
}

bool ReadSettingsBlock(const uint8_t* block, size_t size, SettingsRecord* record) {
  constexpr size_t kDescriptorOffset = offsetof(SettingsBlockHeader, descriptor);
  // The stored descriptor's size word decides where the project is; the
  // block must hold the descriptor, the length word after it and the bytes
  // the length claims.
  const bool header = block && size >= kDescriptorOffset + 4 && U32At(block, 0) == kSettingsVersion &&
                      U32At(block, 4) == kSettingsHeaderSize && U32At(block, 40) <= kMaxDescriptorVersion;
  // Kept in 64 bits so that the sums cannot wrap: in 32 bits, 44 + 0xFFFFFFF0 + 4 would come out
  // as 32 and pass.
  const uint64_t descriptorSize = header ? U32At(block, kDescriptorOffset) : 0;
  const bool descriptorFits = header && descriptorSize >= kMinStoredDescriptorSize &&
                              kDescriptorOffset + descriptorSize + 4 <= size;
  const uint64_t projectLength = descriptorFits ? U32At(block, kDescriptorOffset + descriptorSize) : 0;
  if (!descriptorFits || kDescriptorOffset + descriptorSize + 4 + projectLength > size) {
    record->project.clear();
    return false;
  }
  SettingsDescriptor descriptor;
  // A shorter stored descriptor leaves the remaining bytes zero, a longer one loses its tail.
  memcpy(&descriptor, block + kDescriptorOffset, std::min<uint64_t>(descriptorSize, sizeof(descriptor)));
  descriptor.size = kDescriptorSize;
  const uint8_t* project = block + kDescriptorOffset + descriptorSize + 4;
  record->project.assign(project, project + projectLength);
  record->descriptor = descriptor;
  return true;
}

}  // namespace edius_ns
