// The command-line split and path normalisation on hostile input: every text
// sits at the very end of a guarded buffer (a read past its terminator
// faults) and every output buffer ends at a guard page (a write past its size
// faults).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/testing/guarded_buffer.h"
#include "base/testing/hostile_text.h"
#include "cmdline_internal.h"

namespace {

using base_testing::FinishesWithoutFault;
using base_testing::GuardedBuffer;
using base_testing::HostileText;
using base_testing::XorShift64;

// Output sizes: often tiny, sometimes none at all (a null buffer).
size_t OutputSize(XorShift64& rng) {
  return rng.OneIn(3) ? rng.Between(0, 4) : rng.Between(0, 2100);
}

// Quotes at the start, at the end, unbalanced; blanks of every kind; lines
// longer than the 2,047 characters that are looked at.
TEST(HostileCommandLines, SplitWritesOnlyInsideTheSizes) {
  const std::vector<std::string> pieces = {
      "\"", "\" ", " \"", " ", "\t", "\n", "\v", "\f", "\r", "  ", "setup.exe",
      "C:\\my prog\\x.exe", "/x", "A=1", "\\", "\\\"", "\xA0", "\xFF", "\x85", "''", "\"\""};
  XorShift64 rng(0xE0E00001);
  GuardedBuffer line_buffer(16 * 1024);
  GuardedBuffer program_out(4096);
  GuardedBuffer rest_out(4096);
  for (int i = 0; i < 5000; ++i) {
    const std::string line = HostileText(rng, pieces, 12, 5000);
    const bool want_program = !rng.OneIn(6);
    const bool want_rest = !rng.OneIn(6);
    const size_t program_size = OutputSize(rng);
    const size_t rest_size = OutputSize(rng);
    SCOPED_TRACE("line \"" + line.substr(0, 60) + "\" sizes " + std::to_string(program_size) +
                 "/" + std::to_string(rest_size));
    const char* l = line_buffer.PlaceText(line);
    char* program = want_program ? program_out.Output(program_size) : nullptr;
    char* rest = want_rest ? rest_out.Output(rest_size) : nullptr;
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { SplitCommandLineText(l, program, program_size, rest, rest_size); }));
    if (want_program) {
      EXPECT_TRUE(program_out.FrontIntact());
      if (program_size != 0) {
        ASSERT_TRUE(program_out.TerminatedWithin(program_size));
        // A program part that began with a quote holds none.
        if (line[0] == '"') EXPECT_EQ(nullptr, strchr(program, '"'));
        EXPECT_EQ(line.substr(line[0] == '"' ? 1 : 0, strlen(program)), program);
      }
    }
    if (want_rest) {
      EXPECT_TRUE(rest_out.FrontIntact());
      if (rest_size != 0) {
        ASSERT_TRUE(rest_out.TerminatedWithin(rest_size));
        EXPECT_LT(strlen(rest), 2048u);
      }
    }
  }
}

// Separators of both kinds and every length, drive forms, ':' anywhere: the
// result is terminated inside its buffer, has only "\" separators, no run of
// them behind a leading "\\", and a "\" behind every ':' but a first one.
TEST(HostileCanonicalPaths, WritesOnlyInsideTheSize) {
  const std::vector<std::string> pieces = {"/", "\\", "//", "\\\\", ":", "/c/", "c:", "C:\\",
                                           "dir", "a", ".", "..", "\xFF", "\xE9", "x:y"};
  XorShift64 rng(0xE0E00002);
  GuardedBuffer path_buffer(16 * 1024);
  GuardedBuffer out(4096);
  for (int i = 0; i < 5000; ++i) {
    const std::string path = HostileText(rng, pieces, 16, 3000);
    const bool own_buffer = !rng.OneIn(8);
    const size_t size = OutputSize(rng);
    SCOPED_TRACE("path \"" + path.substr(0, 60) + "\" size " + std::to_string(size));
    const char* p = path_buffer.PlaceText(path);
    char* buffer = own_buffer ? out.Output(size) : nullptr;
    char* result = nullptr;
    ASSERT_TRUE(FinishesWithoutFault([&] { result = IDL_CanonicalPath(p, buffer, size); }));
    if (own_buffer) {
      EXPECT_TRUE(out.FrontIntact());
      if (result != nullptr) EXPECT_TRUE(out.TerminatedWithin(size));
    }
    if (result == nullptr) continue;
    const std::string canonical = result;
    EXPECT_LE(canonical.size(), 2045u);
    if (own_buffer) EXPECT_LT(canonical.size(), size);
    EXPECT_EQ(std::string::npos, canonical.find('/'));
    EXPECT_EQ(std::string::npos, canonical.find("\\\\", 1)) << canonical;
    for (size_t at = canonical.find(':', 1); at != std::string::npos;
         at = canonical.find(':', at + 1)) {
      EXPECT_EQ('\\', canonical[at + 1]) << canonical;
    }
  }
}

// The root of a path's drive goes into four characters, whatever the path.
TEST(HostileCanonicalPaths, DriveRootWritesFourCharacters) {
  const std::vector<std::string> pieces = {":", "c:", "\\", "/", "x", "\xFF", "::"};
  XorShift64 rng(0xE0E00003);
  GuardedBuffer path_buffer(16 * 1024);
  GuardedBuffer out(64);
  for (int i = 0; i < 2000; ++i) {
    const std::string path = HostileText(rng, pieces, 8, 3000);
    SCOPED_TRACE("path \"" + path.substr(0, 60) + "\"");
    const char* p = path_buffer.PlaceText(path);
    char* root = out.Output(4);
    char* result = nullptr;
    ASSERT_TRUE(FinishesWithoutFault([&] { result = IDL_DriveRoot(p, root); }));
    EXPECT_TRUE(out.FrontIntact());
    if (result == nullptr) {
      EXPECT_TRUE(path.find(':', 1) == std::string::npos && !path.empty());
      continue;
    }
    EXPECT_EQ(root, result);
    EXPECT_EQ(':', root[1]);
    EXPECT_EQ('\\', root[2]);
    EXPECT_EQ('\0', root[3]);
  }
}

}  // namespace
