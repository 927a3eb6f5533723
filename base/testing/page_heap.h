// The page heap of the GUI test programs (page_heap.cc): linked in, it puts
// every block of the program's pools and of its global new on pages of its
// own, never hands an address out twice and makes freed pages inaccessible,
// so a use of a freed object faults in the test that made it.
#ifndef BASE_TESTING_PAGE_HEAP_H
#define BASE_TESTING_PAGE_HEAP_H

#include <cstddef>

namespace base_testing {

struct PageHeapCounts {
  size_t live_blocks;
  size_t freed_blocks;
  size_t arena_bytes;  // reserved
  size_t used_bytes;   // address space handed out so far
};

// Whether the program runs on the page heap (it is linked in and its arena
// could be reserved).
bool PageHeapInstalled();
PageHeapCounts PageHeapNow();
// Whether the block lives in the page heap's arena.
bool PageHeapOwns(const void* block);

}  // namespace base_testing

#endif  // BASE_TESTING_PAGE_HEAP_H
