// Memory of notifications, notify pools, queue entries and command records.
//
// They come from the library's block pool, like nodes and positions, so the
// library's cleanup takes whatever a caller left behind.
#ifndef VELTRA_SRC_NOTIFY_NOTIFY_MEMORY_H_
#define VELTRA_SRC_NOTIFY_NOTIFY_MEMORY_H_

#include <cstddef>

namespace database {

// A zero-filled block; throws std::bad_alloc when memory cannot be had.
void* NotifyMemAlloc(size_t size);
// Gives a block of NotifyMemAlloc back; null is ignored.
void NotifyMemFree(void* block);

}  // namespace database

#endif  // VELTRA_SRC_NOTIFY_NOTIFY_MEMORY_H_
