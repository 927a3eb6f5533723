/*
 * Runs the sorted listing and the key path search against real registry keys, which the fixtures
 * write before each test and remove after it. One fixture builds a key with values of several
 * types; a second, derived from it, adds a small tree of keys to search. Most checks flatten a
 * listing into one line of "parent|name|kind" items and compare it with the expected text, so
 * order, content and kinds are tested together. The rest look at paths, reading values back,
 * buffer limits and failures.
 */
#include "base/reglist.h"

#include "base/registry.h"
#include "regtest_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t HKCU = REGROOT_CURRENT_USER;

// Both fixtures here use the same "RegList" key, so two copies of this program running at once
// would remove each other's keys.
class RegListTest : public RegistryTest {
protected:
  RegListTest() : RegistryTest("RegList") {}

  void SetUp() override {
    // Must come first: it removes the test's key and would wipe anything written before it.
    RegistryTest::SetUp();
    const std::string k1 = Key("k1");
    // Written out of order and in mixed case: ignoring case the walk gives A, b, Z, while plain
    // byte order would give A, Z, b.
    WriteString(k1, "b", "B");
    WriteString(k1, "A", "a");
    WriteString(k1, "Z", "value named like the key");
    // A sub-key with the name of a value of the same key, the one case where two items compare
    // equal within a single fill.
    MakeKey(Key("k1\\Z"));
    ASSERT_TRUE(IDL_RegisteryWriteDirectNumber(HKCU, k1.c_str(), "c", 3));
    const char expand[] = "%windir%";
    ASSERT_TRUE(IDL_RegisteryWriteValue(HKCU, k1.c_str(), "e", expand,
                                        sizeof(expand), REGTYPE_EXPAND));
    ASSERT_TRUE(IDL_RegisteryWriteDirectBinary(HKCU, k1.c_str(), "bin", "\1", 1));
    WriteString(Key("K0"), "x", "X");
  }

  // A failed ASSERT leaves only this helper; the test is marked as failed but runs on.
  static void WriteString(const std::string &key, const char *name,
                          const char *text) {
    ASSERT_TRUE(IDL_RegisteryWriteDirectString(HKCU, key.c_str(), name, text));
  }

  // The listing walked in order as "parent|name|kind", the parent relative
  // to this test's key.
  std::string Walk(T_RegList *list) const {
    std::string walked;
    T_EntryInfo info;
    info.size = sizeof(info);
    for (T_RegEntry *entry = list->Next(nullptr, &info); entry != nullptr;
         entry = list->Next(entry, &info)) {
      EXPECT_STREQ(entry->name, info.name);
      EXPECT_EQ(entry->kind, info.kind);
      std::string parent = entry->parent;
      const std::string base = Key();
      // Cuts the base and the backslash after it: with a base of 27 characters, a parent ending in
      // "\k1" is cut at 28 and leaves "k1". A parent equal to the base is cut at 27 and leaves an
      // empty text.
      if (parent.compare(0, base.size(), base) == 0)
        parent = parent.substr(base.size() + (parent.size() > base.size()));
      if (!walked.empty())
        walked += ' ';
      walked += parent + "|" + info.name + "|" + std::to_string(info.kind);
    }
    return walked;
  }

  // The request only borrows the key and pattern for the call, as Fill copies the key. EXPECT is
  // used because ASSERT cannot leave a function that returns a value.
  ListingPtr<T_RegList> Filled(const std::string &key, int32_t flags,
                               const char *pattern = nullptr) {
    ListingPtr<T_RegList> list(T_RegList::Create());
    const T_RegListRequest request = {HKCU, key.c_str(), flags, pattern};
    EXPECT_TRUE(list->Fill(&request));
    return list;
  }
};

TEST_F(RegListTest, FillListsWhatTheFlagsAndPatternAskFor) {
  // The flags add up: 1 sub-keys, 2 strings, 4 numbers, 8 binary data, 16 expandable strings. In a
  // pattern ";" separates alternatives, and case is ignored, so "[a-b]" also finds A.
  const struct {
    int32_t flags;
    const char *pattern;
    const char *walk;
  } cases[] = {
      // A sub-key and a value of one name: the sub-key, enumerated first.
      {1 | 2, nullptr, "k1|A|2 k1|b|2 k1|Z|1"},
      {1, nullptr, "k1|Z|1"},
      {2 | 16, nullptr, "k1|A|2 k1|b|2 k1|e|16 k1|Z|2"},
      {16, nullptr, ""},  // expandable strings only together with 2, 4 or 8
      {4, nullptr, "k1|c|4"},
      {8 | 16, nullptr, "k1|bin|8 k1|e|16"},
      {1 | 2 | 4 | 8 | 16, "b*;Z", "k1|b|2 k1|bin|8 k1|Z|1"},
      {1 | 2, "[a-b]", "k1|A|2 k1|b|2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    ListingPtr<T_RegList> list = Filled(Key("k1"), c.flags, c.pattern);
    EXPECT_EQ(c.walk, Walk(list.get()));
  }
  ListingPtr<T_RegList> list = Filled(Key("k1"), 1 | 2);
  EXPECT_STREQ(Key("k1").c_str(), list->baseKey);
  EXPECT_EQ(HKCU, list->root);
  EXPECT_EQ(1u, list->subKeyCount);
  // Binary values were not asked for, yet "bin" counts: the size comes from the key's own figures,
  // before flags or pattern apply.
  EXPECT_EQ(3u + 2, list->nameSize);  // "bin"
}

TEST_F(RegListTest, EntriesOfSeveralKeysWalkKeyByKey) {
  ListingPtr<T_RegList> list = Filled(Key("k1"), 1 | 2);
  const std::string k0 = Key("K0");
  const T_RegListRequest second = {HKCU, k0.c_str(), 2, nullptr};
  ASSERT_TRUE(list->Fill(&second));
  // K0 was filled second but walks first, as the tree sorts by parent text and not by order of
  // arrival.
  EXPECT_EQ("K0|x|2 k1|A|2 k1|b|2 k1|Z|1", Walk(list.get()));
  // The counts and the base key are those of the last fill.
  EXPECT_STREQ(Key("K0").c_str(), list->baseKey);
  EXPECT_EQ(0u, list->subKeyCount);
  EXPECT_EQ(1u, list->valueCount);

  // Merged entries keep their own parents, copied: the source may go.
  ListingPtr<T_RegList> merged = Filled(Key("k1"), 4);
  EXPECT_TRUE(merged->Merge(list.get()));
  list.reset();
  // The number c falls between b and Z although its parent text is a different copy: parents are
  // compared by content.
  EXPECT_EQ("K0|x|2 k1|A|2 k1|b|2 k1|c|4 k1|Z|1", Walk(merged.get()));

  // An equal entry leaves the listing unchanged.
  EXPECT_TRUE(merged->AddEntry(merged->baseKey, "C", 2));
  EXPECT_EQ("K0|x|2 k1|A|2 k1|b|2 k1|c|4 k1|Z|1", Walk(merged.get()));
}

TEST_F(RegListTest, MissingKeyFailsTheFill) {
  ListingPtr<T_RegList> list(T_RegList::Create());
  const std::string missing = Key("nokey");
  const T_RegListRequest request = {HKCU, missing.c_str(), 1 | 2, nullptr};
  EXPECT_FALSE(list->Fill(&request));
  // Checked before the walk below, since Next clears the error state.
  EXPECT_EQ(REGERR_OPEN_READ, IDL_RegisteryErrorKind());
  EXPECT_EQ(nullptr, list->Next(nullptr, nullptr));
}

TEST_F(RegListTest, EntryPathsAndValues) {
  ListingPtr<T_RegList> list = Filled(Key("k1"), 1 | 2 | 4 | 16);
  T_RegEntry *entries[8] = {};
  int count = 0;
  // The bound keeps a listing that is too long inside the array; the count check below then fails.
  for (T_RegEntry *e = list->Next(nullptr, nullptr); e && count < 8;
       e = list->Next(e, nullptr))
    entries[count++] = e;
  // ASSERT, because the lines below use fixed positions.
  ASSERT_EQ(5, count);  // A b c e Z
  T_RegEntry *a = entries[0], *c = entries[2], *e = entries[3], *z = entries[4];

  char path[512];
  int32_t root = -1;
  EXPECT_TRUE(list->EntryPath(a, &root, path, sizeof(path)));
  EXPECT_EQ(Key("k1\\A"), path);
  EXPECT_EQ(HKCU, root);
  EXPECT_TRUE(list->EntryPath(nullptr, path, sizeof(path)));
  EXPECT_EQ(Key("k1"), path);
  // With no buffer there is nothing to fit, so a size of 0 is no failure.
  EXPECT_TRUE(list->EntryPath(z, nullptr, 0));
  // The smallest size that holds the path and its terminator; one byte less must fail.
  const size_t exact = Key("k1\\Z").size() + 1;
  EXPECT_TRUE(list->EntryPath(z, path, exact));
  EXPECT_FALSE(list->EntryPath(z, path, exact - 1));

  char text[64] = "junk";
  EXPECT_TRUE(list->ReadString(a, text, sizeof(text)));
  EXPECT_STREQ("a", text);
  EXPECT_FALSE(list->ReadString(e, text, sizeof(text)));  // kind 16
  // The buffer held "a" from the read before, so an empty text shows that the failure cleared it.
  EXPECT_STREQ("", text);
  EXPECT_FALSE(list->ReadString(c, text, sizeof(text)));
  EXPECT_FALSE(list->ReadString(z, text, sizeof(text)));  // a key

  // A text that fills the buffer with its terminator fits; guard untouched.
  char guarded[4] = {'x', 'x', '#', '#'};
  // "a" and its terminator take exactly the 2 bytes offered; the "#" behind them shows an overrun.
  EXPECT_TRUE(list->ReadString(a, guarded, 2));
  EXPECT_STREQ("a", guarded);
  EXPECT_EQ('#', guarded[2]);

  int32_t number = 0;
  uint64_t length = 0;
  EXPECT_TRUE(list->ReadValue(c, &number, sizeof(number), REGTYPE_NUMBER, &length));
  EXPECT_EQ(3, number);
  EXPECT_EQ(4u, length);
  // Refused by the kind alone, before the registry is read.
  EXPECT_FALSE(list->ReadValue(c, &number, sizeof(number), REGTYPE_BINARY, &length));
}

// Adds a tree below "apps" in which each key tests one point: One and two both hold a string Name,
// Three only the near miss Name2, Four nothing but a deeper key, and Five a Name that is a number.
class RegListMatchTest : public RegListTest {
protected:
  void SetUp() override {
    RegListTest::SetUp();
    WriteString(Key("apps\\One"), "Name", "1");
    WriteString(Key("apps\\two"), "Name", "2");
    WriteString(Key("apps\\two"), "Other", "x");
    WriteString(Key("apps\\Three"), "Name2", "3");
    WriteString(Key("apps\\Four\\Deep"), "Name", "deep");
    ASSERT_TRUE(IDL_RegisteryWriteDirectNumber(HKCU, Key("apps\\Five").c_str(),
                                               "Name", 5));
    // Sits on the base key itself, so a search for "*\Name" meets it only when the middle flags
    // ask for values.
    WriteString(Key("apps"), "Top", "t");
  }

  // Runs the search and flattens its result; "(null)" stands for a null answer, which the search
  // also gives when nothing matches.
  std::string Match(const char *pattern, int32_t flags, int32_t middle = 1,
                    const char *base = "apps") {
    const std::string key = Key(base);
    const T_RegListRequest request = {HKCU, key.c_str(), flags, pattern};
    ListingPtr<T_RegList> found(IDL_RegisteryListMatch(&request, middle));
    return found ? Walk(found.get()) : "(null)";
  }
};

TEST_F(RegListMatchTest, ComponentsSelectKeysThenEntries) {
  const struct {
    const char *pattern;
    int32_t flags;
    int32_t middle;
    const char *walk;
  } cases[] = {
      {"*\\Name", 2, 1, "apps\\One|Name|2 apps\\two|Name|2"},
      {"*\\Name", 4, 1, "apps\\Five|Name|4"},
      {"t*\\Name;Other", 2, 1, "apps\\two|Name|2 apps\\two|Other|2"},
      {"*\\*\\Name", 2, 1, "apps\\Four\\Deep|Name|2"},
      {"*", 1, 1, "apps|Five|1 apps|Four|1 apps|One|1 apps|Three|1 apps|two|1"},
      {"Four\\*", 1, 1, "apps\\Four|Deep|1"},
      // Middle flags asking for values add the values met on the way.
      {"*\\Name", 2, 2, "apps|Top|2 apps\\One|Name|2 apps\\two|Name|2"},
      {"*\\Nothing", 2, 1, "(null)"},
      {"Missing\\Name", 2, 1, "(null)"},
      {"", 2, 1, "(null)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.walk, Match(c.pattern, c.flags, c.middle));
  }
  // A base key that does not exist answers null like a search without a match.
  EXPECT_EQ("(null)", Match("*\\Name", 2, 1, "nokey"));
}

TEST_F(RegListMatchTest, OnlyBackslashSeparatesPatternComponents) {
  // Key names may hold "/" and ":"; a real "text\plain" sits beside
  // "text/plain" to show a pattern split at "/".
  WriteString(Key("mime\\text/plain"), "Ext", ".txt");
  WriteString(Key("mime\\text\\plain"), "Ext", "nested");
  WriteString(Key("mime\\C:x"), "Ext", ".c");
  // Each component on its own must fit the 512-character buffer, not two.
  const std::string longMiddle = std::string(300, 'q') + ";t*";
  const std::string longLast = std::string(300, 'r') + ";Ext";
  const std::string longPattern = longMiddle + "\\" + longLast;
  const struct {
    const char *pattern;
    const char *walk;
  } cases[] = {
      {"text/plain\\Ext", "mime\\text/plain|Ext|2"},
      {"text/*\\Ext", "mime\\text/plain|Ext|2"},
      {"text\\plain\\Ext", "mime\\text\\plain|Ext|2"},
      {"C:x\\Ext", "mime\\C:x|Ext|2"},
      {"*\\Ext", "mime\\C:x|Ext|2 mime\\text/plain|Ext|2"},
      {longPattern.c_str(), "mime\\text/plain|Ext|2"},
      {"text/plain\\", "(null)"},  // an empty last component: no such value
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.walk, Match(c.pattern, 2, 1, "mime"));
  }
}

TEST_F(RegListMatchTest, FoundEntriesReadBack) {
  const std::string key = Key("apps");
  const T_RegListRequest request = {HKCU, key.c_str(), 2, "*\\Name"};
  ListingPtr<T_RegList> found(IDL_RegisteryListMatch(&request, 1));
  ASSERT_TRUE(found);
  // The base key of the first key that matched.
  EXPECT_STREQ(Key("apps\\One").c_str(), found->baseKey);
  const char *const expected[][2] = {{"apps\\One\\Name", "1"},
                                     {"apps\\two\\Name", "2"}};
  // Null makes the first Next start the walk; after that each found entry leads to the next.
  T_RegEntry *entry = nullptr;
  for (const auto &want : expected) {
    entry = found->Next(entry, nullptr);
    ASSERT_NE(nullptr, entry);
    char path[512], text[32];
    EXPECT_TRUE(found->EntryPath(entry, path, sizeof(path)));
    EXPECT_EQ(Key(want[0]), path);
    // Reads through the root and parent kept in the result, which shows that entries from
    // different keys still lead to their own values.
    EXPECT_TRUE(found->ReadString(entry, text, sizeof(text)));
    EXPECT_STREQ(want[1], text);
  }
  EXPECT_EQ(nullptr, found->Next(entry, nullptr));
}

TEST_F(RegListMatchTest, OverlongBaseKeyAnswersNull) {
  // The shortest length that is refused: the characters alone fill the path buffer and leave no
  // room for the terminator.
  const std::string key(REG_PATH_BUFFER, 'k');
  const T_RegListRequest request = {HKCU, key.c_str(), 2, "*\\Name"};
  EXPECT_EQ(nullptr, IDL_RegisteryListMatch(&request, 1));
}

} // namespace
