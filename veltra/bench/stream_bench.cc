// Saves and loads a large tree through both stream backends and prints what
// each costs in MB/s: a tree of many small nodes (names, numbers, texts) and
// one of fewer large byte vectors.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "veltra/veltra.h"

namespace {

// Builds a tree, saves it and loads it back through a memory callback and through a temporary
// file, timing the calls with the performance counter. The main function runs this once for many
// small nodes and once for large vectors, removing the first tree before building the second.
// Inside a measurement the order matters: the timed callback save leaves its bytes in the memory
// object, and the callback load reads those same bytes. The file load likewise needs the file
// written just before it.
double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// A growable memory stream for the callback backend.
struct Memory {
  std::vector<uint8_t> bytes;
  // One cursor serves reads, writes and seeks, so whoever switches from saving to loading has to
  // rewind it first.
  size_t position = 0;

  static int Callback(int kind, Veltra_StreamRequest* r) {
    Memory* m = static_cast<Memory*>(r->user);
    switch (kind) {
      case 1: {
        // A read near the end is cut short and reports the smaller count: with 10 bytes held,
        // position 8 and length 4, it copies 2 and sets count to 2.
        size_t left = m->bytes.size() - m->position;
        size_t n = size_t(r->length) < left ? size_t(r->length) : left;
        memcpy(r->data, m->bytes.data() + m->position, n);
        m->position += n;
        r->count = int32_t(n);
        return 1;
      }
      case 2: {
        const uint8_t* data = static_cast<const uint8_t*>(r->data);
        // A write may begin inside existing bytes, for instance after a seek back. The part that
        // overlaps is overwritten and the rest appended: with 10 bytes held, position 8 and length
        // 4, 2 bytes are replaced, 2 are added, and the position becomes 12.
        size_t overlap = m->position < m->bytes.size() ? m->bytes.size() - m->position : 0;
        if (overlap > size_t(r->length)) overlap = size_t(r->length);
        memcpy(m->bytes.data() + m->position, data, overlap);
        m->bytes.insert(m->bytes.end(), data + overlap, data + r->length);
        m->position += size_t(r->length);
        r->count = r->length;
        return 1;
      }
      case 3:
        m->position = size_t(r->position);
        return 1;
      default:
        return 0;
    }
  }
};

void BuildSmallNodes(const char* top, int dirs, int per_dir) {
  Veltra_MakeDir_tps(nullptr, nullptr, top);
  char path[256];
  for (int d = 0; d < dirs; ++d) {
    snprintf(path, sizeof path, "%s/d%d", top, d);
    Veltra_Iterator it = Veltra_AllocMakeDir_tpsi(nullptr, nullptr, path, 0);
    for (int i = 0; i < per_dir; ++i) {
      char name[32];
      snprintf(name, sizeof name, "i%d", i);
      // The prefixes i, s and f keep the three names made per round distinct, so 500 rounds give
      // 1500 children in a directory.
      Veltra_Make32Bit_tpsi(it, nullptr, name, i);
      snprintf(name, sizeof name, "s%d", i);
      Veltra_MakeString_tpss(it, nullptr, name, "a text value of some forty bytes or so");
      snprintf(name, sizeof name, "f%d", i);
      Veltra_MakeFloat_tpsf(it, nullptr, name, i * 0.5);
    }
    Veltra_Free_t(it);
  }
}

void BuildLargeValues(const char* top, int count, int bytes) {
  Veltra_MakeDir_tps(nullptr, nullptr, top);
  std::vector<char> data(size_t(bytes), 'b');
  std::vector<int32_t> ints(size_t(bytes) / 4, 7);
  char path[256];
  for (int i = 0; i < count; ++i) {
    snprintf(path, sizeof path, "%s/b%d", top, i);
    Veltra_MakeBin_tpssi(nullptr, nullptr, path, data.data(), bytes);
    snprintf(path, sizeof path, "%s/v%d", top, i);
    // The length here counts elements, not bytes: 65536 bytes make 16384 ints, so both vectors
    // carry the same payload.
    Veltra_MakeIntVec_tpssi(nullptr, nullptr, path, ints.data(), int(ints.size()));
  }
}

void Report(const char* what, double bytes, double seconds) {
  // MB means 1,000,000 bytes here, and an elapsed time of zero prints a rate of 0.0 instead of
  // dividing by it.
  printf("  %-28s %8.1f MB in %7.3f s  %8.1f MB/s\n", what, bytes / 1e6, seconds,
         seconds > 0 ? bytes / 1e6 / seconds : 0.0);
}

void Measure(const char* label, const char* top, const std::string& file) {
  printf("%s\n", label);
  Memory memory;
  // Reserving 64 MiB keeps vector growth out of the timing for streams that fit; the large tree's
  // payload is 600 * 65536 = 39,321,600 bytes.
  memory.bytes.reserve(64u << 20);
  // The memory the callback writes into is touched once before it is timed.
  Veltra_Save_tpssav(nullptr, nullptr, top, "bench", &Memory::Callback, &memory);
  // Clearing drops the contents but keeps the capacity, so the timed save reuses the memory
  // already touched. The position must return to 0 along with it.
  memory.bytes.clear();
  memory.position = 0;
  double t0 = Seconds();
  if (!Veltra_Save_tpssav(nullptr, nullptr, top, "bench", &Memory::Callback, &memory)) {
    printf("  save through the callback failed: %d\n", Veltra_LastError());
    return;
  }
  double t1 = Seconds();
  // The callback stream's size is the byte count behind all four rates; the file's own size is not
  // queried.
  double size = double(memory.bytes.size());
  Report("save, callback", size, t1 - t0);

  t0 = Seconds();
  int saved = Veltra_Save_tpsss(nullptr, nullptr, top, file.c_str(), "bench");
  t1 = Seconds();
  if (saved) Report("save, file", size, t1 - t0);

  memory.position = 0;
  t0 = Seconds();
  int loaded = Veltra_Load_tpssav(nullptr, nullptr, "/loaded_cb", "bench", &Memory::Callback, &memory);
  t1 = Seconds();
  if (loaded) Report("load, callback", size, t1 - t0);

  t0 = Seconds();
  loaded = Veltra_Load_tpsss(nullptr, nullptr, "/loaded_file", file.c_str(), "bench");
  t1 = Seconds();
  if (loaded) Report("load, file", size, t1 - t0);

  // Both loaded copies go away so that the next measurement finds their paths free.
  Veltra_Remove_tpsi(nullptr, nullptr, "/loaded_cb", 1);
  Veltra_Remove_tpsi(nullptr, nullptr, "/loaded_file", 1);
  DeleteFileA(file.c_str());
}

}  // namespace

int main() {
  if (!Veltra_Init()) return 1;
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string file = std::string(dir) + "veltra_stream_bench.bin";

  BuildSmallNodes("/small", 400, 500);
  Measure("600000 small nodes (ints, 40-byte strings, floats) in 400 dirs:", "/small", file);
  Veltra_Remove_tpsi(nullptr, nullptr, "/small", 1);

  BuildLargeValues("/large", 300, 65536);
  Measure("600 vectors of 64 KB (bin and intvec):", "/large", file);
  Veltra_Remove_tpsi(nullptr, nullptr, "/large", 1);

  Veltra_Cleanup();
  return 0;
}
