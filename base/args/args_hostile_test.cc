// The argument parser on hostile lines, command lines and args files: every
// line sits at the very end of a guarded buffer (a read past its terminator
// faults) and so does the caller's slot array (a write past the last slot
// faults). A successful parse leaves values of the documented forms; a failed
// one leaves the slots as they were passed in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "args_internal.h"
#include "args_test_util.h"
#include "base/args.h"
#include "base/files.h"
#include "base/testing/guarded_buffer.h"
#include "base/testing/hostile_text.h"

namespace {

using base_testing::FinishesWithoutFault;
using base_testing::GuardedBuffer;
using base_testing::HostileText;
using base_testing::XorShift64;

// A template and how to read each of its slots: 't' text, 'i' switch or
// toggle, 'n' number, 'm' list (args_test_util.h).
struct Template {
  const char* text;
  const char* kinds;
};

const Template kTemplates[] = {
    {"A/K,B/S,C", "tit"},
    {"FILE/K,REST/F", "tt"},
    {"N/N,T", "nt"},
    {"N/K/N,A/K,B/S,L/M/K", "ntim"},
    {"FILES/M/B", "m"},
    {"NAME,CMD/B,OTHER", "ttt"},
    {"CMD/K/B,R", "tt"},
    {"VERBOSE=V/S,OUT/K,IN/A", "itt"},
    {"X/T,Y/K/N,Z/F/K", "int"},
    {"FILES/M,OUT/K,COUNT/N", "mtn"},
    {"SCRIPT/K,APPSIZE/K/N,DRY/S,REST/F", "tnit"},
    {"G/B/K,H/B,I/R", "ttt"},
};

const std::vector<std::string> kLinePieces = {
    "\"", "=", "{", "}", "[", "]", "(", ")", ";", ",", " ", "  ", "\t", "?", "??", "{!}",
    "{*}", "{?}", "{%}", "{", "A", "B", "C", "A=", "B=", "FILE", "REST", "N=", "L=", "ON",
    "OFF", "TOGGLE", "0x", "0x7fffffff", "010", "42", "-", "99999999999", "FILES", "CMD=",
    "V", "OUT=", "IN", "X", "Y=", "Z", "G=", "H", "SCRIPT=", "APPSIZE=", "DRY", "\r\n", "#",
    "\xFF", "\xE9", "x", "\"\"", "{}", "%s", "%n"};

// Checks the slots after a parse against the template's kinds.
void ExpectDocumentedForms(const Template& t, const int64_t* slots, const int64_t* before,
                           bool parsed) {
  const size_t count = strlen(t.kinds);
  if (!parsed) {
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(before[i], slots[i]) << "slot " << i;
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const int64_t slot = slots[i];
    switch (t.kinds[i]) {
      case 't':
        if (slot != 0 && slot != before[i]) {
          EXPECT_LT(strlen(reinterpret_cast<const char*>(slot)), kArgsLineSize);
        }
        break;
      case 'i':
        EXPECT_TRUE(slot == 0 || slot == 1) << slot;
        break;
      case 'n':
        // The cell holds a 32-bit number widened, or the caller's default.
        if (slot != 0) {
          const int64_t value = *reinterpret_cast<const int64_t*>(slot);
          EXPECT_TRUE(value == before[i] || (value >= INT32_MIN && value <= INT32_MAX)) << value;
        }
        break;
      case 'm': {
        ASSERT_NE(0, slot);
        auto* list = reinterpret_cast<const char* const*>(slot);
        EXPECT_STREQ("***TASK***", list[-1]);
        size_t n = 0;
        for (; list[n] != nullptr && n <= kArgsMaxListTexts; ++n) {
          EXPECT_LT(strlen(list[n]), kArgsLineSize);
        }
        EXPECT_LE(n, kArgsMaxListTexts);
        break;
      }
      default:
        break;
    }
  }
}

// Slots as a caller might pass them: zeros, and sometimes a /N default.
void InitialSlots(XorShift64& rng, const Template& t, int64_t* slots) {
  for (size_t i = 0; t.kinds[i]; ++i) {
    slots[i] = 0;
    if (t.kinds[i] == 'n' && rng.OneIn(3)) slots[i] = static_cast<int64_t>(rng.Below(1000)) - 500;
    if (t.kinds[i] == 'i' && rng.OneIn(3)) slots[i] = 1;
  }
}

// Points the standard output and error at NUL while it lives: the command
// line form reports there.
class QuietStdStreams {
 public:
  QuietStdStreams()
      : out_(GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(GetStdHandle(STD_ERROR_HANDLE)),
        null_(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)) {
    SetStdHandle(STD_OUTPUT_HANDLE, null_.Get());
    SetStdHandle(STD_ERROR_HANDLE, null_.Get());
  }
  ~QuietStdStreams() {
    SetStdHandle(STD_OUTPUT_HANDLE, out_);
    SetStdHandle(STD_ERROR_HANDLE, err_);
  }
  QuietStdStreams(const QuietStdStreams&) = delete;
  QuietStdStreams& operator=(const QuietStdStreams&) = delete;

 private:
  HANDLE out_;
  HANDLE err_;
  TestHandle null_;
};

// Runs one parse of `line` placed at the end of a guarded buffer into slots
// that end at a guard page, and checks the slots.
class GuardedParse {
 public:
  GuardedParse() : line_(16 * 1024), slots_(4096) {}

  template <class Parse>
  void Run(XorShift64& rng, const Template& t, const std::string& line, Parse parse) {
    const size_t count = strlen(t.kinds);
    int64_t before[8];
    InitialSlots(rng, t, before);
    auto* slots = reinterpret_cast<int64_t*>(slots_.Output(count * sizeof(int64_t)));
    memcpy(slots, before, count * sizeof(int64_t));
    const char* placed = line_.PlaceText(line);
    T_ArgsResult* args = nullptr;
    ASSERT_TRUE(FinishesWithoutFault([&] { args = parse(placed, t.text, slots, count * 8); }));
    EXPECT_TRUE(slots_.FrontIntact());
    ExpectDocumentedForms(t, slots, before, args != nullptr);
    ArgsFree(args);
  }

 private:
  GuardedBuffer line_;
  GuardedBuffer slots_;
};

TEST(HostileArgs, LineReadsStopAtTheTerminatorAndWritesAtTheLastSlot) {
  XorShift64 rng(0xA1250001);
  GuardedParse parse;
  for (int i = 0; i < 3000; ++i) {
    const Template& t = kTemplates[rng.Below(sizeof(kTemplates) / sizeof(kTemplates[0]))];
    const std::string line = HostileText(rng, kLinePieces, 24, 9000);
    SCOPED_TRACE(std::string(t.text) + " | " + line.substr(0, 80));
    parse.Run(rng, t, line, ArgsParseLine);
  }
}

TEST(HostileArgs, CommandLineReadsStopAtTheTerminator) {
  const std::vector<std::string> program = {"setup.exe ", "\"C:\\my prog.exe\" ", "\"unclosed ",
                                            "\"", "", " ", "\t", "prog"};
  XorShift64 rng(0xA1250002);
  QuietStdStreams quiet;
  GuardedParse parse;
  for (int i = 0; i < 1500; ++i) {
    const Template& t = kTemplates[rng.Below(sizeof(kTemplates) / sizeof(kTemplates[0]))];
    const std::string line = rng.Pick(program) + HostileText(rng, kLinePieces, 24, 9000);
    SCOPED_TRACE(std::string(t.text) + " | " + line.substr(0, 80));
    parse.Run(rng, t, line, ArgsParseCommandText);
  }
}

// Args files: comment lines, control characters, a NUL in the middle, no
// line feed at the end, files longer than the line.
TEST(HostileArgs, FilesParseLikeTheirLines) {
  char temp[MAX_PATH];
  ASSERT_NE(0u, GetTempPathA(sizeof(temp), temp));
  const std::string dir =
      std::string(temp) + "args_hostile_" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  const std::string path = dir + "\\ops.txt";

  std::vector<std::string> pieces = kLinePieces;
  for (const char* extra : {"\n#", "\n  # c", "\a", "\b", "\f", "\r", "\n", "\t#"}) {
    pieces.push_back(extra);
  }
  pieces.push_back(std::string(1, '\0'));
  XorShift64 rng(0xA1250003);
  int64_t slots[8];
  for (int i = 0; i < 200; ++i) {
    const Template& t = kTemplates[rng.Below(sizeof(kTemplates) / sizeof(kTemplates[0]))];
    const std::string bytes = HostileText(rng, pieces, 40, 12000);
    SCOPED_TRACE(std::string(t.text) + " | " + bytes.substr(0, 80));
    {
      TestHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD written = 0;
      WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      ASSERT_EQ(bytes.size(), written);
    }
    int64_t before[8];
    InitialSlots(rng, t, before);
    memcpy(slots, before, sizeof(slots));
    T_ArgsResult* args = nullptr;
    ASSERT_TRUE(FinishesWithoutFault(
        [&] { args = ArgsParseFile(path.c_str(), t.text, slots, strlen(t.kinds) * 8); }));
    if (bytes.empty()) EXPECT_EQ(nullptr, args);
    ExpectDocumentedForms(t, slots, before, args != nullptr);
    ArgsFree(args);
  }
  IDL_DeleteAll(dir.c_str());
}

}  // namespace
