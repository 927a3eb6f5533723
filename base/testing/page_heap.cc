// A page heap for the GUI test programs: every block the program's pools and
// its `new` hand out gets pages of its own in one reserved arena, an address
// is never handed out twice, and a freed block's pages are decommitted, so a
// read or write of a freed object faults at once (instead of reading what the
// next object put there). Only where blocks live changes, nothing of what the
// product does with them.
//
// Linked into a test program, it installs itself before the program's own
// static objects run: the program's imports of the heap functions (which the
// pools call) point here, and the replaceable global new and delete are
// defined here. A block made before, or outside the arena (a system library
// allocating for itself), goes back to where it came from.
//
// Memory stays bounded however much a test allocates: only live blocks are
// committed; freed ones keep their address space reserved and nothing else.
// When the arena is used up, blocks come from the process heap again.
#include "base/testing/page_heap.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace base_testing {
namespace {

constexpr size_t kPage = 4096;
// Address space only; committed pages follow the live blocks. The largest
// reservation the system grants, from 64 GB down to 1 GB.
constexpr size_t kLargestArena = size_t{64} << 30;
constexpr size_t kSmallestArena = size_t{1} << 30;
constexpr uint64_t kLiveMagic = 0x5041474548454150ull;  // "PAGEHEAP"
// A heap handle for blocks of the global new.
HANDLE const kNewHeap = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x6E6577));

// In front of each block, on its first page: what HeapSize, HeapFree and
// HeapDestroy need, and the chain of live blocks.
struct alignas(16) BlockHeader {
  uint64_t magic;
  HANDLE heap;
  size_t size;
  size_t span;  // committed bytes from the header's page on
  BlockHeader* next;
  BlockHeader* previous;
};

struct Arena {
  char* base = nullptr;
  size_t bytes = 0;
  size_t used = 0;
  BlockHeader* live = nullptr;
  size_t live_blocks = 0;
  size_t freed_blocks = 0;
  CRITICAL_SECTION lock;
};

Arena g_arena;

using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapSizeFn = SIZE_T(WINAPI*)(HANDLE, DWORD, LPCVOID);
using HeapDestroyFn = BOOL(WINAPI*)(HANDLE);

HeapAllocFn g_real_alloc = nullptr;
HeapFreeFn g_real_free = nullptr;
HeapReAllocFn g_real_realloc = nullptr;
HeapSizeFn g_real_size = nullptr;
HeapDestroyFn g_real_destroy = nullptr;

bool InArena(const void* block) {
  const auto* p = static_cast<const char*>(block);
  return g_arena.base != nullptr && p >= g_arena.base && p < g_arena.base + g_arena.bytes;
}

struct Locked {
  Locked() { EnterCriticalSection(&g_arena.lock); }
  ~Locked() { LeaveCriticalSection(&g_arena.lock); }
};

// The block ends 16-aligned just before an uncommitted page, so a write past
// its end faults as well.
void* ArenaAlloc(HANDLE heap, size_t size, bool zero) {
  // Not installed yet (a static object of the runtime asking first).
  if (g_arena.base == nullptr) return nullptr;
  const size_t payload = (size + 15) & ~size_t{15};
  const size_t span = (sizeof(BlockHeader) + payload + kPage - 1) & ~(kPage - 1);
  char* pages = nullptr;
  {
    Locked locked;
    // One page more than the span stays reserved behind it.
    if (g_arena.used + span + kPage > g_arena.bytes) return nullptr;
    pages = g_arena.base + g_arena.used;
    g_arena.used += span + kPage;
  }
  if (VirtualAlloc(pages, span, MEM_COMMIT, PAGE_READWRITE) == nullptr) return nullptr;
  char* block = pages + span - payload;
  auto* header = reinterpret_cast<BlockHeader*>(block) - 1;
  // Fresh pages are zero; a block that was not asked to be cleared is filled
  // so that a read of what nobody wrote shows.
  if (!zero) std::memset(block, 0xCD, payload);
  header->magic = kLiveMagic;
  header->heap = heap;
  header->size = size;
  header->span = span;
  Locked locked;
  header->previous = nullptr;
  header->next = g_arena.live;
  if (g_arena.live != nullptr) g_arena.live->previous = header;
  g_arena.live = header;
  ++g_arena.live_blocks;
  return block;
}

BlockHeader* HeaderOf(const void* block) {
  auto* header = reinterpret_cast<BlockHeader*>(const_cast<void*>(block)) - 1;
  return header->magic == kLiveMagic ? header : nullptr;
}

// Under the lock.
void Decommit(BlockHeader* header) {
  if (header->previous != nullptr) {
    header->previous->next = header->next;
  } else {
    g_arena.live = header->next;
  }
  if (header->next != nullptr) header->next->previous = header->previous;
  --g_arena.live_blocks;
  ++g_arena.freed_blocks;
  header->magic = 0;
  auto* pages = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(header) & ~(kPage - 1));
  VirtualFree(pages, header->span, MEM_DECOMMIT);
}

bool ArenaFree(void* block) {
  Locked locked;
  BlockHeader* header = HeaderOf(block);
  // A second free of the same block finds its pages gone: that faults, as a
  // double free should in a test.
  if (header == nullptr) return false;
  Decommit(header);
  return true;
}

LPVOID WINAPI PageHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  if (void* block = ArenaAlloc(heap, size, (flags & HEAP_ZERO_MEMORY) != 0)) return block;
  return g_real_alloc(heap, flags, size);
}

BOOL WINAPI PageHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  if (block == nullptr) return TRUE;
  if (InArena(block)) return ArenaFree(block) ? TRUE : FALSE;
  return g_real_free(heap, flags, block);
}

SIZE_T WINAPI PageHeapSize(HANDLE heap, DWORD flags, LPCVOID block) {
  if (!InArena(block)) return g_real_size(heap, flags, block);
  Locked locked;
  const BlockHeader* header = HeaderOf(block);
  return header != nullptr ? header->size : static_cast<SIZE_T>(-1);
}

LPVOID WINAPI PageHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  if (!InArena(block)) return g_real_realloc(heap, flags, block, size);
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) return nullptr;
  size_t old_size = 0;
  {
    Locked locked;
    const BlockHeader* header = HeaderOf(block);
    if (header == nullptr) return nullptr;
    old_size = header->size;
  }
  void* moved = PageHeapAlloc(heap, flags, size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old_size < size ? old_size : size);
  ArenaFree(block);
  return moved;
}

// Destroying a pool's heap frees every block still allocated from it.
BOOL WINAPI PageHeapDestroy(HANDLE heap) {
  {
    Locked locked;
    for (BlockHeader* header = g_arena.live; header != nullptr;) {
      BlockHeader* next = header->next;
      if (header->heap == heap) Decommit(header);
      header = next;
    }
  }
  return g_real_destroy(heap);
}

// Points the program's imports of `name` (from any module) at `replacement`
// and answers what they pointed at; null when the program does not import it.
void* PatchImport(const char* name, void* replacement) {
  auto* image = reinterpret_cast<char*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return nullptr;
  void* original = nullptr;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + directory.VirtualAddress);
       module->Name != 0; ++module) {
    if (module->OriginalFirstThunk == 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(image + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(image + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) != 0) continue;
      DWORD old_protect = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old_protect);
      original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old_protect, &old_protect);
    }
  }
  return original;
}

template <class Fn>
void Bind(Fn* real, const char* name, Fn replacement) {
  *real = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name));
  PatchImport(name, reinterpret_cast<void*>(replacement));
}

bool Install() {
  InitializeCriticalSection(&g_arena.lock);
  char* base = nullptr;
  size_t bytes = kLargestArena;
  for (; base == nullptr && bytes >= kSmallestArena; bytes /= 2) {
    base = static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
    if (base != nullptr) g_arena.bytes = bytes;
  }
  if (base == nullptr) return false;
  Bind(&g_real_alloc, "HeapAlloc", &PageHeapAlloc);
  Bind(&g_real_free, "HeapFree", &PageHeapFree);
  Bind(&g_real_realloc, "HeapReAlloc", &PageHeapReAlloc);
  Bind(&g_real_size, "HeapSize", &PageHeapSize);
  Bind(&g_real_destroy, "HeapDestroy", &PageHeapDestroy);
  g_arena.base = base;
  return true;
}

// With the program's static objects: blocks made before go back to where
// they came from.
struct Installer {
  Installer() { Install(); }
};
Installer g_installer;

void* NewBlock(size_t size) {
  if (void* block = ArenaAlloc(kNewHeap, size == 0 ? 1 : size, false)) return block;
  return std::malloc(size == 0 ? 1 : size);
}

void DeleteBlock(void* block) {
  if (block == nullptr) return;
  if (InArena(block)) {
    ArenaFree(block);
  } else {
    std::free(block);
  }
}

}  // namespace

bool PageHeapInstalled() { return g_arena.base != nullptr; }

PageHeapCounts PageHeapNow() {
  Locked locked;
  return {g_arena.live_blocks, g_arena.freed_blocks, g_arena.bytes, g_arena.used};
}

bool PageHeapOwns(const void* block) { return InArena(block); }

}  // namespace base_testing

// The replaceable global allocation functions of the test program.
void* operator new(size_t size) {
  if (void* block = base_testing::NewBlock(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return base_testing::NewBlock(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return base_testing::NewBlock(size); }
void operator delete(void* block) noexcept { base_testing::DeleteBlock(block); }
void operator delete[](void* block) noexcept { base_testing::DeleteBlock(block); }
void operator delete(void* block, size_t) noexcept { base_testing::DeleteBlock(block); }
void operator delete[](void* block, size_t) noexcept { base_testing::DeleteBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { base_testing::DeleteBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { base_testing::DeleteBlock(block); }
