// The framework's private heaps: one for component objects, one for the data
// of values. Each is a growable Win32 heap of its own, made on first use and
// destroyed when the module unloads.
#ifndef TESSARK_HEAP_H_
#define TESSARK_HEAP_H_

#include <cstddef>

namespace Korval::Tessark {

class TWinHeap {
 public:
  // Null on failure, after "TWinHeap::AllocMem failed err=%d size=%lld\n" on
  // the debugger output.
  static void* AllocMem(size_t size);
  // A null block is ignored.
  static void FreeMem(void* block);
};

// The heap of value payloads that do not fit inside a value object.
class TValueHeap {
 public:
  static void* AllocMem(size_t size);
  static void FreeMem(void* block);
};

}  // namespace Korval::Tessark

#endif  // TESSARK_HEAP_H_
