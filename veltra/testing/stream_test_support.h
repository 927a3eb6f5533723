// Test support for the stream code: building stream bytes field by field,
// and saving or loading one node on its own through memory.
#ifndef VELTRA_TESTING_STREAM_TEST_SUPPORT_H_
#define VELTRA_TESTING_STREAM_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/root.h"
#include "streams/stream_persistent.h"
#include "veltra/testing/memory_stream.h"

namespace database {
namespace stream_test {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  ByteWriter& U32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8_t(v >> shift));
    return *this;
  }
  ByteWriter& Raw(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& Text(const std::string& s) { return U32(uint32_t(s.size())).Raw(s); }
  ByteWriter& Fill(size_t n, uint8_t byte) {
    bytes_.insert(bytes_.end(), n, byte);
    return *this;
  }
  // The header of a stream whose saved node has the type, with an empty
  // format-type name.
  ByteWriter& Header(const std::string& type) {
    return Raw("Korval").U32(1).U32(1).Text(type).Text("");
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

inline Bytes SaveAlone(T_Node& node) {
  veltra_test::MemoryStream mem;
  T_POStream out(&veltra_test::MemoryStream::Callback, &mem, nullptr);
  out.WriteStream(node);
  out.Flush();
  return mem.bytes;
}

inline NodeHolder LoadAlone(const Bytes& bytes) {
  veltra_test::MemoryStream mem(bytes);
  T_PIStream in(&veltra_test::MemoryStream::Callback, &mem, Types(), *Root());
  return in.ReadStream();
}

}  // namespace stream_test
}  // namespace database

#endif  // VELTRA_TESTING_STREAM_TEST_SUPPORT_H_
