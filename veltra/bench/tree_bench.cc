// Prints what building and addressing a large tree costs through the
// library's exported interface: a tree of a little over a million directory
// nodes (three levels of 100, 100 and 100 children) is made, then a hundred
// thousand paths are resolved. Figures only; nothing here passes or fails.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdint>

#include "veltra/veltra.h"

namespace {

// Times four phases in order: building the tree through nested iterators, resolving absolute
// paths, making iterators and moving them to a child by index, and removing the tree. Private
// memory is sampled just before and just after the build, and the difference is divided by the
// nodes counted. Both lookup loops depend on the finished tree and start from the same seed.
// Results are kept in variables and printed after the library has been cleaned up, so printing
// stays outside the timed spans.
constexpr int kFanOut = 100;
constexpr int kLookups = 100000;

// Timing starts at construction, and reading it does not stop it, so where an instance is declared
// decides what its figure covers.
class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double Seconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Subtracting the integer ticks before converting to double keeps the difference exact even
    // when the counter itself is large.
    return static_cast<double>(now.QuadPart - start_.QuadPart) /
           static_cast<double>(frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_;
  LARGE_INTEGER start_;
};

uint64_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  // The structure's size has to be filled in before the call, since it tells Windows which variant
  // is being passed.
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  // Wine leaves PrivateUsage at 0; the pagefile figure counts the same
  // committed private memory there.
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

// A small, fixed pseudo-random sequence so that runs compare.
uint32_t NextRandom(uint32_t& state) {
  // Unsigned arithmetic wraps modulo 2^32. The shift discards the low 8 bits, the weakest ones in
  // a generator of this kind, leaving values from 0 to 16777215.
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

int main() {
  if (Veltra_Init() != 1) {
    std::printf("the library did not start\n");
    return 1;
  }
  const uint64_t bytes_before = PrivateBytes();
  Stopwatch build;
  long nodes = 0;
  char name[32];
  Veltra_MakeDir_tps(nullptr, nullptr, "/bench");
  ++nodes;
  Veltra_Iterator top = Veltra_AllocIterator_tps(nullptr, nullptr, "/bench");
  for (int i = 0; i < kFanOut; ++i) {
    std::snprintf(name, sizeof name, "a%d", i);
    Veltra_Iterator level1 = Veltra_AllocMakeDir_tpsi(top, nullptr, name, 1);
    ++nodes;
    for (int j = 0; j < kFanOut; ++j) {
      std::snprintf(name, sizeof name, "b%d", j);
      Veltra_Iterator level2 = Veltra_AllocMakeDir_tpsi(level1, nullptr, name, 1);
      ++nodes;
      for (int k = 0; k < kFanOut; ++k) {
        std::snprintf(name, sizeof name, "c%d", k);
        // A leaf is counted when its call returns 1. With all of them made, the total is 1 + 100 +
        // 10,000 + 1,000,000 = 1,010,101.
        if (Veltra_MakeDir_tps(level2, nullptr, name) == 1) ++nodes;
      }
      Veltra_Free_t(level2);
    }
    Veltra_Free_t(level1);
  }
  // By now the iterators of the two inner levels are freed, so their release counts as build time,
  // while the top iterator stays open until teardown.
  const double build_seconds = build.Seconds();
  const uint64_t bytes_after = PrivateBytes();

  uint32_t state = 12345;
  long found = 0;
  // The measured span includes drawing the random numbers and formatting the path, not just the
  // library call.
  Stopwatch lookup;
  for (int n = 0; n < kLookups; ++n) {
    char path[64];
    std::snprintf(path, sizeof path, "/bench/a%u/b%u/c%u", NextRandom(state) % kFanOut,
                  NextRandom(state) % kFanOut, NextRandom(state) % kFanOut);
    found += Veltra_IsExists_tps(nullptr, nullptr, path);
  }
  const double lookup_seconds = lookup.Seconds();

  // Restarting the seed replays the same numbers, and both loops draw three per round, so they
  // stay in step.
  state = 12345;
  long walked = 0;
  Stopwatch iterate;
  for (int n = 0; n < kLookups; ++n) {
    char path[64];
    std::snprintf(path, sizeof path, "/bench/a%u/b%u", NextRandom(state) % kFanOut,
                  NextRandom(state) % kFanOut);
    Veltra_Iterator it = Veltra_AllocIterator_tps(nullptr, nullptr, path);
    // The third number picks a child index from 0 to 99, which lies within the 100 children made
    // under each second-level directory.
    if (Veltra_Begin_ti(it, static_cast<int>(NextRandom(state) % kFanOut))) ++walked;
    Veltra_Free_t(it);
  }
  const double iterate_seconds = iterate.Seconds();

  Stopwatch teardown;
  // The top iterator is released before the directory it was made on is removed.
  Veltra_Free_t(top);
  Veltra_Remove_tpsi(nullptr, nullptr, "/bench", 1);
  const double teardown_seconds = teardown.Seconds();
  Veltra_Cleanup();

  std::printf("tree of %ld directory nodes (fan-out %d, three levels)\n", nodes, kFanOut);
  std::printf("  build:     %8.3f s  %12.0f nodes/s\n", build_seconds, nodes / build_seconds);
  std::printf("  memory:    %8.1f bytes per node (private bytes grown by %.1f MB)\n",
              static_cast<double>(bytes_after - bytes_before) / nodes,
              static_cast<double>(bytes_after - bytes_before) / (1024.0 * 1024.0));
  std::printf("  resolve:   %8.3f s  %12.0f paths/s  (%d absolute paths of 4 parts, %ld found)\n",
              lookup_seconds, kLookups / lookup_seconds, kLookups, found);
  std::printf("  iterate:   %8.3f s  %12.0f iterators/s (made on a path, to a child by index, freed; %ld)\n",
              iterate_seconds, kLookups / iterate_seconds, walked);
  std::printf("  remove:    %8.3f s  %12.0f nodes/s\n", teardown_seconds, nodes / teardown_seconds);
  return 0;
}
