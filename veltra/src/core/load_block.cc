#include "core/load_block.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace database {

LoadBlockScope* g_load_block_scope = nullptr;
size_t g_load_block_count = 0;

namespace {

constexpr size_t kFirstBlockSize = 8 * 1024;
constexpr size_t kLargestBlockSize = 64 * 1024;
// Blocks are whole regions of the address space, not blocks of the process
// heap: a block kept alive (or spare) among the heap's small blocks would
// leave the heap with holes that every later large allocation walks past.
void* NewRegion(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }
void FreeRegion(void* region) { VirtualFree(region, 0, MEM_RELEASE); }

// Blocks of the largest size that came free are kept for the next load, up
// to the most bytes the load blocks held at once: a load into fresh pages
// spends much of its time on their first touch.
size_t g_live_bytes = 0;  // of the blocks alive
size_t g_peak_bytes = 0;  // the most they came to
static_assert(kLargestCutObject * 16 <= kFirstBlockSize, "a block keeps at least sixteen objects");
constexpr size_t kHeaderSize = (sizeof(T_LoadBlock) + 15) & ~size_t{15};

// The blocks alive, ordered by address, so that the block of an object is
// found by a binary search.
std::vector<T_LoadBlock*>& Blocks() {
  static std::vector<T_LoadBlock*> blocks;
  return blocks;
}

// Spare blocks of the largest size.
std::vector<T_LoadBlock*>& Spares() {
  static std::vector<T_LoadBlock*> spares;
  return spares;
}

// The block an object was last given back to: the objects of a tree mostly
// end in the order they were cut.
T_LoadBlock* g_last_given = nullptr;

const char* Start(const T_LoadBlock* block) { return reinterpret_cast<const char*>(block); }

T_LoadBlock* MakeBlock(size_t size) {
  std::vector<T_LoadBlock*>& blocks = Blocks();
  blocks.reserve(blocks.size() + 1);  // the only step that may throw comes first
  std::vector<T_LoadBlock*>& spares = Spares();
  T_LoadBlock* block = nullptr;
  if (size == kLargestBlockSize && !spares.empty()) {
    block = spares.back();
    spares.pop_back();
  } else {
    block = static_cast<T_LoadBlock*>(NewRegion(size));
  }
  if (block == nullptr) throw std::bad_alloc();
  *block = T_LoadBlock{size, kHeaderSize, 0, true};
  g_live_bytes += size;
  g_peak_bytes = std::max(g_peak_bytes, g_live_bytes);
  blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), block, std::less<T_LoadBlock*>()), block);
  ++g_load_block_count;
  return block;
}

void FreeBlock(T_LoadBlock* block) {
  std::vector<T_LoadBlock*>& blocks = Blocks();
  auto at = std::lower_bound(blocks.begin(), blocks.end(), block, std::less<T_LoadBlock*>());
  if (at != blocks.end() && *at == block) blocks.erase(at);
  --g_load_block_count;
  g_live_bytes -= block->size;
  if (g_last_given == block) g_last_given = nullptr;
  std::vector<T_LoadBlock*>& spares = Spares();
  if (block->size == kLargestBlockSize && (spares.size() + 1) * kLargestBlockSize <= g_peak_bytes) {
    try {
      spares.push_back(block);
      return;
    } catch (const std::bad_alloc&) {
      // Not kept, then.
    }
  }
  FreeRegion(block);
}

// The block stops being cut; it goes at once when nothing in it lives.
void Close(T_LoadBlock* block) {
  if (block == nullptr) return;
  block->cutting = false;
  if (block->live == 0) FreeBlock(block);
}

bool Holds(const T_LoadBlock* block, const char* at) {
  return !std::less<const char*>()(at, Start(block)) && std::less<const char*>()(at, Start(block) + block->size);
}

// The block whose memory holds the address, or null.
T_LoadBlock* BlockOf(const void* object) {
  const char* at = static_cast<const char*>(object);
  if (g_last_given != nullptr && Holds(g_last_given, at)) return g_last_given;
  const std::vector<T_LoadBlock*>& blocks = Blocks();
  auto after = std::upper_bound(blocks.begin(), blocks.end(), at,
                                [](const char* a, const T_LoadBlock* b) { return std::less<const char*>()(a, Start(b)); });
  if (after == blocks.begin()) return nullptr;
  T_LoadBlock* block = *(after - 1);
  if (!Holds(block, at)) return nullptr;
  g_last_given = block;
  return block;
}

}  // namespace

LoadBlockScope::LoadBlockScope() : outer_(g_load_block_scope), next_size_(kFirstBlockSize) {
  g_load_block_scope = this;
}

LoadBlockScope::~LoadBlockScope() {
  g_load_block_scope = outer_;
  Close(block_);
}

void* LoadBlockTakeSlowly(size_t size) {
  LoadBlockScope* scope = g_load_block_scope;
  // Sizes grow until a block holds the request with its head.
  while (scope->next_size_ < kLargestBlockSize && scope->next_size_ - kHeaderSize < size) scope->next_size_ *= 2;
  T_LoadBlock* fresh = MakeBlock(scope->next_size_);
  if (scope->next_size_ < kLargestBlockSize) scope->next_size_ *= 2;
  Close(scope->block_);
  scope->block_ = fresh;
  return CutFrom(fresh, size);
}

void* LoadBlockTakeTable(size_t size) noexcept {
  LoadBlockScope* scope = g_load_block_scope;
  size = (size + 7) & ~size_t{7};
  if (scope == nullptr || size > kLargestBlockSize / 4) return nullptr;
  void* table = nullptr;
  T_LoadBlock* block = scope->block_;
  if (block != nullptr && block->size - block->used >= size) {
    table = CutFrom(block, size);
  } else {
    try {
      table = LoadBlockTakeSlowly(size);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  std::memset(table, 0, size);
  return table;
}

bool LoadBlockGive(void* object) {
  T_LoadBlock* block = BlockOf(object);
  if (block == nullptr) return false;
  if (--block->live == 0 && !block->cutting) FreeBlock(block);
  return true;
}

void DeleteLoadBlocks() {
  std::vector<T_LoadBlock*>& blocks = Blocks();
  for (T_LoadBlock* block : blocks) FreeRegion(block);
  blocks.clear();
  blocks.shrink_to_fit();
  std::vector<T_LoadBlock*>& spares = Spares();
  for (T_LoadBlock* block : spares) FreeRegion(block);
  spares.clear();
  spares.shrink_to_fit();
  g_load_block_count = 0;
  g_last_given = nullptr;
  g_live_bytes = g_peak_bytes = 0;
}

LoadBlockFigures CurrentLoadBlockFigures() {
  LoadBlockFigures figures;
  for (const T_LoadBlock* block : Blocks()) {
    ++figures.blocks;
    figures.bytes += block->size;
    figures.live_objects += block->live;
  }
  figures.spare_bytes = Spares().size() * kLargestBlockSize;
  return figures;
}

}  // namespace database
