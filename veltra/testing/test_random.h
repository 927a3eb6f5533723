// Test support: a small deterministic generator for tests that run random
// operations, so that a failing case replays from its seed.
#ifndef VELTRA_TESTING_TEST_RANDOM_H_
#define VELTRA_TESTING_TEST_RANDOM_H_

#include <cstdint>

namespace veltra_test {

class TestRandom {
 public:
  explicit TestRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 3) {}
  // A number from 0 to n - 1 (0 when n is 0).
  uint32_t Below(uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return n != 0 ? uint32_t(state_ >> 16) % n : 0;
  }

 private:
  uint64_t state_;
};

}  // namespace veltra_test

#endif  // VELTRA_TESTING_TEST_RANDOM_H_
