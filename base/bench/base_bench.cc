// Prints what the base library's hot paths cost on this machine: small blocks
// from the simple pool against the process heap and a private pool, and
// formatted output. Figures only; nothing here passes or fails.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/format.h"
#include "base/mempool.h"
#include "base/protocol.h"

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
    Print("%8d %12.1f %14.1f %14.1f\n", static_cast<int>(size), simple_ns, pool_ns, heap_ns);
  }
  DeleteMemPool(pool);
  SimplePool::Delete(simple);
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
    Print("%10s -> %-16s %8.1f\n", c.format, buffer, watch.Nanoseconds() / kTimes);
  }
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

int main() {
  BenchPools();
  BenchFormat();
  BenchProtocol();
  return 0;
}
