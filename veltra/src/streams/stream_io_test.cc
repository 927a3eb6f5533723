/*
 * Saves nodes to memory streams and to a temporary file, loads them back, and compares bytes,
 * callback calls and error codes. Round trips are checked by saving the loaded node again and
 * expecting identical bytes. Failures are provoked through the callback, which refuses calls,
 * refuses seeks or reports short counts, and through bad paths and damaged data. Each test runs
 * between library start and cleanup, since nodes and types are made through the library.
 */
#include "streams/stream_io.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/position.h"
#include "core/type_registry.h"
#include "values/scalar_nodes.h"
#include "values/vector_nodes.h"
#include "veltra/testing/stream_test_support.h"
#include "veltra/veltra.h"

namespace database {
namespace {

using namespace stream_test;
using veltra_test::MemoryStream;
using veltra_test::StreamCall;

class StreamIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Veltra_Init(), 1);
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    file_ = std::string(dir) + "veltra_stream_io_test.bin";
  }
  void TearDown() override {
    // The result is ignored because several tests never create the file.
    std::remove(file_.c_str());
    Veltra_Cleanup();
  }
  Bytes FileBytes() const {
    // Binary mode keeps line-end translation out, so the bytes can be compared one to one with a
    // memory stream.
    std::ifstream in(file_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string file_;
};

// Answers 0 when the work throws nothing, so a failure that was expected but did not happen shows
// up as a code mismatch. Exceptions of other types are not caught here.
int32_t CodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const error_type& e) {
    return e.code;
  }
  return 0;
}

TEST_F(StreamIoTest, SmallStreamIsOneWriteAndEqualsTheFile) {
  NodeHolder node = NewStringNode("small");
  AtomRef format(NewFreeAtom("demo"));
  MemoryStream mem;
  SaveStream(*node, format.Get(), nullptr, &MemoryStream::Callback, &mem);
  // A call is listed as kind, position, count: one write (kind 2) at position 0 that carries the
  // whole stream, so the buffer was sent once, at the final flush.
  EXPECT_EQ(mem.calls, (std::vector<StreamCall>{{2, 0, int32_t(mem.bytes.size())}}));
  EXPECT_EQ(mem.users, std::vector<void*>{&mem});

  MemoryStream progress;
  // With a file name the same callback gets no bytes, only progress (kind 3), whose position is
  // the number of bytes moved so far.
  SaveStream(*node, format.Get(), file_.c_str(), &MemoryStream::Callback, &progress);
  EXPECT_EQ(FileBytes(), mem.bytes);
  ASSERT_EQ(progress.calls.size(), 1u) << "one transfer, one progress call";
  EXPECT_EQ(progress.calls[0], (StreamCall{3, int32_t(mem.bytes.size()), 0}));

  std::string read_format;
  NodeHolder loaded = LoadStream(file_.c_str(), nullptr, nullptr, read_format);
  EXPECT_EQ(read_format, "demo");
  EXPECT_STREQ(static_cast<T_StringNode*>(loaded.get())->Text(), "small");
}

TEST_F(StreamIoTest, ProgressFollowsTheFilePosition) {
  std::vector<uint8_t> data(400000, 0x42);
  NodeHolder node(NewBinNode(data.data(), int32_t(data.size())));
  MemoryStream progress;
  SaveStream(*node, nullptr, file_.c_str(), &MemoryStream::Callback, &progress);
  Bytes file = FileBytes();
  ASSERT_GE(progress.calls.size(), 2u);
  // The first call follows the first transfer; later ones come at most once
  // per 16384 bytes.
  int32_t last = -T_StreamFile::kProgressStep;
  // Starting from -16384 makes the first bound 0, so any first position passes. After a call at
  // 20000, for example, the next must stand at 36384 or later.
  for (const StreamCall& call : progress.calls) {
    EXPECT_EQ(call.kind, 3);
    EXPECT_GE(call.position, last + T_StreamFile::kProgressStep);
    last = call.position;
  }
  // The last report has to reach the end of the file, so the final transfer may not go unheard.
  EXPECT_EQ(last, int32_t(file.size()));

  MemoryStream load_progress;
  std::string format;
  NodeHolder loaded = LoadStream(file_.c_str(), &MemoryStream::Callback, &load_progress, format);
  EXPECT_FALSE(load_progress.calls.empty());
  EXPECT_EQ(SaveAlone(*loaded), file);
}

TEST_F(StreamIoTest, WriteFailuresGiveCode11AfterOneMoreAttempt) {
  std::vector<uint8_t> data(300000, 1);
  NodeHolder big(NewBinNode(data.data(), int32_t(data.size())));
  NodeHolder small = NewIntNode(1);
  struct Case {
    const char* what;
    T_Node* node;
    size_t calls;
  };
  // With every call refused, the count shows which path ran. The small node fits in the buffer, so
  // its only call is the final flush, which is not repeated. The 300000 bytes overflow the buffer
  // while the node is still being written, so the refused write is followed by one more attempt,
  // making 2.
  const Case cases[] = {
      {"refused at the final flush", small.get(), 1},
      {"refused in the middle, then the rest is tried", big.get(), 2},
  };
  for (const auto& c : cases) {
    MemoryStream mem;
    mem.refuse_from = 1;
    EXPECT_EQ(CodeOf([&] { SaveStream(*c.node, nullptr, nullptr, &MemoryStream::Callback, &mem); }),
              kErrWriteStream)
        << c.what;
    EXPECT_EQ(mem.calls.size(), c.calls) << c.what;
  }
}

// A dir whose one child dir holds strings of 1000 bytes up to 300 KB: a
// record longer than the buffer, written in small pieces, whose length field
// has gone out by the time the record ends.
NodeHolder DirWithALongRecord() {
  // The 300 strings of 1000 bytes make the inner record at least 300000 bytes long, though no
  // single value is large.
  NodeHolder top = Types().Create(*BuiltinTypeAtom(BuiltinKind::kDir));
  NodeHolder inner = Types().Create(*BuiltinTypeAtom(BuiltinKind::kDir));
  const std::string text(1000, 't');
  for (int i = 0; i < 300; ++i) {
    PositionHolder at = inner->OpenPosition(nullptr);
    AtomRef name(NewFreeAtom(("s" + std::to_string(i)).c_str()));
    EXPECT_EQ(at->Insert(name.Get(), NewStringNode(text.c_str()), false), 0);
  }
  PositionHolder at = top->OpenPosition(nullptr);
  AtomRef name(NewFreeAtom("inner"));
  // The move hands the filled dir over to the tree, so all its children are inserted before this
  // point.
  EXPECT_EQ(at->Insert(name.Get(), std::move(inner), false), 0);
  return top;
}

// A memory stream whose writes from the `short_from`th on take one byte
// less than they were given.
struct ShortWrites {
  MemoryStream mem;
  int writes = 0;
  int short_from = 0;
  static int32_t Callback(int32_t kind, Veltra_StreamRequest* r) {
    auto* self = static_cast<ShortWrites*>(r->user);
    // The memory callback expects its own object as the user value, so it is swapped in for the
    // call and put back afterwards; otherwise the next call would cast the wrong object.
    r->user = &self->mem;
    int32_t answer = MemoryStream::Callback(kind, r);
    r->user = self;
    // Only writes are counted, and the memory stream has already dealt with the full request; just
    // the reported count shrinks. With short_from 2 the first write reports its full count and the
    // second one byte less.
    if (kind == 2 && ++self->writes >= self->short_from) r->count -= 1;
    return answer;
  }
};

TEST_F(StreamIoTest, FailuresToPatchARecordLengthGiveCode11) {
  NodeHolder node = DirWithALongRecord();
  MemoryStream good;
  SaveStream(*node, nullptr, nullptr, &MemoryStream::Callback, &good);
  ASSERT_TRUE(std::any_of(good.calls.begin(), good.calls.end(), [](const StreamCall& c) { return c.kind == 3; }))
      << "the record's length is patched through a seek";
  // Saving left the position behind the data, so it is rewound before the same stream is read.
  good.position = 0;
  std::string format;
  NodeHolder loaded = LoadStream(nullptr, &MemoryStream::Callback, &good, format);
  EXPECT_EQ(SaveAlone(*loaded), good.bytes);

  MemoryStream no_seek;
  no_seek.no_seek = true;
  EXPECT_EQ(CodeOf([&] { SaveStream(*node, nullptr, nullptr, &MemoryStream::Callback, &no_seek); }),
            kErrWriteStream)
      << "a refused seek";
  // Moving the first short write along the sequence makes different writes fail, and each must end
  // in the same code. The writer is new in each round because its write count carries over between
  // calls.
  for (int short_from : {1, 2, 3}) {
    ShortWrites writer;
    writer.short_from = short_from;
    EXPECT_EQ(CodeOf([&] { SaveStream(*node, nullptr, nullptr, &ShortWrites::Callback, &writer); }),
              kErrWriteStream)
        << "short from write " << short_from;
  }
}

TEST_F(StreamIoTest, FailuresMapToTheirCodes) {
  NodeHolder node = NewIntNode(9);
  Bytes good = SaveAlone(*node);
  std::string format;
  struct Case {
    const char* what;
    std::function<void()> work;
    int32_t code;
  };
  // The cases run later, in the loop below, and capture the node, the good bytes and the format by
  // reference, so these must outlive the table.
  const Case cases[] = {
      {"missing file", [&] { LoadStream("Z:\\no\\such\\dir\\file.bin", nullptr, nullptr, format); },
       kErrOpenStream},
      {"file that cannot be made", [&] { SaveStream(*node, nullptr, "Z:\\no\\such\\dir\\f", nullptr, nullptr); },
       kErrOpenStream},
      {"data ends early",
       [&] {
         // One byte less than a valid stream: the header is intact and the data runs out at the
         // very end.
         MemoryStream mem(Bytes(good.begin(), good.end() - 1));
         LoadStream(nullptr, &MemoryStream::Callback, &mem, format);
       },
       kErrReadStream},
      {"read refused",
       [&] {
         MemoryStream mem(good);
         mem.refuse_from = 1;
         LoadStream(nullptr, &MemoryStream::Callback, &mem, format);
       },
       kErrReadStream},
      {"bad header",
       [&] {
         // The bytes arrive without trouble but are not accepted as a header, so the code is the
         // one for a bad stream and not the one for a failed read.
         MemoryStream mem(ByteWriter().Raw("Korval").U32(2).U32(1).bytes());
         LoadStream(nullptr, &MemoryStream::Callback, &mem, format);
       },
       kErrBadStream},
      {"no callback to load from", [&] { LoadStream(nullptr, nullptr, nullptr, format); }, kErrReadStream},
      {"no callback to save to", [&] { SaveStream(*node, nullptr, nullptr, nullptr, nullptr); }, kErrWriteStream},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.work), c.code) << c.what;
}

TEST_F(StreamIoTest, FileLoadBoundsCountsByTheFileSize) {
  // A string whose count claims far more than the file holds.
  Bytes bytes = ByteWriter().Header("string").U32(0x7FFFFFF0u).Fill(10, 's').bytes();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // load opens it.
  std::ofstream(file_, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  std::string format;
  // The count claims 2147483632 bytes where 10 follow, and the load must end as a failed read.
  EXPECT_EQ(CodeOf([&] { LoadStream(file_.c_str(), nullptr, nullptr, format); }), kErrReadStream);
}

}  // namespace
}  // namespace database
