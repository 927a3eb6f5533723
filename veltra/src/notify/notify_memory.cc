/*
 * Forwards allocation and release of notification memory to the library's block pool.
 */
#include "notify/notify_memory.h"

#include "core/block_pool.h"

namespace database {

void* NotifyMemAlloc(size_t size) { return BlockAlloc(size, 1); }

void NotifyMemFree(void* block) { BlockFree(block); }

}  // namespace database
