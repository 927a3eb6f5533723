// The reporter's texts, names and settings, checked in this process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/crashreport.h"
#include "base/testing/test_tree.h"
#include "crash_internal.h"

namespace {

using crash_internal::ExceptionHeader;
using crash_internal::FormatBoxText;
using crash_internal::FormatDumpPath;

// One exception record and the text expected between the dashes. kind and address fill the first
// two slots of ExceptionInformation; for an access violation those hold the access type (0 read, 1
// write) and the address touched.
struct HeaderCase {
  DWORD code;
  DWORD parameters;
  ULONG_PTR kind;
  ULONG_PTR address;
  const char* name;
};

TEST(CrashText, HeaderNamesTheException) {
  const HeaderCase cases[] = {
      {0x80000003, 0, 0, 0, "BREAK-POINT"},
      {0xC000001D, 0, 0, 0, "ILLEGAL-INSTRUCTION"},
      {0xC0000094, 0, 0, 0, "INTEGER-DIVIDE-BY-ZERO"},
      {0xC00000FD, 2, 1, 0x1000, "STACK-OVERFLOW"},
      {0xC0000005, 2, 0, 0x0000123456789ABCull, "ACCESS_VIOLATION read from 0x123456789abc"},
      {0xC0000005, 2, 1, 0x10, "ACCESS_VIOLATION write to 0x000000010"},
      {0xC0000005, 2, 0, 0xFFFFFFFF00000000ull, "ACCESS_VIOLATION read from 0xffffffff00000000"},
      // Execution (8) and records without their two parameters get the plain form.
      {0xC0000005, 2, 8, 0x10, "0xc0000005"},
      {0xC0000005, 0, 0, 0, "0xc0000005"},
      {0xE06D7363, 3, 0, 0, "0xe06d7363"},
  };
  for (const HeaderCase& c : cases) {
    // Both slots are filled whatever NumberParameters says, so that count alone tells the
    // formatter whether they mean anything. The access violation with 0 parameters also has kind
    // 0, yet must not come out as a read from address 0.
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = c.code;
    record.NumberParameters = c.parameters;
    record.ExceptionInformation[0] = c.kind;
    record.ExceptionInformation[1] = c.address;
    char text[200];
    ExceptionHeader(&record, text, sizeof(text));
    // Addresses are padded to at least nine hex digits and never cut: 0x10 becomes 0x000000010,
    // while twelve digits stay as they are.
    EXPECT_EQ(std::string("\n------------ Exception ") + c.name + " ----------------\n", text);
  }
}

TEST(CrashText, DumpPathOfFolderProgramVersionAndTime) {
  // 1,700,000,000 s: 2023-11-14 22:13:20.
  struct Case {
    const char* folder;
    const char* program;
    uint64_t version;
    std::string path;
  } const cases[] = {
      {"C:\\Users\\a\\AppData\\Roaming\\Korval\\CrashReport", "C:\\Program Files\\Mirelanta\\mirelanta-setup.exe",
       0x0004000000020011ull,
       "C:\\Users\\a\\AppData\\Roaming\\Korval\\CrashReport\\mirelanta-setup-4_0_2_17--2023-11-14--22-13-20.dmp"},
      {"C:\\d", "C:\\x\\host.exe", 0, "C:\\d\\host-2023-11-14--22-13-20.dmp"},
      {"C:\\d", "C:\\x\\my.host.exe", 0x0001000200030004ull, "C:\\d\\my.host-1_2_3_4--2023-11-14--22-13-20.dmp"},
      {"C:\\d", "C:\\x\\noext", 0, "C:\\d\\noext-2023-11-14--22-13-20.dmp"},
      {"C:\\d", "host.exe", 0, "C:\\d\\Unkown-2023-11-14--22-13-20.dmp"},
      {nullptr, "C:\\x\\host.exe", 0, "\\host-2023-11-14--22-13-20.dmp"},
  };
  // The cases pin three rules: only the last extension is dropped (my.host.exe gives my.host), a
  // program path without a backslash gives the fixed name, and version 0 leaves out the version
  // part with its dashes. A null folder counts as an empty one.
  for (const Case& c : cases) {
    char path[260];
    FormatDumpPath(path, sizeof(path), c.folder, c.program, c.version, 1700000000);
    EXPECT_EQ(c.path, path);
  }

  // Every step is cut to the path's size.
  const std::string long_folder = "C:\\" + std::string(300, 'f');
  // 260 bytes hold 259 characters and the terminator. The 303-character folder fills them alone;
  // the 243-character one leaves room for 16 more, so the path ends after "\host-2023-11-14".
  char path[260];
  FormatDumpPath(path, sizeof(path), long_folder.c_str(), "C:\\x\\host.exe", 0, 1700000000);
  EXPECT_EQ(long_folder.substr(0, 259), path);
  const std::string near_full = "C:\\" + std::string(240, 'f');
  FormatDumpPath(path, sizeof(path), near_full.c_str(), "C:\\x\\host.exe", 0, 1700000000);
  EXPECT_EQ((near_full + "\\host-2023-11-14--22-13-20.dmp").substr(0, 259), path);
}

TEST(CrashText, ModuleVersionOfAFileAndItsText) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  // The version packs four 16-bit fields, the major number on top: 0x0004, 0x0000, 0x0002, 0x0011
  // reads as 4.0.2.17. This expects the test executable itself to carry that version resource, so
  // the two must change together.
  EXPECT_EQ(0x0004000000020011ull, GetModuleFileVersion(self));
  TestTree tree;
  // A file without a version resource and a missing file both give 0, the value the formatters
  // take as "no version".
  EXPECT_EQ(0u, GetModuleFileVersion(tree.Write("plain.txt", "no resources").c_str()));
  EXPECT_EQ(0u, GetModuleFileVersion(tree.Path("missing.exe").c_str()));

  struct Case {
    uint64_t version;
    const char* text;
  } const cases[] = {
      {0x0004000000020011ull, "-4_0_2_17-"},
      {0xFFFFFFFFFFFFFFFFull, "-65535_65535_65535_65535-"},
      {1, "-0_0_0_1-"},
      {0, ""},
  };
  for (const Case& c : cases) {
    // The old content shows that version 0 empties the buffer instead of leaving it untouched.
    char text[64] = "junk";
    FormatModuleVersion(c.version, text, sizeof(text));
    EXPECT_STREQ(c.text, text);
  }
  // Six bytes take five characters and the terminator, so the text is cut in the middle and still
  // ends properly.
  char small[6] = "junk";
  FormatModuleVersion(0x0004000000020011ull, small, sizeof(small));
  EXPECT_STREQ("-4_0_", small);
}

TEST(CrashText, BoxTextNamesProgramVersionAndCode) {
  char text[2000];
  FormatBoxText(text, sizeof(text), "C:\\x\\mirelanta-setup.exe", 0x0004000000020011ull, 0xC0000005);
  EXPECT_EQ(std::string("\n--- mirelanta-setup.exe (4.0.2.17)  Exception 0xc0000005 ---\n\n"
                        "For solving this problem:\nPress the 'OK' button for saving a Dump-File.\n\n"
                        "Please note: You must send the protocol-file and the dump-file to Korval.\n\n") +
                "support@korval.example",
            text);
  // Unlike the dump's file name, the box shows version 0 as 0.0.0.0. Only the start of the text is
  // compared here, as the rest was checked above.
  FormatBoxText(text, sizeof(text), "host.exe", 0, 0x80000003);
  EXPECT_EQ(0u, std::string(text).find("\n--- Unkown (0.0.0.0)  Exception 0x80000003 ---\n\n"));
}

// The values here all keep the low byte 2 (silent), so a crash of another
// program in this prefix while the test runs shows no box.
struct ModeCase {
  const char* name;
  const char* user;  // "-" none, "sz" a text value, else a number
  const char* machine;
  const char* machine32;
  uint32_t mode;
};

// Clears the value from all three places after the test, even when an assertion ended it early, so
// no setting outlives the run.
class DumpModeTest : public ::testing::Test {
 protected:
  ~DumpModeTest() override {
    Clear(HKEY_CURRENT_USER, 0);
    Clear(HKEY_LOCAL_MACHINE, 0);
    Clear(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  }
  // Removes the value and keeps the key. A key that is missing or cannot be opened is passed over,
  // which lets Set and the destructor call this without checking first.
  static void Clear(HKEY root, REGSAM view) {
    HKEY key;
    if (RegOpenKeyExA(root, crash_internal::kDumpModeKey, 0, KEY_SET_VALUE | view, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, "DumpMode");
      RegCloseKey(key);
    }
  }
  static void Set(HKEY root, REGSAM view, const char* value) {
    // Clearing first keeps a case from inheriting the value of the one before it; "-" then needs
    // nothing more.
    Clear(root, view);
    if (strcmp(value, "-") == 0) return;
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, crash_internal::kDumpModeKey, 0, nullptr, 0,
                                             KEY_SET_VALUE | view, nullptr, &key, nullptr));
    if (strcmp(value, "sz") == 0) {
      // "770" with its terminator is four bytes, the size of a DWORD, so a reader that checked the
      // size but not the type would accept it.
      RegSetValueExA(key, "DumpMode", 0, REG_SZ, reinterpret_cast<const BYTE*>("770"), 4);
    } else {
      // Numbers in the table are hexadecimal without a prefix: "0102" is stored as 0x0102.
      const DWORD number = strtoul(value, nullptr, 16);
      RegSetValueExA(key, "DumpMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    }
    RegCloseKey(key);
  }
};

TEST_F(DumpModeTest, UserThenMachineThenMachine32BitViewThenTwo) {
  const ModeCase cases[] = {
      {"none", "-", "-", "-", 2},
      {"user", "0102", "0302", "0202", 0x0102},
      {"machine", "-", "0302", "0202", 0x0302},
      {"32-bit view", "-", "-", "0202", 0x0202},
      {"unset marker is skipped", "ffffffff", "0302", "-", 0x0302},
      {"all unset", "ffffffff", "ffffffff", "ffffffff", 2},
      {"text value is skipped", "sz", "-", "0102", 0x0102},
      {"high bits kept", "12340302", "-", "-", 0x12340302},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All three places are written before the read, so each case states the whole input and the
    // result depends on precedence alone.
    Set(HKEY_CURRENT_USER, 0, c.user);
    Set(HKEY_LOCAL_MACHINE, 0, c.machine);
    Set(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, c.machine32);
    EXPECT_EQ(c.mode, ReadDumpMode());
  }
}

TEST(CrashOutput, LinesGoToTheInstalledRoutine) {
  // Static, because a lambda that becomes a plain function pointer cannot capture; clear() then
  // keeps a repeated run from seeing old lines.
  static std::string collected;
  collected.clear();
  SetCrashReportOutputRoutine([](const char* text) { collected += text; });
  CrashReportOutput("one\n");
  // The percent signs must arrive unchanged: the text is passed on as it is, never used as a
  // format.
  CrashReportOutput("%s%d\n");
  // Null takes the routine out again, so the line after it must not reach collected.
  SetCrashReportOutputRoutine(nullptr);
  CrashReportOutput("to the debugger\n");
  EXPECT_EQ("one\n%s%d\n", collected);
}

}  // namespace
