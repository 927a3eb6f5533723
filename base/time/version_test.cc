#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/version.h"
#include "base/testing/program_bytes.h"

namespace {

TEST(VersionTest, ParseVersionString) {
  struct Case {
    const char* text;
    bool ok;
    T_Version expected;
    const char* rest;  // the text behind the returned position
  };
  const Case cases[] = {
      {"$VER: tool 4.0 (1.2.2003)", true, {4, 0, 0}, " (1.2.2003)"},
      {"4.0.288 x", true, {4, 0, 288}, " x"},
      {"4.0.288", true, {4, 0, 288}, ""},
      {"4", false, {0, 0, 0}, nullptr},
      {"4.0", false, {0, 0, 0}, nullptr},  // nothing behind the revision
      {"4.0.", true, {4, 0, 0}, ""},       // just behind the point
      {"4.0.x", true, {4, 0, 0}, "x"},
      {"4.5.6.7", true, {4, 5, 6}, ".7"},
      {"  tool\t 12.34.56\n", true, {12, 34, 56}, "\n"},
      {"$VER:4.1 ", true, {4, 1, 0}, " "},
      {"\t$VER:\t name 2.3 ", true, {2, 3, 0}, " "},
      {"$nocolon 4.1 ", false, {0, 0, 0}, nullptr},
      {"tool v4.0 ", false, {0, 0, 0}, nullptr},
      {"4. x", false, {0, 0, 0}, nullptr},
      {"x 4.5x", true, {4, 5, 0}, "x"},
      {"tool\n4.5 ", false, {0, 0, 0}, nullptr},  // only blanks and tabs follow a name
      {"", false, {0, 0, 0}, nullptr},
      {"4294967295.1 ", true, {-1, 1, 0}, " "},
  };
  for (const Case& c : cases) {
    T_Version v{9, 9, 9};
    const char* end = IDL_ParseVersionString(c.text, &v);
    ASSERT_EQ(end != nullptr, c.ok) << c.text;
    EXPECT_EQ(v.version, c.expected.version) << c.text;
    EXPECT_EQ(v.revision, c.expected.revision) << c.text;
    EXPECT_EQ(v.build, c.expected.build) << c.text;
    if (c.ok) EXPECT_STREQ(end, c.rest) << c.text;
  }
}

TEST(VersionTest, Compare) {
  struct Case {
    T_Version a;
    T_Version b;
    int expected;
  };
  const Case cases[] = {
      {{4, 0, 288}, {4, 0, 289}, -1}, {{4, 0, 288}, {4, 0, 287}, 1},
      {{4, 0, 288}, {4, 0, 288}, 0},  {{5, 0, 0}, {4, 9, 9}, 1},
      {{4, 1, 0}, {4, 2, 0}, -1},     {{-1, 0, 0}, {0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Compare(c.b), c.expected)
        << c.a.version << "." << c.a.revision << "." << c.a.build << " vs " << c.b.version
        << "." << c.b.revision << "." << c.b.build;
  }
}

// Files in a fresh temporary folder, removed at the end.
class VersionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "strtime_version_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
  }
  void TearDown() override {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  std::string Make(const std::string& content) {
    std::string path = folder_ + "\\f" + std::to_string(files_.size()) + ".bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    files_.push_back(path);
    return path;
  }

  std::string folder_;
  std::vector<std::string> files_;
};

// Enough bytes behind a marker for the scan to examine it.
const std::string kTail(200, '\0');

TEST_F(VersionFileTest, ReadVersionName) {
  struct Case {
    std::string content;
    bool found;
    T_Version expected;
    const char* name;
  };
  const Case cases[] = {
      {"xx$VER: tool 4.0.288 (1.1.2000)\n" + kTail, true, {4, 0, 288}, "tool"},
      {"$VER: 3.1 " + kTail, true, {3, 1, 0}, ""},
      {"$VER:\t\tmy-name\t2.0 " + kTail, true, {2, 0, 0}, "my-name"},
      {"$VER: junk\n...$VER: ok 2.5 " + kTail, true, {2, 5, 0}, "ok"},
      {std::string(1020, 'x') + "$VER: w 7.8.9 " + kTail, true, {7, 8, 9}, "w"},
      {std::string(5000, 'x') + "$VER: far 1.2 " + kTail, true, {1, 2, 0}, "far"},
      {"$$VER: a 1.2 " + kTail, false, {0, 0, 0}, ""},  // the second '$' breaks the match
      {"$VE$VER: b 1.3 " + kTail, false, {0, 0, 0}, ""},
      {std::string(300, 'x') + "$VER: x 1.2 \n", false, {0, 0, 0}, ""},  // in the last 128 bytes
      {"$VER: tool 4 " + kTail, false, {0, 0, 0}, ""},
      {"", false, {0, 0, 0}, ""},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    std::string path = Make(c.content);
    T_Version v{9, 9, 9};
    char name[32] = "garbage";
    EXPECT_EQ(IDL_ReadVersionName(path.c_str(), &v, name, sizeof(name)), c.found) << i;
    EXPECT_EQ(v.version, c.expected.version) << i;
    EXPECT_EQ(v.revision, c.expected.revision) << i;
    EXPECT_EQ(v.build, c.expected.build) << i;
    EXPECT_STREQ(name, c.name) << i;

    T_Version plain{9, 9, 9};
    EXPECT_EQ(IDL_ReadVersion(path.c_str(), &plain), c.found) << i;
    EXPECT_EQ(plain.build, c.expected.build) << i;
  }
}

// Program files are large: markers around the places where the scan takes
// its next block (256 KiB, of which the last 4 KiB wait for the next one) are
// found, with the whole text of their line, and a partial marker broken
// there still breaks the match.
TEST_F(VersionFileTest, MarkersAroundLargeReads) {
  const size_t block = size_t{256} << 10;
  const size_t reserve = 4096;
  for (size_t at : {block - reserve - 3, block - reserve, block - 2, block + 5, 3 * block + 17}) {
    SCOPED_TRACE(at);
    std::string content(at, 'x');
    content += "$VER: deep 4.0.288 (1.1.2000)\n" + kTail;
    const std::string path = Make(content);
    T_Version v{9, 9, 9};
    char text[64] = "garbage";
    EXPECT_TRUE(IDL_ReadVersionText(path.c_str(), &v, text, sizeof(text)));
    EXPECT_EQ(288, v.build);
    EXPECT_STREQ("deep 4.0.288 (1.1.2000)", text);

    std::string broken(at, 'x');
    broken += "$VE$VER: b 1.3 " + kTail;
    EXPECT_FALSE(IDL_ReadVersionText(Make(broken).c_str(), &v, text, sizeof(text)));
    EXPECT_STREQ("", text);
  }
  // The text is that of the marker whose version parses, cut to the buffer.
  T_Version v{};
  char text[6];
  EXPECT_TRUE(IDL_ReadVersionText(Make("$VER: junk\n$VER: ok  2.5 " + kTail).c_str(), &v, text, sizeof(text)));
  EXPECT_EQ(5, v.revision);
  EXPECT_STREQ("ok 2", text);  // the dropped blank counts
}

TEST_F(VersionFileTest, ReadVersionNameBufferSizes) {
  std::string path = Make("$VER: toolong 1.2 " + kTail);
  struct Case {
    size_t size;
    bool found;
    const char* name;
  };
  const Case cases[] = {{5, true, "too"}, {3, true, "t"}, {2, true, ""}, {1, false, ""}};
  for (const Case& c : cases) {
    char name[8] = "#######";
    T_Version v{9, 9, 9};
    EXPECT_EQ(IDL_ReadVersionName(path.c_str(), &v, name, c.size), c.found) << c.size;
    EXPECT_STREQ(name, c.name) << c.size;
    EXPECT_EQ(name[c.size + 1], '#') << c.size;
    EXPECT_EQ(v.version, c.found ? 1 : 0) << c.size;
  }
  char untouched = '#';
  T_Version v{};
  EXPECT_FALSE(IDL_ReadVersionName(path.c_str(), &v, &untouched, 0));
  EXPECT_EQ(untouched, '#');
}

TEST_F(VersionFileTest, MissingFile) {
  std::string missing = folder_ + "\\missing.bin";
  T_Version v{9, 9, 9};
  char name[8] = "x";
  EXPECT_FALSE(IDL_ReadVersionName(missing.c_str(), &v, name, sizeof(name)));
  EXPECT_EQ(v.version, 0);
  EXPECT_STREQ(name, "");
  char text[8] = "x";
  EXPECT_FALSE(IDL_ReadVersionString(missing.c_str(), text, sizeof(text)));
  EXPECT_STREQ(text, "");
}

TEST_F(VersionFileTest, ReadVersionString) {
  struct Case {
    std::string content;
    size_t size;
    bool found;
    const char* text;
  };
  const Case cases[] = {
      {"xx$VER: tool 4.0.288 (1.1.2000)\r\nmore", 64, true, "tool 4.0.288 (1.1.2000)"},
      {"$VER:   a  b   c\n", 64, true, "a b c"},
      {"$VER: a  bcdef\n", 5, true, "a b"},  // the dropped blank counts
      {"$VER: abcdef", 4, true, "abc"},
      {"$VER: abcdef", 2, true, "a"},
      {std::string("$VER: ab\0cd", 11), 64, true, "ab"},
      {"$VER:", 64, true, ""},
      {"$VER:   \n", 64, true, ""},
      {"$VER:\tx", 64, true, "\tx"},  // only ' ' is skipped
      {"x $VER: near the end", 64, true, "near the end"},
      {"$$VER: a", 64, false, ""},
      {"no marker", 64, false, ""},
      {"$VER: abc", 1, false, ""},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    std::string path = Make(c.content);
    char text[80];
    std::memset(text, '#', sizeof(text));
    EXPECT_EQ(IDL_ReadVersionString(path.c_str(), text, c.size), c.found) << i;
    EXPECT_STREQ(text, c.text) << i;
    EXPECT_EQ(text[c.size], '#') << i;
  }
}

using program_bytes::kCodeFlags;
using program_bytes::kDataFlags;
using program_bytes::ProgramBytes;
using program_bytes::PutLittle;

TEST(VersionTest, ProgramCodeRanges) {
  const std::string program =
      ProgramBytes(0x1000, {{0x800, 0x100, kDataFlags}, {0x400, 0x200, kCodeFlags}, {0x900, 0x80, 0x20000000},
                            {0, 0x40, kCodeFlags}, {0xA00, 0, kCodeFlags}});
  T_FileRange ranges[8] = {};
  // By rising start; data, empty and unplaced sections are left out.
  ASSERT_EQ(2u, IDL_ProgramCodeRanges(program.data(), program.size(), ranges, 8));
  EXPECT_EQ(0x400u, ranges[0].begin);
  EXPECT_EQ(0x600u, ranges[0].end);
  EXPECT_EQ(0x900u, ranges[1].begin);
  EXPECT_EQ(0x980u, ranges[1].end);
  EXPECT_EQ(1u, IDL_ProgramCodeRanges(program.data(), program.size(), ranges, 1));
  // Overlapping and nested sections come as one span.
  const std::string overlapping =
      ProgramBytes(0x1000, {{0x400, 0x400, kCodeFlags}, {0x500, 0x100, kCodeFlags}, {0x700, 0x200, kCodeFlags}});
  ASSERT_EQ(1u, IDL_ProgramCodeRanges(overlapping.data(), overlapping.size(), ranges, 8));
  EXPECT_EQ(0x400u, ranges[0].begin);
  EXPECT_EQ(0x900u, ranges[0].end);

  // A section table beyond the bytes at hand, a foreign signature and a
  // text file name no code.
  EXPECT_EQ(0u, IDL_ProgramCodeRanges(program.data(), 0x40 + 24 + 4 * 40, ranges, 8));
  std::string foreign = program;
  foreign[0x41] = 'X';
  EXPECT_EQ(0u, IDL_ProgramCodeRanges(foreign.data(), foreign.size(), ranges, 8));
  std::string far_header = program;
  PutLittle(far_header, 0x3C, 0xFFFFFFF0u, 4);
  EXPECT_EQ(0u, IDL_ProgramCodeRanges(far_header.data(), far_header.size(), ranges, 8));
  const std::string text = "$VER: x 1.2 (1.1.2000)\n" + std::string(200, ' ');
  EXPECT_EQ(0u, IDL_ProgramCodeRanges(text.data(), text.size(), ranges, 8));
}

// A program's version text stands in its data: the scan passes over its code
// sections (within one read, and far larger than one), finds the text in the
// data behind them with the whole of its line, and a program without one has
// no version. The same bytes without a program's header are read throughout.
TEST_F(VersionFileTest, ProgramsKeepTheirVersionInData) {
  const std::string in_code = "$VER: code 9.9.9 (1.1.2000)\n";
  const std::string in_data = "$VER: data 4.0.288 (1.1.2000)\n";
  struct Case {
    uint32_t code_size;
    bool with_data_text;
  };
  const Case cases[] = {{0x1000, true}, {0x1000, false}, {3u << 20, true}, {3u << 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code_size << " " << c.with_data_text);
    const uint32_t code = 0x400;
    const uint32_t data = code + c.code_size;
    // A second code section inside the first, as a crafted file may have:
    // the scan passes over both and goes on.
    std::string bytes = ProgramBytes(
        data + 0x1000, {{code, c.code_size, kCodeFlags}, {code + 0x100, 0x100, kCodeFlags}, {data, 0x1000, kDataFlags}});
    bytes.replace(code + 0x10, in_code.size(), in_code);
    bytes.replace(code + c.code_size - 0x20, in_code.size(), in_code);  // near its end
    if (c.with_data_text) bytes.replace(data + 0x100, in_data.size(), in_data);

    T_Version v{7, 7, 7};
    char text[64] = "garbage";
    EXPECT_EQ(c.with_data_text, IDL_ReadVersionText(Make(bytes).c_str(), &v, text, sizeof(text)));
    EXPECT_EQ(c.with_data_text ? 288 : 0, v.build);
    EXPECT_STREQ(c.with_data_text ? "data 4.0.288 (1.1.2000)" : "", text);

    bytes[0] = 'N';
    EXPECT_TRUE(IDL_ReadVersionText(Make(bytes).c_str(), &v, text, sizeof(text)));
    EXPECT_STREQ("code 9.9.9 (1.1.2000)", text);
  }
}

}  // namespace
