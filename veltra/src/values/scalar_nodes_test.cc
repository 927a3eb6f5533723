/*
 * Pins down how the scalar node kinds convert, size, copy and refuse values, with a few vector
 * nodes for sizes and refusals. Most tests walk a table: a lambda makes a fresh node for the row,
 * Place gives a position on it, and a request runs at that position. CodeOf turns the outcome into
 * a code, 0 for success, that is compared with the row. The by-type test and the inline border
 * test instead keep their nodes from step to step, so there each step relies on the values the
 * earlier ones left.
 */
#include "values/scalar_nodes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "values/value_request.h"
#include "values/vector_nodes.h"
#include "veltra/testing/value_test_support.h"

namespace database {
namespace {

// The form a read asks for, independent of the kind of the node: kText on an int node asks for its
// digits.
enum class Form { kInt32, kInt64, kDouble, kText };

// Reads the value in the form; the answer as text for the table ("%lld" for
// integers, "%.17g" for doubles, the text itself).
std::string ReadAs(T_Position& at, Form form, int32_t* code, int32_t text_size = 400) {
  // Each branch assigns the answer only after its read has returned, so a refused read leaves it
  // empty and only the code tells what happened.
  std::string answer;
  *code = CodeOf([&] {
    char text[64];
    switch (form) {
      case Form::kInt32:
        std::snprintf(text, sizeof text, "%d", ReadInt32Value(at));
        answer = text;
        break;
      case Form::kInt64:
        // The cast makes the argument match "%lld" on platforms where int64_t is long.
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(ReadInt64Value(at)));
        answer = text;
        break;
      case Form::kDouble:
        std::snprintf(text, sizeof text, "%.17g", ReadDoubleValue(at));
        answer = text;
        break;
      case Form::kText: {
        // The '#' filling means that the terminator must come from the read itself. c_str() then
        // cuts the answer at that terminator, so the rest of the filling does not reach the
        // comparison. The default 400 leaves room for the longest double, which has 309 integer
        // digits.
        std::string buffer(static_cast<size_t>(text_size), '#');
        ReadTextValue(at, &buffer[0], text_size);
        answer = buffer.c_str();
        break;
      }
    }
  });
  return answer;
}

// Uses the same format as the kDouble branch of ReadAs, so equal doubles give equal texts.
// Seventeen significant digits are enough to tell any two different finite doubles apart.
std::string Printed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Lives at namespace scope because the lambdas in the tables become plain function pointers and so
// cannot capture a local.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One read: the node to make, the form to ask for and what must come back. When code is not 0,
// expected is not compared and the rows leave it empty.
struct ReadCase {
  const char* what;
  NodeHolder (*make)();
  Form form;
  int32_t code;
  std::string expected;
};

// The rows differ in how they treat a value that does not fit. A quad read as 32 bits keeps its
// low half, so 2^32+1 gives 1, while a double out of range or NaN gives the most negative integer.
// 2147483647.9 still fits, because truncation brings it to 2147483647. 2^53+1 has no double of its
// own and reads as 2^53. 1e40 is not exact in binary either, yet its text must show zeros after
// the leading 1.
TEST_F(ValueTest, ReadsConvertBetweenTheScalarForms) {
  const ReadCase cases[] = {
      {"int -5 as 64 bits", [] { return NewIntNode(-5); }, Form::kInt64, 0, "-5"},
      {"int -5 as double", [] { return NewIntNode(-5); }, Form::kDouble, 0, Printed(-5.0)},
      {"int -5 as text", [] { return NewIntNode(-5); }, Form::kText, 0, "-5"},
      {"int max as text", [] { return NewIntNode(INT32_MAX); }, Form::kText, 0, "2147483647"},
      {"quad 2^32+1 as 32 bits", [] { return NewQuadNode(4294967297LL); }, Form::kInt32, 0, "1"},
      {"quad 2^32+1 as text", [] { return NewQuadNode(4294967297LL); }, Form::kText, 0,
       "4294967297"},
      {"quad min as text", [] { return NewQuadNode(INT64_MIN); }, Form::kText, 0,
       "-9223372036854775808"},
      {"quad 2^53+1 as double", [] { return NewQuadNode(9007199254740993LL); }, Form::kDouble, 0,
       Printed(9007199254740992.0)},
      {"float 2.5 as text", [] { return NewFloatNode(2.5); }, Form::kText, 0, "2.5"},
      {"float 2.0 as text", [] { return NewFloatNode(2.0); }, Form::kText, 0, "2"},
      {"float -0.25 as text", [] { return NewFloatNode(-0.25); }, Form::kText, 0, "-0.25"},
      {"float 1e40 as text: every integer digit", [] { return NewFloatNode(1e40); }, Form::kText, 0,
       "1" + std::string(40, '0')},
      {"float 3.99 as 32 bits", [] { return NewFloatNode(3.99); }, Form::kInt32, 0, "3"},
      {"float -3.99 as 32 bits", [] { return NewFloatNode(-3.99); }, Form::kInt32, 0, "-3"},
      {"float 1e10 as 32 bits saturates", [] { return NewFloatNode(1e10); }, Form::kInt32, 0,
       "-2147483648"},
      {"float -1e10 as 32 bits", [] { return NewFloatNode(-1e10); }, Form::kInt32, 0,
       "-2147483648"},
      {"float 2147483647.9 as 32 bits", [] { return NewFloatNode(2147483647.9); }, Form::kInt32, 0,
       "2147483647"},
      {"float NaN as 32 bits", [] { return NewFloatNode(kNaN); }, Form::kInt32, 0, "-2147483648"},
      {"float 1e10 as 64 bits", [] { return NewFloatNode(1e10); }, Form::kInt64, 0, "10000000000"},
      {"float 1e19 as 64 bits saturates", [] { return NewFloatNode(1e19); }, Form::kInt64, 0,
       "-9223372036854775808"},
      {"float -2^63 as 64 bits fits", [] { return NewFloatNode(-9223372036854775808.0); },
       Form::kInt64, 0, "-9223372036854775808"},
      {"string 42 as 32 bits", [] { return NewStringNode("42"); }, Form::kInt32, 0, "42"},
      {"empty string as 32 bits", [] { return NewStringNode(""); }, Form::kInt32, 0, "0"},
      {"string without text as 32 bits", [] { return NewStringNode(nullptr); }, Form::kInt32, 0,
       "0"},
      {"string without text as text", [] { return NewStringNode(nullptr); }, Form::kText, 0, ""},
      {"string 12abc as 32 bits", [] { return NewStringNode("  12abc"); }, Form::kInt32, 0, "12"},
      {"string -7 as 64 bits", [] { return NewStringNode("-7x"); }, Form::kInt64, 0, "-7"},
      {"string 2^32+1 as 64 bits", [] { return NewStringNode("4294967297"); }, Form::kInt64, 0,
       "4294967297"},
      {"string 2.5e1 as double", [] { return NewStringNode("2.5e1"); }, Form::kDouble, 0,
       Printed(25.0)},
      {"string abc as double", [] { return NewStringNode("abc"); }, Form::kDouble, 0, Printed(0.0)},
      {"type as text", [] { return NewTypeNode("object.x"); }, Form::kText, 0, "object.x"},
      {"type as 32 bits", [] { return NewTypeNode("object.x"); }, Form::kInt32, kErrReadType, ""},
      {"type as double", [] { return NewTypeNode("object.x"); }, Form::kDouble, kErrReadType, ""},
      {"bin as 32 bits", [] { return NewBinNode("ab", 2); }, Form::kInt32, kErrReadType, ""},
      {"intvec as 32 bits", [] { return NewIntVecNode(nullptr, 2); }, Form::kInt32,
       kErrNotSupported, ""},
      {"intvec as text", [] { return NewIntVecNode(nullptr, 2); }, Form::kText, kErrNotSupported,
       ""},
  };
  // Every row gets a node and a position of its own, so no row depends on the one before it.
  for (const ReadCase& c : cases) {
    PositionHolder at = Place(c.make());
    int32_t code = -1;
    const std::string answer = ReadAs(*at, c.form, &code);
    EXPECT_EQ(c.code, code) << c.what;
    // The answer counts only for rows that expect success; for a refusal the code is the whole
    // result.
    if (c.code == 0) EXPECT_EQ(c.expected, answer) << c.what;
  }
}

// The size counts the terminator: "-5" has two characters, so 3 is enough and 2 is refused, and
// the empty text still needs 1. Sizes of 0 and -1 must give the same code as a buffer that is
// merely short, not be taken as large unsigned numbers.
TEST_F(ValueTest, TextAnswersNeedRoomForTheTerminator) {
  const struct {
    NodeHolder (*make)();
    int32_t size;
    int32_t code;
  } cases[] = {
      {[] { return NewIntNode(-5); }, 3, 0},
      {[] { return NewIntNode(-5); }, 2, kErrBufferTooSmall},
      {[] { return NewIntNode(-5); }, 0, kErrBufferTooSmall},
      {[] { return NewIntNode(-5); }, -1, kErrBufferTooSmall},
      {[] { return NewFloatNode(0.5); }, 4, 0},
      {[] { return NewFloatNode(0.5); }, 3, kErrBufferTooSmall},
      {[] { return NewStringNode("abcd"); }, 5, 0},
      {[] { return NewStringNode("abcd"); }, 4, kErrBufferTooSmall},
      {[] { return NewTypeNode("dir"); }, 4, 0},
      {[] { return NewTypeNode("dir"); }, 3, kErrBufferTooSmall},
      {[] { return NewStringNode(""); }, 1, 0},
  };
  // The rows have no names, so a failure message carries this number, counted from 1.
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    PositionHolder at = Place(c.make());
    // Larger than the largest size in the table, 5, so the size passed to the read is the limit
    // under test and not the array.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    const int32_t code = CodeOf([&] { ReadTextValue(*at, buffer, c.size); });
    EXPECT_EQ(c.code, code) << n;
    // A refused read leaves the caller's buffer as it was.
    if (code != 0) EXPECT_EQ('#', buffer[0]) << n;
  }
}

// One write into a fresh node. A null text_after marks the vector rows, whose value is not read
// back; for a refused write to a scalar it is the old value, which must have survived.
struct WriteCase {
  const char* what;
  NodeHolder (*make)();
  void (*write)(T_Position&);
  int32_t code;
  const char* text_after;  // the value read back as text
};

// The node keeps its kind and the written value is converted to it: 2^32+1 into an int leaves 1,
// and 2.0 into a string leaves "2". A null text acts as the empty one, so an int becomes 0 and a
// string "". The row with length 3 shows that the length does not cut a text. The refused rows
// check that "dir", "4" and "s" are still there afterwards.
TEST_F(ValueTest, WritesConvertIntoTheNodesOwnKind) {
  const WriteCase cases[] = {
      {"int <- 3.99", [] { return NewIntNode(0); },
       [](T_Position& at) { WriteDoubleValue(at, 3.99); }, 0, "3"},
      {"int <- -3.99", [] { return NewIntNode(0); },
       [](T_Position& at) { WriteDoubleValue(at, -3.99); }, 0, "-3"},
      {"int <- 1e10", [] { return NewIntNode(0); },
       [](T_Position& at) { WriteDoubleValue(at, 1e10); }, 0, "-2147483648"},
      {"int <- 2^32+1", [] { return NewIntNode(0); },
       [](T_Position& at) { WriteInt64Value(at, 4294967297LL); }, 0, "1"},
      {"int <- 12abc", [] { return NewIntNode(0); },
       [](T_Position& at) { WriteTextValue(at, "12abc", 2); }, 0, "12"},
      {"int <- text without digits", [] { return NewIntNode(9); },
       [](T_Position& at) { WriteTextValue(at, "abc", -1); }, 0, "0"},
      {"int <- null text", [] { return NewIntNode(9); },
       [](T_Position& at) { WriteTextValue(at, nullptr, 0); }, 0, "0"},
      {"quad <- -1", [] { return NewQuadNode(0); }, [](T_Position& at) { WriteInt32Value(at, -1); },
       0, "-1"},
      {"quad <- 1e19", [] { return NewQuadNode(0); },
       [](T_Position& at) { WriteDoubleValue(at, 1e19); }, 0, "-9223372036854775808"},
      {"quad <- text", [] { return NewQuadNode(0); },
       [](T_Position& at) { WriteTextValue(at, "-9223372036854775807", -1); }, 0,
       "-9223372036854775807"},
      {"float <- 2^53+1", [] { return NewFloatNode(0); },
       [](T_Position& at) { WriteInt64Value(at, 9007199254740993LL); }, 0, "9007199254740992"},
      {"float <- 2", [] { return NewFloatNode(0); }, [](T_Position& at) { WriteInt32Value(at, 2); },
       0, "2"},
      {"float <- text", [] { return NewFloatNode(0); },
       [](T_Position& at) { WriteTextValue(at, " 0.5e1", -1); }, 0, "5"},
      {"string <- 42", [] { return NewStringNode("old"); },
       [](T_Position& at) { WriteInt32Value(at, 42); }, 0, "42"},
      {"string <- 2.0", [] { return NewStringNode(nullptr); },
       [](T_Position& at) { WriteDoubleValue(at, 2.0); }, 0, "2"},
      {"string <- 2^32+1", [] { return NewStringNode(nullptr); },
       [](T_Position& at) { WriteInt64Value(at, 4294967297LL); }, 0, "4294967297"},
      {"string <- text, length ignored", [] { return NewStringNode("old"); },
       [](T_Position& at) { WriteTextValue(at, "a longer text", 3); }, 0, "a longer text"},
      {"string <- null text", [] { return NewStringNode("old"); },
       [](T_Position& at) { WriteTextValue(at, nullptr, 0); }, 0, ""},
      {"type <- text", [] { return NewTypeNode("dir"); },
       [](T_Position& at) { WriteTextValue(at, "object.y", -1); }, 0, "object.y"},
      {"type <- null text", [] { return NewTypeNode("dir"); },
       [](T_Position& at) { WriteTextValue(at, nullptr, -1); }, 0, ""},
      {"type <- 32 bits", [] { return NewTypeNode("dir"); },
       [](T_Position& at) { WriteInt32Value(at, 1); }, kErrWriteType, "dir"},
      {"int resized", [] { return NewIntNode(4); }, [](T_Position& at) { ResizeValue(at, 2); },
       kErrNotSupported, "4"},
      {"string resized", [] { return NewStringNode("s"); },
       [](T_Position& at) { ResizeValue(at, 2); }, kErrNotSupported, "s"},
      {"int range insert", [] { return NewIntNode(4); },
       [](T_Position& at) { InsertVector(at, VectorType::kBin, 0, "x", 1); }, kErrNotSupported,
       "4"},
      {"bin <- 32 bits", [] { return NewBinNode("ab", 2); },
       [](T_Position& at) { WriteInt32Value(at, 1); }, kErrWriteType, nullptr},
      {"intvec <- bytes", [] { return NewIntVecNode(nullptr, 2); },
       [](T_Position& at) { WriteBinValue(at, "ab", 2); }, kErrNotSupported, nullptr},
  };
  for (const WriteCase& c : cases) {
    PositionHolder at = Place(c.make());
    // The write runs here, before the value is read back, and for refusal rows too.
    EXPECT_EQ(c.code, CodeOf([&] { c.write(*at); })) << c.what;
    // Bin and intvec nodes are checked by their code alone.
    if (c.text_after == nullptr) continue;
    int32_t code = -1;
    EXPECT_EQ(c.text_after, ReadAs(*at, Form::kText, &code)) << c.what;
    EXPECT_EQ(0, code) << c.what;
  }
}

// Numbers answer their width in bytes whatever their value, so 123456 gives 4. Texts answer their
// length without the terminator, and a string without text gives 0. An intvec answers its count of
// elements, so three of them give 3 and not 12.
TEST_F(ValueTest, SizeAnswers) {
  const struct {
    NodeHolder (*make)();
    int32_t size;
  } cases[] = {
      {[] { return NewIntNode(123456); }, 4},     {[] { return NewQuadNode(1); }, 8},
      {[] { return NewFloatNode(1e300); }, 8},    {[] { return NewStringNode("hello"); }, 5},
      {[] { return NewStringNode(nullptr); }, 0}, {[] { return NewTypeNode("object.x"); }, 8},
      {[] { return NewBinNode(nullptr, 7); }, 7}, {[] { return NewIntVecNode(nullptr, 3); }, 3},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    PositionHolder at = Place(c.make());
    EXPECT_EQ(c.size, ReadValueSize(*at)) << n;
  }
}

// By-type requests carry the caller's data buffer; the scalar kinds read and
// write their value through it and check its size.
TEST_F(ValueTest, ByTypeScalarsGoThroughTheCallersBuffer) {
  // These two nodes serve the whole test. The int holds -5 until the accepted write of 7, and the
  // string holds "42" until the quad write, so moving a step changes what later checks must
  // expect.
  PositionHolder int_node = Place(NewIntNode(-5));
  PositionHolder string_node = Place(NewStringNode("42"));
  T_NameAtom* int_type = BuiltinTypeAtom(BuiltinKind::kInt);
  T_NameAtom* quad_type = BuiltinTypeAtom(BuiltinKind::kQuad);
  T_NameAtom* float_type = BuiltinTypeAtom(BuiltinKind::kFloat);

  // Starts with bits set in both halves, so only a write of all eight bytes can produce -5; a
  // four-byte write would leave the old upper half in place.
  int64_t wide = 0x1111111111111111LL;
  EXPECT_EQ(0, CodeOf([&] { ReadTypedValue(*int_node, quad_type, &wide, 8); }));
  EXPECT_EQ(-5, wide);

  // The first value shows that a refused read does not touch the caller's variable: 3 bytes are
  // one too few for an int, and 77 must remain.
  int32_t narrow = 77;
  EXPECT_EQ(kErrBufferTooSmall, CodeOf([&] { ReadTypedValue(*int_node, int_type, &narrow, 3); }));
  EXPECT_EQ(77, narrow);
  EXPECT_EQ(0, CodeOf([&] { ReadTypedValue(*int_node, int_type, &narrow, 4); }));
  EXPECT_EQ(-5, narrow);

  double real = 0;
  // The size is checked against the requested type and not the node's kind: 4 bytes would hold the
  // int itself, but a float answer needs 8.
  EXPECT_EQ(kErrBufferTooSmall, CodeOf([&] { ReadTypedValue(*int_node, float_type, &real, 4); }));
  EXPECT_EQ(0, CodeOf([&] { ReadTypedValue(*string_node, float_type, &real, 8); }));
  EXPECT_EQ(42.0, real);

  const int32_t seven = 7;
  // Neither a short size nor a null data pointer with the right size may change the node. The read
  // between them confirms that it still holds -5, and only the third write stores 7.
  EXPECT_EQ(kErrBufferTooSmall, CodeOf([&] { WriteTypedValue(*int_node, int_type, &seven, 2); }));
  EXPECT_EQ(-5, ReadInt32Value(*int_node));
  EXPECT_EQ(kErrBufferTooSmall, CodeOf([&] { WriteTypedValue(*int_node, int_type, nullptr, 4); }));
  EXPECT_EQ(0, CodeOf([&] { WriteTypedValue(*int_node, int_type, &seven, 4); }));
  EXPECT_EQ(7, ReadInt32Value(*int_node));

  const int64_t big = 4294967297LL;
  // The type describes the caller's buffer, not the node. The eight bytes are taken as a quad, and
  // the string node stores its digits.
  EXPECT_EQ(0, CodeOf([&] { WriteTypedValue(*string_node, quad_type, &big, 8); }));
  char text[32];
  ReadTextValue(*string_node, text, sizeof text);
  EXPECT_STREQ("4294967297", text);

  // The "string" atom reads and writes through the same two fields.
  char by_type_text[8] = {};
  // Expects "7", the value left by the accepted typed write above, and not the -5 the node was
  // made with.
  EXPECT_EQ(0, CodeOf([&] {
              ReadTypedValue(*int_node, BuiltinTypeAtom(BuiltinKind::kString), by_type_text, 8);
            }));
  EXPECT_STREQ("7", by_type_text);
  // An int has no bin form, so the type is refused even though the buffer would be large enough.
  EXPECT_EQ(kErrReadType, CodeOf([&] {
              ReadTypedValue(*int_node, BuiltinTypeAtom(BuiltinKind::kBin), by_type_text, 8);
            }));
}

// The caller passes no buffer here, so the result must fit the text by itself. The rows run from
// an empty text to -1e300, which takes 302 characters: the sign, the 1 and 300 zeros. 9999, 10000
// and -1000 sit at the step from four to five characters, with the sign counted as one.
TEST_F(ValueTest, ValueAsTextIsSizedToTheValue) {
  const struct {
    NodeHolder (*make)();
    std::string text;
  } cases[] = {
      {[] { return NewIntNode(9999); }, "9999"},
      {[] { return NewIntNode(10000); }, "10000"},
      {[] { return NewIntNode(-1000); }, "-1000"},
      {[] { return NewIntNode(INT32_MIN); }, "-2147483648"},
      {[] { return NewQuadNode(INT64_MIN); }, "-9223372036854775808"},
      {[] { return NewFloatNode(123456.789); }, "123456.789"},
      {[] { return NewFloatNode(-1e300); }, "-1" + std::string(300, '0')},
      {[] { return NewStringNode("a whole text"); }, "a whole text"},
      {[] { return NewStringNode(nullptr); }, ""},
      {[] { return NewTypeNode("object.x"); }, "object.x"},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    PositionHolder at = Place(c.make());
    T_String text = ReadValueAsString(*at);
    // ASSERT ends the test on failure, so string_text is not asked for the text of an unset
    // string. The row without text must therefore give a set, empty string.
    ASSERT_TRUE(string_isset(text)) << n;
    EXPECT_EQ(c.text, string_text(text)) << n;
  }
  // A bin node has no text form, and the call raises instead of returning an unset string.
  PositionHolder vector = Place(NewBinNode("ab", 2));
  EXPECT_EQ(kErrReadType, CodeOf([&] { ReadValueAsString(*vector); }));
}

TEST_F(ValueTest, ClonesCopyTheValue) {
  const struct {
    NodeHolder (*make)();
    const char* text;
  } cases[] = {
      {[] { return NewIntNode(-12); }, "-12"},
      {[] { return NewQuadNode(1LL << 40); }, "1099511627776"},
      {[] { return NewFloatNode(0.125); }, "0.125"},
      {[] { return NewStringNode("copied"); }, "copied"},
      {[] { return NewTypeNode("object.z"); }, "object.z"},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    NodeHolder original(c.make());
    // A node that has not been placed anywhere counts as a root, and a scalar is not a container.
    EXPECT_TRUE(original->IsRoot());
    EXPECT_FALSE(original->IsContainer());
    PositionHolder at = Place(original->Clone());
    char text[32];
    ReadTextValue(*at, text, sizeof text);
    EXPECT_STREQ(c.text, text) << n;
    // The clone must carry the type of its original as well as the value, since equal texts alone
    // could come from different kinds.
    EXPECT_EQ(original->TypeAtom(), at->CurrentNode()->TypeAtom()) << n;
  }
}

// Short texts are kept in the node and long ones apart: each length around
// the border reads back whole after writes that cross it either way, its own
// text written onto itself included, and from a node made with it.
TEST_F(ValueTest, TextsOfEveryLengthAroundTheInlineBorderReadBack) {
  // The same node takes every write below, so each length replaces the text left by the previous
  // one.
  PositionHolder at = Place(NewStringNode("start"));
  // The order matters: it climbs past the border, jumps to 200, then falls to 23 and 0 and climbs
  // again, so storage changes in both directions. Neighbouring lengths use different letters, such
  // as 'w' for 22 and 'x' for 23, which makes leftovers of an earlier text visible.
  for (size_t length : {0u, 1u, 22u, 23u, 24u, 25u, 29u, 30u, 31u, 32u, 200u, 23u, 0u, 24u, 30u, 31u}) {
    const std::string text(length, char('a' + length % 26));
    WriteTextValue(*at, text.c_str(), -1);
    // Starts as "x" so that length 0 passes only if the read really writes a terminator.
    char read[256] = "x";
    ReadTextValue(*at, read, sizeof read);
    EXPECT_EQ(text, read) << length;
    // The node's own text as the text written.
    const char* own = static_cast<T_StringNode*>(at->CurrentNode())->Text();
    WriteTextValue(*at, own != nullptr ? own : "", -1);
    ReadTextValue(*at, read, sizeof read);
    EXPECT_EQ(text, read) << length;
    EXPECT_EQ(int32_t(length), ReadValueSize(*at)) << length;
    // A node made with the text.
    NodeHolder made = NewStringNode(text.c_str());
    // EXPECT_STREQ treats null and "" as different, so for length 0 a node made with an empty text
    // must hold a text and not null.
    EXPECT_STREQ(text.c_str(), static_cast<T_StringNode*>(made.get())->Text()) << length;
  }
}

// Goes by type name through the registered factories instead of the NewXNode functions, and
// expects the number kinds to start at 0 and the text kinds empty.
TEST_F(ValueTest, FactoriesMakeDefaultValues) {
  const struct {
    const char* type;
    const char* text;
  } cases[] = {{"int", "0"}, {"quad", "0"}, {"float", "0"}, {"string", ""}, {"type", ""}};
  for (const auto& c : cases) {
    AtomRef type(NewBoundAtom(Names().FindOrAdd(c.type)));
    PositionHolder at = Place(Types().Create(*type));
    char text[8];
    ReadTextValue(*at, text, sizeof text);
    EXPECT_STREQ(c.text, text) << c.type;
    // Compares the name entries and not the atoms, because the atom used for the request was made
    // in this loop and need not be the one the node answers.
    EXPECT_EQ(type->entry, at->CurrentNode()->TypeAtom()->entry) << c.type;
  }
}

}  // namespace
}  // namespace database
