// Counted text buffers and their one growth rule.
#include <cstring>

#include "base/string.h"

namespace {

// Far below what any heap gives; keeps capacity + spare + header in range.
constexpr uint64_t kMaxCapacity = uint64_t{1} << 56;

// The capacity that a buffer of capacity c takes when n is wanted: a small
// growth step gets 16 spare bytes, a large one none; a shrink happens only when
// more than 16 bytes would be left over and then keeps 8.
uint64_t NextCapacity(uint64_t c, uint64_t n) {
  if (n > c) return n - c < 256 ? n + 16 : n;
  if (n < c && c > n + 16) return n + 8;
  return c;
}

inline size_t BytesFor(const StrBuf*, uint64_t capacity) { return strbuf_size(capacity); }
inline size_t BytesFor(const WStrBuf*, uint64_t capacity) { return wstrbuf_size(capacity); }

// A buffer of the capacity whose bytes are all zero; null when too large or
// the pool is out of memory. Narrow and UTF-16 buffers differ only in their
// unit.
template <class Buffer>
Buffer* AllocZeroed(StrPool pool, uint64_t capacity) {
  if (capacity > kMaxCapacity) return nullptr;
  size_t bytes = round_block_size(BytesFor(static_cast<Buffer*>(nullptr), capacity));
  auto* b = static_cast<Buffer*>(PoolAllocMem(pool, bytes, kMemClear));
  if (b != nullptr) b->capacity = capacity;
  return b;
}

// The buffer that holds capacity n by the growth rule, keeping the first
// min(n, c) units; units behind them are zero. The old buffer is not freed,
// so a caller can still copy out of it (its data may lie there).
template <class Buffer>
Buffer* Regrow(StrPool pool, Buffer* buffer, uint64_t n) {
  if (buffer == nullptr) return AllocZeroed<Buffer>(pool, n);
  uint64_t c = buffer->capacity;
  uint64_t want = NextCapacity(c, n);
  if (want == c) return buffer;
  Buffer* fresh = AllocZeroed<Buffer>(pool, want);
  if (fresh != nullptr) {
    std::memcpy(fresh->text(), buffer->text(),
                static_cast<size_t>(n < c ? n : c) * sizeof(*buffer->text()));
  }
  return fresh;
}

// The buffer that can take count units at the position; the old one is left
// to the caller. Without a buffer the new one is exactly position + count.
template <class Buffer>
Buffer* RoomFor(StrPool pool, Buffer* buffer, uint64_t position, uint64_t count) {
  if (position > kMaxCapacity || count > kMaxCapacity) return nullptr;
  uint64_t end = position + count;
  if (buffer == nullptr) return AllocZeroed<Buffer>(pool, end);
  if (end <= buffer->capacity) return buffer;
  return Regrow(pool, buffer, end);
}

template <class Buffer>
void FreeReplaced(StrPool pool, Buffer* old, Buffer* now) {
  if (old != nullptr && old != now) PoolFreeMem(pool, old);
}

// Copies count units of data into `now` at the position, then gives back the
// old buffer when it was replaced (the data may have lain in it).
template <class Buffer>
Buffer* PlaceAndRelease(StrPool pool, Buffer* old, Buffer* now, uint64_t position,
                        const void* data, uint64_t count) {
  if (now == nullptr) return nullptr;
  if (count != 0) {
    std::memmove(now->text() + position, data,
                 static_cast<size_t>(count) * sizeof(*now->text()));
  }
  FreeReplaced(pool, old, now);
  return now;
}

}  // namespace

StrBuf* strbuf_alloc(StrPool pool, uint64_t capacity) { return AllocZeroed<StrBuf>(pool, capacity); }

void strbuf_free(StrPool pool, StrBuf* buffer) {
  if (buffer != nullptr) PoolFreeMem(pool, buffer);
}

StrBuf* strbuf_new(StrPool pool, const char* text) {
  if (text == nullptr) return nullptr;
  return strbuf_new_len(pool, text, std::strlen(text));
}

StrBuf* strbuf_new_len(StrPool pool, const void* data, uint64_t n) {
  StrBuf* b = AllocZeroed<StrBuf>(pool, n);
  if (b != nullptr && n != 0) std::memcpy(b->text(), data, static_cast<size_t>(n));
  return b;
}

StrBuf* strbuf_new_filled(StrPool pool, const char* fill, uint64_t n) {
  StrBuf* b = AllocZeroed<StrBuf>(pool, n);
  if (b != nullptr && fill != nullptr && *fill != 0) std::memset(b->text(), *fill, static_cast<size_t>(n));
  return b;
}

StrBuf* strbuf_resize(StrPool pool, StrBuf* buffer, uint64_t n) {
  StrBuf* now = Regrow(pool, buffer, n);
  if (now == nullptr) return nullptr;
  // A shrink cuts the text; the new terminator position is already zero.
  FreeReplaced(pool, buffer, now);
  return now;
}

StrBuf* strbuf_realloc(StrPool pool, StrBuf* buffer, const char* source, uint64_t n,
                       uint64_t keep, bool clear) {
  StrBuf* now = Regrow(pool, buffer, n);
  if (now == nullptr) return nullptr;
  if (source != nullptr) {
    uint64_t limit = now->capacity < n ? now->capacity : n;
    if (keep > limit) keep = limit;
    uint64_t room = limit - keep;
    size_t length = strnlen(source, static_cast<size_t>(room));
    std::memmove(now->text() + keep, source, length);
    uint64_t end = keep + length;
    now->text()[end] = 0;
    if (clear || now != buffer) {
      std::memset(now->text() + end, 0, static_cast<size_t>(limit - end + 1));
    }
  }
  if (clear) FreeReplaced(pool, buffer, now);
  return now;
}

namespace {

// The gap is opened in a buffer that leaves the old one to the caller, so that
// data lying in the old buffer can still be copied into the gap.
StrBuf* OpenGap(StrPool pool, StrBuf* buffer, uint64_t position, uint64_t count) {
  if (buffer == nullptr) return position == 0 ? AllocZeroed<StrBuf>(pool, count) : nullptr;
  uint64_t c = buffer->capacity;
  if (position > c || count > kMaxCapacity) return nullptr;
  StrBuf* now = Regrow(pool, buffer, c + count);
  if (now == nullptr) return nullptr;
  // The rest of the capacity, terminator position included, moves up.
  std::memmove(now->text() + position + count, buffer->text() + position,
               static_cast<size_t>(c + 1 - position));
  return now;
}

}  // namespace

StrBuf* strbuf_insert_gap(StrPool pool, StrBuf* buffer, uint64_t position, uint64_t count) {
  StrBuf* now = OpenGap(pool, buffer, position, count);
  if (now != nullptr) FreeReplaced(pool, buffer, now);
  return now;
}

StrBuf* strbuf_insert(StrPool pool, StrBuf* buffer, uint64_t position, const void* data,
                      uint64_t count) {
  return PlaceAndRelease(pool, buffer, OpenGap(pool, buffer, position, count), position, data,
                         count);
}

StrBuf* strbuf_write(StrPool pool, StrBuf* buffer, uint64_t position, const void* data,
                     uint64_t count) {
  return PlaceAndRelease(pool, buffer, RoomFor(pool, buffer, position, count), position, data,
                         count);
}

StrBuf* strbuf_fill(StrPool pool, StrBuf* buffer, uint64_t position, int byte, uint64_t count) {
  StrBuf* now = RoomFor(pool, buffer, position, count);
  if (now == nullptr) return nullptr;
  std::memset(now->text() + position, byte, static_cast<size_t>(count));
  FreeReplaced(pool, buffer, now);
  return now;
}

// ---------------------------------------------------------------------------
// UTF-16 buffers

WStrBuf* wstrbuf_alloc(StrPool pool, uint64_t capacity) {
  return AllocZeroed<WStrBuf>(pool, capacity);
}

void wstrbuf_free(StrPool pool, WStrBuf* buffer) {
  if (buffer != nullptr) PoolFreeMem(pool, buffer);
}

WStrBuf* wstrbuf_realloc(StrPool pool, WStrBuf* buffer, uint64_t n) {
  WStrBuf* now = Regrow(pool, buffer, n);
  if (now != nullptr) FreeReplaced(pool, buffer, now);
  return now;
}

WStrBuf* wstrbuf_write(StrPool pool, WStrBuf* buffer, uint64_t position, const wchar_t* data,
                       uint64_t count) {
  return PlaceAndRelease(pool, buffer, RoomFor(pool, buffer, position, count), position, data,
                         count);
}
