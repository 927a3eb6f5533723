/*
 * Checks how T_OutBuffer and T_InBuffer turn typed writes, reads and seeks into requests to a
 * stream callback. Most tests put a MemoryStream behind the callback; it keeps the bytes and logs
 * requests as {kind, position, length asked}, with kind 1 for a read, 2 for a write and 3 for a
 * seek. Comparing that log shows when data was buffered, shifted or passed straight through.
 * Written bytes may wait in the buffer, so tests flush before they compare the stored result.
 * Failures surface as exceptions and leave the buffer refusing further work.
 */
#include "streams/stream_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "veltra/testing/memory_stream.h"

namespace database {
namespace {

using veltra_test::MemoryStream;
using veltra_test::StreamCall;
using Bytes = std::vector<uint8_t>;

// The i >> 8 term keeps neighbouring 256-byte runs apart: i * 7 alone repeats every 256 bytes, but
// with seed 0 byte 0 is 0 and byte 256 is 1. Data misplaced by 256 bytes therefore shows up in a
// comparison.
Bytes Pattern(size_t n, uint8_t seed = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7 + (i >> 8));
  return b;
}

// The write member is a plain function pointer, so the lambdas in the table must not capture
// anything.
struct PrimitiveCase {
  const char* what;
  void (*write)(T_OutStream&);
  Bytes bytes;
};

// The byte order depends on the type: 16-bit and 32-bit integers go out high byte first, while
// 64-bit integers, floats and doubles go out low byte first. WriteCString sends the characters
// without a length or a closing zero.
TEST(StreamBufferTest, PrimitivesHaveTheirByteOrder) {
  const PrimitiveCase cases[] = {
      {"int8", [](T_OutStream& s) { s.WriteInt8(-2); }, {0xFE}},
      {"uint8", [](T_OutStream& s) { s.WriteUInt8(0x81); }, {0x81}},
      {"bool", [](T_OutStream& s) { s.WriteBool(true); }, {0x01}},
      {"int16", [](T_OutStream& s) { s.WriteInt16(-2); }, {0xFF, 0xFE}},
      {"uint16", [](T_OutStream& s) { s.WriteUInt16(0x1234); }, {0x12, 0x34}},
      {"int32", [](T_OutStream& s) { s.WriteInt32(5); }, {0, 0, 0, 5}},
      {"uint32", [](T_OutStream& s) { s.WriteUInt32(0x01020304); }, {1, 2, 3, 4}},
      {"int64", [](T_OutStream& s) { s.WriteInt64(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"uint64", [](T_OutStream& s) { s.WriteUInt64(~0ULL - 1); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"float", [](T_OutStream& s) { s.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
      {"double", [](T_OutStream& s) { s.WriteDouble(-2.5); }, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
      {"cstring", [](T_OutStream& s) { s.WriteCString("ab"); }, {'a', 'b'}},
  };
  for (const auto& c : cases) {
    MemoryStream mem;
    {
      T_OutBuffer out(&MemoryStream::Callback, &mem);
      c.write(out);
      // Tell counts bytes that are still buffered, so it is checked before the flush.
      EXPECT_EQ(out.Tell(), int32_t(c.bytes.size())) << c.what;
      out.Flush();
    }
    EXPECT_EQ(mem.bytes, c.bytes) << c.what;
  }
}

TEST(StreamBufferTest, PrimitivesReadBack) {
  MemoryStream mem;
  {
    T_OutBuffer out(&MemoryStream::Callback, &mem);
    out.WriteInt8(-100);
    out.WriteUInt16(0xBEEF);
    out.WriteInt16(-300);
    out.WriteInt32(std::numeric_limits<int32_t>::min());
    out.WriteUInt32(0xFFFFFFFFu);
    out.WriteInt64(std::numeric_limits<int64_t>::min() + 3);
    out.WriteFloat(-0.15625f);
    out.WriteDouble(std::numeric_limits<double>::infinity());
    out.WriteBool(false);
    out.Flush();
  }
  T_InBuffer in(&MemoryStream::Callback, &mem);
  // Both buffers share one stream and the writes left it at its end, so it is rewound before the
  // first read.
  mem.position = 0;
  EXPECT_EQ(in.ReadInt8(), -100);
  EXPECT_EQ(in.ReadUInt16(), 0xBEEF);
  EXPECT_EQ(in.ReadInt16(), -300);
  EXPECT_EQ(in.ReadInt32(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(in.ReadUInt32(), 0xFFFFFFFFu);
  EXPECT_EQ(in.ReadInt64(), std::numeric_limits<int64_t>::min() + 3);
  EXPECT_EQ(in.ReadFloat(), -0.15625f);
  EXPECT_TRUE(std::isinf(in.ReadDouble()));
  EXPECT_FALSE(in.ReadBool());
  EXPECT_EQ(in.Tell(), int32_t(mem.bytes.size()));
}

// The request pattern the callback sees for writes of various shapes.
TEST(StreamBufferTest, WritesReachTheCallbackInBlocks) {
  struct Case {
    const char* what;
    std::vector<int32_t> writes;
    std::vector<StreamCall> calls;
  };
  // The capacity is 131072 bytes. When a write overruns it, the older 65536 bytes go out and the
  // rest stay: with 100000 buffered, 31072 of the next 60000 fill the buffer, one half is sent,
  // and the flush carries 65536 + 28928 = 94464. A write of 70000 against only 72 bytes of room
  // instead sends the 131000 waiting bytes first, then goes out directly, which keeps the order.
  const Case cases[] = {
      {"a stream that fits goes out once at the flush", {10, 131062}, {{2, 0, 131072}}},
      {"one byte more sends the older half", {131072, 1}, {{2, 0, 65536}, {2, 65536, 65537}}},
      {"a big write that fits is buffered", {100, 70000}, {{2, 0, 70100}}},
      {"a big write past the room bypasses the buffer", {131000, 70000},
       {{2, 0, 131000}, {2, 131000, 70000}}},
      {"a big write into an empty buffer", {200000}, {{2, 0, 200000}}},
      {"a mid-sized write fills and shifts", {100000, 60000},
       {{2, 0, 65536}, {2, 65536, 94464}}},
  };
  for (const auto& c : cases) {
    MemoryStream mem;
    Bytes expected;
    {
      T_OutBuffer out(&MemoryStream::Callback, &mem);
      uint8_t seed = 1;
      for (int32_t n : c.writes) {
        // A new seed for each write makes swapped or repeated blocks differ from the expected
        // bytes.
        Bytes b = Pattern(size_t(n), seed++);
        expected.insert(expected.end(), b.begin(), b.end());
        out.WriteBytes(b.data(), n);
      }
      out.Flush();
      EXPECT_EQ(out.Tell(), int32_t(expected.size())) << c.what;
    }
    EXPECT_EQ(mem.calls, c.calls) << c.what;
    EXPECT_EQ(mem.bytes, expected) << c.what;
  }
}

// Numbers go straight into the buffer while it has room for them; one that
// meets the buffer's end goes through the shift of the older half.
TEST(StreamBufferTest, NumbersAtTheBufferEndKeepTheirBytes) {
  // The start moves a byte at a time so that the end of the buffer falls at different places
  // within the first two numbers. At kSize - 9 the first number fits and leaves 5 bytes, too few
  // for the 8-byte one; from kSize - 3 on, the first number itself meets the end.
  for (int32_t before = T_OutBuffer::kSize - 9; before <= T_OutBuffer::kSize; ++before) {
    MemoryStream mem;
    Bytes expected = Pattern(size_t(before));
    {
      T_OutBuffer out(&MemoryStream::Callback, &mem);
      out.WriteBytes(expected.data(), before);
      out.WriteUInt32(0x01020304);
      out.WriteInt64(0x1112131415161718LL);
      out.WriteInt32(-2);
      EXPECT_EQ(out.Tell(), before + 16) << before;
      out.Flush();
    }
    const Bytes numbers = {1, 2, 3, 4, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0xFF, 0xFF, 0xFF, 0xFE};
    expected.insert(expected.end(), numbers.begin(), numbers.end());
    EXPECT_EQ(mem.bytes, expected) << before;
    // One shift and the final flush make two requests. This is an ASSERT because the next line
    // indexes the list.
    ASSERT_EQ(mem.calls.size(), 2u) << before;
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(mem.calls[0], (StreamCall{2, 0, T_OutBuffer::kHalf})) << before;
  }
}

TEST(StreamBufferTest, BackPatchInsideTheBufferSendsNoSeek) {
  MemoryStream mem;
  {
    T_OutBuffer out(&MemoryStream::Callback, &mem);
    out.WriteUInt32(0);
    Bytes body = Pattern(1000);
    out.WriteBytes(body.data(), 1000);
    int32_t end = out.Tell();
    // Mode 1 counts from the start of the stream, mode 0 from the current position.
    ASSERT_TRUE(out.Seek(0, 1));
    out.WriteUInt32(1000);
    // Without the return to the end, the closing byte would overwrite the first byte of the body.
    ASSERT_TRUE(out.Seek(end, 1));
    out.WriteUInt8(9);
    out.Flush();
  }
  // 4 + 1000 + 1 bytes leave in one request, with the patched length already in place.
  ASSERT_EQ(mem.calls, (std::vector<StreamCall>{{2, 0, 1005}}));
  EXPECT_EQ(Bytes(mem.bytes.begin(), mem.bytes.begin() + 4), (Bytes{0, 0, 0x03, 0xE8}));
  EXPECT_EQ(mem.bytes.back(), 9);
}

TEST(StreamBufferTest, BackPatchOfSentBytesSeeksAndReturns) {
  MemoryStream mem;
  {
    T_OutBuffer out(&MemoryStream::Callback, &mem);
    out.WriteBytes("hdr", 3);
    out.WriteUInt32(0);  // length field at 3
    Bytes body = Pattern(140000);
    out.WriteBytes(body.data(), int32_t(body.size()));  // bypasses the buffer
    int32_t end = out.Tell();
    ASSERT_TRUE(out.Seek(3, 1));
    // The length leaves out the 3 header bytes and the field itself: 140007 - 3 - 4 = 140000, or
    // 0x000222E0.
    out.WriteUInt32(uint32_t(end - 3 - 4));
    ASSERT_TRUE(out.Seek(end, 1));
    out.WriteUInt8(0x55);
    out.Flush();
  }
  // The 7 buffered bytes must go out before the large body. The patch then needs a seek back to 3,
  // and the closing byte a seek forward to 140007.
  std::vector<StreamCall> expected = {
      {2, 0, 7}, {2, 7, 140000}, {3, 3, 0}, {2, 3, 4}, {3, 140007, 0}, {2, 140007, 1}};
  EXPECT_EQ(mem.calls, expected);
  EXPECT_EQ(Bytes(mem.bytes.begin() + 3, mem.bytes.begin() + 7), (Bytes{0x00, 0x02, 0x22, 0xE0}));
  EXPECT_EQ(mem.bytes.size(), 140008u);
}

TEST(StreamBufferTest, SeekRules) {
  MemoryStream mem;
  T_OutBuffer out(&MemoryStream::Callback, &mem);
  out.WriteBytes("abcdef", 6);
  EXPECT_FALSE(out.Seek(0, -1)) << "a negative mode is refused";
  EXPECT_TRUE(out.Seek(-2, 0));
  EXPECT_EQ(out.Tell(), 4);
  // From position 4 this would land at -1. A refused seek leaves the position unchanged.
  EXPECT_FALSE(out.Seek(-5, 0)) << "before the first byte";
  EXPECT_EQ(out.Tell(), 4);
  EXPECT_TRUE(mem.calls.empty());
}

TEST(StreamBufferTest, FailedWriteClearsGoodAndThrows) {
  MemoryStream mem;
  mem.refuse_from = 1;
  T_OutBuffer out(&MemoryStream::Callback, &mem);
  Bytes big = Pattern(200000);
  // 200000 bytes exceed the buffer, so the callback is reached inside WriteBytes and the exception
  // comes without a Flush.
  EXPECT_THROW(out.WriteBytes(big.data(), int32_t(big.size())), int_exception_type<T_POStream>);
  EXPECT_FALSE(out.Good());
  EXPECT_FALSE(out.Seek(0, 1));
}

TEST(StreamBufferTest, ShortWriteCountIsAFailure) {
  struct Short {
    static int32_t Callback(int32_t, Veltra_StreamRequest* r) {
      // The callback answers success but reports one byte too few, so the buffer has to compare
      // the count and not rely on the answer alone.
      r->count = r->length - 1;
      return 1;
    }
  };
  T_OutBuffer out(&Short::Callback, nullptr);
  out.WriteBytes("xyz", 3);
  EXPECT_THROW(out.Flush(), int_exception_type<T_POStream>);
  EXPECT_FALSE(out.Good());
}

TEST(StreamBufferTest, ReadsUseTheBufferAndBypassIt) {
  Bytes data = Pattern(200000);
  MemoryStream mem(data);
  T_InBuffer in(&MemoryStream::Callback, &mem);
  Bytes got(100);
  in.ReadBytes(got.data(), 100);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 100), got);
  // 65436 bytes are buffered; this one needs 34564 more, which go straight in.
  Bytes big(100000);
  in.ReadBytes(big.data(), 100000);
  EXPECT_EQ(Bytes(data.begin() + 100, data.begin() + 100100), big);
  // The second request starts where the buffered block ended and asks just for the missing bytes:
  // 65536 + 34564 = 100100, the position Tell reports.
  EXPECT_EQ(mem.calls, (std::vector<StreamCall>{{1, 0, 65536}, {1, 65536, 34564}}));
  EXPECT_EQ(in.Tell(), 100100);
}

TEST(StreamBufferTest, ReadSeeksInsideAndOutsideTheBuffer) {
  Bytes data = Pattern(150000);
  MemoryStream mem(data);
  T_InBuffer in(&MemoryStream::Callback, &mem);
  EXPECT_EQ(in.ReadUInt8(), data[0]);
  ASSERT_TRUE(in.Seek(1000, 1));
  EXPECT_EQ(in.ReadUInt8(), data[1000]);
  ASSERT_TRUE(in.Seek(120000, 1));
  EXPECT_EQ(mem.calls.size(), 1u) << "the seek waits for the next read";
  EXPECT_EQ(in.ReadUInt8(), data[120000]);
  // The byte just read is still buffered, so stepping back to it costs no request.
  ASSERT_TRUE(in.Seek(-1, 0));
  EXPECT_EQ(in.ReadUInt8(), data[120000]);
  // The last request asks for a full 65536 bytes although only 30000 remain after 120000; a
  // shorter answer is accepted when it covers what the caller wants.
  EXPECT_EQ(mem.calls, (std::vector<StreamCall>{{1, 0, 65536}, {3, 120000, 0}, {1, 120000, 65536}}));
}

TEST(StreamBufferTest, SlowCallbackIsReadUntilTheCountIsMet) {
  Bytes data = Pattern(5000);
  MemoryStream mem(data);
  // Unlike a short write, a short read is no failure: the buffer asks again, here for at least 715
  // answers of up to 7 bytes.
  mem.read_chunk = 7;
  T_InBuffer in(&MemoryStream::Callback, &mem);
  Bytes got(5000);
  in.ReadBytes(got.data(), 5000);
  EXPECT_EQ(got, data);
}

TEST(StreamBufferTest, DirectReadTakesAnswersInPieces) {
  // A block too large for the buffer goes straight to the caller's memory;
  // a callback may still hand it over a piece at a time.
  Bytes data = Pattern(100000);
  MemoryStream mem(data);
  mem.read_chunk = 1000;
  T_InBuffer in(&MemoryStream::Callback, &mem);
  Bytes got(100000);
  in.ReadBytes(got.data(), 100000);
  EXPECT_EQ(got, data);
  EXPECT_EQ(in.Tell(), 100000);
  EXPECT_EQ(mem.calls.size(), 100u);
  // Each repeat asks for what is still missing, so the hundredth request is for the last 1000
  // bytes at 99000.
  EXPECT_EQ(mem.calls.back(), (StreamCall{1, 99000, 1000}));
}

TEST(StreamBufferTest, ReadFailures) {
  struct Case {
    const char* what;
    int32_t (*callback)(int32_t, Veltra_StreamRequest*);
  };
  // A usable count lies between 1 and the length asked. These callbacks answer outside that range
  // or refuse outright.
  const Case cases[] = {
      {"end of data", [](int32_t, Veltra_StreamRequest* r) { r->count = 0; return 1; }},
      {"refused", [](int32_t, Veltra_StreamRequest*) { return 0; }},
      {"claims more than asked", [](int32_t, Veltra_StreamRequest* r) { r->count = r->length + 1; return 1; }},
      {"negative count", [](int32_t, Veltra_StreamRequest* r) { r->count = -4; return 1; }},
  };
  for (const auto& c : cases) {
    T_InBuffer in(c.callback, nullptr);
    uint8_t b[4];
    EXPECT_THROW(in.ReadBytes(b, 4), int_exception_type<T_PIStream>) << c.what;
    EXPECT_FALSE(in.Good()) << c.what;
    EXPECT_FALSE(in.Seek(0, 1)) << c.what;
    // The failed state lasts: a later read throws too, even for a single byte.
    EXPECT_THROW(in.ReadBytes(b, 1), int_exception_type<T_PIStream>) << c.what << ": stays failed";
  }
}

TEST(StreamBufferTest, DirectReadShortOfTheCountFails) {
  MemoryStream mem(Pattern(40000));
  T_InBuffer in(&MemoryStream::Callback, &mem);
  Bytes big(50000);
  // Only 40000 of the 50000 bytes exist, so the read throws instead of returning a partial block.
  EXPECT_THROW(in.ReadBytes(big.data(), 50000), int_exception_type<T_PIStream>);
}

TEST(StreamBufferTest, PositionsStayBelowTwoGigabytes) {
  MemoryStream mem;
  T_OutBuffer out(&MemoryStream::Callback, &mem);
  // Four bytes from 0x7FFFFFFB end exactly at 0x7FFFFFFF, the largest int32_t, and are accepted;
  // one more would overflow the position.
  ASSERT_TRUE(out.Seek(0x7FFFFFFB, 1));
  EXPECT_TRUE(out.WriteUInt32(1));
  EXPECT_THROW(out.WriteUInt8(1), int_exception_type<T_POStream>);
  T_InBuffer in(&MemoryStream::Callback, &mem);
  ASSERT_TRUE(in.Seek(0x7FFFFFFF, 1));
  EXPECT_THROW(in.ReadUInt8(), int_exception_type<T_PIStream>);
}

}  // namespace
}  // namespace database
