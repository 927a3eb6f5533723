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
int g_load_block_release_depth = 0;

namespace {

constexpr size_t kFirstBlockSize = 8 * 1024;
constexpr size_t kLargestBlockSize = kLargestLoadBlockSize;
// Blocks are whole regions of the address space, not blocks of the process
// heap: a block kept alive (or spare) among the heap's small blocks would
// leave the heap with holes that every later large allocation walks past.
void* NewRegion(size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }
uint16_t AllPages(size_t size) { return uint16_t((1u << (size / kLoadPageSize)) - 1); }
void FreeRegion(void* region) { VirtualFree(region, 0, MEM_RELEASE); }

// Blocks of the largest size that came free are kept for the next load, up
// to the most bytes the load blocks held at once: a load into fresh pages
// spends much of its time on their first touch.
size_t g_live_bytes = 0;  // of the blocks alive
size_t g_peak_bytes = 0;  // the most they came to
static_assert(kLargestCutObject * 16 <= kFirstBlockSize, "a block keeps at least sixteen objects");
static_assert(kLoadBlockPages <= 16, "a bit for each page");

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

// Blocks with pages left empty while a release scope lived.
T_LoadBlock* g_deferred = nullptr;

void Defer(T_LoadBlock* block) {
  if (block->deferred) return;
  block->deferred = true;
  block->previous_deferred = nullptr;
  block->next_deferred = g_deferred;
  if (g_deferred != nullptr) g_deferred->previous_deferred = block;
  g_deferred = block;
}

void Undefer(T_LoadBlock* block) {
  if (!block->deferred) return;
  block->deferred = false;
  if (block->previous_deferred != nullptr) {
    block->previous_deferred->next_deferred = block->next_deferred;
  } else {
    g_deferred = block->next_deferred;
  }
  if (block->next_deferred != nullptr) block->next_deferred->previous_deferred = block->previous_deferred;
  block->previous_deferred = block->next_deferred = nullptr;
}

// The block an object was last given back to: the objects of a tree mostly
// end in the order they were cut.
T_LoadBlock* g_last_given = nullptr;

const char* Start(const T_LoadBlock* block) { return block->base; }

bool ByStart(const T_LoadBlock* a, const T_LoadBlock* b) { return std::less<const char*>()(a->base, b->base); }

void FreeBlockMemory(T_LoadBlock* block) {
  FreeRegion(block->base);
  delete block;
}

T_LoadBlock* MakeBlock(size_t size) {
  std::vector<T_LoadBlock*>& blocks = Blocks();
  blocks.reserve(blocks.size() + 1);  // the steps that may throw come first
  std::vector<T_LoadBlock*>& spares = Spares();
  T_LoadBlock* block = nullptr;
  if (size == kLargestBlockSize && !spares.empty()) {
    block = spares.back();
    // Pages it gave back while it kept a few objects come again.
    if (block->committed != AllPages(size) &&
        VirtualAlloc(block->base, size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
      throw std::bad_alloc();
    }
    spares.pop_back();
  } else {
    block = new T_LoadBlock();
    block->base = static_cast<char*>(NewRegion(size));
    if (block->base == nullptr) {
      delete block;
      throw std::bad_alloc();
    }
  }
  *block = T_LoadBlock{block->base, size, 0, 0, 0, true, false, nullptr, nullptr, AllPages(size), {}};
  g_live_bytes += size;
  g_peak_bytes = std::max(g_peak_bytes, g_live_bytes);
  blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), block, ByStart), block);
  ++g_load_block_count;
  return block;
}

void FreeBlock(T_LoadBlock* block) {
  std::vector<T_LoadBlock*>& blocks = Blocks();
  auto at = std::lower_bound(blocks.begin(), blocks.end(), block, ByStart);
  if (at != blocks.end() && *at == block) blocks.erase(at);
  --g_load_block_count;
  g_live_bytes -= block->size;
  if (g_last_given == block) g_last_given = nullptr;
  Undefer(block);
  std::vector<T_LoadBlock*>& spares = Spares();
  if (block->size == kLargestBlockSize && (spares.size() + 1) * kLargestBlockSize <= g_peak_bytes) {
    try {
      spares.push_back(block);
      return;
    } catch (const std::bad_alloc&) {
      // Not kept, then.
    }
  }
  FreeBlockMemory(block);
}

// A block that is no longer cut and keeps fewer than a quarter of the
// objects cut from it gives back its pages that hold none: a few kept
// objects then hold their own pages only. (While most objects live, or
// while a tree is removed object by object, pages are not given back one
// at a time: the block mostly goes whole soon after.)
void GiveBackEmptyPages(T_LoadBlock* block) {
  if (block->cutting || uint64_t{block->live} * 4 >= block->cut) return;
  const size_t pages = block->size / kLoadPageSize;
  size_t page = 0;
  while (page < pages) {
    const bool empty = block->page_live[page] == 0 && (block->committed & (1u << page)) != 0;
    if (!empty) {
      ++page;
      continue;
    }
    const size_t first = page;
    while (page < pages && block->page_live[page] == 0 && (block->committed & (1u << page)) != 0) {
      block->committed = uint16_t(block->committed & ~(1u << page));
      ++page;
    }
    VirtualFree(block->base + first * kLoadPageSize, (page - first) * kLoadPageSize, MEM_DECOMMIT);
  }
}

// The block stops being cut; it goes at once when nothing in it lives.
void Close(T_LoadBlock* block) {
  if (block == nullptr) return;
  block->cutting = false;
  if (block->live == 0) {
    FreeBlock(block);
  } else {
    GiveBackEmptyPages(block);
  }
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
  while (scope->next_size_ < kLargestBlockSize && scope->next_size_ < size) scope->next_size_ *= 2;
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

bool LoadBlockGive(void* object, size_t size) {
  T_LoadBlock* block = BlockOf(object);
  if (block == nullptr) return false;
  // Cut with the size rounded so.
  size = (size + 7) & ~size_t{7};
  const size_t offset = size_t(static_cast<const char*>(object) - block->base);
  bool page_emptied = false;
  for (size_t page = offset / kLoadPageSize; page <= (offset + size - 1) / kLoadPageSize; ++page) {
    if (--block->page_live[page] == 0) page_emptied = true;
  }
  if (--block->live == 0) {
    if (!block->cutting) FreeBlock(block);
  } else if (page_emptied) {
    if (g_load_block_release_depth != 0) {
      Defer(block);
    } else {
      GiveBackEmptyPages(block);
    }
  }
  return true;
}

LoadBlockReleaseScope::~LoadBlockReleaseScope() {
  if (--g_load_block_release_depth != 0) return;
  while (T_LoadBlock* block = g_deferred) {
    Undefer(block);
    GiveBackEmptyPages(block);
  }
}

void DeleteLoadBlocks() {
  std::vector<T_LoadBlock*>& blocks = Blocks();
  for (T_LoadBlock* block : blocks) FreeBlockMemory(block);
  blocks.clear();
  blocks.shrink_to_fit();
  g_deferred = nullptr;
  std::vector<T_LoadBlock*>& spares = Spares();
  for (T_LoadBlock* block : spares) FreeBlockMemory(block);
  spares.clear();
  spares.shrink_to_fit();
  g_load_block_count = 0;
  g_last_given = nullptr;
  g_live_bytes = g_peak_bytes = 0;
}

void DeleteSpareLoadBlocks() {
  std::vector<T_LoadBlock*>& spares = Spares();
  for (T_LoadBlock* block : spares) FreeBlockMemory(block);
  spares.clear();
  spares.shrink_to_fit();
  // The list of live blocks keeps the room of the most there ever were.
  Blocks().shrink_to_fit();
  g_peak_bytes = g_live_bytes;
}

namespace {

size_t CommittedBytes(const T_LoadBlock& block) {
  size_t bytes = 0;
  for (size_t page = 0; page < block.size / kLoadPageSize; ++page) {
    if (block.committed & (1u << page)) bytes += kLoadPageSize;
  }
  return bytes;
}

}  // namespace

LoadBlockFigures CurrentLoadBlockFigures() {
  LoadBlockFigures figures;
  for (const T_LoadBlock* block : Blocks()) {
    ++figures.blocks;
    figures.bytes += block->size;
    figures.live_objects += block->live;
    figures.committed_bytes += CommittedBytes(*block);
  }
  figures.spare_bytes = Spares().size() * kLargestBlockSize;
  for (const T_LoadBlock* block : Spares()) figures.spare_committed_bytes += CommittedBytes(*block);
  return figures;
}

}  // namespace database
