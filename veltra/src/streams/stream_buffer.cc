#include "streams/stream_buffer.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/tree_shape.h"

namespace database {

// ---------------------------------------------------------------------------
// Shared

T_StreamRequests::T_StreamRequests(Veltra_StreamCallback callback, void* user,
                                   int32_t buffer_size)
    : callback_(callback),
      request_(),
      buffer_(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, buffer_size))) {
  request_.user = user;
}

T_StreamRequests::~T_StreamRequests() {
  if (buffer_) HeapFree(GetProcessHeap(), 0, buffer_);
}

bool T_StreamRequests::Transfer(int32_t kind, int32_t position, void* data, int32_t length) {
  if (seek_pending_) {
    request_.position = position;
    if (!callback_(kStreamSeek, &request_)) return false;
    seek_pending_ = false;
  }
  request_.data = data;
  request_.length = length;
  request_.count = 0;
  return callback_(kind, &request_) != 0;
}

int64_t SeekTarget(int32_t position, int32_t mode, int32_t tell) {
  if (mode < 0) return -1;
  int64_t target = position;
  if (mode == 0) target += tell;
  if (target < 0 || target > kMaxStreamPosition) return -1;
  return target;
}

// ---------------------------------------------------------------------------
// Output

void T_OutBuffer::Send(const void* bytes, int32_t count) {
  // The save goes on reading the nodes it stands in (and, inside a record,
  // the bytes it is sending) after the callback: a callback that changed
  // any of the tree ends the save before anything freed is read.
  const uint64_t changes = TreeChanges();
  if (!requests_.Transfer(kStreamWrite, base_, const_cast<void*>(bytes), count) ||
      requests_.Count() != count || TreeChanges() != changes) {
    Fail();
  }
  base_ += count;
}

void T_OutBuffer::Flush() {
  if (filled_ == 0) return;
  // After a seek back inside the buffer the position is not at its end; the
  // next transfer has to start where the writer stands, not after the block.
  int32_t position = base_ + offset_;
  // The bytes stay buffered until they went out, for one more attempt.
  Send(buffer_, filled_);
  filled_ = 0;
  offset_ = 0;
  if (base_ != position) {
    base_ = position;
    requests_.SeekBeforeNextTransfer();
  }
}

bool T_OutBuffer::WriteBytes(const void* bytes, int32_t count) {
  if (count <= 0) return good_;
  if (!buffer_) Fail();
  if (int64_t(Tell()) + count > kMaxStreamPosition) Fail();
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  int32_t room = kSize - offset_;
  while (count > room) {
    if (count > kHalf) {
      Flush();
      Send(p, count);
      return good_;
    }
    std::memcpy(buffer_ + offset_, p, room);
    p += room;
    count -= room;
    offset_ = filled_ = kSize;
    const int32_t keep = int32_t(std::min<int64_t>(int64_t(base_) + kSize - KeepFrom(), kHalf));
    const int32_t send = kSize - std::max(keep, 0);
    Send(buffer_, send);
    std::memmove(buffer_, buffer_ + send, size_t(kSize - send));
    offset_ = filled_ = kSize - send;
    room = kSize - offset_;
  }
  std::memcpy(buffer_ + offset_, p, count);
  offset_ += count;
  filled_ = std::max(filled_, offset_);
  return good_;
}

bool T_OutBuffer::Seek(int32_t position, int32_t mode) {
  if (!good_) return false;
  const int64_t target = SeekTarget(position, mode, Tell());
  if (target < 0) return false;
  if (target == Tell()) return true;
  if (target >= base_ && target <= int64_t(base_) + filled_) {
    offset_ = int32_t(target - base_);
    return true;
  }
  Flush();
  base_ = int32_t(target);
  offset_ = 0;
  requests_.SeekBeforeNextTransfer();
  return true;
}

// ---------------------------------------------------------------------------
// Input

int32_t T_InBuffer::Receive(void* bytes, int32_t count) {
  // A callback that claims more than it was asked for, or less than nothing,
  // is not believed.
  if (!requests_.Transfer(kStreamRead, base_, bytes, count) || requests_.Count() < 0 ||
      requests_.Count() > count) {
    Fail();
  }
  return requests_.Count();
}

bool T_InBuffer::ReadBytes(void* bytes, int32_t count) {
  if (count <= 0) return good_;
  if (!buffer_ || !good_) Fail();
  if (int64_t(Tell()) + count > kMaxStreamPosition) Fail();
  if (known_size_ >= 0 && int64_t(Tell()) + count > known_size_) Fail();
  uint8_t* p = static_cast<uint8_t*>(bytes);
  for (;;) {
    int32_t take = std::min(count, filled_ - offset_);
    if (take > 0) {
      std::memcpy(p, buffer_ + offset_, take);
      offset_ += take;
      p += take;
      count -= take;
    }
    if (count == 0) return true;
    base_ += offset_;
    offset_ = filled_ = 0;
    if (count > kDirectRead) {
      // A callback reads "up to length bytes": a pipe or a decompressor
      // answers in pieces, and only an answer of nothing ends the stream.
      while (count > 0) {
        int32_t got = Receive(p, count);
        if (got == 0) Fail();
        base_ += got;
        p += got;
        count -= got;
      }
      return true;
    }
    int32_t got = Receive(buffer_, kSize);
    if (got == 0) Fail();
    filled_ = got;
  }
}

bool T_InBuffer::Seek(int32_t position, int32_t mode) {
  if (!good_) return false;
  const int64_t target = SeekTarget(position, mode, Tell());
  if (target < 0) return false;
  if (target == Tell()) return true;
  if (target >= base_ && target < int64_t(base_) + filled_) {
    offset_ = int32_t(target - base_);
    return true;
  }
  base_ = int32_t(target);
  offset_ = filled_ = 0;
  requests_.SeekBeforeNextTransfer();
  return true;
}

}  // namespace database
