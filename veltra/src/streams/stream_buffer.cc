#include "streams/stream_buffer.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace database {

// ---------------------------------------------------------------------------
// Output

T_OutBuffer::T_OutBuffer(Veltra_StreamCallback callback, void* user)
    : callback_(callback),
      request_(),
      buffer_(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kSize))) {
  request_.user = user;
}

T_OutBuffer::~T_OutBuffer() {
  if (buffer_) HeapFree(GetProcessHeap(), 0, buffer_);
}

void T_OutBuffer::Fail() {
  good_ = false;
  throw int_exception_type<T_POStream>(0);
}

void T_OutBuffer::Send(const void* bytes, int32_t count) {
  if (seek_pending_) {
    request_.position = base_;
    if (!callback_(kStreamSeek, &request_)) Fail();
    seek_pending_ = false;
  }
  request_.data = const_cast<void*>(bytes);
  request_.length = count;
  request_.count = 0;
  if (!callback_(kStreamWrite, &request_) || request_.count != count) Fail();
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
    seek_pending_ = true;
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
    Send(buffer_, kHalf);
    std::memmove(buffer_, buffer_ + kHalf, kHalf);
    offset_ = filled_ = kHalf;
    room = kSize - offset_;
  }
  std::memcpy(buffer_ + offset_, p, count);
  offset_ += count;
  filled_ = std::max(filled_, offset_);
  return good_;
}

bool T_OutBuffer::Seek(int32_t position, int32_t mode) {
  if (!good_ || mode < 0) return false;
  int64_t target = position;
  if (mode == 0) target += Tell();
  if (target < 0 || target > kMaxStreamPosition) return false;
  if (target == Tell()) return true;
  if (target >= base_ && target <= int64_t(base_) + filled_) {
    offset_ = int32_t(target - base_);
    return true;
  }
  Flush();
  base_ = int32_t(target);
  offset_ = 0;
  seek_pending_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// Input

T_InBuffer::T_InBuffer(Veltra_StreamCallback callback, void* user)
    : callback_(callback),
      request_(),
      buffer_(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kSize))) {
  request_.user = user;
}

T_InBuffer::~T_InBuffer() {
  if (buffer_) HeapFree(GetProcessHeap(), 0, buffer_);
}

void T_InBuffer::Fail() {
  good_ = false;
  throw int_exception_type<T_PIStream>(0);
}

int32_t T_InBuffer::Receive(void* bytes, int32_t count) {
  if (seek_pending_) {
    request_.position = base_;
    if (!callback_(kStreamSeek, &request_)) Fail();
    seek_pending_ = false;
  }
  request_.data = bytes;
  request_.length = count;
  request_.count = 0;
  // A callback that claims more than it was asked for, or less than nothing,
  // is not believed.
  if (!callback_(kStreamRead, &request_) || request_.count < 0 || request_.count > count) Fail();
  return request_.count;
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
  if (!good_ || mode < 0) return false;
  int64_t target = position;
  if (mode == 0) target += Tell();
  if (target < 0 || target > kMaxStreamPosition) return false;
  if (target == Tell()) return true;
  if (target >= base_ && target < int64_t(base_) + filled_) {
    offset_ = int32_t(target - base_);
    return true;
  }
  base_ = int32_t(target);
  offset_ = filled_ = 0;
  seek_pending_ = true;
  return true;
}

}  // namespace database
