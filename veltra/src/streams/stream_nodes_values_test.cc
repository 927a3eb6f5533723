/*
 * Checks the value kinds' stream form by saving single nodes, loading the bytes back and saving
 * the result again. Small values are compared with hand-written bytes, so an encoding mistake
 * shared by writer and reader still shows. Large values are compared only with their own first
 * save. A last test cuts a saved vector short at each byte of its value and expects the load to
 * throw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/root.h"
#include "streams/stream_persistent.h"
#include "values/scalar_nodes.h"
#include "values/vector_nodes.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/stream_test_support.h"

namespace database {
namespace {

using namespace stream_test;

using StreamValuesTest = LibraryFixture;

Bytes Header(const std::string& type) { return ByteWriter().Header(type).bytes(); }

// A null text becomes "", since a std::string cannot be built from null. Kinds without text also
// give "", so for them only the byte comparison tells nodes apart.
std::string TextOf(T_Node& node) {
  if (auto* s = dynamic_cast<T_StringNode*>(&node)) return s->Text() ? s->Text() : "";
  if (auto* t = dynamic_cast<T_TypeNode*>(&node)) return t->HeldType()->Text();
  return "";
}

TEST_F(StreamValuesTest, EachKindWritesItsValueInTheStoredByteOrder) {
  const int32_t ints[] = {1, -2};
  const uint8_t bin[] = {0xDE, 0xAD, 0x00};
  struct Case {
    const char* type;
    std::function<NodeHolder()> make;
    Bytes data;
  };
  // Byte order differs by width: 32-bit integers and counts go highest byte first (-5 is FF FF FF
  // FB), quads and doubles lowest byte first (1.5 ends in F8 3F).
  const Case cases[] = {
      {"int", [] { return NewIntNode(-5); }, {0xFF, 0xFF, 0xFF, 0xFB}},
      {"quad", [] { return NewQuadNode(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"float", [] { return NewFloatNode(1.5); }, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"string", [] { return NewStringNode("hi"); }, {0, 0, 0, 2, 'h', 'i'}},
      {"string", [] { return NewStringNode(nullptr); }, {0, 0, 0, 0}},
      {"type", [] { return NewTypeNode("dir"); }, {0, 0, 0, 3, 'd', 'i', 'r'}},
      {"bin", [&] { return NewBinNode(bin, 3); }, {0, 0, 0, 3, 0xDE, 0xAD, 0x00}},
      {"bin", [] { return NewBinNode(nullptr, 0); }, {0, 0, 0, 0}},
      {"intvec", [&] { return NewIntVecNode(ints, 2); }, {0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}},
  };
  for (const auto& c : cases) {
    NodeHolder node(c.make());
    Bytes expected = Header(c.type);
    expected.insert(expected.end(), c.data.begin(), c.data.end());
    Bytes saved = SaveAlone(*node);
    EXPECT_EQ(saved, expected) << c.type;
    NodeHolder loaded = LoadAlone(saved);
    ASSERT_TRUE(loaded) << c.type;
    EXPECT_EQ(SaveAlone(*loaded), expected) << c.type << " read back";
    EXPECT_EQ(TextOf(*loaded), TextOf(*node)) << c.type;
  }
}

TEST_F(StreamValuesTest, LargeValuesLoadWhole) {
  // Above kMaxStreamText (128000), which would refuse the text if the value were read with
  // ReadText.
  std::string text(500000, 'L');
  // 1200000 bytes, written in 74 chunks of at most 4096 elements, the last holding 992.
  std::vector<int32_t> ints(300000);
  for (size_t i = 0; i < ints.size(); ++i) ints[i] = int32_t(i * 2654435761u);
  // The two lengths straddle one byte of the count: 00 00 00 FF and 00 00 01 00.
  std::string type_255(255, 't');
  std::string type_256(256, 'u');
  struct Case {
    const char* what;
    std::function<NodeHolder()> make;
  };
  const Case cases[] = {
      {"string beyond the limit of names", [&] { return NewStringNode(text.c_str()); }},
      {"intvec of 300000", [&] { return NewIntVecNode(ints.data(), int32_t(ints.size())); }},
      {"bin of 1 MB", [&] { return NewBinNode(text.data(), 500000); }},
      {"type name of 255 bytes", [&] { return NewTypeNode(type_255.c_str()); }},
      {"type name of 256 bytes", [&] { return NewTypeNode(type_256.c_str()); }},
  };
  for (const auto& c : cases) {
    NodeHolder node(c.make());
    Bytes saved = SaveAlone(*node);
    NodeHolder loaded = LoadAlone(saved);
    ASSERT_TRUE(loaded) << c.what;
    EXPECT_EQ(SaveAlone(*loaded), saved) << c.what;
  }
  NodeHolder s = NewStringNode(text.c_str());
  EXPECT_EQ(TextOf(*LoadAlone(SaveAlone(*s))).size(), text.size());
}

TEST_F(StreamValuesTest, TruncatedValuesFailTheRead) {
  const int32_t ints[] = {7, 8, 9};
  NodeHolder vec = NewIntVecNode(ints, 3);
  Bytes saved = SaveAlone(*vec);
  // Starting after the header makes the value itself fail: cuts 0 to 3 bytes in break the count, 4
  // to 15 the twelve element bytes.
  for (size_t cut = Header("intvec").size(); cut < saved.size(); ++cut) {
    EXPECT_THROW(LoadAlone(Bytes(saved.begin(), saved.begin() + cut)), int_exception_type<T_PIStream>)
        << "cut at " << cut;
  }
}

}  // namespace
}  // namespace database
