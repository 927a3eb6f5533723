// Saving and loading trees through the exported interface: the stored bytes,
// the two backends, round trips of every kind, format types, unknown types
// and their handlers, and drivers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "veltra/testing/memory_stream.h"
#include "veltra/veltra.h"

namespace {

using veltra_test::MemoryStream;
using veltra_test::StreamCall;
using Bytes = std::vector<uint8_t>;

// Concatenates the parts in order; an empty part adds nothing. The expected streams below are
// built from nested calls, so a record's length can be taken from the size of an already joined
// part.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Numbers of the stream format are stored with the highest byte first, whatever the machine's own
// order: U32(9) gives 0, 0, 0, 9. The test drivers' own bytes differ, they go out in memory order.
Bytes U32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// A text is its byte count followed by the bytes, with no NUL: Text("a") is 0, 0, 0, 1, 'a', five
// bytes. An empty text is the four zero bytes of its count.
Bytes Text(const std::string& s) { return Join({U32(uint32_t(s.size())), Bytes(s.begin(), s.end())}); }
// Six signature bytes, two numbers and two texts. For "dir" with no format type that is 6 + 4 + 4
// + 7 + 4 = 25 bytes; the child count follows it.
Bytes Header(const std::string& type, const std::string& format) {
  return Join({Bytes{'K', 'o', 'r', 'v', 'a', 'l'}, U32(1), U32(1), Text(type), Text(format)});
}

// A stream of a "dir" holding links, each given by its name and stored parts.
Bytes LinksStream(const std::vector<std::pair<std::string, std::vector<std::string>>>& links) {
  Bytes bytes = Join({Header("dir", ""), U32(uint32_t(links.size()))});
  for (const auto& link : links) {
    // The record's data starts with the child's name, then the number of path parts and each part
    // as a text. For "self" leading to "/", "t" that is 8 + 4 + 5 + 5 = 22 bytes.
    Bytes data = Join({Text(link.first), U32(uint32_t(link.second.size()))});
    for (const std::string& part : link.second) data = Join({data, Text(part)});
    // The length stands between the type name and the data and counts the data alone, the child's
    // name included. A reader needs it to step over a record it cannot make.
    bytes = Join({bytes, Text("link"), U32(uint32_t(data.size())), data});
  }
  return bytes;
}

std::string TempFile(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // GetTempPathA ends the path with a backslash, so the name can follow directly.
  return std::string(dir) + name;
}

// A file that cannot be opened gives an empty vector, not a failure; comparing it with the
// expected bytes is what reports it.
Bytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const Bytes& bytes) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the library opens it. An older file of that name is truncated.
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Handlers and drivers go with the test that made them, also when an
// assertion ends it early (the library stays up between tests).
struct ScopedHandler {
  explicit ScopedHandler(Veltra_TypeHandler h) : handler(h) {}
  ~ScopedHandler() { Veltra_Free_r(handler); }
  Veltra_TypeHandler handler;
};
// The member stays open to the tests: one that frees the driver itself, to check the answer, sets
// it to null so that the destructor does not free the same handle again.
struct ScopedDriver {
  explicit ScopedDriver(Veltra_Driver d) : driver(d) {}
  ~ScopedDriver() { Veltra_Free_d(driver); }
  Veltra_Driver driver;
};
// Holds a type handle made from a name. The name need not belong to a registered type yet, which
// lets tests ask for types that do not exist.
struct ScopedType {
  explicit ScopedType(const char* name) : type(Veltra_AllocType_si(name, 0)) {}
  ~ScopedType() { Veltra_Free_y(type); }
  Veltra_Type type;
};

// Each test builds its tree at /t and loads it back at /u, the two places TearDown clears. A test
// that puts nodes elsewhere has to remove them itself, or the next test finds them.
class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Veltra_Init(), 1);
    file_ = TempFile("veltra_streams_test.bin");
  }
  // Runs after the test body's scoped drivers, handlers and types are gone. Nodes of a freed
  // driver can still be there and are removed here too; a place that was never made is no failure.
  void TearDown() override {
    Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1);
    Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
    DeleteFileA(file_.c_str());
    Veltra_Cleanup();
  }
  // A failed save is reported but does not end the test, since a function returning a value cannot
  // use ASSERT; the caller then gets whatever bytes went out before the failure.
  Bytes SaveToMemory(const char* at, const char* format = nullptr) {
    MemoryStream mem;
    EXPECT_EQ(Veltra_Save_tpssav(nullptr, nullptr, at, format, &MemoryStream::Callback, &mem), 1)
        << Veltra_LastError();
    return mem.bytes;
  }
  // Returns the library's answer unchecked, because many tests expect a refusal. No library call
  // follows the load, so the caller can still read its error with Veltra_LastError.
  int LoadFromMemory(const Bytes& bytes, const char* at, const char* format = nullptr) {
    MemoryStream mem(bytes);
    return Veltra_Load_tpssav(nullptr, nullptr, at, format, &MemoryStream::Callback, &mem);
  }

  std::string file_;
};

// ---------------------------------------------------------------------------
// Comparing two trees node by node through the interface.

std::string TypeName(Veltra_Iterator it) {
  Veltra_Type type = Veltra_AllocType_tps(it, nullptr, nullptr);
  char name[256] = "";
  if (type) Veltra_ReadString_ysi(type, name, sizeof name);
  Veltra_Free_y(type);
  return name;
}

// Turns a node's value into a text that can be compared, by the reader that fits its type. A
// driver type matches no branch: its result is size + 1 zero bytes, so just the sizes are compared
// and the tests check the drivers' numbers with DriverNumber.
std::string ValueText(Veltra_Iterator it, const std::string& type) {
  char buffer[64];
  if (type == "int") {
    int v = 0;
    Veltra_Read32Bit_tpsi(it, nullptr, nullptr, &v);
    return std::to_string(v);
  }
  if (type == "quad") {
    int64_t v = 0;
    Veltra_Read64Bit_tpsq(it, nullptr, nullptr, &v);
    return std::to_string(v);
  }
  if (type == "float") {
    double v = 0;
    Veltra_ReadFloat_tpsf(it, nullptr, nullptr, &v);
    // Seventeen significant digits tell any two different doubles apart, so a value changed in its
    // last bit by the round trip shows up in the text.
    snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
  }
  int size = 0;
  Veltra_ReadSize_tpsi(it, nullptr, nullptr, &size);
  // One byte more than the stored size leaves room for the NUL that ReadString adds. It stays in
  // the result, which does no harm as both sides carry it.
  std::string value(size_t(size) + 1, '\0');
  if (type == "string" || type == "type") {
    Veltra_ReadString_tpssi(it, nullptr, nullptr, &value[0], size + 1);
  } else if (type == "link") {
    // The path of a link is read into a fixed, zeroed buffer and not one of the reported size. The
    // whole buffer is compared, the zeros after the path included.
    value.resize(4096);
    EXPECT_EQ(Veltra_ReadLink_tpssi(it, nullptr, nullptr, &value[0], int(value.size())), 1);
  } else if (type == "bin") {
    Veltra_ReadBin_tpssi(it, nullptr, nullptr, &value[0], size);
  } else if (type == "intvec") {
    // The size of an int vector counts its numbers, not bytes: 300,000 numbers need 1,200,000
    // bytes here, plus the spare one.
    value.resize(size_t(size) * 4 + 1);
    Veltra_CheckoutInt_tpsisi(it, nullptr, nullptr, 0, reinterpret_cast<int*>(&value[0]), size);
  }
  return value;
}

// Walks two containers in step; every difference is a test failure.
void ExpectSameTree(Veltra_Iterator a, Veltra_Iterator b, const std::string& where) {
  // Both iterators stand on no child when they come in and are moved by the walk. Children are
  // paired by position, so the order is checked as well, and containers with nameless or equally
  // named children, where a lookup by name could not tell them apart, compare correctly.
  EXPECT_EQ(Veltra_GetMembers_tps(a, nullptr, nullptr), Veltra_GetMembers_tps(b, nullptr, nullptr)) << where;
  bool more_a = Veltra_Begin_t(a) != 0;
  bool more_b = Veltra_Begin_t(b) != 0;
  while (more_a && more_b) {
    char name_a[256] = "", name_b[256] = "";
    Veltra_ReadName_tpssi(a, nullptr, nullptr, name_a, sizeof name_a);
    Veltra_ReadName_tpssi(b, nullptr, nullptr, name_b, sizeof name_b);
    std::string here = where + "/" + name_a;
    EXPECT_STREQ(name_a, name_b) << here;
    std::string type = TypeName(a);
    EXPECT_EQ(type, TypeName(b)) << here;
    // A link is compared by its stored path even where it leads to a container. Entering it would
    // compare the target instead, and an absolute link in the copy leads to the same target as the
    // one in the original.
    if (Veltra_IsDir_tps(a, nullptr, nullptr) && type != "link") {
      // The iterators made inside the children are separate ones, so the recursion leaves a and b
      // on the current child and the walk can go on from there.
      Veltra_Iterator in_a = Veltra_AllocEnter_t(a);
      Veltra_Iterator in_b = Veltra_AllocEnter_t(b);
      ASSERT_NE(in_a, nullptr) << here;
      ASSERT_NE(in_b, nullptr) << here;
      ExpectSameTree(in_a, in_b, here);
      Veltra_Free_t(in_a);
      Veltra_Free_t(in_b);
    } else {
      EXPECT_EQ(ValueText(a, type), ValueText(b, type)) << here << " (" << type << ")";
    }
    more_a = Veltra_Next_t(a) != 0;
    more_b = Veltra_Next_t(b) != 0;
  }
  // The loop ends as soon as one side runs out; both must have done so together, or one tree has
  // children the other lacks.
  EXPECT_EQ(more_a, more_b) << where;
}

// The entry for tests, which give paths: it makes the two iterators the walk needs and frees them
// after it. A path that does not exist ends the comparison before the walk.
void ExpectSameTree(const char* a, const char* b) {
  Veltra_Iterator ia = Veltra_AllocIterator_tps(nullptr, nullptr, a);
  Veltra_Iterator ib = Veltra_AllocIterator_tps(nullptr, nullptr, b);
  ASSERT_NE(ia, nullptr) << a;
  ASSERT_NE(ib, nullptr) << b;
  ExpectSameTree(ia, ib, a);
  Veltra_Free_t(ia);
  Veltra_Free_t(ib);
}

// ---------------------------------------------------------------------------
// The stored bytes

TEST_F(StreamsTest, DirWithOneIntIsTheDocumentedBytes) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/a", 5), 1);
  // The record's length is 9: five bytes for the name "a" and four for the number. The whole
  // stream is 29 bytes of header, 4 of count and 20 of record, 53 in all.
  const Bytes expected =
      Join({Header("dir", "demo"), U32(1), Text("int"), U32(9), Text("a"), U32(5)});
  ASSERT_EQ(Veltra_Save_tpsss(nullptr, nullptr, "/t", file_.c_str(), "demo"), 1);
  EXPECT_EQ(ReadFile(file_), expected);

  MemoryStream mem;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", "demo", &MemoryStream::Callback, &mem), 1);
  EXPECT_EQ(mem.bytes, expected);
  // A call is noted as its kind, position and size; kind 2 is a write and kind 3 a seek. Here a
  // single write of 53 bytes at position 0 is expected.
  EXPECT_EQ(mem.calls, (std::vector<StreamCall>{{2, 0, int32_t(expected.size())}}))
      << "a stream that fits the buffer goes out in one write";

  ASSERT_EQ(Veltra_Load_tpsss(nullptr, nullptr, "/u", file_.c_str(), "demo"), 1);
  ExpectSameTree("/t", "/u");
  int value = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/u/a", &value), 1);
  EXPECT_EQ(value, 5);
}

TEST_F(StreamsTest, EmptyDirWithoutFormatTypeIs29Bytes) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  Bytes bytes = SaveToMemory("/t");
  EXPECT_EQ(bytes, Join({Header("dir", ""), U32(0)}));
  // 25 bytes of header with an empty format text, and four for a child count of zero.
  EXPECT_EQ(bytes.size(), 29u);
}

TEST_F(StreamsTest, LargeFirstRecordIsPatchedWithSeeks) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  // Too large for the stream's buffer, so the record's start has to go out before its length is
  // known; a smaller vector would go out in one write and no seek would happen.
  std::vector<char> big(200000, 'x');
  ASSERT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, "/t/big", big.data(), int(big.size())), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/z", 1), 1);
  MemoryStream mem;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, &MemoryStream::Callback, &mem), 1);
  const int32_t length_at = 29 + 7;  // header, count, type name "bin"
  // After the length field come the name "big" (7 bytes), the vector's own size (4) and its bytes:
  // 36 + 4 + 7 + 4 + 200,000 = 200,051.
  const int32_t record_end = length_at + 4 + 7 + 4 + 200000;
  // The first 51 bytes go out with a length still to be filled in, then the vector as one block.
  // The stream goes back to 36 to write the four length bytes, returns to 200,051 and ends with
  // the 20 bytes of the record "z". Without the second seek that record would overwrite the
  // vector.
  std::vector<StreamCall> expected = {{2, 0, length_at + 4 + 7 + 4},
                                      {2, length_at + 4 + 7 + 4, 200000},
                                      {3, length_at, 0},
                                      {2, length_at, 4},
                                      {3, record_end, 0},
                                      {2, record_end, 7 + 4 + 5 + 4}};
  EXPECT_EQ(mem.calls, expected);
  ASSERT_EQ(LoadFromMemory(mem.bytes, "/u"), 1);
  ExpectSameTree("/t", "/u");
}

// ---------------------------------------------------------------------------
// Round trips

int DriverMake(Veltra_DriverHandle h, Veltra_DriverHandle source) {
  auto* mine = static_cast<int32_t*>(Veltra_GetObject_h(h));
  *mine = source ? *static_cast<int32_t*>(Veltra_GetObject_h(source)) : 0;
  return 1;
}
int DriverDestroy(Veltra_DriverHandle) { return 1; }
// The driver's own form: "test.n" reads and writes its number.
int DriverWrite(Veltra_DriverHandle h, Veltra_Type type, void* data, int size) {
  // The comma expression sets the error on the node and then answers 0, which marks the callback
  // as failed. Another type name or a size other than four is refused, so the copy below cannot
  // run past the number.
  if (!Veltra_IsEqual_ys(type, "test.n") || size != 4) return Veltra_SetError_hi(h, 4), 0;
  std::memcpy(Veltra_GetObject_h(h), data, 4);
  return 1;
}
int DriverRead(Veltra_DriverHandle h, Veltra_Type type, void* data, int size) {
  if (!Veltra_IsEqual_ys(type, "test.n") || size != 4) return Veltra_SetError_hi(h, 4), 0;
  std::memcpy(data, Veltra_GetObject_h(h), 4);
  return 1;
}
// Load and save pass the object's four bytes as they lie in memory. Load must read as many bytes
// as save wrote, or the number comes back wrong.
int DriverLoad(Veltra_DriverHandle h) { return Veltra_Read_hsi(h, Veltra_GetObject_h(h), 4); }
int DriverSave(Veltra_DriverHandle h) { return Veltra_Write_hsi(h, Veltra_GetObject_h(h), 4); }

// A failed write ends this helper but not the calling test, which then fails again where it reads
// the number back.
void SetDriverNumber(const char* at, int32_t n) {
  ASSERT_EQ(Veltra_Write_tpsyssi(nullptr, nullptr, at, nullptr, "test.n", reinterpret_cast<char*>(&n), 4), 1);
}
int32_t DriverNumber(const char* at) {
  // Starts at -1, a number no test stores, so that a read which leaves the buffer alone is not
  // taken for a result.
  int32_t n = -1;
  EXPECT_EQ(Veltra_Read_tpsyssi(nullptr, nullptr, at, nullptr, "test.n", reinterpret_cast<char*>(&n), 4), 1) << at;
  return n;
}

TEST_F(StreamsTest, EveryKindRoundTrips) {
  // Both drivers share the same callbacks and differ in the kind of node: the second one's nodes
  // hold children besides their number, which makes the order of children and driver bytes in a
  // record matter.
  ScopedDriver value(Veltra_AllocDriver_ysi6(nullptr, "test.value", 4, DriverMake, DriverDestroy,
                                             DriverWrite, DriverRead, DriverLoad, DriverSave));
  ScopedDriver dir(Veltra_AllocDirDriver_ysi6(nullptr, "test.dir", 4, DriverMake, DriverDestroy,
                                              DriverWrite, DriverRead, DriverLoad, DriverSave));
  ASSERT_NE(value.driver, nullptr);
  ASSERT_NE(dir.driver, nullptr);
  // This text, the vector of 1,048,576 bytes and the 300,000 numbers are large enough to leave the
  // stream's buffer, while the other nodes stay small; both ways through the buffer are used in
  // one stream.
  std::string long_text(200000, 'q');
  std::vector<char> bin(1 << 20);
  for (size_t i = 0; i < bin.size(); ++i) bin[i] = char(i * 31);
  std::vector<int32_t> ints(300000);
  for (size_t i = 0; i < ints.size(); ++i) ints[i] = int32_t(i) * -7;

  // The top is a loaded "dir" that brings two links with it; saving it saves
  // the "dir" it mounts.
  ASSERT_EQ(LoadFromMemory(LinksStream({{"abs", {"/", "t", "int"}}, {"rel", {"nested", "deeper", "x"}}}), "/t"), 1);
  // Placed into the loaded "dir" under the name the link "abs" already leads to; a link may be
  // there before its target is.
  Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/int", -123456);
  Veltra_Make64Bit_tpsq(nullptr, nullptr, "/t/quad", -9000000000000LL);
  Veltra_MakeFloat_tpsf(nullptr, nullptr, "/t/float", 3.25e-7);
  Veltra_MakeString_tpss(nullptr, nullptr, "/t/string", "hello");
  Veltra_MakeString_tpss(nullptr, nullptr, "/t/long", long_text.c_str());
  Veltra_MakeString_tpss(nullptr, nullptr, "/t/empty", "");
  Veltra_MakeTypeString_tpsys(nullptr, nullptr, "/t/type", nullptr, "multiname");
  Veltra_MakeBin_tpssi(nullptr, nullptr, "/t/bin", bin.data(), int(bin.size()));
  Veltra_MakeBin_tpssi(nullptr, nullptr, "/t/nobin", nullptr, 0);
  Veltra_MakeIntVec_tpssi(nullptr, nullptr, "/t/ints", ints.data(), int(ints.size()));
  Veltra_MakeLink_tpsps(nullptr, nullptr, "/t/made_abs", nullptr, "/t/nested/deeper");
  Veltra_MakeLink_tpsps(nullptr, nullptr, "/t/made_rel", nullptr, "../t/anon/0");
  Veltra_MakeDir_tps(nullptr, nullptr, "/t/nested");
  Veltra_MakeDir_tps(nullptr, nullptr, "/t/nested/deeper");
  Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/nested/deeper/x", 42);
  Veltra_MakeAnonymous_tps(nullptr, nullptr, "/t/anon");
  // The name "." adds a child without a name. The string comes first and the directory second,
  // which is why the directory is addressed as 1 two lines below and the link above uses 0 for the
  // string.
  Veltra_MakeString_tpss(nullptr, nullptr, "/t/anon/.", "first");
  Veltra_MakeDir_tps(nullptr, nullptr, "/t/anon/.");
  Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/anon/1/inside", 1);
  Veltra_MakeMultiName_tps(nullptr, nullptr, "/t/multi");
  // A container of this kind takes the same name twice. Their numbers differ, so a load that swaps
  // or drops one of them is noticed by the walk.
  Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/multi/same", 1);
  Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/multi/same", 2);
  ScopedType value_type("test.value");
  ScopedType dir_type("test.dir");
  ASSERT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/t/dv", value_type.type), 1);
  SetDriverNumber("/t/dv", 1234);
  ASSERT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/t/dd", dir_type.type), 1);
  SetDriverNumber("/t/dd", 777);
  Veltra_MakeString_tpss(nullptr, nullptr, "/t/dd/child", "in a driver's dir");

  // The same tree goes through both backends. The first pass uses the memory callback, the second
  // a file.
  for (bool through_file : {false, true}) {
    SCOPED_TRACE(through_file ? "file" : "callback");
    if (through_file) {
      ASSERT_EQ(Veltra_Save_tpsss(nullptr, nullptr, "/t", file_.c_str(), "all"), 1);
      ASSERT_EQ(Veltra_Load_tpsss(nullptr, nullptr, "/u", file_.c_str(), "all"), 1) << Veltra_LastError();
    } else {
      ASSERT_EQ(LoadFromMemory(SaveToMemory("/t", "all"), "/u", "all"), 1) << Veltra_LastError();
    }
    ExpectSameTree("/t", "/u");
    EXPECT_EQ(DriverNumber("/u/dv"), 1234);
    EXPECT_EQ(DriverNumber("/u/dd"), 777);
    int size = 0;
    EXPECT_EQ(Veltra_ReadSize_tpsi(nullptr, nullptr, "/u/long", &size), 1);
    EXPECT_EQ(size, 200000) << "a string longer than the limit of names loads whole";
    int target = 0;
    // The relative link "rel" is stored as the parts nested, deeper, x. Read through /u it must
    // reach /u/nested/deeper/x, which holds 42.
    EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/u/rel", &target), 1) << "the link leads inside the loaded tree";
    EXPECT_EQ(target, 42);
    // The place has to be free for the second pass, since a load onto an existing node is refused.
    ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1), 1);
  }
  // The nodes go first, while their drivers can still be called to destroy them. Then the drivers
  // are freed by hand to check the answer, and the handles are cleared so that the destructors do
  // not repeat it.
  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1), 1);
  EXPECT_EQ(Veltra_Free_d(value.driver), 1);
  EXPECT_EQ(Veltra_Free_d(dir.driver), 1);
  value.driver = dir.driver = nullptr;
}

// ---------------------------------------------------------------------------
// Format types and places

TEST_F(StreamsTest, FormatTypeIsCheckedWhenExpected) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  Bytes bytes = SaveToMemory("/t", "project");
  struct Case {
    const char* expected;
    int result;
    int error;
  };
  // The stream says "project": the same name loads, another is refused with error 4, and with no
  // expected name the format type is not looked at. The result doubles as the answer of IsExists,
  // as a refused load leaves nothing behind.
  for (Case c : {Case{"project", 1, 0}, Case{"scene", 0, 4}, Case{nullptr, 1, 0}}) {
    EXPECT_EQ(LoadFromMemory(bytes, "/u", c.expected), c.result) << (c.expected ? c.expected : "none");
    // Read before the next library call, because a later call that succeeds sets the error back to
    // 0.
    EXPECT_EQ(Veltra_LastError(), c.error);
    EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), c.result);
    Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
  }
}

TEST_F(StreamsTest, CallbackAnsweringInPiecesLoadsALargeTree) {
  // A pipe or a decompressor answers a read with what it has: here 1,000
  // bytes at a time, also for the blocks read straight into a vector.
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  std::vector<uint8_t> big(1 << 20);
  // The term i * 31 alone repeats every 256 bytes, so a block put down a multiple of 256 bytes off
  // could go unnoticed. Adding i >> 12 shifts the pattern by one every 4,096 bytes: byte 0 is 0,
  // byte 4,096 is 1.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31 + (i >> 12));
  ASSERT_EQ(Veltra_SetBin_tpssi(nullptr, nullptr, "/t/big", big.data(), int(big.size())), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/after", 7), 1);
  MemoryStream mem(SaveToMemory("/t"));
  // LoadFromMemory cannot be used here, as the limit has to be set on the stream before the load
  // starts. With 1,000 bytes an answer the vector alone takes more than a thousand reads.
  mem.read_chunk = 1000;
  ASSERT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/u", nullptr, &MemoryStream::Callback, &mem), 1)
      << Veltra_LastError();
  ExpectSameTree("/t", "/u");
}

TEST_F(StreamsTest, HundredThousandNamedChildrenRoundTrip) {
  constexpr int kChildren = 100000;
  // The iterator stands inside the new directory, so the children are made by their bare names and
  // the path is not walked again for each of the 100,000.
  Veltra_Iterator t = Veltra_AllocMakeDir_tpsi(nullptr, nullptr, "/t", 1);
  ASSERT_NE(t, nullptr);
  char name[32];
  for (int i = 0; i < kChildren; ++i) {
    snprintf(name, sizeof name, "child%d", i);
    ASSERT_EQ(Veltra_Make32Bit_tpsi(t, nullptr, name, i), 1) << name;
  }
  // A name from the middle of the range is tried again: it must be found among all the others and
  // refused with error 7, and the child that has it keeps its value, 500.
  EXPECT_EQ(Veltra_Make32Bit_tpsi(t, nullptr, "child500", 0), 0) << "names stay unique";
  EXPECT_EQ(Veltra_LastError(), 7);
  Veltra_Free_t(t);
  ASSERT_EQ(LoadFromMemory(SaveToMemory("/t"), "/u"), 1) << Veltra_LastError();
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/u"), kChildren);
  for (int i : {0, 1, 4999, 77777, kChildren - 1}) {
    snprintf(name, sizeof name, "/u/child%d", i);
    int value = -1;
    EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, name, &value), 1) << name;
    EXPECT_EQ(value, i) << name;
  }
  // The order of the children is the order they were made in.
  Veltra_Iterator u = Veltra_AllocIterator_tps(nullptr, nullptr, "/u");
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(Veltra_Begin_t(u), 1);
  for (int i = 0; i < kChildren; ++i) {
    int value = -1;
    Veltra_Read32Bit_tpsi(u, nullptr, nullptr, &value);
    // Stops at the first wrong child; one shifted position would otherwise report every child
    // after it.
    if (value != i) {
      ADD_FAILURE() << "child " << i << " holds " << value;
      break;
    }
    Veltra_Next_t(u);
  }
  Veltra_Free_t(u);
}

TEST_F(StreamsTest, PlacesAndNodesThatRefuse) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/v", 1), 1);
  Bytes bytes = SaveToMemory("/t");
  EXPECT_EQ(LoadFromMemory(bytes, "/u"), 1);
  EXPECT_EQ(LoadFromMemory(bytes, "/u"), 0) << "the place is taken";
  EXPECT_EQ(Veltra_LastError(), 7);
  // The parent "/nowhere" does not exist and a load does not make it, so the answer is error 3 and
  // not the 7 of a taken place.
  EXPECT_EQ(LoadFromMemory(bytes, "/nowhere/u"), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  MemoryStream mem;
  EXPECT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t/v", nullptr, &MemoryStream::Callback, &mem), 0)
      << "a value node is not saved";
  EXPECT_EQ(Veltra_LastError(), 4);
  // The refusal comes before the callback is called at all, so a caller's stream is left
  // untouched.
  EXPECT_TRUE(mem.calls.empty());
  // Through a link the container it leads to is saved.
  ASSERT_EQ(LoadFromMemory(LinksStream({{"self", {"/", "t"}}}), "/t/links"), 1);
  EXPECT_EQ(SaveToMemory("/t/links/self"), SaveToMemory("/t"));
  // The loaded part stands at the place; its children are listed inside it.
  Veltra_Iterator it = Veltra_AllocIterator_tps(nullptr, nullptr, "/u");
  ASSERT_NE(it, nullptr);
  ASSERT_EQ(Veltra_Begin_t(it), 1);
  char name[16] = "";
  Veltra_ReadName_tpssi(it, nullptr, nullptr, name, sizeof name);
  EXPECT_STREQ(name, "v");
  Veltra_Free_t(it);
}

TEST_F(StreamsTest, FilesThatCannotBeUsed) {
  EXPECT_EQ(Veltra_Load_tpsss(nullptr, nullptr, "/u", "Z:\\no\\such\\file.bin", nullptr), 0);
  EXPECT_EQ(Veltra_LastError(), 3);
  // The number after the signature is 2 where Header writes 1. The stream also stops right there,
  // yet the answer is 4 and not the 1 of data that ends early: the number is refused before
  // anything further is read.
  WriteFile(file_, Join({Bytes{'K', 'o', 'r', 'v', 'a', 'l'}, U32(2), U32(1)}));
  EXPECT_EQ(Veltra_Load_tpsss(nullptr, nullptr, "/u", file_.c_str(), nullptr), 0);
  EXPECT_EQ(Veltra_LastError(), 4);
  // Three children are announced, but the first record ends after a length of 4 with no data
  // behind it. The check below that /u does not exist shows that the part already made is taken
  // away again.
  WriteFile(file_, Join({Header("dir", ""), U32(3), Text("int"), U32(4)}));
  EXPECT_EQ(Veltra_Load_tpsss(nullptr, nullptr, "/u", file_.c_str(), nullptr), 0);
  EXPECT_EQ(Veltra_LastError(), 1) << "the data ends early";
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), 0);
}

TEST_F(StreamsTest, ProgressOfAFileSave) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  // Small enough to stay in the stream's buffer together with its record, unlike the 200,000 bytes
  // of the seek test; the file is written in one transfer and progress is told once.
  std::vector<char> big(100000, 'p');
  Veltra_MakeBin_tpssi(nullptr, nullptr, "/t/b", big.data(), int(big.size()));
  MemoryStream progress;
  ASSERT_EQ(Veltra_Save_tpsssav(nullptr, nullptr, "/t", file_.c_str(), nullptr, &MemoryStream::Callback, &progress), 1);
  ASSERT_EQ(progress.calls.size(), 1u) << "one transfer of a stream that fits the buffer";
  // With a file name the callback moves no data. It is told the position reached, here the file's
  // 100,049 bytes, as a call of kind 3 with size 0, and gets the caller's own pointer.
  EXPECT_EQ(progress.calls[0], (StreamCall{3, int32_t(ReadFile(file_).size()), 0}));
  EXPECT_EQ(progress.users[0], &progress);
  // Without a file name the callback takes the stream itself.
  MemoryStream mem;
  ASSERT_EQ(Veltra_Save_tpsssav(nullptr, nullptr, "/t", nullptr, nullptr, &MemoryStream::Callback, &mem), 1);
  EXPECT_EQ(mem.bytes, ReadFile(file_));
  ASSERT_EQ(Veltra_Load_tpsssav(nullptr, nullptr, "/u", nullptr, nullptr, &MemoryStream::Callback, &mem), 0)
      << "the memory stream stands at its end";
  // The save left the position behind the last byte, and the load reads from where the stream
  // stands. Set back to the start, the same bytes load.
  mem.position = 0;
  ASSERT_EQ(Veltra_Load_tpsssav(nullptr, nullptr, "/u", nullptr, nullptr, &MemoryStream::Callback, &mem), 1);
}

// ---------------------------------------------------------------------------
// Unknown types

struct HandlerLog {
  std::vector<std::string> asked;
  int answer = 0;
  bool register_dir = false;
  Veltra_Driver registered = nullptr;  // the test frees it
};

int Handler(Veltra_TypeQuery query) {
  auto* log = static_cast<HandlerLog*>(Veltra_TypeHandlerArg(query));
  char name[64];
  if (!Veltra_TypeHandler_UnknownName_asi(query, name, sizeof name)) return 0;
  // Noted before any answer is chosen, so refused questions are in the list too, and a name asked
  // twice stands there twice.
  log->asked.push_back(name);
  if (log->register_dir) {
    // Registers a directory driver under the very name that was asked for; the answer 1 then tells
    // the library that the type can be had now. The handle is kept in the log, because the library
    // stays up and the type would be there for later tests.
    log->registered = Veltra_AllocDirDriver_ysi6(nullptr, name, 4, DriverMake, DriverDestroy, DriverWrite,
                                                 DriverRead, DriverLoad, DriverSave);
    return 1;
  }
  return log->answer;
}

TEST_F(StreamsTest, FormatTypeIsRefusedBeforeTheTreeIsRead) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* expected;
    int result;
    int error;
    std::vector<std::string> asked;  // of the unknown-type handler
  };
  const Case cases[] = {
      // Nothing is made: the handler is not asked for the saved type (it
      // never makes it available, so the expected format fails too).
      {"another format", Join({Header("plugin.doc", "b"), U32(0)}), "a", 0, 4, {}},
      {"the expected format", Join({Header("plugin.doc", "b"), U32(0)}), "b", 0, 4, {"plugin.doc"}},
      // Nothing is read: a tree cut after its child count is not noticed.
      {"another format, tree cut short", Join({Header("dir", "b"), U32(5)}), "a", 0, 4, {}},
      {"the expected format, tree cut short", Join({Header("dir", "b"), U32(5)}), "b", 0, 1, {}},
  };
  for (const Case& c : cases) {
    // A fresh log and handler for each case, so the names of one case do not count for the next.
    HandlerLog log;
    ScopedHandler handler(Veltra_AllocUnknownTypeHandler_a2(Handler, &log));
    EXPECT_EQ(LoadFromMemory(c.bytes, "/u", c.expected), c.result) << c.what;
    EXPECT_EQ(Veltra_LastError(), c.error) << c.what;
    EXPECT_EQ(log.asked, c.asked) << c.what;
    EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), c.result) << c.what;
    Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
  }
}

TEST_F(StreamsTest, UnknownChildRecordsAreSkipped) {
  HandlerLog log;
  ScopedHandler handler(Veltra_AllocUnknownTypeHandler_a2(Handler, &log));
  ASSERT_NE(handler.handler, nullptr);
  // Each record is 9 bytes long, so the one of unknown type is passed over by its length and "b"
  // is read from the right place. The load succeeds with two of the three children.
  Bytes bytes = Join({Header("dir", ""), U32(3),                      //
                      Text("int"), U32(9), Text("a"), U32(1),          //
                      Text("mystery"), U32(9), Text("m"), U32(0xEEEEEEEE),  //
                      Text("int"), U32(9), Text("b"), U32(2)});
  ASSERT_EQ(LoadFromMemory(bytes, "/u"), 1);
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/u"), 2);
  int b = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/u/b", &b), 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(log.asked, (std::vector<std::string>{"mystery", "mystery"})) << "asked when tested and when made";
  // A child that reads less than its record leaves the reader at the next one.
  Bytes short_child = Join({Header("dir", ""), U32(2), Text("int"), U32(13), Text("a"), U32(1), U32(99),
                            Text("int"), U32(9), Text("b"), U32(2)});
  Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
  ASSERT_EQ(LoadFromMemory(short_child, "/u"), 1);
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/u/b", &b), 1);
  EXPECT_EQ(b, 2);
}

TEST_F(StreamsTest, HandlerMakesAnUnknownSavedTypeAvailable) {
  // The driver keeps its number in memory order.
  Bytes bytes = Join({Header("plugin.doc", ""), U32(1), Text("int"), U32(9), Text("a"), U32(5), Bytes{0x41, 0x01, 0, 0}});
  EXPECT_EQ(LoadFromMemory(bytes, "/u"), 0);
  EXPECT_EQ(Veltra_LastError(), 4) << "no handler: the saved node cannot be made";
  HandlerLog log;
  log.register_dir = true;
  ScopedHandler handler(Veltra_AllocUnknownTypeHandler_a2(Handler, &log));
  // The result is kept and checked later: the driver registered during the load first gets its
  // scoped owner, so that a failing ASSERT cannot leave it behind.
  const int loaded = LoadFromMemory(bytes, "/u");
  // The library stays up between tests: the type goes with this one.
  ScopedDriver made(log.registered);
  ASSERT_EQ(loaded, 1) << Veltra_LastError();
  EXPECT_EQ(log.asked, std::vector<std::string>{"plugin.doc"});
  EXPECT_EQ(DriverNumber("/u"), 321) << "the driver's bytes follow the children";
  int a = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/u/a", &a), 1);
  EXPECT_EQ(a, 5);
  // Removed by hand while the driver is still registered, as it is freed at the end of this body,
  // before TearDown.
  EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1), 1);
}

TEST_F(StreamsTest, UnknownNameNeedsRoomForItsNul) {
  // Filled inside the handler and checked after the make has returned. The smaller buffer is part
  // of it so that its contents can be looked at then.
  struct Probe {
    int with4, error4, with3, error3;
    char buffer3[3];
  } probe = {};
  // Without captures the lambda converts to the plain function pointer the library takes; the
  // probe reaches it through the handler's argument.
  auto handler = [](Veltra_TypeQuery query) -> int {
    auto* p = static_cast<Probe*>(Veltra_TypeHandlerArg(query));
    char buffer4[4];
    p->with4 = Veltra_TypeHandler_UnknownName_asi(query, buffer4, 4);
    p->error4 = Veltra_LastError();
    // Copies the NUL too. The first byte is 'z' beforehand, so finding a zero there afterwards
    // shows that the refused call itself emptied the buffer.
    std::memcpy(p->buffer3, "zz", 3);
    p->with3 = Veltra_TypeHandler_UnknownName_asi(query, p->buffer3, 3);
    p->error3 = Veltra_LastError();
    return 0;
  };
  ScopedHandler h(Veltra_AllocUnknownTypeHandler_a2(handler, &probe));
  ScopedType abc("abc");
  EXPECT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/u", abc.type), 0);
  // The make reports its own error 12, not the 10 left by the last call inside the handler.
  EXPECT_EQ(Veltra_LastError(), 12);
  // "abc" needs four bytes with its NUL: a buffer of 4 is enough, one of 3 fails with error 10 and
  // not with a shortened name.
  EXPECT_EQ(probe.with4, 1);
  EXPECT_EQ(probe.error4, 0);
  EXPECT_EQ(probe.with3, 0);
  EXPECT_EQ(probe.error3, 10);
  EXPECT_EQ(probe.buffer3[0], '\0');
  // Freeing a null handler is accepted and, like other calls that succeed, clears the error left
  // by the make.
  Veltra_Free_r(nullptr);
  EXPECT_EQ(Veltra_LastError(), 0);
}

// A make callback that declines with error 5. No node comes to be, and the code tells a test
// whether this driver was the one asked.
int RefusingMake(Veltra_DriverHandle h, Veltra_DriverHandle) { return Veltra_SetError_hi(h, 5), 0; }

TEST_F(StreamsTest, MakeByType) {
  struct Case {
    const char* type;
    int result;
    int error;
  };
  // A driver under a built-in name serves only once the built-in kind is gone.
  ScopedDriver shadow(Veltra_AllocDirDriver_ysi6(nullptr, "dir", 4, RefusingMake, DriverDestroy, DriverWrite,
                                                 DriverRead, DriverLoad, DriverSave));
  ASSERT_NE(shadow.driver, nullptr);
  // If the driver registered above were used for "dir", the make would fail with its error 5; the
  // expected 1 and 0 show that the built-in kind goes first. Names that nothing can make give 12.
  const Case cases[] = {{"dir", 1, 0}, {"int", 1, 0}, {"part", 0, 12}, {"no.such.type", 0, 12}};
  for (const auto& c : cases) {
    ScopedType type(c.type);
    EXPECT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/u", type.type), c.result) << c.type;
    EXPECT_EQ(Veltra_LastError(), c.error) << c.type;
    EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), c.result) << c.type;
    Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
  }
}

// ---------------------------------------------------------------------------
// Drivers


TEST_F(StreamsTest, DriverFailuresCarryTheirCode) {
  // Held as a plain handle, because the answers to freeing it once and twice are part of the test.
  Veltra_Driver refusing = Veltra_AllocDriver_ysi6(nullptr, "test.refusing", 4, RefusingMake, DriverDestroy,
                                                   DriverWrite, DriverRead, DriverLoad, DriverSave);
  ScopedType type("test.refusing");
  EXPECT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/u", type.type), 0);
  EXPECT_EQ(Veltra_LastError(), 5);
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), 0);
  EXPECT_EQ(Veltra_Free_d(refusing), 1);
  // The second free answers 0 but sets no error, so a caller has to look at the answer and not at
  // Veltra_LastError.
  EXPECT_EQ(Veltra_Free_d(refusing), 0) << "already freed";
  EXPECT_EQ(Veltra_LastError(), 0);
}

TEST_F(StreamsTest, FreedDriverLeavesItsNodesAnsweringNotSupported) {
  Veltra_Driver driver = Veltra_AllocDriver_ysi6(nullptr, "test.gone", 16, DriverMake, DriverDestroy,
                                                 DriverWrite, DriverRead, DriverLoad, DriverSave);
  ScopedType type("test.gone");
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  ASSERT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/t/n", type.type), 1);
  int size = 0;
  EXPECT_EQ(Veltra_ReadSize_tpsi(nullptr, nullptr, "/t/n", &size), 1);
  // The size of a driver's node is the object size given at its registration, here 16, though the
  // callbacks use just the first four bytes.
  EXPECT_EQ(size, 16);
  EXPECT_EQ(Veltra_Free_d(driver), 1);
  // The node outlives its driver. Its place and type name remain, but what needs the driver now
  // fails with error 8.
  EXPECT_EQ(Veltra_ReadSize_tpsi(nullptr, nullptr, "/t/n", &size), 0);
  EXPECT_EQ(Veltra_LastError(), 8);
  EXPECT_EQ(Veltra_IsType_tpsy(nullptr, nullptr, "/t/n", type.type), 1) << "the node keeps its type name";
  // A save still works: the record keeps the type, without driver bytes.
  Bytes bytes = SaveToMemory("/t");
  // The length 5 covers the name "n" alone. With its driver there the record would also hold the
  // four bytes DriverSave writes.
  EXPECT_EQ(bytes, Join({Header("dir", ""), U32(1), Text("test.gone"), U32(5), Text("n")}));
  EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/t/n", 0), 1);
}

// Asked for an unknown type, frees the driver it was given and answers no.
int FreeingHandler(Veltra_TypeQuery query) {
  auto** driver = static_cast<Veltra_Driver*>(Veltra_TypeHandlerArg(query));
  // The argument is the address of the test's variable, so clearing it shows the test that the
  // handler ran. The check for null is needed because the library may ask for one name more than
  // once, when testing a record and when making it.
  if (*driver != nullptr) Veltra_Free_d(*driver);
  *driver = nullptr;
  return 0;
}

TEST_F(StreamsTest, ADriverFreedDuringALoadMakesNoMoreNodes) {
  Veltra_Driver driver = Veltra_AllocDriver_ysi6(nullptr, "test.once", 4, DriverMake, DriverDestroy,
                                                 DriverWrite, DriverRead, DriverLoad, DriverSave);
  ASSERT_NE(driver, nullptr);
  ScopedHandler handler(Veltra_AllocUnknownTypeHandler_a2(FreeingHandler, &driver));
  // The second record of the driver's type follows its removal.
  Bytes bytes = Join({Header("dir", ""), U32(4),                              //
                      Text("test.once"), U32(9), Text("a"), U32(1),           //
                      Text("mystery"), U32(9), Text("m"), U32(2),             //
                      Text("test.once"), U32(9), Text("b"), U32(3),           //
                      Text("int"), U32(9), Text("c"), U32(4)});
  // The load goes on and succeeds: "b" is skipped like any record whose type cannot be made, and
  // "c" after it is still read.
  ASSERT_EQ(LoadFromMemory(bytes, "/u"), 1) << Veltra_LastError();
  EXPECT_EQ(driver, nullptr);
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u/b"), 0);
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u/m"), 0);
  int c = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/u/c", &c), 1);
  EXPECT_EQ(c, 4);
}

// A save callback that opens an iterator on its own node in the middle of the save and writes the
// number of children it sees, as four bytes in memory order. Two children give 2, 0, 0, 0.
int IteratorInside(Veltra_DriverHandle h) {
  Veltra_Iterator it = Veltra_AllocIterator_h(h);
  if (!it) return 0;
  int members = Veltra_GetMembers_tps(it, nullptr, nullptr);
  Veltra_Free_t(it);
  return Veltra_Write_hsi(h, &members, 4);
}

// Writes 50,000 bytes and answers success whatever the write answered.
int CarelessSave(Veltra_DriverHandle h) {
  static const std::vector<char> bytes(50000, 'c');
  Veltra_Write_hsi(h, bytes.data(), int(bytes.size()));
  return 1;
}

// A memory stream that refuses its first write and takes every later one.
struct RefusesFirstWrite {
  MemoryStream mem;
  bool refused = false;
  static int Callback(int kind, Veltra_StreamRequest* r) {
    auto* self = static_cast<RefusesFirstWrite*>(r->user);
    // Kind 2 is a write; calls of other kinds go through and do not use up the one refusal. The
    // comma expression notes it and answers 0.
    if (kind == 2 && !self->refused) return self->refused = true, 0;
    // The memory stream's callback expects its own object as the user pointer, so it is swapped in
    // for the call and put back, leaving the library's request as it came.
    r->user = &self->mem;
    int answer = MemoryStream::Callback(kind, r);
    r->user = self;
    return answer;
  }
};

TEST_F(StreamsTest, AWriteFailureInsideADriversSaveFailsTheSave) {
  // The refused transfer is the buffer's while the driver's record is open
  // in it; the driver goes on as if its bytes went out, and the callback
  // takes everything after. The save still fails.
  ScopedDriver driver(Veltra_AllocDriver_ysi6(nullptr, "test.careless", 4, DriverMake, DriverDestroy,
                                              DriverWrite, DriverRead, DriverLoad, CarelessSave));
  ScopedType type("test.careless");
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  // These 100,000 bytes stay in the buffer, as in the progress test, so nothing has gone out when
  // the driver's 50,000 arrive and force the first transfer.
  std::vector<char> big(100000, 'b');
  ASSERT_EQ(Veltra_MakeBin_tpssi(nullptr, nullptr, "/t/a", big.data(), int(big.size())), 1);
  ASSERT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/t/d", type.type), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/z", 1), 1);
  RefusesFirstWrite writer;
  EXPECT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, &RefusesFirstWrite::Callback, &writer), 0);
  EXPECT_EQ(Veltra_LastError(), 1) << "a failed write";
  EXPECT_TRUE(writer.refused);
}

TEST_F(StreamsTest, DirectoryDriverSavesChildrenThenItsBytes) {
  ScopedDriver driver(Veltra_AllocDirDriver_ysi6(nullptr, "test.folder", 4, DriverMake, DriverDestroy,
                                                 DriverWrite, DriverRead, DriverLoad, IteratorInside));
  ScopedType type("test.folder");
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  ASSERT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/t/f", type.type), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/f/x", 3), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/t/f/y", 4), 1);
  Bytes bytes = SaveToMemory("/t");
  // The count, two records of 20 bytes each and the driver's four: 48 bytes. With the five of the
  // name "f" the record's length is 53.
  Bytes record_data = Join({U32(2), Text("int"), U32(9), Text("x"), U32(3), Text("int"), U32(9), Text("y"),
                            U32(4), Bytes{2, 0, 0, 0}});
  EXPECT_EQ(bytes, Join({Header("dir", ""), U32(1), Text("test.folder"), U32(5 + uint32_t(record_data.size())),
                         Text("f"), record_data}));
  ASSERT_EQ(LoadFromMemory(bytes, "/u"), 1);
  EXPECT_EQ(DriverNumber("/u/f"), 2) << "its load read the bytes after the children";
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/u/f"), 2);
  // A copy is made by the driver from its source; its children come from the
  // copy operation (sub-containers only with a recursive copy).
  SetDriverNumber("/t/f", 55);
  // Added after the save above, whose expected bytes hold the two numbers alone. The source now
  // has three children: the flat copy takes x and y, the recursive one takes "sub" as well.
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t/f/sub"), 1);
  ASSERT_EQ(Veltra_Copy_tpstpsiii(nullptr, nullptr, "/t/f", nullptr, nullptr, "/t/flat", 0, 0, 0), 1);
  ASSERT_EQ(Veltra_Copy_tpstpsiii(nullptr, nullptr, "/t/f", nullptr, nullptr, "/t/deep", 0, 0, 1), 1);
  EXPECT_EQ(DriverNumber("/t/flat"), 55);
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/t/flat"), 2);
  EXPECT_EQ(Veltra_GetMembers_tps(nullptr, nullptr, "/t/deep"), 3);
  // Done here and not left to TearDown, which runs after the scoped driver is freed; the nodes are
  // destroyed while their driver can still be called.
  Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
  Veltra_Remove_tpsi(nullptr, nullptr, "/t", 1);
}

}  // namespace
