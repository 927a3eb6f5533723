#include "tessark/heap.h"

#include <windows.h>

#include <cstdint>

#include "tessark/trace.h"

namespace Korval::Tessark {

namespace {

// A growable private Win32 heap, destroyed with the module.
class PrivateHeap {
 public:
  PrivateHeap() : heap_(HeapCreate(0, 0, 0)) {}
  ~PrivateHeap() {
    if (heap_ != nullptr) HeapDestroy(heap_);
  }
  PrivateHeap(const PrivateHeap&) = delete;
  PrivateHeap& operator=(const PrivateHeap&) = delete;

  void* Alloc(size_t size, const char* owner) {
    void* block = heap_ != nullptr ? HeapAlloc(heap_, 0, size) : nullptr;
    if (block == nullptr) {
      DebugOutputF("%s::AllocMem failed err=%d size=%lld\n", owner, static_cast<int>(GetLastError()),
                   static_cast<long long>(size));
    }
    return block;
  }

  void Free(void* block, const char* owner) {
    if (block == nullptr) return;
    if (!HeapFree(heap_, 0, block)) {
      // The address as "%#p" shows it, without leaning on that flag.
      DebugOutputF("%s::FreeMem failed err=%d ptr=0x%016llX\n", owner, static_cast<int>(GetLastError()),
                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)));
    }
  }

 private:
  HANDLE heap_;
};

// Made on first use, so that objects made by another module's static
// initialiser find it ready; destroyed at unload after everything made later.
PrivateHeap& ObjectHeap() {
  static PrivateHeap heap;
  return heap;
}

PrivateHeap& ValueHeap() {
  static PrivateHeap heap;
  return heap;
}

}  // namespace

void* TWinHeap::AllocMem(size_t size) { return ObjectHeap().Alloc(size, "TWinHeap"); }
void TWinHeap::FreeMem(void* block) { ObjectHeap().Free(block, "TWinHeap"); }

void* TValueHeap::AllocMem(size_t size) { return ValueHeap().Alloc(size, "TValueHeap"); }
void TValueHeap::FreeMem(void* block) { ValueHeap().Free(block, "TValueHeap"); }

}  // namespace Korval::Tessark
