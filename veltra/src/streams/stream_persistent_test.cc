/*
 * Checks how T_PIStream reads texts, blocks and nested records from bytes built in memory, above
 * all when a stored length is larger than what is really there. A ByteWriter lays out the bytes, a
 * MemoryStream holds them, and a MemoryReader takes them through the callback, with or without a
 * known total size. Without that size, the enclosing record or the arriving bytes have to expose a
 * bad count. The tests keep three outcomes apart: ReadText answering false, an int_exception_type
 * for a failed read, and an error_type with a code from ReadStream.
 */
#include "streams/stream_persistent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/node.h"
#include "core/root.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/memory_stream.h"
#include "veltra/testing/stream_test_support.h"

namespace database {
namespace {

using veltra_test::MemoryStream;
using namespace stream_test;

// A reader over memory that may be told the stream's size, as a file is.
class MemoryReader : public T_PIStream {
 public:
  // The stream gets the address of mem, not a copy, so mem has to outlive the reader; the tests
  // declare it first, and locals end in reverse order.
  MemoryReader(MemoryStream& mem, bool size_known)
      : T_PIStream(&MemoryStream::Callback, &mem, Types(), *Root()) {
    if (size_known) SetKnownSize(int64_t(mem.bytes.size()));
  }
};

using StreamPersistentTest = LibraryFixture;

TEST_F(StreamPersistentTest, TextLimitForNames) {
  for (bool known : {false, true}) {
    // Text writes a 32-bit count and then the characters, so the second count starts at 4 + 128000
    // = 128004 and ends at 128008, the position expected below.
    MemoryStream mem(ByteWriter().Text(std::string(128000, 'n')).U32(128001).Fill(128001, 'x').bytes());
    MemoryReader in(mem, known);
    std::string text = "before";
    ASSERT_TRUE(in.ReadText(text));
    EXPECT_EQ(text.size(), 128000u);
    text = "before";
    EXPECT_FALSE(in.ReadText(text)) << "one byte over the limit";
    EXPECT_EQ(text, "before") << "a refused text keeps what the destination held";
    EXPECT_EQ(in.Tell(), 4 + 128000 + 4) << "nothing after the count is taken";
  }
}

TEST_F(StreamPersistentTest, TextEndsAtItsFirstNul) {
  // The length 5 is passed to std::string because the literal alone would stop at its NUL. All
  // five stored bytes are consumed, hence position 4 + 5 = 9, though the text keeps two.
  MemoryStream mem(ByteWriter().U32(5).Raw(std::string("ab\0cd", 5)).bytes());
  MemoryReader in(mem, true);
  std::string text;
  ASSERT_TRUE(in.ReadText(text));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(in.Tell(), 9);
}

TEST_F(StreamPersistentTest, OnlyTheTextsOwnBytesEndIt) {
  // Texts up to past two words long, their NUL at every place or nowhere,
  // followed by NULs, by other bytes or by both: names and value texts
  // alike.
  for (size_t length = 0; length <= 19; ++length) {
    // When nul equals length the text has no NUL and substr returns all of it. With length 5 and
    // nul 2 the bytes are a, b, 0, d, e and the expected text is "ab".
    for (size_t nul = 0; nul <= length; ++nul) {
      for (const std::string& after : {std::string(11, 0), std::string(11, 'z'), std::string("z\0z\0z\0z\0z\0z", 11)}) {
        std::string stored;
        for (size_t i = 0; i < length; ++i) stored += char(i == nul ? 0 : 'a' + i);
        const std::string expected = stored.substr(0, nul);
        for (bool value : {false, true}) {
          MemoryStream mem(ByteWriter().U32(uint32_t(length)).Raw(stored).Raw(after).bytes());
          MemoryReader in(mem, true);
          std::string text = "before";
          if (value) {
            in.ReadLongText(text);
          } else {
            ASSERT_TRUE(in.ReadText(text));
          }
          EXPECT_EQ(text, expected) << "length " << length << ", NUL at " << nul << ", then "
                                    << int(after[0]) << "," << int(after[1]) << (value ? ", value text" : ", name");
          EXPECT_EQ(in.Tell(), int32_t(4 + length));
        }
      }
    }
  }
}

TEST_F(StreamPersistentTest, CountsBeyondTheBytesLeftFailBeforeAllocating) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool known;
  };
  // Inside a record the record end bounds every count; in a file its size.
  const Case cases[] = {
      {"text longer than the file", ByteWriter().U32(100).Fill(99, 'a').bytes(), true},
      {"long text longer than its record",
       ByteWriter().Text("string").U32(10).U32(200000).Fill(200000, 'a').bytes(), false},
      {"text count near 2^32 in a record", ByteWriter().Text("string").U32(10).U32(0xFFFFFFFFu).bytes(), false},
  };
  // In the second case the 10-byte record holds the count and 6 more bytes, so 200000 is refused
  // although the stream has that many. In the third the count ends at position 18; adding
  // 0xFFFFFFFF in 32 bits would wrap to 17, before the record end at 24, so a bound taken from
  // such a sum would let it pass.
  for (const auto& c : cases) {
    MemoryStream mem(c.bytes);
    MemoryReader in(mem, c.known);
    std::string text;
    if (c.bytes.size() > 12 && !c.known) {
      in.ReadRecord();
      EXPECT_THROW(in.ReadLongText(text), int_exception_type<T_PIStream>) << c.what;
    } else {
      EXPECT_THROW(in.ReadText(text), int_exception_type<T_PIStream>) << c.what;
    }
  }
}

TEST_F(StreamPersistentTest, ValueTextsAreBoundedOnlyByTheirRecord) {
  std::string big(300000, 's');
  // The record length covers the inner count too, so it is 4 + 300000. The 7 behind it shows that
  // EndRecord leaves the reader exactly at the next item.
  MemoryStream mem(ByteWriter().Text("string").U32(4 + 300000).Text(big).U32(7).bytes());
  MemoryReader in(mem, false);
  in.ReadRecord();
  std::string text;
  in.ReadLongText(text);
  EXPECT_EQ(text, big);
  in.EndRecord();
  EXPECT_EQ(in.ReadUInt32(), 7u);
}

TEST_F(StreamPersistentTest, BlockChecksTheCountAgainstTheRecord) {
  MemoryStream mem(ByteWriter().Text("bin").U32(6).Fill(6, 1).bytes());
  MemoryReader in(mem, false);
  in.ReadRecord();
  bool asked = false;
  auto room = [&](size_t) -> void* {
    asked = true;
    return nullptr;
  };
  EXPECT_THROW(in.ReadBlock(2, 4, room), int_exception_type<T_PIStream>) << "8 bytes in a 6-byte record";
  EXPECT_FALSE(asked) << "nothing is allocated for a count that cannot fit";
}

TEST_F(StreamPersistentTest, UnboundedBlockGrowsWithTheBytesThatArrive) {
  // No record and no known size: a huge count meets a short stream.
  MemoryStream mem(ByteWriter().Fill(300000, 7).bytes());
  MemoryReader in(mem, false);
  size_t asked = 0;
  auto room = [&](size_t bytes) -> void* {
    asked = bytes;
    return nullptr;
  };
  EXPECT_THROW(in.ReadBlock(0x7FFFFFF0u, 1, room), int_exception_type<T_PIStream>);
  EXPECT_EQ(asked, 0u);
  // The same with a count the stream holds.
  MemoryStream exact(ByteWriter().Fill(200000, 7).bytes());
  MemoryReader in2(exact, false);
  std::vector<uint8_t> got;
  // 50000 items of 4 bytes make 200000, exactly what the stream holds; the callback gets the size
  // in bytes, not in items.
  in2.ReadBlock(50000, 4, [&](size_t bytes) -> void* {
    got.resize(bytes);
    return got.data();
  });
  EXPECT_EQ(got, Bytes(200000, 7));
}

TEST_F(StreamPersistentTest, ClaimedRecordEndBuysNoMemory) {
  // Through a callback a record end is only a claim: a 200 MB block inside a
  // record that claims 256 MB, of which 100 bytes arrive.
  MemoryStream mem(ByteWriter().Text("bin").U32(0x10000000u).U32(200u << 20).Fill(100, 1).bytes());
  MemoryReader in(mem, false);
  in.ReadRecord();
  // The count of 209715200 fits the claimed 268435456, so the record check lets it through and the
  // failure has to come from the bytes running out.
  uint32_t count = in.ReadUInt32();
  size_t asked = 0;
  EXPECT_THROW(in.ReadBlock(count, 1,
                            [&](size_t bytes) -> void* {
                              asked = bytes;
                              return nullptr;
                            }),
               int_exception_type<T_PIStream>);
  EXPECT_EQ(asked, 0u);
}

TEST_F(StreamPersistentTest, RecordsNestInsideTheirParent) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool known;
    bool fails;
  };
  const Case cases[] = {
      {"end within the stream", ByteWriter().Text("int").U32(4).U32(5).bytes(), true, false},
      {"end past the file", ByteWriter().Text("int").U32(5).U32(5).bytes(), true, true},
      {"end past the position limit", ByteWriter().Text("int").U32(0xFFFFFFF0u).bytes(), false, true},
      {"child record past its parent",
       ByteWriter().Text("dir").U32(12).Text("int").U32(9).Fill(9, 0).bytes(), false, true},
  };
  // A header for "int" takes 4 + 3 + 4 = 11 bytes. With length 4 the record ends at 15, the size
  // of the file; with 5 it ends at 16 and fails. The parent "dir" ends at 11 + 12 = 23, but its
  // child's content starts at 22 and claims 9, so it would end at 31: the bytes exist, yet the
  // parent refuses them.
  for (const auto& c : cases) {
    MemoryStream mem(c.bytes);
    MemoryReader in(mem, c.known);
    auto read_all = [&] {
      in.ReadRecord();
      // The size test picks the case with a child record, which has 31 bytes. The first case has
      // 15, and its last 4 are a value, not a second header.
      if (in.BytesLeft() > 0 && c.bytes.size() > 20) in.ReadRecord();
    };
    if (c.fails) {
      EXPECT_THROW(read_all(), int_exception_type<T_PIStream>) << c.what;
    } else {
      EXPECT_NO_THROW(read_all()) << c.what;
    }
  }
}

TEST_F(StreamPersistentTest, RecordEndBehindTheReaderFails) {
  // The child claims 2 bytes and reads 4.
  MemoryStream mem(ByteWriter().Text("int").U32(2).U32(5).bytes());
  MemoryReader in(mem, false);
  in.ReadRecord();
  // The content starts at 11 and the record ends at 13, but this read moves on to 15. The read
  // itself passes; the overrun is found by EndRecord.
  in.ReadInt32();
  EXPECT_THROW(in.EndRecord(), int_exception_type<T_PIStream>);
}

TEST_F(StreamPersistentTest, ShortChildIsSkippedToItsRecordEnd) {
  MemoryStream mem(ByteWriter().Text("mystery").U32(6).Fill(6, 0xEE).U32(42).bytes());
  MemoryReader in(mem, false);
  EXPECT_FALSE(in.ReadRecord()) << "no factory makes \"mystery\"";
  EXPECT_EQ(in.MakeNode(), nullptr);
  // A false from ReadRecord still leaves the record open, so SkipRecord can pass its 6 unread
  // bytes, from 15 to 21.
  in.SkipRecord();
  EXPECT_EQ(in.ReadUInt32(), 42u);
}

TEST_F(StreamPersistentTest, NestingDepthIsBounded) {
  ByteWriter w;
  // Each header is 11 bytes long and each length is 11 less than the one before, so all records
  // end at the same position, 0x7FFF000B. No child passes its parent, which leaves the depth as
  // the reason for the failure at the one extra header.
  for (size_t i = 0; i <= kMaxRecordDepth; ++i) w.Text("dir").U32(0x7FFF0000u - uint32_t(i * 11));
  MemoryStream mem(w.bytes());
  MemoryReader in(mem, false);
  for (size_t i = 0; i < kMaxRecordDepth; ++i) in.ReadRecord();
  EXPECT_THROW(in.ReadRecord(), int_exception_type<T_PIStream>);
}

TEST_F(StreamPersistentTest, HeaderIsCheckedBeforeAnyNode) {
  auto header = [](const std::string& magic, uint32_t version, uint32_t kind) {
    return ByteWriter().Raw(magic).U32(version).U32(kind).Text("dir").Text("").U32(0).bytes();
  };
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t code;  // internal code; -1: a read failure
  };
  const Case cases[] = {
      {"magic", header("Korvel", 1, 1), kErrBadStream},
      {"version 2", header("Korval", 2, 1), kErrBadStream},
      {"kind 0", header("Korval", 1, 0), kErrBadStream},
      {"unknown saved type",
       ByteWriter().Raw("Korval").U32(1).U32(1).Text("nosuchtype").Text("").bytes(), kErrBadStream},
      {"saved type name over the limit",
       ByteWriter().Raw("Korval").U32(1).U32(1).U32(128001).Fill(128001, 'd').bytes(), kErrBadStream},
      {"cut inside the magic", ByteWriter().Raw("Korv").bytes(), -1},
      {"cut before the type name", ByteWriter().Raw("Korval").U32(1).U32(1).bytes(), -1},
  };
  for (const auto& c : cases) {
    MemoryStream mem(c.bytes);
    MemoryReader in(mem, false);
    try {
      NodeHolder node = in.ReadStream();
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const error_type& e) {
      // An error_type stands for content that is wrong, including a type name over the text limit;
      // a stream that ends too early arrives as int_exception_type, for which the table holds -1.
      EXPECT_EQ(e.code, c.code) << c.what;
    } catch (const int_exception_type<T_PIStream>&) {
      EXPECT_EQ(c.code, -1) << c.what;
    }
  }
}

}  // namespace
}  // namespace database
