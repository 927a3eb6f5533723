// A stream callback over memory for tests: it serves reads from a byte
// vector, stores writes into it at the current position, honours seeks, logs
// every request it sees and can be told to refuse a request.
#ifndef VELTRA_TESTING_MEMORY_STREAM_H_
#define VELTRA_TESTING_MEMORY_STREAM_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "veltra/veltra.h"

namespace veltra_test {

struct StreamCall {
  int32_t kind;
  int32_t position;  // seek target, or the position a transfer started at
  int32_t length;    // transfers only
  bool operator==(const StreamCall& o) const {
    return kind == o.kind && position == o.position && length == o.length;
  }
};

class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

  static int32_t Callback(int32_t kind, Veltra_StreamRequest* request) {
    return static_cast<MemoryStream*>(request->user)->Serve(kind, request);
  }

  std::vector<uint8_t> bytes;
  std::vector<StreamCall> calls;
  int32_t position = 0;
  // Requests from this number on (counted from 1) are refused; 0: never.
  int refuse_from = 0;
  // Reads deliver at most this many bytes each (0: all asked for).
  int32_t read_chunk = 0;
  // Refuse every seek.
  bool no_seek = false;
  // Every request's user value, to check what reaches the callback.
  std::vector<void*> users;

 private:
  int32_t Serve(int32_t kind, Veltra_StreamRequest* r) {
    users.push_back(r->user);
    calls.push_back({kind, kind == 3 ? r->position : position, kind == 3 ? 0 : r->length});
    if (refuse_from && int(calls.size()) >= refuse_from) return 0;
    switch (kind) {
      case 1: {
        int32_t left = position < int32_t(bytes.size()) ? int32_t(bytes.size()) - position : 0;
        int32_t n = std::min(r->length, left);
        if (read_chunk) n = std::min(n, read_chunk);
        if (n > 0) std::memcpy(r->data, bytes.data() + position, size_t(n));
        position += n;
        r->count = n;
        return 1;
      }
      case 2: {
        if (size_t(position) + size_t(r->length) > bytes.size()) bytes.resize(size_t(position) + size_t(r->length));
        if (r->length > 0) std::memcpy(bytes.data() + position, r->data, size_t(r->length));
        position += r->length;
        r->count = r->length;
        return 1;
      }
      case 3:
        if (no_seek) return 0;
        position = r->position;
        return 1;
      default:
        return 0;
    }
  }
};

}  // namespace veltra_test

#endif  // VELTRA_TESTING_MEMORY_STREAM_H_
