/*
 * Exercises the registry calls of base/registry.h against the live current-user hive: writes,
 * typed reads, deletions, the error record and the expansion of environment references. A typical
 * test builds a key below the fixture's Key(), calls the library, then checks both the answer and
 * the error record, because some failures are recorded and others are reported only by the return
 * value. That record outlives a single call and keeps the first failure since the last clear, so
 * tests that set errors by hand clear it first. The later tests use values stored without a
 * terminator and buffers with guard bytes to pin down the exact sizes at which a read starts to
 * fit.
 */
#include "base/registry.h"

#include "regtest_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t HKCU = REGROOT_CURRENT_USER;

class RegistryAccessTest : public RegistryTest {
protected:
  RegistryAccessTest() : RegistryTest("Registry") {}
};

// Gives the expansion as Windows itself computes it, for comparison with the library's.
// ExpandEnvironmentStringsA returns the length with its terminator, the needed size if the buffer
// is too small, or 0 on failure, so both bad cases become "". The result is copied into the string
// before the local buffer goes away.
std::string Expanded(const char *text) {
  char out[1024];
  const DWORD length = ExpandEnvironmentStringsA(text, out, sizeof(out));
  return length > 0 && length <= sizeof(out) ? out : "";
}

// Writes one value of each type below a key that does not exist yet, then reads them back through
// the typed readers, the raw reader and the type query.
TEST_F(RegistryAccessTest, ValuesOfEveryTypeRoundTrip) {
  // Writers create the key with all its missing parents.
  const std::string key = Key("a\\b\\c");
  ASSERT_TRUE(IDL_RegisteryWriteDirectString(HKCU, key.c_str(), "Str", "hello"));
  ASSERT_TRUE(IDL_RegisteryWriteDirectNumber(HKCU, key.c_str(), "Num", -7));
  // The leading zero byte would end the data at once if binary values were handled as text.
  const unsigned char bytes[] = {0x00, 0x01, 0x7F, 0xFF};
  ASSERT_TRUE(IDL_RegisteryWriteDirectBinary(HKCU, key.c_str(), "Bin", bytes, 4));
  const char expand[] = "%SystemRoot%\\fonts";
  // sizeof(expand) counts the terminator, so 19 bytes are stored for 18 characters; the raw read
  // further down expects that same length back.
  ASSERT_TRUE(IDL_RegisteryWriteValue(HKCU, key.c_str(), "Exp", expand,
                                      sizeof(expand), REGTYPE_EXPAND));
  ASSERT_TRUE(IDL_RegisteryWriteValue(HKCU, key.c_str(), "None", "x", 1,
                                      REGTYPE_OTHER));
  // A null value name stands for the key's default value in writes and string reads.
  ASSERT_TRUE(IDL_RegisteryWriteDirectString(HKCU, key.c_str(), nullptr, "dflt"));

  char text[256];
  EXPECT_TRUE(IDL_RegisteryReadString(HKCU, key.c_str(), "Str", text, sizeof(text)));
  EXPECT_STREQ("hello", text);
  EXPECT_TRUE(IDL_RegisteryReadString(HKCU, key.c_str(), nullptr, text, sizeof(text)));
  EXPECT_STREQ("dflt", text);

  int32_t number = 0;
  EXPECT_TRUE(IDL_RegisteryReadNumber(HKCU, key.c_str(), "Num", &number));
  EXPECT_EQ(-7, number);
  // Without an output pointer the number itself is the answer and -1 stands for failure, so a
  // stored -1 cannot be told from a missing value this way.
  EXPECT_EQ(-7, IDL_RegisteryReadNumber(HKCU, key.c_str(), "Num"));
  EXPECT_EQ(-1, IDL_RegisteryReadNumber(HKCU, key.c_str(), "Missing"));

  unsigned char data[8] = {};
  EXPECT_EQ(4, IDL_RegisteryReadBinary(HKCU, key.c_str(), "Bin", data, sizeof(data)));
  EXPECT_EQ(0, memcmp(bytes, data, 4));

  // An expandable string reads expanded as a string, raw as itself.
  const std::string fonts = Expanded(expand);
  // Windows leaves a reference to an unset variable as it is. Then the expanded and the raw text
  // would be equal, and the checks below could not tell the two kinds of read apart.
  ASSERT_NE("", fonts);
  ASSERT_EQ(std::string::npos, fonts.find('%'));
  EXPECT_TRUE(IDL_RegisteryReadString(HKCU, key.c_str(), "Exp", text, sizeof(text)));
  EXPECT_EQ(fonts, text);
  uint64_t length = 0;
  char raw[64] = {};
  EXPECT_TRUE(IDL_RegisteryReadTyped(HKCU, key.c_str(), "Exp", raw, sizeof(raw),
                                     REGTYPE_EXPAND, &length));
  EXPECT_EQ(sizeof(expand), length);
  EXPECT_STREQ(expand, raw);

  struct {
    const char *name;
    int32_t type;
  } const types[] = {
      {"Str", REGTYPE_STRING}, {"Num", REGTYPE_NUMBER}, {"Bin", REGTYPE_BINARY},
      {"Exp", REGTYPE_EXPAND}, {"None", REGTYPE_OTHER}, {nullptr, REGTYPE_KEY},
  };
  // The row with the null name expects REGTYPE_KEY although the key has a default value: in a type
  // query a null name asks about the key, not about its default value. Both forms of the query,
  // with and without an output pointer, must agree.
  for (const auto &c : types) {
    SCOPED_TRACE(c.name ? c.name : "(key)");
    int32_t type = -1;
    EXPECT_TRUE(IDL_RegisteryValueType(HKCU, key.c_str(), c.name, &type));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.type, IDL_RegisteryValueType(HKCU, key.c_str(), c.name));
  }
  // 0 answers for a missing value as well as for a missing key.
  EXPECT_EQ(0, IDL_RegisteryValueType(HKCU, key.c_str(), "Missing"));
  EXPECT_EQ(0, IDL_RegisteryValueType(HKCU, Key("nokey").c_str(), nullptr));
  DWORD win32Type = 0;
  // Asks Windows directly, because a write and a read that mapped REGTYPE_OTHER wrongly in the
  // same way would still agree with each other. The null data and size pointers make this a query
  // of the type alone.
  ASSERT_EQ(ERROR_SUCCESS,
            RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "None", RRF_RT_ANY,
                         &win32Type, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(REG_NONE), win32Type);
}

// A value of another type than the one asked for is an ordinary answer: the call fails, but the
// error record stays empty. Callers can therefore tell a mismatch from a registry call that
// failed.
TEST_F(RegistryAccessTest, WrongTypesFailWithTheErrorStateClear) {
  const std::string key = Key();
  ASSERT_TRUE(IDL_RegisteryWriteDirectNumber(HKCU, key.c_str(), "Num", 5));
  ASSERT_TRUE(IDL_RegisteryWriteDirectString(HKCU, key.c_str(), "Str", "12"));

  // The old content shows that a failed string read leaves an empty string behind instead of stale
  // text.
  char text[32] = "junk";
  EXPECT_FALSE(IDL_RegisteryReadString(HKCU, key.c_str(), "Num", text, sizeof(text)));
  EXPECT_STREQ("", text);
  EXPECT_FALSE(IDL_RegisteryHasError());
  int32_t number = 99;
  EXPECT_FALSE(IDL_RegisteryReadNumber(HKCU, key.c_str(), "Str", &number));
  EXPECT_FALSE(IDL_RegisteryHasError());
  char data[8];
  EXPECT_EQ(-1, IDL_RegisteryReadBinary(HKCU, key.c_str(), "Str", data, sizeof(data)));
  EXPECT_FALSE(IDL_RegisteryHasError());
  // A failed RegDeleteValue records nothing either.
  EXPECT_FALSE(IDL_RegisteryRemoveValue(HKCU, key.c_str(), "Missing"));
  EXPECT_FALSE(IDL_RegisteryHasError());
  EXPECT_TRUE(IDL_RegisteryRemoveValue(HKCU, key.c_str(), "Str"));
  EXPECT_EQ(0, IDL_RegisteryValueType(HKCU, key.c_str(), "Str"));

  // Writes without data to write answer false and write nothing.
  EXPECT_FALSE(IDL_RegisteryWriteDirectString(HKCU, key.c_str(), "Null", nullptr));
  EXPECT_FALSE(IDL_RegisteryWriteDirectBinary(HKCU, key.c_str(), "Neg", "ab", -1));
  EXPECT_FALSE(IDL_RegisteryHasError());
  EXPECT_EQ(0, IDL_RegisteryValueType(HKCU, key.c_str(), "Null"));
  EXPECT_EQ(0, IDL_RegisteryValueType(HKCU, key.c_str(), "Neg"));
}

// Walks through failures at different stages: opening for read, querying, opening for a delete.
// The texts change from call to call although the first failure since a clear stays, so each
// operation has to start with a clear record.
TEST_F(RegistryAccessTest, FailuresNameTheFirstFailingCallAndItsCode) {
  const std::string missing = Key("missing");
  MakeKey(Key());
  const unsigned char bytes[4] = {1, 2, 3, 4};
  ASSERT_TRUE(IDL_RegisteryWriteDirectBinary(HKCU, Key().c_str(), "Bin", bytes, 4));

  char text[64] = "junk";
  EXPECT_FALSE(IDL_RegisteryReadString(HKCU, missing.c_str(), "v", text, sizeof(text)));
  EXPECT_STREQ("", text);
  EXPECT_EQ("RegOpenKeyEx(,KEY_READ,) fails win32-error=2", ErrorText());
  EXPECT_EQ(REGERR_OPEN_READ, IDL_RegisteryErrorKind());
  EXPECT_EQ(2, IDL_RegisteryErrorCode());

  // The output pointer may be null; the failure to open the key is still recorded.
  EXPECT_FALSE(IDL_RegisteryValueType(HKCU, missing.c_str(), nullptr, nullptr));
  EXPECT_EQ("RegOpenKeyEx(,KEY_READ,) fails win32-error=2", ErrorText());
  EXPECT_FALSE(IDL_RegisteryReadString(HKCU, Key().c_str(), "v", text, sizeof(text)));
  EXPECT_EQ("RegQueryValueEx() fails win32-error=2", ErrorText());
  EXPECT_FALSE(IDL_RegisteryRemoveValue(HKCU, missing.c_str(), "v"));
  EXPECT_EQ("RegOpenKeyEx(,KEY_ALL_ACCESS,) fails win32-error=2", ErrorText());
  // A buffer too small for the data.
  EXPECT_EQ(-1, IDL_RegisteryReadBinary(HKCU, Key().c_str(), "Bin", text, 3));
  EXPECT_EQ("RegQueryValueEx() fails win32-error=234", ErrorText());

  // A successful operation clears the state.
  EXPECT_TRUE(IDL_RegisteryMakeDir(HKCU, Key().c_str()));
  char cleared[16] = "junk";
  // With nothing recorded the call answers false and still terminates the buffer, so the old
  // "junk" must be gone.
  EXPECT_FALSE(IDL_RegisteryErrorText(cleared, sizeof(cleared)));
  EXPECT_STREQ("", cleared);

  // The first failure since the last clear stays.
  IDL_RegisteryClearError();
  IDL_RegisterySetError(REGERR_CREATE_KEY, 5);
  IDL_RegisterySetError(REGERR_SET_VALUE, 6);
  EXPECT_EQ("RegCreateKeyEx() fails win32-error=5", ErrorText());
  // A short buffer gets the text cut, terminated.
  char small[10];
  // Nine characters and the terminator fill the 10 bytes. A cut text still counts as success.
  EXPECT_TRUE(IDL_RegisteryErrorText(small, sizeof(small)));
  EXPECT_STREQ("RegCreate", small);
}

// Codes are printed as signed decimals, 0 and -1 included, whatever the kind.
TEST_F(RegistryAccessTest, EveryKindHasItsText) {
  const struct {
    int32_t kind;
    int32_t code;
    const char *text;
  } kinds[] = {
      {REGERR_UNKNOWN, 1, "unknown win32-error=1"},
      {REGERR_NO_MEM, 0, "no mem win32-error=0"},
      {REGERR_OPEN_READ, 2, "RegOpenKeyEx(,KEY_READ,) fails win32-error=2"},
      {REGERR_OPEN_ALL_ACCESS, 5, "RegOpenKeyEx(,KEY_ALL_ACCESS,) fails win32-error=5"},
      {REGERR_CREATE_KEY, 5, "RegCreateKeyEx() fails win32-error=5"},
      {REGERR_QUERY_VALUE, 234, "RegQueryValueEx() fails win32-error=234"},
      {REGERR_SET_VALUE, 87, "RegSetValueEx() fails win32-error=87"},
      {REGERR_ENUM_KEY, 259, "RegEnumKeyEx() fails win32-error=259"},
      {REGERR_ENUM_VALUE, 259, "RegEnumValue() fails win32-error=259"},
      {REGERR_QUERY_INFO, 6, "RegQueryInfoKey() fails win32-error=6"},
      {REGERR_DELETE_KEY, -1, "RegDeleteKey() fails win32-error=-1"},
  };
  for (const auto &c : kinds) {
    // Needed before each row: the first failure stays, so without it the second row would still
    // read "unknown win32-error=1".
    IDL_RegisteryClearError();
    IDL_RegisterySetError(c.kind, c.code);
    EXPECT_EQ(c.text, ErrorText());
  }
  // Leaves no made-up error behind for whatever runs next in this process.
  IDL_RegisteryClearError();
}

// An empty or null path yields the predefined handle itself, not a newly opened one, so the two
// handles compared here need no closing.
TEST_F(RegistryAccessTest, RootSelectorWithEmptyPathIsTheRootItself) {
  EXPECT_EQ(HKEY_CLASSES_ROOT, IDL_RegisteryOpenRead(REGROOT_CLASSES_ROOT, ""));
  EXPECT_EQ(HKEY_CURRENT_CONFIG, IDL_RegisteryOpenRead(REGROOT_CURRENT_CONFIG, nullptr));
  // Closing a predefined key is skipped: it still works afterwards.
  IDL_RegisteryCloseKey(HKEY_CURRENT_USER);
  EXPECT_EQ(REGTYPE_KEY, IDL_RegisteryValueType(REGROOT_CLASSES_ROOT, "", nullptr));
  EXPECT_EQ(REGTYPE_KEY, IDL_RegisteryValueType(HKCU, "Software", nullptr));
}

TEST_F(RegistryAccessTest, KeysAreDeletedOneOrWholeTree) {
  // Key names may hold "/" and ":"; they are names, not path syntax.
  const char *const tree[] = {"a\\b\\c", "a\\x", "C:\\deep", "text/plain\\y"};
  for (const char *sub : tree)
    MakeKey(Key("T\\" + std::string(sub)));
  ASSERT_TRUE(IDL_RegisteryWriteDirectString(HKCU, Key("T\\a\\b").c_str(), "v", "1"));
  MakeKey(Key("Sibling"));

  // RegDeleteKey deletes only a key without sub-keys.
  EXPECT_FALSE(IDL_RegisteryRemoveDir(HKCU, Key("T").c_str(), 0));
  EXPECT_EQ(REGERR_DELETE_KEY, IDL_RegisteryErrorKind());
  EXPECT_TRUE(KeyExists(Key("T\\a\\b\\c")));

  // A leaf goes without the recursive flag, and its parent, which also holds a value, stays.
  EXPECT_TRUE(IDL_RegisteryRemoveDir(HKCU, Key("T\\a\\b\\c").c_str(), 0));
  EXPECT_FALSE(KeyExists(Key("T\\a\\b\\c")));
  EXPECT_TRUE(KeyExists(Key("T\\a\\b")));

  EXPECT_TRUE(IDL_RegisteryRemoveDir(HKCU, Key("T").c_str(), 1));
  EXPECT_FALSE(KeyExists(Key("T")));
  EXPECT_TRUE(KeyExists(Key("Sibling")));

  // A missing tree cannot be listed.
  EXPECT_FALSE(IDL_RegisteryRemoveDir(HKCU, Key("T").c_str(), 1));
  EXPECT_EQ(REGERR_OPEN_READ, IDL_RegisteryErrorKind());
}

// An empty path would name the root itself, and a recursive delete of it would take the user's
// whole hive. The refusal is checked at the outer call and at the two deletes beneath it; keep all
// of these checks when changing path handling.
TEST_F(RegistryAccessTest, EmptyKeyPathDeletesNothing) {
  MakeKey(Key("Keep"));
  // Separators alone name the root too (HKEY_CLASSES_ROOT opens "\\" as
  // itself): refused before any registry call, so nothing is recorded.
  const char *const rootPaths[] = {"", nullptr, "\\", "\\\\"};
  for (int recursive = 0; recursive <= 1; ++recursive) {
    for (const char *path : rootPaths) {
      SCOPED_TRACE(std::string(path ? path : "(null)") + " recursive " +
                   std::to_string(recursive));
      // A planted error shows that the refusal also clears the record instead of leaving an older
      // failure to be taken for its own.
      IDL_RegisterySetError(REGERR_UNKNOWN, 1);
      EXPECT_FALSE(IDL_RegisteryRemoveDir(HKCU, path, recursive));
      EXPECT_FALSE(IDL_RegisteryHasError()) << ErrorText();
    }
  }
  // The tree and the single-key delete refuse them too, whoever calls them.
  for (auto remove : {IDL_RegisteryDeleteTree, IDL_RegisteryDeleteKey}) {
    for (const char *path : rootPaths) {
      SCOPED_TRACE(std::string(remove == IDL_RegisteryDeleteKey ? "key " : "tree ") +
                   (path ? path : "(null)"));
      // The deletes get a writable buffer of full path size rather than the literal itself.
      char buffer[REG_PATH_BUFFER] = {};
      if (path)
        strcpy(buffer, path);
      IDL_RegisteryClearError();
      EXPECT_FALSE(remove(HKCU, path ? buffer : nullptr));
      EXPECT_FALSE(IDL_RegisteryHasError()) << ErrorText();
    }
  }
  EXPECT_TRUE(KeyExists(Key("Keep")));
  EXPECT_TRUE(KeyExists("Software"));

  // REG_PATH_BUFFER characters leave no room for a terminator in a buffer of that size, so the
  // path is one byte too long.
  const std::string tooLong(REG_PATH_BUFFER, 'k');
  EXPECT_FALSE(IDL_RegisteryRemoveDir(HKCU, tooLong.c_str(), 1));
}

// Buffers with guard bytes behind the part that the call may use.
struct GuardedBuffer {
  // The usable size must stay below the 512 bytes of the array: at 512 there is no guard left, and
  // above it the length computed in Arm() would wrap around. The fill is non-zero, so bytes the
  // call did not write do not pass for a terminator.
  explicit GuardedBuffer(size_t usable, char fill = 'Z') : size(usable) {
    memset(bytes, fill, sizeof(bytes));
  }
  bool GuardIntact() const {
    for (size_t i = size; i < sizeof(bytes); ++i)
      if (bytes[i] != '#')
        return false;
    return true;
  }
  // Must run before the call under test, since the constructor fills the guard area with the
  // ordinary fill byte and GuardIntact() would fail on it.
  void Arm() { memset(bytes + size, '#', sizeof(bytes) - size); }
  char bytes[512];
  size_t size;
};

// A string fits only if its terminator fits too. "Term" is stored as 4 bytes with its terminator
// and reads into 4; "Unterm" is stored as 4 bytes without one and needs 5. A read that does not
// fit leaves an empty string, not a cut one.
TEST_F(RegistryAccessTest, StringReadsNeverWritePastTheBuffer) {
  const std::string key = Key();
  WriteRaw(key, "Term", REG_SZ, "abc", 4);     // with its terminator
  WriteRaw(key, "Unterm", REG_SZ, "abcd", 4);  // without
  const struct {
    const char *name;
    size_t size;
    int32_t ok;
    const char *text;
  } cases[] = {
      {"Term", 4, 1, "abc"},   {"Term", 3, 0, ""},
      {"Unterm", 4, 0, ""},    {"Unterm", 5, 1, "abcd"},
      {"Unterm", 64, 1, "abcd"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(c.size));
    GuardedBuffer buffer(c.size);
    buffer.Arm();
    EXPECT_EQ(c.ok, IDL_RegisteryReadString(HKCU, key.c_str(), c.name,
                                            buffer.bytes, buffer.size));
    EXPECT_STREQ(c.text, buffer.bytes);
    EXPECT_TRUE(buffer.GuardIntact());
  }
  // The unterminated value that fills the buffer is a value too big for it.
  GuardedBuffer buffer(4);
  IDL_RegisteryReadString(HKCU, key.c_str(), "Unterm", buffer.bytes, 4);
  EXPECT_EQ("RegQueryValueEx() fails win32-error=234", ErrorText());
}

TEST_F(RegistryAccessTest, ExpansionReadsOnlyTheValueData) {
  const std::string key = Key();
  const char text[] = "%windir%\\x";
  WriteRaw(key, "Exp", REG_EXPAND_SZ, text, sizeof(text) - 1);  // no terminator
  const std::string expected = Expanded(text);
  ASSERT_EQ(std::string::npos, expected.find('%'));
  // The expansion has to be longer than the raw text with its terminator. With C:\Windows it has
  // 12 characters against 11 bytes, so a buffer of 12 takes the raw data but not the expansion,
  // which needs 13. The first case then fails in the expansion step and not in the read.
  ASSERT_GT(expected.size(), sizeof(text));

  const struct {
    size_t size;
    int32_t ok;
    const char *text;
  } cases[] = {
      {expected.size(), 0, ""},  // no room for the expansion's terminator
      {expected.size() + 1, 1, expected.c_str()},
      {200, 1, expected.c_str()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    // Non-zero bytes behind the data show a read past it.
    GuardedBuffer buffer(c.size);
    buffer.Arm();
    EXPECT_EQ(c.ok, IDL_RegisteryReadString(HKCU, key.c_str(), "Exp",
                                            buffer.bytes, buffer.size));
    EXPECT_STREQ(c.text, buffer.bytes);
    EXPECT_TRUE(buffer.GuardIntact());
    // An expansion that does not fit records nothing.
    EXPECT_FALSE(IDL_RegisteryHasError()) << ErrorText();
  }
}

// Calls the expansion step directly, with the data already in the buffer. It works in place: the
// buffer is both source and target, and the length goes in as the data's size and comes out as the
// size of the result.
TEST_F(RegistryAccessTest, ExpansionOfUnterminatedData) {
  // Some registry implementations hand string data back exactly as stored,
  // without a terminator: the expansion must stop at the data's length.
  const struct {
    const char *data;
    size_t size;
    int32_t ok;
  } cases[] = {
      {"%windir%\\x", 64, 1},
      {"%SystemRoot%", 12, 1},    // data fill the buffer, expansion shorter
      {"%windir%\\x", 10, 0},     // data fill the buffer, expansion longer
      {"abcdefghij", 10, 0},      // no room for the terminator
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.data);
    GuardedBuffer buffer(c.size);
    buffer.Arm();
    // The terminator is left out of both the copy and the length, so fill or guard bytes follow
    // the data directly. With C:\Windows, "%SystemRoot%" fills its 12 bytes but shrinks to 11 with
    // the terminator, while "%windir%\x" fills 10 and would need 13.
    const size_t dataLength = strlen(c.data);
    memcpy(buffer.bytes, c.data, dataLength);
    uint64_t length = dataLength;
    const std::string expected = Expanded(c.data);
    EXPECT_EQ(c.ok, IDL_RegisteryExpand(REGTYPE_EXPAND, buffer.bytes, c.size,
                                        REGTYPE_STRING, &length));
    if (c.ok) {
      EXPECT_EQ(expected, buffer.bytes);
      // The new length counts the terminator that the expansion added, even though the input had
      // none.
      EXPECT_EQ(expected.size() + 1, length);
    }
    EXPECT_TRUE(buffer.GuardIntact());
  }
  // Only an expandable string read as a string converts.
  char data[8] = "abc";
  uint64_t length = 4;
  EXPECT_FALSE(IDL_RegisteryExpand(REGTYPE_STRING, data, sizeof(data),
                                   REGTYPE_EXPAND, &length));
  // A refused conversion sets the length to 0, so the caller does not take the unconverted bytes
  // for a result.
  EXPECT_EQ(0u, length);
  // Nothing to expand without a buffer (a size query read no data).
  length = 4;
  EXPECT_FALSE(IDL_RegisteryExpand(REGTYPE_EXPAND, nullptr, sizeof(data),
                                   REGTYPE_STRING, &length));
  EXPECT_EQ(0u, length);
}

} // namespace
