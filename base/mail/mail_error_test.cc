/*
 * Checks how mail errors are numbered, worded and thrown, and what happens when the MAPI library
 * cannot be loaded. The first tests run in this process and walk tables that pair an input with
 * its expected text or thrown value. The last one depends on where Windows looks for a DLL, so it
 * copies this test program into a fresh folder, starts the copy with a switch and reads the
 * outcome from its exit code.
 */
#include <windows.h>
#include <mapi.h>

#include <gtest/gtest.h>

#include <string>

#include "base/handles.h"
#include "base/mail.h"
#include "base/testing/test_tree.h"
#include "mail_test_util.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"

namespace {

// Besides the worded values, the rows cover the empty slot 14 and both sides of the table: 0 and
// -1 below, 24 just past the last slot.
TEST(MailError, TextsOfEveryValue) {
  struct Case {
    int32_t value;
    const char* text;
  } const cases[] = {
      {1, "unspecified error"},
      {2, "not enough mem"},
      {3, "cannot open library"},
      {4, "The operation was not supported by the underlying messaging system."},
      {5, "The specified attachment was not found"},
      {6, "The specified attachment could not be opened"},
      {7, "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC"},
      {8, "One or more recipients were invalid or did not resolve to any address"},
      {9, "The text in the message was too large"},
      {10, "There were too many file attachments"},
      {11, "There were too many recipients"},
      {12, "A recipient did not appear in the address list"},
      {13, "The user canceled one of the dialog boxes"},
      {14, "unknown error"},
      {15, "There was no default logon, and the user failed to log on successfully when the logon dialog box was "
           "displayed."},
      {16, "An attachment could not be written to a temporary file because there was not enough space on the disk."},
      {17, "access denied"},
      {18, "The user had too many sessions open simultaneously."},
      {19, "An attachment could not be written to a temporary file. Check directory permissions."},
      {20, "no message"},
      {21, "An invalid message identifier was passed in the MessageID parameter."},
      {22, "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set"},
      {23, "message in use"},
      {0, "unknown error"},
      {24, "unknown error"},
      {-1, "unknown error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.text, MailErrorText(c.value)) << c.value;
}

// Turns the throw into a number so that a table row can hold it; 0 stands for a plain return.
int32_t ThrownBy(ULONG result) {
  try {
    MapiResultToMailError(result);
  } catch (mail_error_type error) {
    return error;
  }
  return 0;
}

// The rows that expect 1 for results such as 2, 7 or 0xFFFFFFFF check the fallback for results
// without a mapping.
TEST(MailError, SimpleMapiResultsMapToValues) {
  struct Case {
    ULONG result;
    int32_t thrown;
  } const cases[] = {
      {0, 0},   {1, 13},  {2, 1},   {3, 15},  {4, 16},  {5, 2},   {6, 17},  {7, 1},   {8, 18},
      {9, 10},  {10, 11}, {11, 5},  {12, 6},  {13, 19}, {14, 12}, {15, 7},  {16, 20}, {17, 21},
      {18, 9},  {19, 1},  {20, 1},  {21, 22}, {22, 23}, {23, 1},  {24, 1},  {25, 8},  {26, 4},
      {27, 1},  {0xFFFFFFFF, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.thrown, ThrownBy(c.result)) << c.result;
    // The raw result must be kept on success and on a throw alike.
    EXPECT_EQ(c.result, mail_ns::LastMapiResult());
  }
}

TEST(MailError, ThrowMailErrorThrowsAllButZero) {
  EXPECT_NO_THROW(ThrowMailError(0));
  // Caught by hand because the value matters as well as the type, which is all EXPECT_THROW would
  // check.
  try {
    ThrowMailError(3);
    ADD_FAILURE() << "nothing thrown";
  } catch (mail_error_type error) {
    EXPECT_EQ(mail_ns::mail_error_cannot_open_library, error);
  }
}

// A library that cannot be had leaves the holder empty. Each case runs this
// program from a folder of its own, where it finds no "MAPI32.DLL" or one
// without MAPIResolveName (Wine takes only a DLL found on the search path).
TEST(MailLibrary, MissingLibraryOrEntryPointGivesAnEmptyHolder) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string beside(self);
  // Keeps the trailing backslash, so that a DLL name can be appended directly.
  beside.resize(beside.rfind('\\') + 1);

  struct Case {
    const char* name;
    const char* dll;  // copied in as MAPI32.DLL; null: none
    DWORD exit_code;
  } const cases[] = {
      {"no MAPI32.DLL", nullptr, 0},
      {"MAPI32.DLL without MAPIResolveName", "mapi32_partial.dll", 0},
      {"the full stand-in", "mapi32.dll", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so a MAPI32.DLL copied for one row is not found by the next.
    TestTree tree;
    const std::string program = tree.Path("mailchild.exe");
    ASSERT_TRUE(CopyFileA(self, program.c_str(), FALSE));
    if (c.dll) ASSERT_TRUE(CopyFileA((beside + c.dll).c_str(), tree.Path("MAPI32.DLL").c_str(), FALSE));
    // The quotes keep a folder name with blanks in one argument.
    std::string command = "\"" + program + "\" " + kMailChildSwitch;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartTestProcess(program.c_str(), &command[0], FALSE, 0, tree.root().c_str(), &startup, &process));
    T_Handle process_handle(process.hProcess);
    T_Handle thread_handle(process.hThread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, test_limits::kChildRunMs));
    // Neither expected code, so a failed query cannot pass for a result of 0 or 1.
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(c.exit_code, code);
  }
}

}  // namespace
