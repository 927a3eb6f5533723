/*
 * Tests splitting a command line into the program's path and the rest. Fixed texts go straight to
 * SplitCommandLineText, so quoting, blanks and cut buffers can be checked whatever line the test
 * was started with. The last test uses the real line of this process through IDL_CommandLine and
 * IDL_ProgramName.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/env.h"
#include "cmdline_internal.h"

namespace {

TEST(CommandLine, Split) {
  struct Case {
    const char* line;
    const char* program;
    const char* rest;
  };
  const Case cases[] = {
      {"setup.exe /x", "setup.exe", "/x"},
      {"\"C:\\Program Files\\app.exe\"   -a \"b c\"", "C:\\Program Files\\app.exe", "-a \"b c\""},
      {"\"C:\\Program Files\\app.exe\"", "C:\\Program Files\\app.exe", ""},
      {"\"C:\\a.exe\" \"arg with blanks\"", "C:\\a.exe", "\"arg with blanks\""},
      {"\"C:\\no close", "C:\\no close", ""},
      {"prog\t\targs  here ", "prog", "args  here "},
      {"prog", "prog", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both buffers start with other text, so an expected empty result shows that the split wrote
    // it.
    char program[64] = "junk";
    char rest[64] = "junk";
    SplitCommandLineText(c.line, program, sizeof(program), rest, sizeof(rest));
    EXPECT_STREQ(c.program, program) << c.line;
    EXPECT_STREQ(c.rest, rest) << c.line;
  }
}

TEST(CommandLine, SplitCutsToTheBuffersAndTakesNullBuffers) {
  char program[5];
  char rest[4];
  SplitCommandLineText("\"C:\\long\\name.exe\" abcdef", program, sizeof(program), rest,
                       sizeof(rest));
  // Five bytes hold four characters and the terminator. Cutting the program does not move the
  // start of the rest, which is found in the split's own copy of the line.
  EXPECT_STREQ("C:\\l", program);
  EXPECT_STREQ("abc", rest);
  SplitCommandLineText("a.exe b", nullptr, 0, rest, sizeof(rest));
  EXPECT_STREQ("b", rest);
  SplitCommandLineText("a.exe b", program, sizeof(program), nullptr, 0);
  EXPECT_STREQ("a.ex", program);
}

TEST(CommandLine, OfThisProcess) {
  char line[2048];
  IDL_CommandLine(line, sizeof(line));
  EXPECT_STREQ(GetCommandLineA(), line);
  char small[4];
  IDL_CommandLine(small, sizeof(small));
  EXPECT_EQ(0, strncmp(GetCommandLineA(), small, 3));
  EXPECT_EQ(3u, strlen(small));

  char name[MAX_PATH];
  EXPECT_EQ(name, IDL_ProgramName(name, sizeof(name)));
  const std::string program = name;
  const std::string expected = "base_env_tests.exe";
  // Checked first because the subtraction below would wrap around for a shorter name.
  ASSERT_GE(program.size(), expected.size());
  EXPECT_EQ(expected, program.substr(program.size() - expected.size()));
}

}  // namespace
