// Path texts on hostile input: every path and name sits at the very end of a
// guarded buffer (a read past its terminator faults) and every output buffer
// ends at a guard page (a write past its size faults).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/testing/guarded_buffer.h"
#include "base/testing/hostile_text.h"

namespace {

using base_testing::FinishesWithoutFault;
using base_testing::GuardedBuffer;
using base_testing::HostileText;
using base_testing::XorShift64;

const std::vector<std::string> kPathPieces = {
    "\\", "/", ":", "C:", "C:\\", "\\\\", "//", "..", ".", "\\..\\", "\\.\\", "a", "dir",
    "x y", "*", "?", "[", "]", ";", "\xE9", "\xFF", "\\\\server\\share", "file.txt", "..\\"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Appending keeps the buffer as it was or leaves a terminated text that ends
// with the name and, unless the name holds ":", begins with the old path.
TEST(HostilePaths, AddPartWritesOnlyInsideTheSize) {
  XorShift64 rng(0xF11E0001);
  GuardedBuffer out(16 * 1024);
  GuardedBuffer name_buffer(16 * 1024);
  for (int i = 0; i < 4000; ++i) {
    const std::string path = HostileText(rng, kPathPieces, 12, 3000);
    const std::string name = HostileText(rng, kPathPieces, 6, 3000);
    // The path is a terminated text inside a buffer of `size` characters.
    const size_t size = path.size() + 1 + rng.Below(name.size() + 4);
    SCOPED_TRACE("path \"" + path.substr(0, 40) + "\" name \"" + name.substr(0, 40) +
                 "\" size " + std::to_string(size));
    char* buffer = out.Output(size);
    memcpy(buffer, path.c_str(), path.size() + 1);
    const std::string before(buffer, size);
    const char* n = name_buffer.PlaceText(name);
    bool added = false;
    ASSERT_TRUE(FinishesWithoutFault([&] { added = IDL_AddPart(buffer, n, size); }));
    EXPECT_TRUE(out.FrontIntact());
    if (!added) {
      EXPECT_EQ(before, std::string(buffer, size));
      continue;
    }
    ASSERT_TRUE(out.TerminatedWithin(size));
    const std::string result = buffer;
    ASSERT_GE(result.size(), name.size());
    EXPECT_EQ(name, result.substr(result.size() - name.size()));
    if (name.find(':') == std::string::npos) EXPECT_EQ(path, result.substr(0, path.size()));
  }
  // A size of 0 touches nothing, not even the path.
  ASSERT_TRUE(FinishesWithoutFault([&] { EXPECT_FALSE(IDL_AddPart(out.Output(0), "x", 0)); }));
}

// The directory part ends no later than the name part begins, and both lie
// inside the text.
TEST(HostilePaths, PathPartAndFilePartStayInsideTheText) {
  XorShift64 rng(0xF11E0002);
  GuardedBuffer buffer(16 * 1024);
  for (int i = 0; i < 4000; ++i) {
    const std::string path = HostileText(rng, kPathPieces, 12, 9000);
    SCOPED_TRACE("path \"" + path.substr(0, 60) + "\"");
    char* p = buffer.PlaceText(path);
    const char* dir_end = nullptr;
    const char* name = nullptr;
    bool wild = false;
    ASSERT_TRUE(FinishesWithoutFault([&] {
      dir_end = IDL_PathPart(p);
      name = IDL_FilePart(static_cast<const char*>(p));
      wild = IDL_HasWildcards(p);
    }));
    ASSERT_TRUE(dir_end >= p && dir_end <= p + path.size());
    ASSERT_TRUE(name >= dir_end && name <= p + path.size());
    EXPECT_EQ(std::string::npos, std::string(name).find_first_of("\\/:"));
    EXPECT_EQ(path.find_first_of("*?[];") != std::string::npos, wild);
  }
}

// Any first component, count, direction and size: the copy ends inside the
// buffer, terminated, and never holds more components than asked for.
TEST(HostilePaths, PathComponentsWritesOnlyInsideTheSize) {
  XorShift64 rng(0xF11E0003);
  GuardedBuffer path_buffer(16 * 1024);
  GuardedBuffer out(4096);
  const int directions[] = {-1, 0, 1};
  for (int i = 0; i < 5000; ++i) {
    const std::string path = HostileText(rng, kPathPieces, 12, 3000);
    const int first = static_cast<int>(rng.Between(0, 24)) - 3;
    const int count = static_cast<int>(rng.Between(0, 30)) - 6;
    const int direction = directions[rng.Below(3)];
    const size_t size = rng.OneIn(4) ? rng.Between(0, 4) : rng.Between(0, 3200);
    SCOPED_TRACE("path \"" + path.substr(0, 60) + "\" " + std::to_string(first) + "/" +
                 std::to_string(count) + "/" + std::to_string(direction) + " size " +
                 std::to_string(size));
    const char* p = path_buffer.PlaceText(path);
    char* buffer = out.Output(size);
    int number = -1;
    int copied = -1;
    ASSERT_TRUE(FinishesWithoutFault([&] {
      number = IDL_PathComponents(p, 0, 1, nullptr, 0, 0);
      copied = IDL_PathComponents(p, first, count, buffer, size, direction);
    }));
    EXPECT_TRUE(out.FrontIntact());
    size_t separators = 0;
    for (char c : path) separators += IsSeparator(c) ? 1 : 0;
    EXPECT_EQ(path.empty() ? 0 : static_cast<int>(separators + 1), number);
    EXPECT_GE(copied, 0);
    EXPECT_LE(copied, number);
    if (count >= 0) EXPECT_LE(copied, count);
    if (size == 0) {
      EXPECT_EQ(0, copied);
      continue;
    }
    ASSERT_TRUE(out.TerminatedWithin(size));
    if (copied == 0) EXPECT_EQ('\0', buffer[0]);
  }
}

// The ends of the int range for the first component and the count.
TEST(HostilePaths, PathComponentsAtTheEndsOfTheIntRange) {
  const int values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 3, 4, INT_MAX - 1, INT_MAX};
  GuardedBuffer path_buffer(64);
  GuardedBuffer out(64);
  const char* p = path_buffer.PlaceText("C:\\dir\\file");
  for (int first : values) {
    for (int count : values) {
      for (int direction : {-1, 0}) {
        SCOPED_TRACE(std::to_string(first) + "/" + std::to_string(count) + "/" +
                     std::to_string(direction));
        char* buffer = out.Output(16);
        int copied = -1;
        ASSERT_TRUE(FinishesWithoutFault(
            [&] { copied = IDL_PathComponents(p, first, count, buffer, 16, direction); }));
        EXPECT_TRUE(copied >= 0 && copied <= 3) << copied;
        EXPECT_TRUE(out.TerminatedWithin(16));
      }
    }
  }
}

// Cleaning drops "." and empty components whatever the input: the result is
// terminated inside its buffer and holds no "." component and no run of
// separators.
TEST(HostilePaths, CleanPathWritesOnlyInsideTheSize) {
  XorShift64 rng(0xF11E0004);
  GuardedBuffer path_buffer(16 * 1024);
  GuardedBuffer out(4096);
  for (int i = 0; i < 3000; ++i) {
    const std::string path = HostileText(rng, kPathPieces, 16, rng.OneIn(20) ? 3000 : 300);
    const bool own_buffer = !rng.OneIn(8);
    const size_t size = rng.OneIn(4) ? rng.Between(0, 8) : rng.Between(0, 3000);
    SCOPED_TRACE("path \"" + path.substr(0, 60) + "\" size " + std::to_string(size));
    const char* p = path_buffer.PlaceText(path);
    char* buffer = own_buffer ? out.Output(size) : nullptr;
    char* result = nullptr;
    ASSERT_TRUE(FinishesWithoutFault([&] { result = IDL_CleanPath(p, buffer, size); }));
    if (own_buffer) {
      EXPECT_TRUE(out.FrontIntact());
      if (size == 0) {
        EXPECT_EQ(nullptr, result);
        continue;
      }
      ASSERT_TRUE(out.TerminatedWithin(size));
    }
    if (result == nullptr) continue;
    if (own_buffer) EXPECT_EQ(buffer, result);
    const std::string cleaned = result;
    EXPECT_LT(cleaned.size(), own_buffer ? size : 2048u);
    for (size_t at = 1; at < cleaned.size(); ++at) {
      EXPECT_FALSE(IsSeparator(cleaned[at - 1]) && IsSeparator(cleaned[at])) << cleaned;
    }
    size_t start = 0;
    for (size_t at = 0; at <= cleaned.size(); ++at) {
      if (at < cleaned.size() && !IsSeparator(cleaned[at])) continue;
      EXPECT_NE(".", cleaned.substr(start, at - start)) << cleaned;
      start = at + 1;
    }
  }
}

}  // namespace
