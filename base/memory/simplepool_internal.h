// Records of the simple block pool, shared by its implementation and tests.
#ifndef BASE_MEMORY_SIMPLEPOOL_INTERNAL_H_
#define BASE_MEMORY_SIMPLEPOOL_INTERNAL_H_

#include <cstdint>

#include "base/list.h"

struct T_SimpleChunk;

struct T_SimpleSizeClass {
  T_SimpleChunk* current;     // chunk of the last block taken, or null
  uint64_t block_size;        // bytes per block including the back pointer
  uint32_t blocks_per_chunk;
  uint32_t free_blocks;       // over all chunks of this class
  uint32_t empty_chunks;      // chunks of this class with every block free
  uint32_t chunk_count;       // chunks of this class
  // Exactly the chunks of this class that have a free block, the one that
  // regained room last first: finding room never walks full chunks or other
  // classes' chunks, however many have piled up.
  T_List with_room;
};

// A chunk is one process-heap block: this header, then its blocks.
struct T_SimpleChunk {
  T_ListNode node;            // link in the pool's chunk list
  uint32_t free_count;        // blocks on the free list plus untouched ones
  // Blocks at the end of the chunk never handed out yet; they are taken in
  // address order once the free list is empty, so that a fresh chunk is not
  // written through (a page fault and a cache miss per block) before use.
  uint32_t untouched;
  void* free_list;            // first given-back block; each links the next
  T_SimpleSizeClass* owner;
  T_ListNode room_node;       // link in the owner's with_room list while free_count > 0

  unsigned char* Blocks() { return reinterpret_cast<unsigned char*>(this + 1); }
};

// Each block begins with this back pointer to its chunk.
constexpr uint64_t kSimpleBackPointerSize = 8;

#endif  // BASE_MEMORY_SIMPLEPOOL_INTERNAL_H_
