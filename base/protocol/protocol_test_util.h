// A protocol of its own per test, writing into a fresh folder.
#ifndef BASE_PROTOCOL_PROTOCOL_TEST_UTIL_H
#define BASE_PROTOCOL_PROTOCOL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>

#include "base/protocol.h"
#include "base/testing/current_dir_keeper.h"
#include "base/testing/test_tree.h"

// Gives each protocol test its own protocol and checks what lands in the file. The constructor
// prepares protocol_, Print sends a message through WriteProtocol, and File reads the bytes back
// from tree_. IsCutLine checks the line that a cut puts before the kept text.
const std::string kMark = "\xEF\xBB\xBF";

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() {
    ProtocolInit(&protocol_);
    protocol_.debugger_output = false;
    // Binary, so the tests see the bytes as written (see FirstOpenUsesTheOpenMode).
    ProtocolSetOpenMode(&protocol_, "ab");
    ProtocolSetPath(&protocol_, tree_.Path("protocol.txt").c_str());
  }
  ~ProtocolTest() override { ProtocolFree(&protocol_); }

  void Print(const char* level, const char* channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteProtocol(&protocol_, level, channel, format, args, false);
    va_end(args);
  }
  std::string File() const { return tree_.Read("protocol.txt"); }

  TestTree tree_;
  T_Protocol protocol_;
};

// "--- Trunced at Monday 05-Feb-2024 13:45 ---": the weekday, the date and
// the time in their fixed shapes.
inline bool IsCutLine(const std::string& line) {
  const std::string head = "--- Trunced at ";
  const std::string tail = " ---";
  // The length check keeps head and tail from overlapping, so the length worked out for `when`
  // cannot wrap below zero.
  if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + tail.size()) return false;
  if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string when = line.substr(head.size(), line.size() - head.size() - tail.size());
  const size_t blank = when.find(' ');
  // Only the end of the weekday is compared: in "Monday 05-Feb-2024 13:45" the blank is at 6 and
  // "day" starts at 3.
  if (blank == std::string::npos || when.compare(blank - 3, 3, "day") != 0) return false;
  const std::string rest = when.substr(blank + 1);  // 05-Feb-2024 13:45
  // 17 is also the length of shape, so the loop below never reads past the pattern's end.
  if (rest.size() != 17) return false;
  const char* shape = "99-Aaa-9999 99:99";
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    switch (shape[i]) {
      case '9': if (c < '0' || c > '9') return false; break;
      case 'A': if (c < 'A' || c > 'Z') return false; break;
      case 'a': if (c < 'a' || c > 'z') return false; break;
      default: if (c != shape[i]) return false; break;
    }
  }
  return true;
}

#endif  // BASE_PROTOCOL_PROTOCOL_TEST_UTIL_H
