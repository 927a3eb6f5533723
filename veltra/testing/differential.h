// Test support for proving a fast path against the plain path it short-cuts:
// the seeds and lengths of the random runs, and the saved bytes of a
// subtree read without an export call (an export call between two steps
// would end what a fast path keeps from one call to the next).
//
// The suite runs a few short runs with fixed seeds. A long form is run by
// hand with the environment variables
//   VELTRA_DIFF_SEED   the first seed (default 1)
//   VELTRA_DIFF_SEEDS  how many seeds, one after another (default: the test's)
//   VELTRA_DIFF_STEPS  steps per seed (default: the test's)
// for example
//   VELTRA_DIFF_SEEDS=200 VELTRA_DIFF_STEPS=20000 build/wine-run \
//     build/veltra/veltra_internal_tests.exe --gtest_filter='*Differential*'
#ifndef VELTRA_TESTING_DIFFERENTIAL_H_
#define VELTRA_TESTING_DIFFERENTIAL_H_

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/root.h"
#include "veltra/testing/stream_test_support.h"
#include "veltra/veltra.h"

namespace database {
namespace differential {

inline uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == 0) return fallback;
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

struct Runs {
  uint32_t first_seed;
  uint32_t seeds;
  uint32_t steps;
};

inline Runs RunsOf(uint32_t seeds, uint32_t steps) {
  return Runs{EnvNumber("VELTRA_DIFF_SEED", 1), EnvNumber("VELTRA_DIFF_SEEDS", seeds),
              EnvNumber("VELTRA_DIFF_STEPS", steps)};
}

// The saved bytes of the whole tree, read through the library's internals.
inline stream_test::Bytes SavedTree() { return stream_test::SaveAlone(*Root()->RootNode()); }

// A fresh library for the next run (the fixture's own start stays counted).
inline void RestartLibrary() {
  Veltra_Cleanup();
  Veltra_Init();
}

}  // namespace differential
}  // namespace database

#endif  // VELTRA_TESTING_DIFFERENTIAL_H_
