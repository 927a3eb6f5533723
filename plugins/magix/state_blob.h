// The effect's state as the host stores it: u32 generation (never 0), the
// project part (u32 length, bytes) and the GUI state part (u32 length,
// bytes), little-endian. Stored bytes are read as hostile input: every
// length is checked against the limits and the bytes that remain.
#ifndef MAGIX_STATE_BLOB_H
#define MAGIX_STATE_BLOB_H

#include <cstdint>
#include <memory>

namespace magix_ns {

// One part: `length` bytes in a buffer of at least that size.
struct T_StatePart {
  uint32_t length = 0;
  std::unique_ptr<uint8_t[]> bytes;

  bool empty() const { return !bytes; }
  void Clear() {
    length = 0;
    bytes.reset();
  }
};

struct T_StateRecord {
  T_StatePart project;
  // Never asked of the support library: the plug-in's own is {u32 1, u32 0},
  // a stored one is written back as it was read.
  T_StatePart gui;
  uint32_t generation = 0;
  // The generation last read or written; 0 when none.
  uint32_t lastRead = 0;
};

// The generation after `generation`: 0xFFFFFFFF is followed by 1.
uint32_t NextGeneration(uint32_t generation);

// Gives the GUI part the plug-in's own 8 bytes when it has none.
bool EnsureGuiState(T_StateRecord* state);

// Reads stored bytes into the record. Without `force`, bytes of the
// generation last read are not parsed again (true, no change). Both parts
// read: *changed and true. A part whose length is below 4, at or above its
// limit or beyond the bytes that remain is emptied, the read forgets its
// generation and answers false.
bool ReadStateBlob(T_StateRecord* state, const uint8_t* bytes, uint32_t length, bool force, bool* changed);

// The size WriteStateBlob needs: 4 + (4 + n) + (4 + m).
uint64_t StateBlobSize(const T_StateRecord& state);
// Writes the record; false for generation 0 (nothing written) or a buffer
// too small. The written generation becomes the last read one.
bool WriteStateBlob(T_StateRecord* state, uint8_t* buffer, uint64_t size);

}  // namespace magix_ns

#endif  // MAGIX_STATE_BLOB_H
