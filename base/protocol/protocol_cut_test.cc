// The size limit: a full protocol keeps its newest runs from a form feed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/protocol.h"
#include "protocol_test_util.h"

namespace {

// `size` bytes of text lines with form feeds at the given offsets.
std::string FullProtocol(size_t size, const std::vector<size_t>& form_feeds) {
  std::string bytes;
  bytes.reserve(size);
  const std::string line = "info<copy>: a line of the protocol that fills it up\n";
  while (bytes.size() < size) bytes += line;
  bytes.resize(size);
  for (size_t at : form_feeds) bytes[at] = '\f';
  return bytes;
}

// What follows the mark (when there is one) and the cut line.
std::string AfterCutLine(const std::string& text, bool mark) {
  const size_t start = mark ? kMark.size() : 0;
  const size_t end = text.find(" ---\n\n", start);
  if (end == std::string::npos) return "<no cut line>";
  if (!IsCutLine(text.substr(start, end + 4 - start))) return "<bad cut line>";
  return text.substr(end + 6);
}

struct CutCase {
  const char* name;
  size_t size;
  std::vector<size_t> form_feeds;
  long cut_at;  // -1: the file stays as it is
};

// With the default limits the cut point p must satisfy
// p <= size - 10,000,000 + 1 and size - p < 13,000,000.
TEST_F(ProtocolTest, CutKeepsThePartFromTheLastUsableFormFeed) {
  const CutCase cases[] = {
      {"last form feed before the kept part", 16000000, {2000000, 5000000, 6500000}, 5000000},
      {"form feed right at the bound", 16000000, {6000001}, 6000001},
      {"form feed one past the bound", 16000000, {6000002}, -1},
      {"just inside the mean", 16000000, {3000001}, 3000001},
      {"exactly the mean left", 16000000, {3000000}, -1},
      {"no form feed", 16000000, {}, -1},
      {"below the size limit", 15999999, {5000000}, -1},
      {"file starts with its only form feed", 16000000, {0}, -1},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = FullProtocol(c.size, c.form_feeds);
    tree_.Write("protocol.txt", before);
    ProtocolCut(&protocol_, protocol_.path);
    const std::string after = File();
    if (c.cut_at < 0) {
      EXPECT_TRUE(after == before) << "cut although it should not";
      continue;
    }
    EXPECT_TRUE(AfterCutLine(after, false) == before.substr(c.cut_at)) << "kept part differs";
  }
}

TEST_F(ProtocolTest, CutOfAUtf8ProtocolStartsWithTheMark) {
  protocol_.encoding = kProtocolUtf8Bom;
  const std::string before = kMark + FullProtocol(16000000 - 3, {1000000, 4000000});
  tree_.Write("protocol.txt", before);
  ProtocolCut(&protocol_, protocol_.path);
  const std::string after = File();
  ASSERT_EQ(kMark, after.substr(0, 3));
  EXPECT_TRUE(AfterCutLine(after, true) == before.substr(4000000 + 3));
}

TEST_F(ProtocolTest, SmallerLimitsCutSmallerFiles) {
  protocol_.size_limit = 1000;
  protocol_.kept_size = 400;
  // p <= 1000 - 400 + 1 = 601 and 1000 - p < 700.
  const std::string before = FullProtocol(1000, {100, 350, 650});
  tree_.Write("protocol.txt", before);
  ProtocolCut(&protocol_, protocol_.path);
  EXPECT_EQ(before.substr(350), AfterCutLine(File(), false));
}

// The size check runs at the second open of a process: the run's first
// message (its form-feed line) is in the file before the cut.
TEST_F(ProtocolTest, FullProtocolIsCutAtTheNextOpen) {
  protocol_.encoding = kProtocolUtf8Bom;
  const std::string before = FullProtocol(16000000, {1000000, 5000000, 9000000});
  tree_.Write("protocol.txt", before);

  Print(nullptr, nullptr, "\fnew run\n");
  std::string text = File();
  ASSERT_EQ(before.size() + 9, text.size()) << "the first open must not cut";

  Print("i", "setup", "second message\n");
  text = File();
  ASSERT_EQ(kMark, text.substr(0, 3));
  EXPECT_TRUE(AfterCutLine(text, true) ==
              before.substr(5000000) + "\fnew run\ninit<setup>: second message\n");

  // Only once per process.
  const std::string once = File();
  Print(nullptr, nullptr, "third\n");
  EXPECT_EQ(once.size() + 6, File().size());
}

TEST_F(ProtocolTest, CutLeavesAFileItCannotRewriteAsItIs) {
  const std::string before = FullProtocol(16000000, {5000000});
  tree_.Write("protocol.txt", before);
  {
    // Another process reads the file and lets nobody write it.
    T_FileHandle reader(CreateFileA(protocol_.path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader.valid());
    ProtocolCut(&protocol_, protocol_.path);
  }
  EXPECT_TRUE(File() == before);
}

}  // namespace
