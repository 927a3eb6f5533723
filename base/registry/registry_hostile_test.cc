// Registry data from outside: strings without terminators, odd lengths,
// expandable strings whose expansion outgrows any buffer, names of every
// byte. Every output buffer ends at a guard page (a write past its size
// faults) and every text the library is handed sits at the end of one (a
// read past its terminator faults).
#include "base/registry.h"

#include "base/reglist.h"
#include "base/testing/guarded_buffer.h"
#include "base/testing/hostile_text.h"
#include "regtest_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using base_testing::FinishesWithoutFault;
using base_testing::GuardedBuffer;
using base_testing::HostileText;
using base_testing::XorShift64;

constexpr int32_t HKCU = REGROOT_CURRENT_USER;

// References that expand to nothing, to themselves, to long texts.
const std::vector<std::string> kExpandPieces = {
    "%", "%%", "%SystemRoot%", "%HOSTILE_LONG%", "%HOSTILE_EMPTY%", "%NOT_SET_ANYWHERE%",
    "%HOSTILE_LONG", "HOSTILE_LONG%", "%=%", "%\xE9%", "\\", "x", "\xFF", "%PATH%"};

// Sets the variables that the texts refer to while it lives.
class ExpansionVariables {
 public:
  ExpansionVariables() {
    SetEnvironmentVariableA("HOSTILE_LONG", std::string(3000, 'L').c_str());
    SetEnvironmentVariableA("HOSTILE_EMPTY", "");
  }
  ~ExpansionVariables() {
    SetEnvironmentVariableA("HOSTILE_LONG", nullptr);
    SetEnvironmentVariableA("HOSTILE_EMPTY", nullptr);
  }
  ExpansionVariables(const ExpansionVariables &) = delete;
  ExpansionVariables &operator=(const ExpansionVariables &) = delete;
};

// The expansion step on its own: data that fill the buffer to the last byte
// without a terminator, or expand past any size. On success the expanded
// text and its terminator lie inside the buffer; the buffer is the only
// thing written.
TEST(HostileRegistryExpansion, ExpandWritesOnlyInsideTheBuffer) {
  ExpansionVariables variables;
  XorShift64 rng(0x4E610001);
  GuardedBuffer out(64 * 1024);
  for (int i = 0; i < 2000; ++i) {
    const std::string data = HostileText(rng, kExpandPieces, 12, 12000);
    const size_t size = data.size() + rng.Below(64) + (rng.OneIn(3) ? rng.Below(8000) : 0);
    const bool terminated = !rng.OneIn(3);
    // The data as read: with or without a terminator; sometimes the whole
    // buffer and no terminator.
    const uint64_t data_length = data.size() + (terminated ? 1 : 0);
    const uint64_t length_in = data_length <= size ? data_length : size;
    const int32_t type_read = rng.OneIn(8) ? REGTYPE_STRING : REGTYPE_EXPAND;
    const int32_t wanted = rng.OneIn(8) ? REGTYPE_BINARY : REGTYPE_STRING;
    SCOPED_TRACE("case " + std::to_string(i) + ": \"" + data.substr(0, 60) + "\" size " +
                 std::to_string(size));
    char *buffer = out.Output(size);
    memcpy(buffer, data.data(), static_cast<size_t>(length_in));
    uint64_t length = length_in;
    int32_t expanded = 0;
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { expanded = IDL_RegisteryExpand(type_read, buffer, size, wanted, &length); }));
    EXPECT_TRUE(out.FrontIntact());
    if (!expanded)
      continue;
    EXPECT_EQ(REGTYPE_EXPAND, type_read);
    EXPECT_EQ(REGTYPE_STRING, wanted);
    ASSERT_GE(length, 1u);
    ASSERT_LE(length, size);
    EXPECT_EQ('\0', buffer[length - 1]);
  }
}

class HostileRegistryValues : public RegistryTest {
protected:
  HostileRegistryValues() : RegistryTest("Hostile") {}
};

const std::vector<std::string> kNamePieces = {"a", "\\", "/", ":", ";", "*", "?", "[",
                                              "]", " ", "\xE9", "\xFF", "\x80", "$VER:"};

// Values of every type holding any bytes, with or without a terminator, read
// as strings, numbers, binary data and types into buffers of every size.
TEST_F(HostileRegistryValues, ReadsWriteOnlyInsideTheBuffers) {
  ExpansionVariables variables;
  const std::string key = Key();
  MakeKey(key);
  const DWORD types[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_NONE};
  XorShift64 rng(0x4E610002);
  GuardedBuffer name_buffer(4096);
  GuardedBuffer out(32 * 1024);
  for (int i = 0; i < 400; ++i) {
    const std::string name = "v" + HostileText(rng, kNamePieces, 6, 200);
    std::string data = HostileText(rng, kExpandPieces, 12, 6000);
    if (rng.OneIn(4))
      data += std::string(1, '\0') + HostileText(rng, kExpandPieces, 4, 100);
    // Mostly texts, the types that are read as strings.
    const DWORD type = rng.OneIn(2) ? (rng.OneIn(2) ? REG_SZ : REG_EXPAND_SZ)
                                    : types[rng.Below(sizeof(types) / sizeof(types[0]))];
    const bool terminated = rng.OneIn(2);
    WriteRaw(key, name.c_str(), type, data.c_str(),
             static_cast<DWORD>(data.size() + (terminated ? 1 : 0)));
    SCOPED_TRACE("case " + std::to_string(i) + ": type " + std::to_string(type) + " \"" +
                 data.substr(0, 60) + "\"");
    const char *n = name_buffer.PlaceText(name);

    // Tiny, near the data's size, or with room for long expansions.
    const size_t size = rng.OneIn(4)   ? rng.Between(1, 8)
                        : rng.OneIn(2) ? rng.Between(1, 2 * data.size() + 8)
                                       : rng.Between(data.size() + 1, 4 * data.size() + 4000);
    char *text = out.Output(size);
    int32_t read = 0;
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { read = IDL_RegisteryReadString(HKCU, key.c_str(), n, text, size); }));
    EXPECT_TRUE(out.FrontIntact());
    ASSERT_TRUE(out.TerminatedWithin(size));
    if (!read)
      EXPECT_EQ('\0', text[0]);
    if (read && type == REG_SZ && data.find('\0') == std::string::npos)
      EXPECT_EQ(data, std::string(text));

    const size_t binary_size = rng.Between(0, data.size() + 4);
    char *binary = out.Output(binary_size);
    int64_t bytes = 0;
    ASSERT_TRUE(FinishesWithoutFault([&] {
      bytes = IDL_RegisteryReadBinary(HKCU, key.c_str(), n, binary, binary_size);
    }));
    EXPECT_TRUE(out.FrontIntact());
    EXPECT_TRUE(bytes == -1 || (bytes >= 0 && static_cast<uint64_t>(bytes) <= binary_size));

    auto *number = reinterpret_cast<int32_t *>(out.Output(sizeof(int32_t)));
    int32_t kind = -1;
    ASSERT_TRUE(FinishesWithoutFault([&] {
      IDL_RegisteryReadNumber(HKCU, key.c_str(), n, number);
      kind = IDL_RegisteryValueType(HKCU, key.c_str(), n);
    }));
    EXPECT_TRUE(out.FrontIntact());
    EXPECT_EQ(IDL_RegisteryTypeFlag(type), kind);
  }
}

// The error text goes into buffers of every size, cut short and terminated
// in the small ones.
TEST_F(HostileRegistryValues, ErrorTextWritesOnlyInsideTheSize) {
  char missing[] = "missing";
  ASSERT_FALSE(IDL_RegisteryReadString(HKCU, Key("Missing").c_str(), "x", missing,
                                       sizeof(missing)));
  ASSERT_TRUE(IDL_RegisteryHasError());
  char full[128];
  ASSERT_TRUE(IDL_RegisteryErrorText(full, sizeof(full)));
  GuardedBuffer out(128);
  for (size_t size = 0; size <= 70; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    char *text = out.Output(size);
    ASSERT_TRUE(FinishesWithoutFault([&] { EXPECT_TRUE(IDL_RegisteryErrorText(text, size)); }));
    EXPECT_TRUE(out.FrontIntact());
    if (size == 0)
      continue;
    ASSERT_TRUE(out.TerminatedWithin(size));
    EXPECT_EQ(std::string(full).substr(0, size - 1), std::string(text));
  }
}

// Listing the values by hostile name patterns: the names handed out are
// terminated inside the entry record, and full paths inside their buffers.
TEST_F(HostileRegistryValues, ListingWritesOnlyInsideTheBuffers) {
  const std::string key = Key();
  MakeKey(key);
  XorShift64 rng(0x4E610003);
  for (int i = 0; i < 60; ++i) {
    const std::string name = HostileText(rng, kNamePieces, 8, 100);
    WriteRaw(key, name.c_str(), REG_SZ, "x", 2);
  }
  const std::vector<std::string> patterns = {"*", "?", "[", "\\;", ";", "*\xE9*", "a*;*?",
                                             "[!a]*", "*\\", "]"};
  GuardedBuffer key_buffer(4096);
  GuardedBuffer pattern_buffer(16 * 1024);
  GuardedBuffer out(4096);
  for (int i = 0; i < 200; ++i) {
    // Few pieces: a handful of stars per pattern keeps the matching cheap.
    const std::string pattern = HostileText(rng, patterns, 3, 60);
    SCOPED_TRACE("pattern \"" + pattern.substr(0, 60) + "\"");
    const T_RegListRequest request = {HKCU, key_buffer.PlaceText(key),
                                      REGTYPE_KEY | REGTYPE_STRING,
                                      pattern_buffer.PlaceText(pattern)};
    ListingPtr<T_RegList> list(T_RegList::Create());
    ASSERT_TRUE(list);
    ASSERT_TRUE(FinishesWithoutFault([&] { EXPECT_TRUE(list->Fill(&request)); }));
    T_EntryInfo info;
    for (T_RegEntry *entry = list->Next(nullptr, &info); entry != nullptr;
         entry = list->Next(entry, &info)) {
      ASSERT_NE(nullptr, memchr(info.name, 0, sizeof(info.name)));
      const size_t size = rng.Between(1, key.size() + strlen(entry->name) + 3);
      char *path = out.Output(size);
      int32_t written = 0;
      ASSERT_TRUE(FinishesWithoutFault(
          [&] { written = list->EntryPath(entry, nullptr, path, size); }));
      EXPECT_TRUE(out.FrontIntact());
      EXPECT_TRUE(out.TerminatedWithin(size));
      if (written)
        EXPECT_EQ(key + "\\" + entry->name, std::string(path));
    }
  }
}

// Searching down a tree of keys by key paths of pattern lists: empty
// components, components longer than the search's own buffer, more
// components than the tree is deep. Whatever is found names a key path
// below the base.
TEST_F(HostileRegistryValues, SearchReadsStopAtThePatternsEnd) {
  const std::string base = Key();
  for (const char *sub : {"a\\b\\c", "a\\bb", "ab\\c;d", "x\\y\\z\\w"})
    WriteRaw(base + "\\" + sub, "v", REG_SZ, "1", 2);
  WriteRaw(base + "\\a", "w", REG_DWORD, "\x01\0\0\0", 4);
  const std::vector<std::string> pieces = {"*", "*", "?", "a*", "[ab]", ";", "\\;", "x",
                                           "b", "c", "[", "w", "v", "a", "\xFF"};
  XorShift64 rng(0x4E610004);
  GuardedBuffer key_buffer(4096);
  GuardedBuffer pattern_buffer(16 * 1024);
  std::vector<char> path(REG_PATH_BUFFER);
  for (int i = 0; i < 200; ++i) {
    std::string pattern;
    for (size_t n = rng.Between(1, 5); n > 0; --n) {
      // Stars, short components of pieces, and now and then one longer
      // than the search's 512-byte component buffer.
      if (rng.OneIn(2)) {
        pattern += "*";
      } else if (rng.OneIn(10)) {
        pattern += std::string(rng.Between(400, 700), rng.OneIn(2) ? '*' : 'a');
      } else {
        for (size_t k = rng.Between(0, 3); k > 0; --k)
          pattern += rng.Pick(pieces);
      }
      if (n > 1)
        pattern += rng.OneIn(8) ? "\\\\" : "\\";
    }
    const int32_t flags = rng.OneIn(2) ? REGTYPE_KEY | REGTYPE_STRING : REGTYPE_NUMBER;
    const int32_t middle = rng.OneIn(2) ? REGTYPE_KEY : REGTYPE_KEY | REGTYPE_STRING;
    SCOPED_TRACE("pattern \"" + pattern.substr(0, 60) + "\"");
    const T_RegListRequest request = {HKCU, key_buffer.PlaceText(base), flags,
                                      pattern_buffer.PlaceText(pattern)};
    T_RegList *found = nullptr;
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { found = IDL_RegisteryListMatch(&request, middle); }));
    ListingPtr<T_RegList> owner(found);
    if (!found)
      continue;
    for (T_RegEntry *entry = found->Next(nullptr, nullptr); entry != nullptr;
         entry = found->Next(entry, nullptr)) {
      ASSERT_TRUE(found->EntryPath(entry, path.data(), path.size()));
      EXPECT_EQ(base + "\\", std::string(path.data()).substr(0, base.size() + 1));
    }
  }
}

} // namespace
