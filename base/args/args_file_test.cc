// The file form of the argument parser ("ops.txt").
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "args_test_util.h"
#include "base/args.h"
#include "base/files.h"

namespace {

// Writes small files into a temporary directory and checks what ArgsParseFile makes of them. SetUp
// creates the directory and TearDown deletes it around each test, so no file outlives its case.
// Text slots point into the parse's own memory, so a successful case reads them before ArgsFree.
class ArgsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // The process id keeps concurrent runs apart. Tests in one process reuse the name, so a
    // directory left behind makes the next CreateDirectoryA fail.
    dir_ = std::string(temp) + "args_test_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
  }
  void TearDown() override { IDL_DeleteAll(dir_.c_str()); }

  std::string Write(const char* name, const std::string& bytes) {
    const std::string path = dir_ + "\\" + name;
    // Share mode 0 keeps other opens out, so the handle stays local and the parser gets the path
    // only after Write returns.
    TestHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // ASSERT_EQ would not compile here, as it needs a function that returns void.
    EXPECT_EQ(bytes.size(), written);
    return path;
  }

  std::string dir_;
};

TEST_F(ArgsFileTest, CommentLinesContributeNothing) {
  // A # opens a comment only as the first non-blank character of a line; the two in the NOTE line
  // stay data.
  const std::string path = Write("ops.txt",
                                 "# PRODUCTNAME=wrong\r\n"
                                 "PRODUCTNAME=\"Demo Product\"\r\n"
                                 "  \t# APPSIZE=1\r\n"
                                 "APPSIZE=42\tDRY\n"
                                 "NOTE=a#b # not a comment\n"
                                 "#last line without line feed");
  int64_t slots[5] = {};
  StdCapture err(STD_ERROR_HANDLE);
  T_ArgsResult* args =
      ArgsParseFile(path.c_str(), "PRODUCTNAME/K,APPSIZE/K/N,DRY/S,NOTE/K,REST/F", slots,
                    sizeof(slots));
  EXPECT_EQ("", err.Take());
  ASSERT_NE(nullptr, args);
  // The rest runs to the end of the text: the line feed and the blanked last
  // line are blanks.
  const std::string rest = " # not a comment" + std::string(1 + 28, ' ');
  EXPECT_EQ((std::vector<std::string>{"Demo Product", "42", "1", "a#b", rest}),
            RenderSlots("tnitt", slots));
  ArgsFree(args);
}

TEST_F(ArgsFileTest, ControlCharactersAreBlanks) {
  // Only a control character parts each value from the next keyword.
  const std::string path = Write("ctl.txt", std::string("A=x\aB=y\bC=z\f", 12));
  int64_t slots[3] = {};
  T_ArgsResult* args = ArgsParseFile(path.c_str(), "A/K,B/K,C/K", slots, sizeof(slots));
  ASSERT_NE(nullptr, args);
  EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), RenderSlots("ttt", slots));
  ArgsFree(args);
}

TEST_F(ArgsFileTest, EmptyMissingAndUnmatchedFilesFail) {
  int64_t slots[1] = {};
  EXPECT_EQ(nullptr, ArgsParseFile(Write("empty.txt", "").c_str(), "A/K", slots, sizeof(slots)));
  EXPECT_EQ(nullptr,
            ArgsParseFile((dir_ + "\\missing.txt").c_str(), "A/K", slots, sizeof(slots)));
  EXPECT_EQ(nullptr, ArgsParseFile(dir_.c_str(), "A/K", slots, sizeof(slots)));
  EXPECT_EQ(nullptr, ArgsParseFile(Write("bad.txt", "B=1").c_str(), "A/K", slots, sizeof(slots)));
  // All the failed parses share this slot, so a write by one of them shows here.
  EXPECT_EQ(0, slots[0]);
}

TEST_F(ArgsFileTest, OnlyTheFirst7999CharactersCount) {
  const std::string path = Write("long.txt", "A=" + std::string(9000, 'x') + " B=late");
  int64_t slots[2] = {};
  T_ArgsResult* args = ArgsParseFile(path.c_str(), "A/K,B/K", slots, sizeof(slots));
  ASSERT_NE(nullptr, args);
  // Of the 7999 characters, "A=" takes two, which leaves 7997. " B=late" starts at offset 9002,
  // past the cut, so its slot stays 0.
  EXPECT_EQ(7997u, strlen(reinterpret_cast<const char*>(slots[0])));
  EXPECT_EQ(0, slots[1]);
  ArgsFree(args);
}

}  // namespace
