#include "base/mempool.h"

#include <windows.h>

#include <new>

IDC_MemPool::IDC_MemPool() { PoolCreate(0, 0, 0); }

// The pool is the owner of its heap handle; destroying the heap frees every
// block still allocated from it.
IDC_MemPool::~IDC_MemPool() {
  if (heap_ != nullptr) HeapDestroy(static_cast<HANDLE>(heap_));
}

long IDC_MemPool::PoolCreate(size_t initial_size, size_t maximum_size, uint32_t options) {
  if (heap_ != nullptr) return E_FAIL;
  heap_ = HeapCreate(options, initial_size, maximum_size);
  return heap_ != nullptr ? 0 : E_OUTOFMEMORY;
}

IDC_MemPool* NewMemPool(const char* /*name*/, size_t /*size_hint*/, uint32_t /*flags*/) {
  IDC_MemPool* pool = new (std::nothrow) IDC_MemPool();
  if (pool != nullptr && pool->Heap() == nullptr) {
    delete pool;
    return nullptr;
  }
  return pool;
}

void DeleteMemPool(IDC_MemPool* pool) { delete pool; }

void* PoolAlloc(IDC_MemPool* pool, size_t size, uint32_t heap_flags) {
  if (pool == nullptr || pool->heap_ == nullptr) return nullptr;
  void* block = HeapAlloc(static_cast<HANDLE>(pool->heap_), heap_flags, size);
  if (block != nullptr) pool->bytes_in_use_.fetch_add(size, std::memory_order_relaxed);
  return block;
}

void* PoolAllocMem(IDC_MemPool* pool, size_t size, uint32_t flags) {
  return PoolAlloc(pool, size, (flags & kMemClear) ? HEAP_ZERO_MEMORY : 0);
}

bool PoolFree(IDC_MemPool* pool, void* block, uint32_t heap_flags) {
  if (block == nullptr) return true;
  if (pool == nullptr || pool->heap_ == nullptr) return false;
  HANDLE heap = static_cast<HANDLE>(pool->heap_);
  const SIZE_T size = HeapSize(heap, heap_flags, block);
  if (size != static_cast<SIZE_T>(-1)) {
    pool->bytes_in_use_.fetch_sub(size, std::memory_order_relaxed);
  }
  return HeapFree(heap, heap_flags, block) != FALSE;
}

bool PoolFreeMem(IDC_MemPool* pool, void* block) { return PoolFree(pool, block, 0); }

void* IDC_MemPoolReference::Alloc(size_t size, uint32_t flags) const {
  return PoolAllocMem(pool_, size, flags);
}

void IDC_MemPoolReference::Free(void* block) const { PoolFreeMem(pool_, block); }

void* PoolAllocVia(const IDC_MemPoolReference* ref, size_t size, uint32_t flags) {
  return ref->Alloc(size, flags);
}

void pool_free_via(const IDC_MemPoolReference* ref, void* block) { ref->Free(block); }

void* PoolAllocMem(const IDC_MemPoolReference* ref, size_t size, uint32_t flags) {
  return PoolAllocMem(ref->Pool(), size, flags);
}

bool PoolFreeMem(const IDC_MemPoolReference* ref, void* block) {
  return PoolFreeMem(ref->Pool(), block);
}

stdmempass_type::~stdmempass_type() {
  DeleteMemPool(pool_);
  pool_ = nullptr;
}

namespace {

// Constant-initialised, so it is usable from any static constructor; its
// destructor runs at exit and frees every block still in the pool.
stdmempass_type g_default_pool;
INIT_ONCE g_default_pool_once = INIT_ONCE_STATIC_INIT;

// Host editors call plug-ins from several threads, so the first use may race:
// the pool is made under a one-time initialisation. A failure leaves the
// reference empty (every allocation answers null) and a later call tries
// again.
BOOL CALLBACK MakeDefaultPool(PINIT_ONCE, PVOID, PVOID*) {
  try {
    g_default_pool.Set(NewMemPool("autoinit stdmempass_type ", 0, 0x8000));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

}  // namespace

stdmempass_type* DefaultPool() {
  InitOnceExecuteOnce(&g_default_pool_once, MakeDefaultPool, nullptr, nullptr);
  return &g_default_pool;
}

// Going through DefaultPool() (not a reference recorded by an earlier call)
// keeps these safe even when a class's operator new is the first user.
void* PoolAllocDefault(size_t size, uint32_t flags) {
  return DefaultPool()->Alloc(size, flags);
}

void PoolFreeDefault(void* block) { DefaultPool()->Free(block); }
