// A host's next allocations reuse what a library freed. Fill takes blocks
// of every small size and writes a pattern into them, so that a read from
// a freed object finds the pattern (a call through it faults) rather than
// its old contents; the blocks are kept until the filler goes. Shared by
// the canvas test programs and the editor library's tests.
#ifndef CANVAS_TESTING_HEAP_FILLER_H_
#define CANVAS_TESTING_HEAP_FILLER_H_

#include <cstdlib>
#include <cstring>
#include <vector>

namespace canvas_test {

class T_HeapFiller {
 public:
  T_HeapFiller() = default;
  ~T_HeapFiller() {
    for (void* block : blocks_) std::free(block);
  }
  T_HeapFiller(const T_HeapFiller&) = delete;
  T_HeapFiller& operator=(const T_HeapFiller&) = delete;

  void Fill() {
    for (size_t size = 16; size <= 4096; size += 16) {
      for (int copy = 0; copy < 4; ++copy) {
        void* block = std::malloc(size);
        if (block == nullptr) continue;
        std::memset(block, 0xE5, size);
        blocks_.push_back(block);
      }
    }
  }

 private:
  std::vector<void*> blocks_;
};

}  // namespace canvas_test

#endif  // CANVAS_TESTING_HEAP_FILLER_H_
