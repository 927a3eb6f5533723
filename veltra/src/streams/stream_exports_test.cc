// The format type that the library root keeps from the last save or load,
// and what the save and load exports do when their stream callbacks change
// the tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/root.h"
#include "veltra/testing/fault_counting_fixture.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/stream_test_support.h"

namespace database {
namespace {

using StreamExportsTest = LibraryFixture;
using veltra_test::MemoryStream;

std::string RecordFormatType() {
  const AtomRef& format = Root()->Record().format_type;
  return format ? format->Text() : "(none)";
}

TEST_F(StreamExportsTest, RecordKeepsTheLastFormatType) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  MemoryStream saved;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", "b", &MemoryStream::Callback, &saved), 1);
  EXPECT_EQ(RecordFormatType(), "b");
  MemoryStream other;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, &MemoryStream::Callback, &other), 1);
  EXPECT_EQ(RecordFormatType(), "") << "a save without a name records the empty name it writes";

  // A refused load still records the name it read.
  saved.position = 0;
  EXPECT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/u", "a", &MemoryStream::Callback, &saved), 0);
  EXPECT_EQ(Veltra_LastError(), 4);
  EXPECT_EQ(RecordFormatType(), "b");
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), 0);
  // A stream that could not be read leaves the record as it was.
  MemoryStream cut(stream_test::Bytes(saved.bytes.begin(), saved.bytes.end() - 1));
  EXPECT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/u", nullptr, &MemoryStream::Callback, &cut), 0);
  EXPECT_EQ(RecordFormatType(), "b");
}

// Stream callbacks are callers' code. Whatever they do to the tree or to
// the handles of the call, the save and the load read nothing freed (the
// exports' guard sees no fault) and fail with a code where they cannot go
// on.
using StreamCallbackTest = FaultCountingFixture;

// A memory stream whose callback runs an action once, at its first request
// of one kind (3: a file save's progress reports come as that kind).
struct MeddlingStream {
  MemoryStream mem;
  int kind = 0;
  std::function<void()> action;

  static int Callback(int kind, Veltra_StreamRequest* request) {
    auto* self = static_cast<MeddlingStream*>(request->user);
    if (kind == self->kind && self->action) {
      std::function<void()> action = std::move(self->action);
      self->action = nullptr;
      action();
    }
    if (self->kind == 3 && kind == 3) return 1;  // a progress report only
    request->user = &self->mem;
    const int answer = MemoryStream::Callback(kind, request);
    request->user = self;
    return answer;
  }
};

TEST_F(StreamCallbackTest, ASaveFailsWhenItsCallbackChangesWhatItReads) {
  // Values of 60,000 bytes go into the buffer in pieces: the callback runs
  // in the middle of one, while the save still reads it.
  const std::vector<uint8_t> bytes(60000, 0x5A);
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string file = std::string(folder) + "veltra_callback_save.bin";
  struct Case {
    const char* what;
    int kind;
    std::function<void()> action;
  } cases[] = {
      {"the saved dir removed", 2, [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1); }},
      {"the value being sent removed", 2, [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t/b2", 0); }},
      {"the value being sent written anew", 2, [] { Veltra_WriteBin_tpssi(nullptr, nullptr, "/t/b2", "x", 1); }},
      {"a value not yet saved removed", 2, [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t/b4", 0); }},
      {"the saved dir removed by a progress report", 3, [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1); }},
  };
  for (Case& c : cases) {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
    for (const char* name : {"/t/b0", "/t/b1", "/t/b2", "/t/b3", "/t/b4"}) {
      ASSERT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, name, bytes.data(), int(bytes.size())), 1);
    }
    MeddlingStream stream;
    stream.kind = c.kind;
    stream.action = c.action;
    const int saved = c.kind == 3 ? Veltra_Save_tpsssav(nullptr, nullptr, "/t", file.c_str(), nullptr,
                                                        &MeddlingStream::Callback, &stream)
                                  : Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, &MeddlingStream::Callback,
                                                       &stream);
    EXPECT_EQ(saved, 0) << c.what;
    EXPECT_EQ(Veltra_LastError(), 1) << c.what;
    EXPECT_FALSE(stream.action) << c.what << ": the callback never ran";
    EXPECT_EQ(faults(), 0) << c.what;
    faults() = 0;
    Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1);
  }
  DeleteFileA(file.c_str());
}

// A callback that only reads lets the save go on.
TEST_F(StreamCallbackTest, ASaveGoesOnWhenItsCallbackOnlyReads) {
  const std::vector<uint8_t> bytes(60000, 0x5A);
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  for (const char* name : {"/t/b0", "/t/b1", "/t/b2"}) {
    ASSERT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, name, bytes.data(), int(bytes.size())), 1);
  }
  int size = 0;
  MeddlingStream stream;
  stream.kind = 2;
  stream.action = [&] { Veltra_ReadSize_tpsi(nullptr, nullptr, "/t/b1", &size); };
  EXPECT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, &MeddlingStream::Callback, &stream), 1);
  EXPECT_EQ(size, 60000);
}

TEST_F(StreamCallbackTest, ALoadGoesWhereItWasAskedOrFails) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/s"), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/s/v", 7), 1);
  MemoryStream saved;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/s", nullptr, &MemoryStream::Callback, &saved), 1);

  Veltra_Iterator at = nullptr;
  Veltra_Path path = nullptr;
  Veltra_Iterator decoy = nullptr;
  struct Case {
    const char* what;
    bool by_path;
    std::function<void()> action;
    int answer;
    int error;
    const char* made;  // where the loaded tree is then, or null
  } cases[] = {
      // The handle's record is taken by the next iterator, made elsewhere.
      {"the iterator freed", false,
       [&] {
         Veltra_Free_t(at);
         at = nullptr;
         decoy = Veltra_AllocIterator_tps(nullptr, nullptr, "/t/other");
       },
       1, 0, "/t/box/x/v"},
      {"the iterator's container removed", false, [] { Veltra_Remove_tpsi(nullptr, nullptr, "/t/box", 1); }, 0, 1,
       nullptr},
      {"the path freed", true,
       [&] {
         Veltra_Free_p(path);
         path = nullptr;
       },
       1, 0, "/t/box/x/v"},
  };
  for (Case& c : cases) {
    ASSERT_EQ(Veltra_MakeDirTree_tps(nullptr, nullptr, "/t/box"), 1);
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t/other"), 1);
    at = Veltra_AllocIterator_tps(nullptr, nullptr, "/t/box");
    path = Veltra_AllocPath_ps(nullptr, "/t/box/x");
    MeddlingStream stream;
    stream.mem.bytes = saved.bytes;
    stream.kind = 1;
    stream.action = c.action;
    const int loaded = c.by_path ? Veltra_Load_tpssav(nullptr, path, nullptr, nullptr, &MeddlingStream::Callback, &stream)
                                 : Veltra_Load_tpssav(at, nullptr, "x", nullptr, &MeddlingStream::Callback, &stream);
    EXPECT_EQ(loaded, c.answer) << c.what;
    EXPECT_EQ(Veltra_LastError(), c.error) << c.what;
    EXPECT_EQ(faults(), 0) << c.what;
    faults() = 0;
    if (c.made != nullptr) {
      int value = 0;
      EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, c.made, &value), 1) << c.what;
      EXPECT_EQ(value, 7) << c.what;
    }
    EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/t/other/x"), 0) << c.what;
    Veltra_Free_t(at);
    Veltra_Free_p(path);
    Veltra_Free_t(decoy);
    decoy = nullptr;
    Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1);
  }
}

}  // namespace
}  // namespace database
