/*
 * Checks byte and integer vector values at two levels: through the request functions (checkout,
 * insert, overwrite, remove, find, resize, whole read and write) and directly on the array that
 * stores the elements. Most tests place a new node, send it requests through its position, and
 * read the value back to see what changed. The table-driven tests place new nodes for each row, so
 * no row depends on an earlier one. Refused requests are checked twice: for their error code, and
 * for a value that stayed as it was.
 */
#include "values/vector_nodes.h"

#include <cstring>
#include <string>
#include <vector>

#include "values/scalar_nodes.h"
#include "values/value_request.h"
#include "veltra/testing/value_test_support.h"

namespace database {
namespace {

using Bytes = std::vector<uint8_t>;

// Each byte equals its own index (up to 255), so a wrong offset shows directly in the bytes that
// come back.
Bytes Sequence(int n) {
  Bytes bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

// Reads the whole value with two requests: the size sets the buffer's length, then a checkout from
// 0 with count -1 fills it. The buffer has no spare room, so both requests must agree on the
// length.
Bytes Contents(T_Position& at) {
  Bytes bytes(static_cast<size_t>(ReadValueSize(at)));
  CheckoutVector(at, VectorType::kBin, 0, bytes.data(), -1);
  return bytes;
}

enum class RangeOp { kCheckout, kInsert, kOverwrite, kRemove };

// For a refused insert, overwrite or remove, expected holds the unchanged value; for a refused
// checkout it is left empty and not compared.
struct RangeCase {
  const char* what;
  RangeOp op;
  int32_t offset;
  int32_t count;
  Bytes data;  // insert and overwrite: the bytes (none: zeros)
  int32_t code;
  Bytes expected;  // checkout: the bytes copied; others: the value after
};

// A negative offset counts back from the end, with -1 meaning the end itself: on ten bytes, -3
// becomes 10 + 1 - 3 = 8, and -12 becomes -1, which is refused. A count of -1 means up to the end.
// Insert and overwrite may start at 10 but not at 11, and an overwrite that starts inside may run
// past the end and grow the value: 8 + 5 gives 13 bytes. Inserting or removing 0 elements succeeds
// even at offset 99 or 50.
TEST_F(ValueTest, RangesOnTenBytes) {
  const Bytes ten = Sequence(10);
  const RangeCase cases[] = {
      {"checkout at the end, none", RangeOp::kCheckout, -1, 0, {}, 0, {}},
      {"checkout the last two", RangeOp::kCheckout, 8, 2, {}, 0, {8, 9}},
      {"checkout one past the end", RangeOp::kCheckout, 8, 3, {}, kErrVectorRange, {}},
      {"checkout from 2 to the end", RangeOp::kCheckout, 2, -1, {}, 0, {2, 3, 4, 5, 6, 7, 8, 9}},
      {"checkout the last two from the end", RangeOp::kCheckout, -3, -1, {}, 0, {8, 9}},
      {"checkout starting past the end", RangeOp::kCheckout, 11, -1, {}, kErrVectorRange, {}},
      {"checkout before the start", RangeOp::kCheckout, -12, 1, {}, kErrVectorRange, {}},
      {"insert zeros at the end",
       RangeOp::kInsert,
       10,
       3,
       {},
       0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}},
      {"insert past the end", RangeOp::kInsert, 11, 3, {}, kErrVectorRange, ten},
      {"insert at -1 appends",
       RangeOp::kInsert,
       -1,
       2,
       {0xAA, 0xBB},
       0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xBB}},
      {"insert in front", RangeOp::kInsert, 0, 1, {0xCC}, 0, {0xCC, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"insert nothing", RangeOp::kInsert, 99, 0, {}, 0, ten},
      {"overwrite growing past the end",
       RangeOp::kOverwrite,
       8,
       5,
       {1, 2, 3, 4, 5},
       0,
       {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5}},
      {"overwrite inside with zeros",
       RangeOp::kOverwrite,
       2,
       3,
       {},
       0,
       {0, 1, 0, 0, 0, 5, 6, 7, 8, 9}},
      {"overwrite past the end", RangeOp::kOverwrite, 11, 1, {7}, kErrVectorRange, ten},
      {"remove everything", RangeOp::kRemove, 0, -1, {}, 0, {}},
      {"remove the last element", RangeOp::kRemove, -2, 1, {}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"remove the middle", RangeOp::kRemove, 3, 4, {}, 0, {0, 1, 2, 7, 8, 9}},
      {"remove past the end", RangeOp::kRemove, 8, 3, {}, kErrVectorRange, ten},
      {"remove nothing", RangeOp::kRemove, 50, 0, {}, 0, ten},
  };
  int n = 0;
  for (const RangeCase& c : cases) {
    ++n;
    PositionHolder at = Place(NewBinNode(ten.data(), 10));
    // Null is what asks for zeros, so an empty list is turned into null explicitly; data() of an
    // empty vector need not be null.
    const void* data = c.data.empty() ? nullptr : c.data.data();
    // Sixteen bytes hold the longest checkout in the table, and the filler 0xEE occurs in no
    // expected result, so a byte that was not copied cannot pass for a copied one.
    Bytes out(16, 0xEE);
    const int32_t code = CodeOf([&] {
      switch (c.op) {
        case RangeOp::kCheckout:
          CheckoutVector(*at, VectorType::kBin, c.offset, out.data(), c.count);
          break;
        case RangeOp::kInsert:
          InsertVector(*at, VectorType::kBin, c.offset, data, c.count);
          break;
        case RangeOp::kOverwrite:
          OverwriteVector(*at, VectorType::kBin, c.offset, data, c.count);
          break;
        case RangeOp::kRemove:
          RemoveVector(*at, VectorType::kBin, c.offset, c.count);
          break;
      }
    });
    EXPECT_EQ(c.code, code) << c.what;
    if (c.op == RangeOp::kCheckout) {
      // Cut to the expected length, because the filler after the copied bytes would make the
      // vectors differ.
      out.resize(c.expected.size());
      if (code == 0) EXPECT_EQ(c.expected, out) << c.what;
      EXPECT_EQ(ten, Contents(*at)) << c.what;
    } else {
      EXPECT_EQ(c.expected, Contents(*at)) << c.what;
    }
  }
}

// Offsets, counts, sizes and find results are in elements, not bytes: four integers plus two
// inserted ones give size 6, although they take 24 bytes.
TEST_F(ValueTest, IntegerRangesCountInElements) {
  const int32_t values[] = {10, -20, 30, -40};
  PositionHolder at = Place(NewIntVecNode(values, 4));
  const int32_t more[] = {7, 8};
  InsertVector(*at, VectorType::kIntVec, 1, more, 2);
  int32_t out[6] = {};
  CheckoutVector(*at, VectorType::kIntVec, 0, out, -1);
  const int32_t expected[] = {10, 7, 8, -20, 30, -40};
  EXPECT_EQ(0, std::memcmp(expected, out, sizeof out));
  EXPECT_EQ(6, ReadValueSize(*at));

  const int32_t pattern[] = {30, -40};
  EXPECT_EQ(4, FindInVector(*at, VectorType::kIntVec, 0, -1, 1, pattern, 2));
  // Starting at 1 with step 2 tries elements 1, 3 and 5, so the match at 4 is stepped over.
  EXPECT_EQ(-1, FindInVector(*at, VectorType::kIntVec, 1, -1, 2, pattern, 2));

  // The other vector type's requests are refused by what they are.
  EXPECT_EQ(kErrReadType, CodeOf([&] { CheckoutVector(*at, VectorType::kBin, 0, out, 1); }));
  // A remove changes the value, so the mismatch answers the write code where the checkout above
  // answers the read code.
  EXPECT_EQ(kErrWriteType, CodeOf([&] { RemoveVector(*at, VectorType::kBin, 0, 1); }));
  EXPECT_EQ(6, ReadValueSize(*at));
  // Reading whole is refused for integers even though out has exactly the 24 bytes needed, and the
  // typed read below fails even when it names the value's own type.
  EXPECT_EQ(kErrNotSupported, CodeOf([&] { ReadBinValue(*at, out, sizeof out); }));
  EXPECT_EQ(kErrNotSupported,
            CodeOf([&] { ReadTypedValue(*at, BuiltinTypeAtom(BuiltinKind::kIntVec), out, 24); }));

  PositionHolder bytes = Place(NewBinNode("abc", 3));
  EXPECT_EQ(kErrReadType, CodeOf([&] { CheckoutVector(*bytes, VectorType::kIntVec, 0, out, 1); }));
  EXPECT_EQ(kErrWriteType, CodeOf([&] { InsertVector(*bytes, VectorType::kIntVec, 0, out, 1); }));
}

// The limit counts elements, so the same 0x400000 is accepted for both kinds, though the integers
// then take four times the memory. One more, or a negative size, is refused and leaves the three
// elements in place.
TEST_F(ValueTest, ResizeLimits) {
  const struct {
    int32_t from;
    int32_t to;
    int32_t code;
    int32_t size_after;
  } cases[] = {
      {3, 0x400000, 0, 0x400000},
      {3, 0x400001, kErrVectorRange, 3},
      {3, -1, kErrVectorRange, 3},
      {3, 6, 0, 6},
      {3, 1, 0, 1},
      {3, 0, 0, 0},
      {3, 3, 0, 3},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    const Bytes start = {0x11, 0x22, 0x33};
    // The node is built from c.from bytes of start, so from must not exceed start's three bytes.
    PositionHolder bin = Place(NewBinNode(start.data(), c.from));
    PositionHolder ints = Place(NewIntVecNode(nullptr, c.from));
    EXPECT_EQ(c.code, CodeOf([&] { ResizeValue(*bin, c.to); })) << c.to;
    EXPECT_EQ(c.code, CodeOf([&] { ResizeValue(*ints, c.to); })) << c.to;
    EXPECT_EQ(c.size_after, ReadValueSize(*bin)) << c.to;
    EXPECT_EQ(c.size_after, ReadValueSize(*ints)) << c.to;
    if (c.size_after > 0 && c.size_after <= 6) {
      Bytes expected = start;
      // Shrinking keeps the front and growing adds zeros: size 1 leaves 0x11, and size 6 gives
      // 0x11, 0x22, 0x33, 0, 0, 0.
      expected.resize(static_cast<size_t>(c.size_after), 0);
      EXPECT_EQ(expected, Contents(*bin)) << c.to;
    }
  }
}

// The search tries offset, offset + step and so on, and answers an index counted from the start of
// the value: {2, 3} from offset 2 is found at 4. With step 3 from 0, positions 0 and 3 are tried,
// so {3, 1, 2} at 2 is missed. Offset 6, the end, finds nothing without an error, but -1 is
// refused here, unlike in the range requests. Negative candidates search to the end; an empty
// pattern or a step below 1 is refused.
TEST_F(ValueTest, FindAtSteps) {
  const Bytes bytes = {1, 2, 3, 1, 2, 3};
  const struct {
    Bytes pattern;
    int32_t offset;
    int32_t candidates;
    int32_t step;
    int32_t code;
    int32_t result;
  } cases[] = {
      {{2, 3}, 0, -1, 1, 0, 1},
      {{2, 3}, 2, -1, 1, 0, 4},
      {{2, 3}, 1, -1, 3, 0, 1},
      {{3, 1, 2}, 0, -1, 3, 0, -1},
      {{3, 1, 2}, 2, -1, 1, 0, 2},
      {{2, 3}, 0, 0, 1, 0, -1},
      {{2, 3}, 2, 1, 1, 0, -1},
      {{3}, 0, -1, 1, 0, 2},
      {{3}, 6, -1, 1, 0, -1},
      {{2, 3}, 0, -1, 0, kErrVectorRange, -1},
      {{2, 3}, 0, -1, -2, kErrVectorRange, -1},
      {{}, 0, -1, 1, kErrVectorRange, -1},
      {{2, 3}, -1, -1, 1, kErrVectorRange, -1},
      {{2, 3}, 0, 8, 1, kErrVectorRange, -1},
      {{2, 3}, 0, -5, 1, 0, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    PositionHolder at = Place(NewBinNode(bytes.data(), 6));
    // No search answers -7; it remains when the call is refused, and the result is then not
    // compared.
    int32_t result = -7;
    const int32_t code = CodeOf([&] {
      result = FindInVector(*at, VectorType::kBin, c.offset, c.candidates, c.step, c.pattern.data(),
                            static_cast<int32_t>(c.pattern.size()));
    });
    EXPECT_EQ(c.code, code) << c.offset << "/" << c.candidates << "/" << c.step;
    if (code == 0) EXPECT_EQ(c.result, result) << c.offset << "/" << c.candidates << "/" << c.step;
  }
}

TEST_F(ValueTest, WholeBytes) {
  PositionHolder at = Place(NewBinNode("wxyz", 4));
  uint8_t buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  // A buffer that is too small is refused before anything is copied, so its first byte keeps the
  // filler. A larger one is accepted, and the bytes after the value stay untouched.
  EXPECT_EQ(kErrBufferTooSmall, CodeOf([&] { ReadBinValue(*at, buffer, 3); }));
  EXPECT_EQ(0xEE, buffer[0]);
  ReadBinValue(*at, buffer, 8);
  EXPECT_EQ(0, std::memcmp(buffer, "wxyz", 4));
  EXPECT_EQ(0xEE, buffer[4]);

  // Null data writes zeros, and the new length replaces the old four bytes entirely.
  WriteBinValue(*at, nullptr, 3);
  EXPECT_EQ(Bytes({0, 0, 0}), Contents(*at));
  WriteBinValue(*at, "ab", 2);
  EXPECT_EQ(Bytes({'a', 'b'}), Contents(*at));
  WriteBinValue(*at, "ab", 0);
  EXPECT_EQ(0, ReadValueSize(*at));
  // A negative count empties the value just as 0 does, whereas making a new node with a negative
  // count is refused.
  WriteBinValue(*at, "ab", -4);
  EXPECT_EQ(0, ReadValueSize(*at));
  // An empty value reads into any buffer.
  ReadBinValue(*at, buffer, 0);

  EXPECT_EQ(kErrReadType, CodeOf([&] { ReadInt32Value(*at); }));
  EXPECT_EQ(kErrReadType, CodeOf([&] { ReadTextValue(*at, reinterpret_cast<char*>(buffer), 8); }));
}

TEST_F(ValueTest, VectorNodesMadeAndCloned) {
  const int32_t values[] = {5, 6};
  NodeHolder ints = NewIntVecNode(values, 2);
  NodeHolder zeros = NewBinNode(nullptr, 3);
  NodeHolder empty = NewBinNode("x", 0);
  // No value has a negative count: refused, not made empty.
  EXPECT_EQ(kErrVectorRange, CodeOf([] { NewBinNode("x", -2); }));
  // The node's constructor would turn a negative count into an empty array, so the refusal has to
  // come from the New functions.
  EXPECT_EQ(kErrVectorRange, CodeOf([] { NewIntVecNode(nullptr, -1); }));
  PositionHolder a = Place(ints->Clone());
  PositionHolder b = Place(zeros->Clone());
  // An empty array has no block, so this clone is built from null data and count 0 and must come
  // out empty too.
  PositionHolder c = Place(empty->Clone());
  int32_t out[2] = {};
  CheckoutVector(*a, VectorType::kIntVec, 0, out, 2);
  EXPECT_EQ(5, out[0]);
  EXPECT_EQ(6, out[1]);
  EXPECT_EQ(Bytes({0, 0, 0}), Contents(*b));
  EXPECT_EQ(0, ReadValueSize(*c));
  EXPECT_EQ(BuiltinTypeAtom(BuiltinKind::kIntVec), ints->TypeAtom());
  EXPECT_EQ(BuiltinTypeAtom(BuiltinKind::kBin), zeros->TypeAtom());
}

// The storage holds exactly its elements: every change of length takes a new
// block, overwriting inside works in place, and a cleared array has no block.
TEST_F(ValueTest, ArraysHoldExactlyTheirElements) {
  T_ValueArray<int32_t> array;
  EXPECT_EQ(nullptr, array.Data());
  const int32_t values[] = {1, 2, 3};
  array.Insert(0, values, 3);
  const int32_t* block = array.Data();
  ASSERT_NE(nullptr, block);
  // Elements 1 and 2 are replaced within the count of 3, giving 1, 1, 2 in the same block.
  array.Overwrite(1, values, 2);
  EXPECT_EQ(block, array.Data());
  EXPECT_EQ(1, array.Data()[1]);
  // Starting at 2 and running to 4 passes the end, so the array grows by one to 1, 1, 0, 0.
  array.OverwriteZeros(2, 2);
  EXPECT_EQ(4, array.Count());
  EXPECT_EQ(0, array.Data()[3]);
  // Dropping the first element moves the rest down, leaving 1, 0, 0.
  array.Erase(0, 1);
  EXPECT_EQ(3, array.Count());
  EXPECT_EQ(1, array.Data()[0]);
  // A count of 0 changes nothing, and the insert accepts null data for it.
  array.Insert(1, nullptr, 0);
  array.Erase(0, 0);
  EXPECT_EQ(3, array.Count());
  array.Erase(0, 3);
  EXPECT_EQ(0, array.Count());
  EXPECT_EQ(nullptr, array.Data());
  array.Assign(nullptr, 2);
  EXPECT_EQ(2, array.Count());
  EXPECT_EQ(0, array.Data()[1]);
  array.Assign(values, 0);
  EXPECT_EQ(nullptr, array.Data());
}

}  // namespace
}  // namespace database
