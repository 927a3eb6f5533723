// Prints what the base library's hot paths cost on this machine: small blocks
// from the simple pool against the process heap and a private pool, the pools
// under churn on one and four threads, formatted output beside the C run
// time's and a peer's, and protocol lines. Figures only; nothing here passes
// or fails.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/format.h"
#include "base/mempool.h"
#include "base/protocol.h"

#ifdef BENCH_HAVE_STB_SPRINTF
#include <stb_sprintf.h>
#endif

namespace {

class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double Nanoseconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start_.QuadPart) * 1e9 /
           static_cast<double>(frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_;
  LARGE_INTEGER start_;
};

void Print(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int length = FormatStringNV(line, sizeof(line), format, args);
  va_end(args);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
}

// A number with exactly `decimals` decimals, for right-aligned columns ("%f"
// drops trailing zeros and its width counts the integer part only).
struct Fixed {
  Fixed(double value, int decimals) { FormatStringN(text, sizeof text, "%0.*f", decimals, value); }
  char text[48];
};

constexpr int kBlocks = 4096;
constexpr int kRounds = 200;

// Allocates kBlocks blocks of `size` bytes, frees them in reverse, kRounds
// times; answers nanoseconds per allocation and free pair.
template <class Alloc, class Free>
double PairCost(size_t size, Alloc alloc, Free free) {
  std::vector<void*> blocks(kBlocks);
  Stopwatch watch;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = alloc(size);
    for (int i = kBlocks - 1; i >= 0; --i) free(blocks[i]);
  }
  return watch.Nanoseconds() / (static_cast<double>(kBlocks) * kRounds);
}

void BenchPools() {
  Print("small blocks: ns per allocation and free (%d blocks x %d rounds)\n", kBlocks, kRounds);
  Print("%8s %14s %14s %14s\n", "bytes", "simple pool", "private pool", "process heap");
  simempool_type* simple = NewSimplePool(nullptr, 8192, 0);
  IDC_MemPool* pool = NewMemPool("bench");
  HANDLE heap = GetProcessHeap();
  for (size_t size : {8u, 24u, 64u, 200u, 1000u}) {
    const double simple_ns = PairCost(size, [&](size_t n) { return SimplePoolAlloc(simple, n, 0); },
                                      [&](void* b) { SimplePoolFree(simple, b); });
    const double pool_ns = PairCost(size, [&](size_t n) { return PoolAllocMem(pool, n, 0); },
                                    [&](void* b) { PoolFreeMem(pool, b); });
    const double heap_ns = PairCost(size, [&](size_t n) { return HeapAlloc(heap, 0, n); },
                                    [&](void* b) { HeapFree(heap, 0, b); });
    Print("%8d %14s %14s %14s\n", static_cast<int>(size), Fixed(simple_ns, 1).text, Fixed(pool_ns, 1).text,
          Fixed(heap_ns, 1).text);
  }
  DeleteMemPool(pool);
  SimplePool::Delete(simple);
}


// The churn pattern: allocate `count` blocks of 16 to 256 bytes, free a
// random half, allocate that half again. A pool that is fast only while its
// newest chunk has room shows here, not in PairCost's reverse-order frees.
struct ChurnPlan {
  std::vector<uint32_t> sizes;       // one per slot
  std::vector<uint32_t> free_order;  // the first half of it is freed and refilled
};

ChurnPlan MakeChurnPlan(size_t count, uint32_t seed) {
  ChurnPlan plan;
  uint32_t state = seed * 2654435761u + 1;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  plan.sizes.resize(count);
  plan.free_order.resize(count);
  for (size_t i = 0; i < count; ++i) {
    plan.sizes[i] = 16 + next() % 241;
    plan.free_order[i] = static_cast<uint32_t>(i);
  }
  for (size_t i = count - 1; i > 0; --i) std::swap(plan.free_order[i], plan.free_order[next() % (i + 1)]);
  return plan;
}

struct Allocator {
  const char* name;
  void* (*alloc)(size_t size);
  void (*free)(void* block);
};

simempool_type* g_churn_simple = nullptr;

const Allocator kChurnAllocators[] = {
    {"simple pool", [](size_t n) { return SimplePoolAlloc(g_churn_simple, n, 0); },
     [](void* b) { SimplePoolFree(g_churn_simple, b); }},
    {"default pool", [](size_t n) { return PoolAllocVia(DefaultPool(), n, 0); },
     [](void* b) { pool_free_via(DefaultPool(), b); }},
    {"HeapAlloc", [](size_t n) { return HeapAlloc(GetProcessHeap(), 0, n); },
     [](void* b) { HeapFree(GetProcessHeap(), 0, b); }},
    {"malloc", [](size_t n) { return malloc(n); }, [](void* b) { free(b); }},
};

struct ChurnTimes {
  double total_s = 0;   // the whole pattern
  double reuse_s = 0;   // freeing the half and allocating it again: no fresh memory
  double refill_s = 0;  // allocating the freed half again

  void KeepLower(const ChurnTimes& other) {
    if (other.total_s < total_s) total_s = other.total_s;
    if (other.reuse_s < reuse_s) reuse_s = other.reuse_s;
    if (other.refill_s < refill_s) refill_s = other.refill_s;
  }
  void KeepHigher(const ChurnTimes& other) {
    if (other.total_s > total_s) total_s = other.total_s;
    if (other.reuse_s > reuse_s) reuse_s = other.reuse_s;
    if (other.refill_s > refill_s) refill_s = other.refill_s;
  }
};

// One thread's share of the pattern; the blocks stay allocated for the caller
// to free outside the timing.
ChurnTimes ChurnOnce(const Allocator& a, const ChurnPlan& plan, std::vector<void*>* blocks) {
  const size_t count = plan.sizes.size();
  blocks->assign(count, nullptr);
  Stopwatch watch;
  for (size_t i = 0; i < count; ++i) (*blocks)[i] = a.alloc(plan.sizes[i]);
  const double before_free = watch.Nanoseconds();
  for (size_t i = 0; i < count / 2; ++i) a.free((*blocks)[plan.free_order[i]]);
  const double before_refill = watch.Nanoseconds();
  for (size_t i = 0; i < count / 2; ++i) {
    const uint32_t slot = plan.free_order[i];
    (*blocks)[slot] = a.alloc(plan.sizes[slot]);
  }
  const double end = watch.Nanoseconds();
  return {end / 1e9, (end - before_free) / 1e9, (end - before_refill) / 1e9};
}

// The pattern over `total` blocks split among `threads` threads that share the
// allocator; answers the times of the slowest thread.
ChurnTimes ChurnRound(const Allocator& a, size_t total, int threads) {
  g_churn_simple = NewSimplePool(nullptr, kSimplePoolChunkSize, 0);
  std::vector<ChurnPlan> plans;
  for (int t = 0; t < threads; ++t) plans.push_back(MakeChurnPlan(total / static_cast<size_t>(threads), 7 + t));
  std::vector<std::vector<void*>> blocks(static_cast<size_t>(threads));
  std::vector<ChurnTimes> times(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] { times[t] = ChurnOnce(a, plans[t], &blocks[t]); });
  }
  for (std::thread& w : workers) w.join();
  ChurnTimes slowest;
  for (const ChurnTimes& t : times) slowest.KeepHigher(t);
  for (auto& list : blocks) {
    for (void* b : list) a.free(b);
  }
  SimplePool::Delete(g_churn_simple);
  g_churn_simple = nullptr;
  return slowest;
}

// Fresh memory costs tens of microseconds a page under Wine here, and the
// heaps give freed memory back, so every round pays for faulting its blocks
// in; the churn table prints that floor too. The machine is shared: the best
// of three rounds is the figure.
ChurnTimes Churn(const Allocator& a, size_t total, int threads) {
  ChurnTimes best = ChurnRound(a, total, threads);
  for (int round = 1; round < 3; ++round) best.KeepLower(ChurnRound(a, total, threads));
  return best;
}

// Seconds to fault in `bytes` of fresh memory, one write per page.
double FreshMemorySeconds(size_t bytes) {
  auto* memory = static_cast<volatile char*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (memory == nullptr) return 0;
  Stopwatch watch;
  for (size_t at = 0; at < bytes; at += 4096) memory[at] = 1;
  const double seconds = watch.Nanoseconds() / 1e9;
  VirtualFree(const_cast<char*>(memory), 0, MEM_RELEASE);
  return seconds;
}

void BenchChurn() {
  constexpr size_t kTotal = 1000000;
  Print("\nchurn: %d blocks of 16 to 256 bytes (split among the threads), free a random half,\n"
        "allocate it again; seconds, best of three rounds. \"whole\": the pattern; \"reuse\": its\n"
        "free and refill, which need no fresh memory\n",
        static_cast<int>(kTotal));
  Print("%14s %29s %32s\n", "", "one thread", "four threads");
  Print("%14s %8s %6s %8s %6s   %8s %6s %8s %6s\n", "", "whole", "/heap", "reuse", "/heap", "whole", "/heap",
        "reuse", "/heap");
  constexpr size_t kAllocators = sizeof(kChurnAllocators) / sizeof(kChurnAllocators[0]);
  ChurnTimes results[kAllocators][2];
  const size_t kHeap = 2;  // the ratios are to HeapAlloc
  for (size_t row = 0; row < kAllocators; ++row) {
    results[row][0] = Churn(kChurnAllocators[row], kTotal, 1);
    results[row][1] = Churn(kChurnAllocators[row], kTotal, 4);
  }
  for (size_t row = 0; row < kAllocators; ++row) {
    Print("%14s", kChurnAllocators[row].name);
    for (int threads = 0; threads < 2; ++threads) {
      const ChurnTimes& t = results[row][threads];
      const ChurnTimes& heap = results[kHeap][threads];
      Print(" %8s %6s %8s %6s%s", Fixed(t.total_s, 3).text, Fixed(t.total_s / heap.total_s, 2).text,
            Fixed(t.reuse_s, 3).text, Fixed(t.reuse_s / heap.reuse_s, 2).text, threads ? "\n" : "  ");
    }
  }
  // The blocks, back pointers or headers included, average some 144 bytes.
  Print("%14s %8s   (faulting in 144 MB of fresh memory on one thread)\n", "floor",
        Fixed(FreshMemorySeconds(size_t{144} << 20), 3).text);
  // The refill's work per block is constant; what still grows with the count
  // is the cache misses of touching blocks (and the benchmark's own slot
  // arrays) spread over more memory, which the heap's line shows too.
  for (size_t row : {size_t{0}, size_t{kHeap}}) {
    Print("%s refill on one thread (s):", kChurnAllocators[row].name);
    double first = 0;
    for (size_t count : {size_t{100000}, size_t{400000}, size_t{1000000}}) {
      const double refill = Churn(kChurnAllocators[row], count, 1).refill_s;
      if (first == 0) first = refill;
      Print(" %dk %s (x%s)", static_cast<int>(count / 1000), Fixed(refill, 4).text, Fixed(refill / first, 1).text);
    }
    Print("\n");
  }
}

void BenchFormat() {
  constexpr int kTimes = 200000;
  static const struct {
    const char* format;
    int number;
    double real;
  } kCases[] = {{"%d", 123456789, 0}, {"%D", 123456789, 0}, {"%s=%08x", 0xBEEF, 0},
                {"%f", 0, 3.14159265358979}, {"%.3f", 0, 1234567.891}};
  char buffer[256];
  Print("\nformatted output: ns per call (%d calls)\n", kTimes);
  for (const auto& c : kCases) {
    Stopwatch watch;
    for (int i = 0; i < kTimes; ++i) {
      if (c.format[1] == 's') {
        FormatStringN(buffer, sizeof(buffer), c.format, "key", c.number);
      } else if (c.real != 0) {
        FormatStringN(buffer, sizeof(buffer), c.format, c.real);
      } else {
        FormatStringN(buffer, sizeof(buffer), c.format, c.number);
      }
    }
    Print("%10s -> %-16s %8s\n", c.format, buffer, Fixed(watch.Nanoseconds() / kTimes, 1).text);
  }
}


// One kind of line, formatted by each formatter with the same arguments.
struct LineKind {
  const char* name;
  int (*engine)(char* buffer, size_t size, int i);
  int (*runtime)(char* buffer, size_t size, int i);
  int (*peer)(char* buffer, size_t size, int i);
};

const char* const kWords[] = {"alpha", "render queue", "x", "a rather longer text of forty characters"};
const char* Word(int i) { return kWords[i & 3]; }

#ifdef BENCH_HAVE_STB_SPRINTF
#define BENCH_PEER(format, ...) \
  [](char* b, size_t n, [[maybe_unused]] int i) { return stbsp_snprintf(b, static_cast<int>(n), format, ##__VA_ARGS__); }
#else
#define BENCH_PEER(format, ...) nullptr
#endif
#define BENCH_LINE(name, format, ...)                                                           \
  LineKind {                                                                                    \
    name,                                                                                      \
        [](char* b, size_t n, [[maybe_unused]] int i) { return FormatStringN(b, n, format, ##__VA_ARGS__); }, \
        [](char* b, size_t n, [[maybe_unused]] int i) { return _snprintf(b, n, format, ##__VA_ARGS__); },     \
        BENCH_PEER(format, ##__VA_ARGS__)                                                       \
  }

const LineKind kLineKinds[] = {
    BENCH_LINE("numbers", "%d %u %x %5d %08X\n", i * 7919, i * 104729u, i, i & 1023, i * 31u),
    BENCH_LINE("texts", "%s %s %-14s|%10s\n", Word(i), Word(i + 1), Word(i + 2), Word(i + 3)),
    BENCH_LINE("literal text", "Rendering finished; the project was saved and its preview closed.\n"),
    BENCH_LINE("mix", "frame %d of %s: %u fields at %08x, %s done\n", i, Word(i), i & 63, i * 4099u,
               Word(i + 1)),
};

// Answers ns per line, or 0 for a formatter that is not there.
double LineCost(int (*format)(char*, size_t, int), int times) {
  if (format == nullptr) return 0;
  char buffer[256];
  Stopwatch watch;
  for (int i = 0; i < times; ++i) format(buffer, sizeof buffer, i);
  return watch.Nanoseconds() / times;
}

bool SameOutput(const LineKind& kind) {
  for (int i = 0; i < 1000; ++i) {
    char mine[256], theirs[256];
    kind.engine(mine, sizeof mine, i);
    kind.runtime(theirs, sizeof theirs, i);
    if (std::strcmp(mine, theirs) != 0) return false;
  }
  return true;
}

void BenchFormatPeers() {
  constexpr int kTimes = 50000;
  constexpr int kRounds = 7;
  Print("\nformatted lines: ns per line, best of %d rounds of %d lines; ratio to the run time's _snprintf\n",
        kRounds, kTimes);
  Print("%14s %9s %9s %9s %8s %8s %8s\n", "", "engine", "_snprintf", "stb", "engine/", "stb/", "eng/stb");
  double sums[3] = {0, 0, 0};
  for (const LineKind& kind : kLineKinds) {
    // The formatters take turns, so that a busy moment of the machine is
    // not all one formatter's.
    double best[3] = {1e300, 1e300, 1e300};
    for (int round = 0; round < kRounds; ++round) {
      const double costs[3] = {LineCost(kind.engine, kTimes), LineCost(kind.runtime, kTimes),
                               LineCost(kind.peer, kTimes)};
      for (int f = 0; f < 3; ++f) best[f] = costs[f] < best[f] ? costs[f] : best[f];
    }
    for (int f = 0; f < 3; ++f) sums[f] += best[f];
    Print("%14s %9s %9s %9s %8s %8s %8s%s\n", kind.name, Fixed(best[0], 1).text, Fixed(best[1], 1).text,
          Fixed(best[2], 1).text, Fixed(best[0] / best[1], 2).text, Fixed(best[2] / best[1], 2).text,
          best[2] > 0 ? Fixed(best[0] / best[2], 2).text : "-",
          SameOutput(kind) ? "" : "  (output differs from the run time's)");
  }
  Print("%14s %9s %9s %9s %8s %8s %8s\n", "all kinds", Fixed(sums[0], 1).text, Fixed(sums[1], 1).text,
        Fixed(sums[2], 1).text, Fixed(sums[0] / sums[1], 2).text, Fixed(sums[2] / sums[1], 2).text,
        sums[2] > 0 ? Fixed(sums[0] / sums[2], 2).text : "-");
}

// The protocol opens and closes its file for every message unless asked to
// keep it open; the figures show what that safety costs per line.
void BenchProtocol() {
  char folder[MAX_PATH];
  GetTempPathA(sizeof(folder), folder);
  char path[MAX_PATH];
  FormatStringN(path, sizeof(path), "%sbase-bench-protocol-%u.txt", folder, GetCurrentProcessId());
  constexpr int kLines = 2000;
  Print("protocol: us per line of about 100 characters (%d lines)\n", kLines);
  for (bool keep_open : {false, true}) {
    T_Protocol protocol;
    ProtocolInit(&protocol);
    protocol.debugger_output = false;
    ProtocolSetOpenMode(&protocol, "wb");
    ProtocolSetPath(&protocol, path);
    Stopwatch watch;
    for (int i = 0; i < kLines; ++i) {
      if (keep_open) {
        ProtocolPrintf(&protocol, "i", "bench", "line %5d of the protocol benchmark, with a number %D and a text %#s\n", i,
                       i * 1000, "quoted");
      } else {
        ProtocolPrintfClose(&protocol, "i", "bench", "line %5d of the protocol benchmark, with a number %D and a text %#s\n",
                            i, i * 1000, "quoted");
      }
    }
    const double us = watch.Nanoseconds() / 1000.0 / kLines;
    Print("%20s %10d.%02d\n", keep_open ? "kept open" : "closed each time", static_cast<int>(us),
          static_cast<int>((us - static_cast<int>(us)) * 100));
    ProtocolFree(&protocol);
    DeleteFileA(path);
  }
}

}  // namespace

// Runs the sections named on the command line (blocks, churn, format, lines,
// protocol), or all of them.
int main(int argc, char** argv) {
  static const struct {
    const char* name;
    void (*run)();
  } kSections[] = {{"blocks", BenchPools},  {"churn", BenchChurn},      {"format", BenchFormat},
                   {"lines", BenchFormatPeers}, {"protocol", BenchProtocol}};
  for (const auto& section : kSections) {
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], section.name) == 0;
    if (wanted) section.run();
  }
  return 0;
}
