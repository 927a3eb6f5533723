/*
 * Runs a real driver, registered through the exported allocation call, against callbacks that
 * write down what they receive. The callbacks reach the current test's Recorder through one global
 * pointer, which the fixture sets before it registers the driver. Nodes come straight from the
 * driver's factory, and value requests are built by hand, so failures arrive as exceptions whose
 * internal codes can be compared. Each test then checks the order of the callbacks, the handle
 * contents, the driver's node count or the bytes in a memory stream.
 */
#include "drivers/driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/root.h"
#include "streams/stream_persistent.h"
#include "values/value_request.h"
#include "veltra/testing/memory_stream.h"
#include "veltra/veltra.h"

namespace database {
namespace {

using veltra_test::MemoryStream;

// What the callbacks saw, in order: "make", "copy", "destroy", "write:<type>",
// "read:<type>", "load", "save".
struct Recorder {
  std::vector<std::string> calls;
  // Copies of the records, since a handle lives only for the length of its callback. Make and
  // destroy alone add to this list, so after one make and one copy the copy's handle is at index
  // 1.
  std::vector<T_DriverHandle> handles;
  std::vector<T_DriverHandle> sources;
  // An answer of 0 makes the callback refuse; an error of 0 leaves the last error as it was. The
  // two are set separately, so a refusal without a code can be tested too.
  int make_answer = 1;
  int make_error = 0;
  int value_answer = 1;
  int value_error = 0;
  void* data = nullptr;
  int size = 0;
};
// The callbacks are plain functions without an argument of the test's own, so they find the
// recorder here.
Recorder* g_rec = nullptr;

T_DriverHandle& H(Veltra_DriverHandle h) { return *reinterpret_cast<T_DriverHandle*>(h); }
// A type handle is the address of a cell that holds the atom, hence the two steps to reach the
// text.
std::string TypeText(Veltra_Type type) { return (*reinterpret_cast<T_NameAtom**>(type))->Text(); }

// An accepted node gets 0x5A in the first 8 bytes of its user area, the same 8 bytes that Save
// writes and Load fills. An error is set before the answer is returned, because the driver reads
// the last error as soon as it sees a 0.
int Make(Veltra_DriverHandle h, Veltra_DriverHandle source) {
  g_rec->calls.push_back(source ? "copy" : "make");
  g_rec->handles.push_back(H(h));
  if (source) g_rec->sources.push_back(H(source));
  if (g_rec->make_answer) std::memset(H(h).object, 0x5A, 8);
  if (g_rec->make_error) Veltra_SetError_hi(h, g_rec->make_error);
  return g_rec->make_answer;
}
int Destroy(Veltra_DriverHandle h) {
  g_rec->calls.push_back("destroy");
  g_rec->handles.push_back(H(h));
  return 0;  // not looked at
}
int Value(const char* what, Veltra_DriverHandle h, Veltra_Type type, void* data, int size) {
  g_rec->calls.push_back(std::string(what) + ":" + TypeText(type));
  g_rec->data = data;
  g_rec->size = size;
  if (g_rec->value_error) Veltra_SetError_hi(h, g_rec->value_error);
  return g_rec->value_answer;
}
int Write(Veltra_DriverHandle h, Veltra_Type type, void* data, int size) {
  return Value("write", h, type, data, size);
}
int Read(Veltra_DriverHandle h, Veltra_Type type, void* data, int size) {
  return Value("read", h, type, data, size);
}
// The read's own result is the answer, so a read that fails also refuses the load.
int Load(Veltra_DriverHandle h) {
  g_rec->calls.push_back("load");
  return Veltra_Read_hsi(h, H(h).object, 8);
}
int Save(Veltra_DriverHandle h) {
  g_rec->calls.push_back("save");
  return Veltra_Write_hsi(h, H(h).object, 8);
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Veltra_Init(), 1);
    g_rec = &rec_;
    // With no type handle the name is used. The 24 user bytes leave room for the 8 the callbacks
    // touch.
    driver_ = Veltra_AllocDriver_ysi6(nullptr, "test.value", 24, Make, Destroy, Write, Read, Load, Save);
    ASSERT_NE(driver_, nullptr);
  }
  // The recorder pointer is cleared last, because freeing the driver runs the destroy callback of
  // each node still alive. A test that has freed the driver itself sets driver_ to null, which the
  // free call answers with 0.
  void TearDown() override {
    Veltra_Free_d(driver_);
    Veltra_Cleanup();
    g_rec = nullptr;
  }
  T_Driver& Driver() { return *reinterpret_cast<T_Driver*>(driver_); }
  NodeHolder NewNode() { return Driver().Create(); }

  Recorder rec_;
  Veltra_Driver driver_ = nullptr;
};

void Request(T_Node& node, bool write, int32_t op, T_NameAtom* type, int32_t kind, void* payload) {
  T_RequestHeader header{op, AtomRef(type), kind};
  T_ValueRequest request{&header, payload};
  if (write) {
    node.WriteRequest(request);
  } else {
    node.ReadRequest(request);
  }
}

// Gives the internal code of a database error, or 0 when the work throws nothing. Exceptions of
// other types pass through to the test.
int32_t CodeOf(std::function<void()> work) {
  try {
    work();
  } catch (const error_type& e) {
    return e.code;
  }
  return 0;
}

TEST_F(DriverTest, MakeCountsTheNodeBeforeItsCallback) {
  NodeHolder node = NewNode();
  ASSERT_EQ(rec_.calls, (std::vector<std::string>{"make"}));
  EXPECT_EQ(rec_.handles[0].driver, &Driver());
  EXPECT_EQ(rec_.handles[0].node, node.get());
  // The stream fields are filled only around the load and save callbacks.
  EXPECT_EQ(rec_.handles[0].input, nullptr);
  EXPECT_EQ(rec_.handles[0].output, nullptr);
  EXPECT_EQ(Driver().NodeCount(), 1);
  EXPECT_STREQ(node->TypeAtom()->Text(), "test.value");
  EXPECT_FALSE(node->IsContainer());
  // Destroying the node runs the destroy callback first and takes the node off the driver's count
  // after it.
  node.reset();
  EXPECT_EQ(rec_.calls.back(), "destroy");
  EXPECT_EQ(Driver().NodeCount(), 0);
}

TEST_F(DriverTest, RefusedMakeCarriesTheCallersCode) {
  struct Case {
    int public_code;
    int32_t internal;
  };
  for (Case c : {Case{5, kErrNotEmpty}, Case{10, kErrBufferTooSmall}, Case{2, kErrGeneral},
                 Case{0, kErrNone}, Case{17, kErrDriver17}}) {
    // A fresh recorder each round, so that the list of calls holds this round's single "make".
    rec_ = Recorder();
    rec_.make_answer = 0;
    rec_.make_error = c.public_code;
    // The case with code 0 sets no error of its own, so the 2 left by the round before it could
    // otherwise be read as its answer.
    SetLastPublicError(0);
    EXPECT_EQ(CodeOf([&] { NewNode(); }), c.internal) << c.public_code;
    // A refused node is detached from the driver before the error is raised, so its destructor
    // finds no driver and calls nothing.
    EXPECT_EQ(rec_.calls, (std::vector<std::string>{"make"})) << "no destroy for a node never made";
    EXPECT_EQ(Driver().NodeCount(), 0);
  }
}

TEST_F(DriverTest, CloneHandsTheSourceToTheCallback) {
  NodeHolder node = NewNode();
  NodeHolder copy = node->Clone();
  ASSERT_TRUE(copy);
  ASSERT_EQ(rec_.calls, (std::vector<std::string>{"make", "copy"}));
  EXPECT_EQ(rec_.sources[0].node, node.get());
  // The source handle shows the original's own user area, while the copy has a separate one in its
  // own block.
  EXPECT_EQ(rec_.sources[0].object, rec_.handles[0].object);
  EXPECT_EQ(rec_.handles[1].node, copy.get());
  EXPECT_NE(rec_.handles[1].object, rec_.handles[0].object);
  EXPECT_EQ(Driver().NodeCount(), 2);
}

TEST_F(DriverTest, RequestsReachTheValueCallbacks) {
  NodeHolder node = NewNode();
  AtomRef custom(NewBoundAtom(Names().FindOrAdd("test.form")));
  char buffer[16] = {};
  T_DataBuffer data{buffer, 16};
  // With KindByType the payload is a T_DataBuffer, and its two fields reach the callback
  // unchanged.
  Request(*node, false, OpValue, custom.Get(), KindByType, &data);
  EXPECT_EQ(rec_.calls.back(), "read:test.form");
  EXPECT_EQ(rec_.data, buffer);
  EXPECT_EQ(rec_.size, 16);
  Request(*node, true, OpValue, custom.Get(), KindByType, &data);
  EXPECT_EQ(rec_.calls.back(), "write:test.form");
  int32_t number = 77;
  // The 4 bytes of the number are copied over the start of a zeroed T_DataBuffer, inside its data
  // field, so the size stays 0.
  Request(*node, false, OpValue, BuiltinTypeAtom(BuiltinKind::kInt), KindInt32, &number);
  EXPECT_EQ(rec_.calls.back(), "read:int");
  EXPECT_EQ(rec_.size, 0) << "a number payload is not read past its own bytes";

  size_t calls = rec_.calls.size();
  int32_t size = -1;
  Request(*node, false, OpSize, nullptr, KindByType, &size);
  EXPECT_EQ(size, 24);
  EXPECT_EQ(rec_.calls.size(), calls) << "the size read calls nothing";
  // Writes accept OpValue alone, and reads accept OpValue and OpSize; other operations raise
  // without a callback.
  EXPECT_EQ(CodeOf([&] { Request(*node, true, OpSize, nullptr, KindByType, &size); }), kErrNotSupported);
  EXPECT_EQ(CodeOf([&] { Request(*node, false, OpInsert, nullptr, KindByType, &data); }), kErrNotSupported);

  rec_.value_answer = 0;
  rec_.value_error = 10;
  EXPECT_EQ(CodeOf([&] { Request(*node, false, OpValue, custom.Get(), KindByType, &data); }),
            kErrBufferTooSmall);
}

TEST_F(DriverTest, FreedDriverLetsGoOfItsLiveNodes) {
  NodeHolder a = NewNode();
  NodeHolder b = NewNode();
  // Both nodes are still held here, so the destroy callbacks run from the driver's destructor and
  // not from the nodes'.
  EXPECT_EQ(Veltra_Free_d(driver_), 1);
  EXPECT_EQ(Veltra_LastError(), 0);
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"make", "make", "destroy", "destroy"}));
  // The nodes answer without reaching the freed driver.
  EXPECT_STREQ(a->TypeAtom()->Text(), "test.value");
  int32_t size = 0;
  EXPECT_EQ(CodeOf([&] { Request(*a, false, OpSize, nullptr, KindByType, &size); }), kErrNotSupported);
  // A copy needs the driver to make its block, so without one Clone gives null instead of raising.
  EXPECT_EQ(a->Clone(), nullptr);
  a.reset();
  b.reset();
  EXPECT_EQ(rec_.calls.size(), 4u) << "no second destroy";
  EXPECT_EQ(Veltra_Free_d(driver_), 0) << "already freed";
  EXPECT_EQ(Veltra_LastError(), 0);
  driver_ = nullptr;
}

TEST_F(DriverTest, StreamDataIsExactlyTheCallbackBytes) {
  NodeHolder node = NewNode();
  MemoryStream mem;
  {
    T_POStream out(&MemoryStream::Callback, &mem, nullptr);
    out.WriteStream(*node);
    // Flushed before the bytes are looked at, so that none are still waiting in the stream.
    out.Flush();
  }
  std::vector<uint8_t> tail(mem.bytes.end() - 8, mem.bytes.end());
  EXPECT_EQ(tail, std::vector<uint8_t>(8, 0x5A));
  // The sum is 40 bytes, of which the last 8 are what the save callback wrote.
  EXPECT_EQ(mem.bytes.size(), 14u + 4 + 10 + 4 + 8);
  mem.position = 0;
  T_PIStream in(&MemoryStream::Callback, &mem, Types(), *Root());
  NodeHolder loaded = in.ReadStream();
  EXPECT_EQ(rec_.calls.back(), "load");
  // The original and the loaded node are both alive, and both belong to the one registered driver.
  EXPECT_EQ(Driver().NodeCount(), 2);
}

TEST_F(DriverTest, RawBytesNeedTheStreamOfTheRunningCallback) {
  // This record was never entered as a live handle, so both calls refuse it with code 1 before
  // they look at its streams.
  T_DriverHandle handle = {&Driver(), nullptr, nullptr, nullptr, nullptr};
  char byte = 0;
  EXPECT_EQ(Veltra_Read_hsi(reinterpret_cast<Veltra_DriverHandle>(&handle), &byte, 1), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
  EXPECT_EQ(Veltra_Write_hsi(reinterpret_cast<Veltra_DriverHandle>(&handle), &byte, 1), 0);
  EXPECT_EQ(Veltra_LastError(), 1);
}

}  // namespace
}  // namespace database
