#include "base/protocol.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/crashreport.h"
#include "base/handles.h"
#include "protocol_test_util.h"

namespace {

struct Message {
  const char* level;
  const char* channel;
  const char* text;
};

struct PrefixCase {
  const char* name;
  std::vector<Message> messages;
  std::string expected;
};

TEST_F(ProtocolTest, PrefixesFollowLevelChannelAndLineState) {
  const PrefixCase cases[] = {
      {"error at line start, then plain",
       {{nullptr, nullptr, "\frun\n"}, {"e", "copy", "failed\n"}, {nullptr, nullptr, "plain\n"}},
       "\frun\nerror<copy>: failed\nplain\n"},
      {"open line before a prefixed message",
       {{nullptr, nullptr, "\fpart"}, {"w", "reg", "slow\n"}},
       "\fpart\nwarn<reg>: slow\n"},
      // Nothing has ended a line yet when a process starts.
      {"first message of the protocol", {{"i", "start", "ok\n"}}, "\ninit<start>: ok\n"},
      {"strongest letter names the level",
       {{nullptr, nullptr, "\n"}, {"ie", "a", "1\n"}, {"iw", "b", "2\n"}, {"wie", "c", "3\n"}},
       "\nerror<a>: 1\nwarn<b>: 2\nerror<c>: 3\n"},
      {"letters other than e, i and w write nothing",
       {{nullptr, nullptr, "\n"}, {"xyz", "copy", "dropped\n"}, {"q", "copy", "dropped\n"}},
       "\n"},
      {"no prefix without channel or without level",
       {{nullptr, nullptr, "\n"}, {"e", nullptr, "a\n"}, {"e", "", "b\n"}, {nullptr, "ch", "c\n"}},
       "\na\nb\nc\n"},
      {"the format's last character counts, not the output's",
       {{nullptr, nullptr, "%s"}, {"e", "x", "y\n"}},
       "line\n\nerror<x>: y\n"},
  };
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProtocolFree(&protocol_);
    ProtocolInit(&protocol_);
    protocol_.debugger_output = false;
    ProtocolSetOpenMode(&protocol_, "ab");
    DeleteFileA(tree_.Path("protocol.txt").c_str());
    ProtocolSetPath(&protocol_, tree_.Path("protocol.txt").c_str());
    for (const Message& m : c.messages) Print(m.level, m.channel, m.text, "line\n");
    EXPECT_EQ(c.expected, File());
  }
}

// The open mode counts for the first open only (the setup's "a" is the run
// time's text mode); later opens of the process append in binary.
TEST_F(ProtocolTest, FirstOpenUsesTheOpenModeLaterOpensAppendBinary) {
  ProtocolSetOpenMode(&protocol_, "a");
  tree_.Write("protocol.txt", "old\n");
  Print(nullptr, nullptr, "\fx\n");
  Print(nullptr, nullptr, "y\n");
  EXPECT_EQ("old\n\fx\r\ny\n", File());
}

TEST_F(ProtocolTest, FormatsWithTheOwnEngineAcrossTheOutputBuffer) {
  // Longer than the 96-character buffer, so it is written out on the way.
  const std::string long_text(250, 'x');
  Print(nullptr, nullptr, "%s|%D|%#s\n", long_text.c_str(), 1234567, "q");
  EXPECT_EQ(long_text + "|1.234.567|\"q\"\n", File());
}

struct FilterCase {
  bool error, init, warn;
  const char* exclude;
  const char* include;
  const char* level;
  const char* channel;
  bool written;
};

TEST_F(ProtocolTest, LevelSwitchesAndChannelListsFilter) {
  const FilterCase cases[] = {
      {true, true, true, nullptr, nullptr, "e", "any", true},
      {false, true, true, nullptr, nullptr, "e", "any", false},
      {false, true, true, nullptr, nullptr, "ew", "any", true},
      {true, false, false, nullptr, nullptr, "iw", "any", false},
      {true, true, true, "reg*", nullptr, "e", "registry", false},
      {true, true, true, "reg*", nullptr, "e", "copy", true},
      {true, true, true, nullptr, "copy;scan", "e", "scan", true},
      {true, true, true, nullptr, "copy;scan", "e", "reg", false},
      {true, true, true, "scan", "copy;scan", "e", "scan", false},
      // A message without channel passes both lists.
      {true, true, true, "*", "copy", nullptr, nullptr, true},
      {true, true, true, "*", "copy", "e", nullptr, true},
  };
  T_ProtocolFilter& filter = ProtocolFilter();
  const T_ProtocolFilter saved = filter;
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(std::string(c.level ? c.level : "-") + "/" + (c.channel ? c.channel : "-"));
    filter = {c.error, c.init, c.warn, c.exclude, c.include};
    DeleteFileA(tree_.Path("protocol.txt").c_str());
    Print(c.level, c.channel, "m\n");
    EXPECT_EQ(c.written, File().find("m\n") != std::string::npos) << File();
  }
  filter = saved;
}

TEST_F(ProtocolTest, KeepOpenHoldsTheFileUntilAClosingMessage) {
  ProtocolPrintf(&protocol_, nullptr, nullptr, "a");
  EXPECT_NE(nullptr, protocol_.file);
  ProtocolPrintf(&protocol_, nullptr, nullptr, "b");
  ProtocolPrintfClose(&protocol_, nullptr, nullptr, "c\n");
  EXPECT_EQ(nullptr, protocol_.file);
  EXPECT_EQ("abc\n", File());
}

// The file as a reader sees it that lets the writer go on writing.
std::string ReadBeside(const std::string& path) {
  T_FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return "<missing>";
  std::string bytes;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), block, sizeof(block), &got, nullptr) && got > 0) bytes.append(block, got);
  return bytes;
}

TEST_F(ProtocolTest, HeldOpenTheFileIsWholeAfterEveryMessage) {
  const std::string path = tree_.Path("protocol.txt");
  ProtocolHoldOpen(&protocol_, true);
  ProtocolPrintfClose(&protocol_, nullptr, nullptr, "one\n");
  FILE* const open = protocol_.file;
  ASSERT_NE(nullptr, open);
  EXPECT_EQ("one\n", ReadBeside(path));  // flushed, though still open
  ProtocolPrintfClose(&protocol_, nullptr, nullptr, "two\n");
  EXPECT_EQ(open, protocol_.file);  // not opened again
  EXPECT_EQ("one\ntwo\n", ReadBeside(path));
  ProtocolHoldOpen(&protocol_, false);
  EXPECT_EQ(nullptr, protocol_.file);
  ProtocolPrintfClose(&protocol_, nullptr, nullptr, "three\n");
  EXPECT_EQ(nullptr, protocol_.file);
  EXPECT_EQ("one\ntwo\nthree\n", File());
}

struct MarkCase {
  const char* name;
  const char* existing;  // null: no file before
  const char* mode;
  uint32_t encoding;
  std::string expected;
};

TEST_F(ProtocolTest, ByteOrderMarkOnlyStartsAFreshFile) {
  const MarkCase cases[] = {
      {"new file", nullptr, "ab", kProtocolUtf8Bom, kMark + "x\n"},
      {"new file, no mark asked", nullptr, "ab", 0, "x\n"},
      {"appended", "old\n", "ab", kProtocolUtf8Bom, "old\nx\n"},
      // The open mode emptied the file: it starts again with the mark.
      {"rewritten", "old\n", "wb", kProtocolUtf8Bom, kMark + "x\n"},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProtocolFree(&protocol_);
    ProtocolInit(&protocol_);
    protocol_.debugger_output = false;
    protocol_.encoding = c.encoding;
    ProtocolSetOpenMode(&protocol_, c.mode);
    ProtocolSetPath(&protocol_, tree_.Path("protocol.txt").c_str());
    DeleteFileA(tree_.Path("protocol.txt").c_str());
    if (c.existing) tree_.Write("protocol.txt", c.existing);
    Print(nullptr, nullptr, "x\n");
    EXPECT_EQ(c.expected, File());
    // Later opens append without a second mark.
    Print(nullptr, nullptr, "y\n");
    EXPECT_EQ(c.expected + "y\n", File());
  }
}

TEST_F(ProtocolTest, RelativePathLandsInTheWritableCurrentFolder) {
  CurrentDirKeeper keep;
  const std::string folder = tree_.MakeDir("work");
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  ProtocolSetPath(&protocol_, "setup-log.txt");
  Print(nullptr, nullptr, "here\n");
  EXPECT_EQ("here\n", tree_.Read("work\\setup-log.txt"));
  // The place found is kept for the rest of the process.
  EXPECT_STRCASEEQ((folder + "\\setup-log.txt").c_str(), protocol_.path);
}

// Wine keeps no read-only flag on folders, so the file is kept out of the
// current folder by a folder of its name there: the open fails and the
// temporary folder takes over. An old file there is continued in an append
// mode and replaced in a write mode.
TEST_F(ProtocolTest, CurrentFolderThatTakesNoFileSendsItToTheTemporaryFolder) {
  const struct {
    const char* mode;
    const char* expected;
  } cases[] = {
      {"ab", "old run\nnew run\nsecond\n"},
      // The setup's own mode: text mode turns the first open's line feed
      // into CR LF; later opens of a process append in "ab".
      {"a", "old run\nnew run\r\nsecond\n"},
      {"wb", "new run\nsecond\n"},
  };
  CurrentDirKeeper keep;
  const std::string name = "protocol-test-" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::string folder = tree_.MakeDir("work");
  tree_.MakeDir("work\\" + name);
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  const std::string in_temp = std::string(temp) + name;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    {
      FILE* old = fopen(in_temp.c_str(), "wb");
      ASSERT_NE(nullptr, old);
      fputs("old run\n", old);
      fclose(old);
    }
    ProtocolFree(&protocol_);
    ProtocolInit(&protocol_);
    protocol_.debugger_output = false;
    ProtocolSetOpenMode(&protocol_, c.mode);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    ProtocolSetPath(&protocol_, name.c_str());
    Print(nullptr, nullptr, "new run\n");
    Print(nullptr, nullptr, "second\n");
    SetCurrentDirectoryA(tree_.root().c_str());

    EXPECT_STRCASEEQ(in_temp.c_str(), protocol_.path);
    ProtocolFree(&protocol_);  // closes the file
    FILE* in = fopen(in_temp.c_str(), "rb");
    ASSERT_NE(nullptr, in);
    char text[64] = {};
    fread(text, 1, sizeof(text) - 1, in);
    fclose(in);
    DeleteFileA(in_temp.c_str());
    EXPECT_STREQ(c.expected, text);
  }
  ProtocolInit(&protocol_);
}

// A path that names its folder (the setup fixes its protocol to the folder
// it starts in) and cannot be written there: the file's name goes to the
// temporary folder, not the same place again.
TEST_F(ProtocolTest, AFullPathThatTakesNoFileSendsItsNameToTheTemporaryFolder) {
  const std::string name = "protocol-full-" + std::to_string(GetCurrentProcessId()) + ".txt";
  tree_.MakeDir("medium");
  tree_.MakeDir("medium\\" + name);
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  const std::string in_temp = std::string(temp) + name;
  DeleteFileA(in_temp.c_str());
  ProtocolSetPath(&protocol_, tree_.Path("medium\\" + name).c_str());
  Print(nullptr, nullptr, "kept\n");
  EXPECT_STRCASEEQ(in_temp.c_str(), protocol_.path);
  ProtocolCloseFile(&protocol_);
  FILE* in = fopen(in_temp.c_str(), "rb");
  ASSERT_NE(nullptr, in) << in_temp;
  char text[16] = {};
  fread(text, 1, sizeof(text) - 1, in);
  fclose(in);
  DeleteFileA(in_temp.c_str());
  EXPECT_STREQ("kept\n", text);
}

TEST_F(ProtocolTest, NoPathMeansNoFileButTheStateStillMoves) {
  ProtocolSetPath(&protocol_, "");
  Print(nullptr, nullptr, "lost\n");
  EXPECT_EQ(nullptr, ProtocolOpenFile(&protocol_));
  EXPECT_TRUE(protocol_.at_line_start);
  EXPECT_FALSE(tree_.Exists("protocol.txt"));
}

TEST_F(ProtocolTest, CopyToCopiesAppendsAndLeavesItselfAlone) {
  Print(nullptr, nullptr, "first\n");
  const std::string target = tree_.Path("copy.txt");
  EXPECT_TRUE(ProtocolCopyTo(&protocol_, target.c_str(), false));
  EXPECT_EQ("first\n", tree_.Read("copy.txt"));
  EXPECT_TRUE(ProtocolCopyTo(&protocol_, target.c_str(), true));
  EXPECT_EQ("first\nfirst\n", tree_.Read("copy.txt"));

  // Its own path under another case is success without a copy.
  std::string same = protocol_.path;
  for (char& c : same) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(ProtocolCopyTo(&protocol_, same.c_str(), true));
  EXPECT_EQ("first\n", File());

  EXPECT_FALSE(ProtocolCopyTo(&protocol_, tree_.Path("missing\\dir\\copy.txt").c_str(), false));
  ProtocolSetPath(&protocol_, "");
  EXPECT_FALSE(ProtocolCopyTo(&protocol_, target.c_str(), false));
}

TEST_F(ProtocolTest, CopyToOpensANeverOpenedProtocolOnceToSettleItsFolder) {
  tree_.Write("protocol.txt", "earlier run\n");
  EXPECT_TRUE(ProtocolCopyTo(&protocol_, tree_.Path("copy.txt").c_str(), false));
  EXPECT_TRUE(protocol_.opened);
  EXPECT_EQ(nullptr, protocol_.file);
  EXPECT_EQ("earlier run\n", tree_.Read("copy.txt"));
}

// The process's own protocol: time stamp and the crash reporter's text.
class ProcessProtocolTest : public ::testing::Test {
 protected:
  ProcessProtocolTest() {
    ProtocolFree(TheProtocol());
    ProtocolInit(TheProtocol());
    TheProtocol()->debugger_output = false;
    ProtocolSetOpenMode(TheProtocol(), "ab");
    ProtocolSetPath(TheProtocol(), tree_.Path("process.txt").c_str());
  }
  ~ProcessProtocolTest() override {
    ProtocolFree(TheProtocol());
    ProtocolInit(TheProtocol());
  }
  TestTree tree_;
};

TEST_F(ProcessProtocolTest, TimeStampIsContinuedByTheNextMessage) {
  ProtocolTimeStamp();
  ProtocolPrintError("setup", " started\n");
  const std::string text = tree_.Read("process.txt");
  const size_t end = text.find(" started\n");
  ASSERT_NE(std::string::npos, end) << text;
  EXPECT_EQ(text.size(), end + 9) << text;
  EXPECT_TRUE(IsCutLine("--- Trunced at " + text.substr(0, end) + " ---")) << text;
  // Only the one message continues the line.
  ProtocolPrint(nullptr, "\f\n");
  ProtocolPrintWarn("setup", "w\n");
  EXPECT_EQ(text + "\f\nwarn<setup>: w\n", tree_.Read("process.txt"));
}

TEST_F(ProcessProtocolTest, CrashReportTextGoesIntoTheProtocolWhenAsked) {
  ProtocolPrint(nullptr, "\fbefore\n");
  SetCrashReportOutput(true);
  CrashReportOutput("### Crash-Thread 0x1: ###\n");
  CrashReportOutput("50%s %d\n");  // the text is not a format
  SetCrashReportOutput(false);
  CrashReportOutput("to the debugger\n");
  EXPECT_EQ("\fbefore\n### Crash-Thread 0x1: ###\n50%s %d\n", tree_.Read("process.txt"));
}

}  // namespace
