// Repeatable texts for tests of parsers that read outside input.
//
// A fixed-seed xorshift generator makes every run produce the same inputs, so
// a failing case can be reproduced and then kept as a table row. Texts are
// built from pieces that a test picks for the syntax it cares about (quotes,
// brackets, separators ...), mixed with digits, letters, high bytes, long
// runs of one piece and empty texts.
#ifndef BASE_TESTING_HOSTILE_TEXT_H
#define BASE_TESTING_HOSTILE_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base_testing {

class XorShift64 {
 public:
  explicit XorShift64(uint64_t seed) : state_(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}

  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // 0 .. n-1 (0 for n == 0).
  size_t Below(size_t n) { return n != 0 ? static_cast<size_t>(Next() % n) : 0; }
  // lo .. hi inclusive.
  size_t Between(size_t lo, size_t hi) { return lo + Below(hi - lo + 1); }
  bool OneIn(size_t n) { return Below(n) == 0; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  uint64_t state_;
};

// One byte other than 0: a digit, a letter, a blank, punctuation or a byte of
// 0x80..0xFF.
inline char HostileByte(XorShift64& rng) {
  static const char kPunctuation[] = " \t.,;:=/\\*?[]{}()\"'!^-#$%";
  switch (rng.Below(5)) {
    case 0:
      return static_cast<char>('0' + rng.Below(10));
    case 1:
      return static_cast<char>((rng.OneIn(2) ? 'a' : 'A') + rng.Below(26));
    case 2:
      return kPunctuation[rng.Below(sizeof(kPunctuation) - 1)];
    case 3:
      return static_cast<char>(0x80 + rng.Below(0x80));
    default:
      return static_cast<char>(1 + rng.Below(0x7F));
  }
}

// A text of pieces: mostly short, sometimes empty, sometimes one piece (or
// one byte) repeated into a long run of up to `longest_run` bytes.
inline std::string HostileText(XorShift64& rng, const std::vector<std::string>& pieces,
                               size_t most_pieces = 24, size_t longest_run = 9000) {
  std::string text;
  if (rng.OneIn(16)) return text;
  const size_t count = rng.Between(1, most_pieces);
  for (size_t i = 0; i < count; ++i) {
    if (rng.OneIn(40)) {
      const std::string unit =
          !pieces.empty() && rng.OneIn(2) ? rng.Pick(pieces) : std::string(1, HostileByte(rng));
      const size_t bytes = rng.Between(1, longest_run);
      while (text.size() < bytes) text += unit;
    } else if (!pieces.empty() && rng.OneIn(2)) {
      text += rng.Pick(pieces);
    } else {
      text += HostileByte(rng);
    }
  }
  return text;
}

}  // namespace base_testing

#endif  // BASE_TESTING_HOSTILE_TEXT_H
