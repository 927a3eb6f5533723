// The buffered byte layer under the persistent streams: every transfer and
// seek goes to a request callback (the caller's, or the file backend's).
// Positions are int32 counted from the stream's first byte.
#ifndef VELTRA_SRC_STREAMS_STREAM_BUFFER_H_
#define VELTRA_SRC_STREAMS_STREAM_BUFFER_H_

#include <cstdint>
#include <cstring>

#include "streams/stream_binary.h"
#include "veltra/veltra.h"

namespace database {

// Request kinds of a Veltra_StreamCallback.
enum : int32_t { kStreamRead = 1, kStreamWrite = 2, kStreamSeek = 3 };

// A stream position counts from the first byte; nothing can go past this.
constexpr int64_t kMaxStreamPosition = 0x7FFFFFFF;

// What both buffers share: their block of the process heap, and the request
// callback behind them, to which a seek goes only with the next transfer.
class T_StreamRequests {
 public:
  T_StreamRequests(Veltra_StreamCallback callback, void* user, int32_t buffer_size);
  ~T_StreamRequests();
  T_StreamRequests(const T_StreamRequests&) = delete;
  T_StreamRequests& operator=(const T_StreamRequests&) = delete;

  // Null when the process heap had no buffer for the stream.
  uint8_t* Buffer() const { return buffer_; }
  void SetUser(void* user) { request_.user = user; }
  // The next transfer first moves the backend to its position.
  void SeekBeforeNextTransfer() { seek_pending_ = true; }
  // The pending seek to `position`, then one read or write of `length` bytes
  // at `data`; false when the callback refused either. Count() then says
  // how many bytes the callback reports.
  bool Transfer(int32_t kind, int32_t position, void* data, int32_t length);
  int32_t Count() const { return request_.count; }

 private:
  Veltra_StreamCallback callback_;
  Veltra_StreamRequest request_;
  bool seek_pending_ = false;
  uint8_t* buffer_;
};

// The absolute target of a Seek (mode 0: from `tell`, above 0: from the
// first byte), or -1 for a negative mode or a target outside the stream.
int64_t SeekTarget(int32_t position, int32_t mode, int32_t tell);

// The window of the stream that a buffer holds (from `base_`, `filled_`
// bytes, the position at `offset_`), its requests and its good flag; a
// failure throws int_exception_type<Failure>.
template <class Failure>
class T_StreamWindow {
 public:
  // False when the process heap had no buffer for the stream.
  bool HasBuffer() const { return buffer_ != nullptr; }
  // Clears the good flag and throws.
  [[noreturn]] void Fail() {
    good_ = false;
    throw int_exception_type<Failure>(0);
  }

 protected:
  T_StreamWindow(Veltra_StreamCallback callback, void* user, int32_t size)
      : requests_(callback, user, size), buffer_(requests_.Buffer()) {}
  void SetUser(void* user) { requests_.SetUser(user); }

  T_StreamRequests requests_;
  uint8_t* const buffer_;
  int32_t base_ = 0;
  bool good_ = true;
  int32_t filled_ = 0;
  int32_t offset_ = 0;
};

class T_OutBuffer : public virtual T_OutStream, public T_StreamWindow<T_POStream> {
 public:
  static constexpr int32_t kSize = 131072;
  static constexpr int32_t kHalf = 65536;

  T_OutBuffer(Veltra_StreamCallback callback, void* user)
      : T_StreamWindow(callback, user, kSize) {}

  bool Good() const override { return good_; }
  bool Seek(int32_t position, int32_t mode) final;
  int32_t Tell() const final { return base_ + offset_; }
  bool WriteBytes(const void* bytes, int32_t count) final;
  // The numbers a save writes per record go straight into the buffer when
  // it has room; WriteBytes serves the rest and every failure.
  bool WriteInt32(int32_t value) final { return WriteUInt32(uint32_t(value)); }
  bool WriteUInt32(uint32_t value) final {
    uint8_t* p = Place(4);
    if (p == nullptr) return T_OutStream::WriteUInt32(value);
    StoreBigEndian32(p, value);
    return good_;
  }
  bool WriteInt64(int64_t value) final { return WriteUInt64(uint64_t(value)); }
  bool WriteUInt64(uint64_t value) final {
    uint8_t* p = Place(8);
    if (p == nullptr) return T_OutStream::WriteUInt64(value);
    StoreLittleEndian64(p, value);
    return good_;
  }

  // Sends what the buffer holds. Throws int_exception_type<T_POStream>.
  void Flush();

  // Room for the next `count` bytes in the buffer, passed over, when
  // WriteBytes would take them there without a transfer; else null and
  // nothing is written.
  uint8_t* Place(int32_t count) {
    if (buffer_ == nullptr || count < 0 || kSize - offset_ < count) return nullptr;
    if (int64_t(Tell()) + count > kMaxStreamPosition) return nullptr;
    uint8_t* at = buffer_ + offset_;
    offset_ += count;
    if (filled_ < offset_) filled_ = offset_;
    return at;
  }
  // The `count` bytes written at `position` while the buffer still holds
  // them, or null once they went out.
  uint8_t* Held(int32_t position, int32_t count) {
    if (position < base_ || int64_t(position) + count > int64_t(base_) + filled_) return nullptr;
    return buffer_ + (position - base_);
  }

 protected:
  // When a write finds the buffer full, the bytes before this position go
  // out, and at least the older half; the newer ones stay for back-patches.
  virtual int32_t KeepFrom() const { return base_ + kHalf; }

 private:
  void Send(const void* bytes, int32_t count);
};

// Copies the few bytes of a name or a short value inline; the run time's
// copy costs more than such bytes do.
inline void CopyBytes(uint8_t* to, const void* from, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(from);
  if (count > 16) {
    std::memcpy(to, p, count);
  } else if (count >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + count - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + count - 8, &tail, 8);
  } else if (count >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + count - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + count - 4, &tail, 4);
  } else if (count > 0) {
    to[0] = p[0];
    to[count / 2] = p[count / 2];
    to[count - 1] = p[count - 1];
  }
}

class T_InBuffer : public virtual T_InStream, public T_StreamWindow<T_PIStream> {
 public:
  static constexpr int32_t kSize = 65536;
  static constexpr int32_t kDirectRead = 32768;

  T_InBuffer(Veltra_StreamCallback callback, void* user) : T_StreamWindow(callback, user, kSize) {}

  bool Good() const override { return good_; }
  bool Seek(int32_t position, int32_t mode) final;
  int32_t Tell() const final { return base_ + offset_; }
  bool ReadBytes(void* bytes, int32_t count) final;
  // The numbers a load reads per record come straight from the buffer when
  // it holds them; ReadBytes serves the rest and every failure.
  int32_t ReadInt32() final { return int32_t(ReadUInt32()); }
  uint32_t ReadUInt32() final {
    const uint8_t* p = Take(4);
    return p != nullptr ? LoadBigEndian32(p) : T_InStream::ReadUInt32();
  }
  int64_t ReadInt64() final { return int64_t(ReadUInt64()); }
  uint64_t ReadUInt64() final {
    const uint8_t* p = Take(8);
    return p != nullptr ? LoadLittleEndian64(p) : T_InStream::ReadUInt64();
  }

  // The stream's total size when the backend knows it (a file), else -1.
  int64_t KnownSize() const { return known_size_; }

  // The next `count` bytes in the buffer, passed over, when the buffer holds
  // them and ReadBytes would read them without a failure; else null and
  // nothing is read.
  const uint8_t* Take(int32_t count) {
    if (!good_ || count < 0 || filled_ - offset_ < count) return nullptr;
    const int64_t end = int64_t(Tell()) + count;
    if (end > kMaxStreamPosition || (known_size_ >= 0 && end > known_size_)) return nullptr;
    const uint8_t* bytes = buffer_ + offset_;
    offset_ += count;
    return bytes;
  }
  // The bytes the buffer holds from `bytes` (an answer of Take) on.
  size_t HeldFrom(const uint8_t* bytes) const { return size_t(buffer_ + filled_ - bytes); }

 protected:
  void SetKnownSize(int64_t size) { known_size_ = size; }

 private:
  int32_t Receive(void* bytes, int32_t count);

  int64_t known_size_ = -1;
};

}  // namespace database

#endif  // VELTRA_SRC_STREAMS_STREAM_BUFFER_H_
