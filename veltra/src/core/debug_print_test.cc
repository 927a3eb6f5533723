#include "core/debug_print.h"

#include "gtest/gtest.h"

namespace database {
namespace {

// Codes that steer the stream change its flags word and print nothing. The
// word keeps its state between calls, so each row starts from the previous.
TEST(DebugStreamTest, ControlCodesChangeTheFlags) {
  struct Case {
    int32_t code;
    uint32_t flags;
  } cases[] = {
      {1025, 0x2},  {1031, 0x2},   {1024, 0x3},   {1027, 0x1},   {1029, 0x2},
      {1028, 0x1},  {1030, 0x5},   {1032, 0xD},   {1033, 0x1D},  {1034, 0x11D},
      {1039, 0x71D}, {1040, 0x471D}, {1041, 0x473D}, {1042, 0x471D}, {256, 0x471D},
  };
  for (const Case& c : cases) {
    DebugPutCode(c.code);
    EXPECT_EQ(DebugStreamFlags(), c.flags) << c.code;
  }
  // A text clears the marker bits and the error marker; the blank flag stays.
  DebugPutText("");
  EXPECT_EQ(DebugStreamFlags(), 0x5u);
  DebugPutCode(1031);
  DebugPutCode(1026);
  DebugPutCode(1025);
  EXPECT_EQ(DebugStreamFlags(), 0x2u);
}

}  // namespace
}  // namespace database
