/*
 * Checks the stored form of a link's path against bytes built by hand, in both directions. The
 * first test saves a link, compares the bytes and loads them back; the others feed bytes straight
 * to the load, since a save would not produce most of them. Successful loads are judged by the
 * resulting parts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/path.h"
#include "links/link_node.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/stream_test_support.h"

namespace database {
namespace {

using namespace stream_test;

using StreamLinksTest = LibraryFixture;

// Joins with "|" so that a root part stays distinct from a separator: "/a/b" gives "/|a|b". The
// cast is unchecked, so the node must be a link.
std::string PathText(const T_Node& node) {
  const T_Path& path = static_cast<const T_LinkNode&>(node).Path();
  std::string text;
  for (int32_t i = 0; i < path.Count(); ++i) text += std::string(i ? "|" : "") + path.Part(i).Text();
  return text;
}

TEST_F(StreamLinksTest, PathGoesOutPartByPart) {
  struct Case {
    const char* path;
    Bytes data;
    const char* parts;
  };
  const Case cases[] = {
      {"/a/b", ByteWriter().U32(3).Text("/").Text("a").Text("b").bytes(), "/|a|b"},
      {"../x", ByteWriter().U32(2).Text("..").Text("x").bytes(), "..|x"},
      {"", ByteWriter().U32(0).bytes(), ""},
  };
  for (const auto& c : cases) {
    T_Path path;
    path.Parse(c.path);
    NodeHolder link(new T_LinkNode(path));
    Bytes expected = ByteWriter().Header("link").bytes();
    expected.insert(expected.end(), c.data.begin(), c.data.end());
    Bytes saved = SaveAlone(*link);
    EXPECT_EQ(saved, expected) << c.path;
    NodeHolder loaded = LoadAlone(saved);
    EXPECT_EQ(PathText(*loaded), c.parts) << c.path;
  }
}

// The stored count is of texts, not of resulting parts: one text "a/b\c" gives three. 0xFFFFFFFE
// reads as -2, which ends the load before any text is read.
TEST_F(StreamLinksTest, StoredTextsAreParsed) {
  struct Case {
    const char* what;
    Bytes data;
    const char* parts;
  };
  const Case cases[] = {
      {"separators give several parts", ByteWriter().U32(1).Text("a/b\\c").bytes(), "a|b|c"},
      {"a root part starts again", ByteWriter().U32(3).Text("a").Text("/").Text("b").bytes(), "/|b"},
      {"a negative count is an empty path", ByteWriter().U32(0xFFFFFFFEu).bytes(), ""},
  };
  for (const auto& c : cases) {
    Bytes bytes = ByteWriter().Header("link").bytes();
    bytes.insert(bytes.end(), c.data.begin(), c.data.end());
    NodeHolder loaded = LoadAlone(bytes);
    EXPECT_EQ(PathText(*loaded), c.parts) << c.what;
  }
}

TEST_F(StreamLinksTest, PartTooLongForAPathFailsTheLoad) {
  // Dropping the part would leave a link to "a" instead of to "a/ppp...".
  Bytes bytes = ByteWriter().Header("link").U32(2).Text("a").Text(std::string(128, 'p')).bytes();
  EXPECT_THROW(LoadAlone(bytes), int_exception_type<T_PIStream>);
  // 127 characters is the longest part accepted, one fewer than the refused text above.
  bytes = ByteWriter().Header("link").U32(2).Text("a").Text(std::string(127, 'p')).bytes();
  EXPECT_EQ(PathText(*LoadAlone(bytes)), "a|" + std::string(127, 'p'));
}

TEST_F(StreamLinksTest, HugePartCountFailsBeforeReading) {
  // The count is the largest positive int32, so it passes the test for an empty path; at four
  // bytes or more per part, the five bytes that follow cannot hold it.
  Bytes bytes = ByteWriter().Header("link").U32(0x7FFFFFFF).Text("a").bytes();
  // Nothing bounds a stream read through a callback at the top; a file is.
  EXPECT_THROW(LoadAlone(bytes), int_exception_type<T_PIStream>);
}

}  // namespace
}  // namespace database
