// Loads thousands of damaged streams: bit flips, cut lengths, huge counts,
// moved and repeated bytes. Each load either succeeds or fails with a code,
// never crashes or hangs, never leaves a node behind when it fails, and the
// process's memory stays bounded however large the counts in the bytes are.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "veltra/testing/memory_stream.h"
#include "veltra/veltra.h"

namespace {

using veltra_test::MemoryStream;
using Bytes = std::vector<uint8_t>;

// A small deterministic generator, so a failing case can be replayed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return uint32_t(state_ >> 16);
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

 private:
  uint64_t state_;
};

// Counts a hostile stream may carry in place of a real one.
const uint32_t kHugeCounts[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu,
                                0x7FFFFFFCu, 0x40000000u, 0x0001F401u, 0x0001F400u,
                                0x00100000u, 0x00000000u, 0x00000001u};

int DriverMake(Veltra_DriverHandle, Veltra_DriverHandle) { return 1; }
int DriverDone(Veltra_DriverHandle) { return 1; }
int DriverValue(Veltra_DriverHandle, Veltra_Type, void*, int) { return 0; }
// The driver's data: a uint32 count and that many bytes, read with the count
// taken from the stream as the library's own kinds do.
int DriverLoad(Veltra_DriverHandle handle) {
  uint8_t count[4];
  if (!Veltra_Read_hsi(handle, count, 4)) return 0;
  uint32_t n = uint32_t(count[0]) << 24 | uint32_t(count[1]) << 16 | uint32_t(count[2]) << 8 | count[3];
  if (n > 64) return Veltra_SetError_hi(handle, 4), 0;
  uint8_t bytes[64];
  return Veltra_Read_hsi(handle, bytes, int(n));
}
int DriverSave(Veltra_DriverHandle handle) {
  static const uint8_t data[] = {0, 0, 0, 3, 'x', 'y', 'z'};
  return Veltra_Write_hsi(handle, data, sizeof data);
}
int HandlerDeclines(Veltra_TypeQuery) { return 0; }

class StreamFuzzTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(Veltra_Init(), 1);
    value_driver_ = Veltra_AllocDriver_ysi6(nullptr, "fuzz.value", 16, DriverMake, DriverDone,
                                            DriverValue, DriverValue, DriverLoad, DriverSave);
    dir_driver_ = Veltra_AllocDirDriver_ysi6(nullptr, "fuzz.dir", 8, DriverMake, DriverDone,
                                             DriverValue, DriverValue, DriverLoad, DriverSave);
    handler_ = Veltra_AllocUnknownTypeHandler_a2(HandlerDeclines, nullptr);
    seed_ = new Bytes(SeedStream());
  }
  static void TearDownTestSuite() {
    delete seed_;
    Veltra_Free_r(handler_);
    Veltra_Remove_tpsi(nullptr, nullptr, "/seed", 1);
    Veltra_Free_d(value_driver_);
    Veltra_Free_d(dir_driver_);
    Veltra_Cleanup();
  }

  static Bytes SeedStream();

  static Veltra_Driver value_driver_;
  static Veltra_Driver dir_driver_;
  static Veltra_TypeHandler handler_;
  static Bytes* seed_;
};

Veltra_Driver StreamFuzzTest::value_driver_;
Veltra_Driver StreamFuzzTest::dir_driver_;
Veltra_TypeHandler StreamFuzzTest::handler_;
Bytes* StreamFuzzTest::seed_;

void Put(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}
void PutText(Bytes& b, const std::string& s) {
  Put(b, uint32_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// A "dir" holding the link "l" to /seed/i and the link "r" to ../x/y.
Bytes LinkRecords() {
  Bytes b = {'K', 'o', 'r', 'v', 'a', 'l'};
  Put(b, 1);
  Put(b, 1);
  PutText(b, "dir");
  PutText(b, "");
  Put(b, 2);
  const std::vector<std::pair<std::string, std::vector<std::string>>> links = {
      {"l", {"/", "seed", "i"}}, {"r", {"..", "x", "y"}}};
  for (const auto& link : links) {
    Bytes data;
    PutText(data, link.first);
    Put(data, uint32_t(link.second.size()));
    for (const std::string& part : link.second) PutText(data, part);
    PutText(b, "link");
    Put(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
  }
  return b;
}

// A tree with every kind the stream knows, saved once as the seed.
Bytes StreamFuzzTest::SeedStream() {
  EXPECT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/seed"), 1);
  Veltra_Set32Bit_tpsi(nullptr, nullptr, "/seed/i", -7);
  Veltra_Set64Bit_tpsq(nullptr, nullptr, "/seed/q", 1234567890123LL);
  Veltra_SetFloat_tpsf(nullptr, nullptr, "/seed/f", 2.5);
  Veltra_SetCString_tpss(nullptr, nullptr, "/seed/s", "text value");
  Veltra_MakeTypeString_tpsys(nullptr, nullptr, "/seed/t", nullptr, "fuzz.value");
  const uint8_t bin[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Veltra_MakeBin_tpssi(nullptr, nullptr, "/seed/b", bin, sizeof bin);
  const int32_t ints[] = {1, -1, 0x12345678, 0};
  Veltra_MakeIntVec_tpssi(nullptr, nullptr, "/seed/v", ints, 4);
  Veltra_MakeLink_tpsps(nullptr, nullptr, "/seed/made", nullptr, "d1/d2/deep");
  // Links with an absolute and a relative path, loaded from their stored form.
  MemoryStream links(LinkRecords());
  EXPECT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/seed/links", nullptr, &MemoryStream::Callback, &links), 1);
  Veltra_MakeAnonymous_tps(nullptr, nullptr, "/seed/a");
  Veltra_Set32Bit_tpsi(nullptr, nullptr, "/seed/a/.", 1);
  Veltra_SetCString_tpss(nullptr, nullptr, "/seed/a/.", "second");
  Veltra_MakeMultiName_tps(nullptr, nullptr, "/seed/m");
  Veltra_Set32Bit_tpsi(nullptr, nullptr, "/seed/m/x", 1);
  Veltra_MakeDir_tps(nullptr, nullptr, "/seed/m/x");
  Veltra_MakeDir_tps(nullptr, nullptr, "/seed/d1");
  Veltra_MakeDir_tps(nullptr, nullptr, "/seed/d1/d2");
  Veltra_Set32Bit_tpsi(nullptr, nullptr, "/seed/d1/d2/deep", 3);
  Veltra_Type value_type = Veltra_AllocType_si("fuzz.value", 0);
  Veltra_Type dir_type = Veltra_AllocType_si("fuzz.dir", 0);
  Veltra_Make_tpsy(nullptr, nullptr, "/seed/dv", value_type);
  Veltra_Make_tpsy(nullptr, nullptr, "/seed/dd", dir_type);
  Veltra_Set32Bit_tpsi(nullptr, nullptr, "/seed/dd/inner", 9);
  Veltra_Free_y(value_type);
  Veltra_Free_y(dir_type);
  MemoryStream mem;
  EXPECT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/seed", "fuzz", &MemoryStream::Callback, &mem), 1);
  return mem.bytes;
}

void PutBigEndian(Bytes& b, size_t at, uint32_t v) {
  if (at + 4 > b.size()) return;
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

Bytes Mutate(const Bytes& seed, Random& rnd) {
  Bytes b = seed;
  int edits = 1 + int(rnd.Below(4));
  for (int e = 0; e < edits && !b.empty(); ++e) {
    size_t at = rnd.Below(uint32_t(b.size()));
    switch (rnd.Below(7)) {
      case 0:  // bit flips
        b[at] ^= uint8_t(1u << rnd.Below(8));
        break;
      case 1:  // a byte at an extreme
        b[at] = uint8_t(rnd.Below(2) ? 0xFF : rnd.Below(3) == 0 ? 0x80 : 0x00);
        break;
      case 2:  // cut
        b.resize(at);
        break;
      case 3:  // a huge or edge count over any four bytes
        PutBigEndian(b, at, kHugeCounts[rnd.Below(sizeof kHugeCounts / sizeof kHugeCounts[0])]);
        break;
      case 4:  // bytes taken out
        b.erase(b.begin() + at, b.begin() + std::min(b.size(), at + 1 + rnd.Below(8)));
        break;
      case 5: {  // a run repeated
        size_t n = std::min<size_t>(b.size() - at, 1 + rnd.Below(24));
        Bytes run(b.begin() + at, b.begin() + at + n);
        b.insert(b.begin() + at, run.begin(), run.end());
        break;
      }
      default:  // random bytes
        b[at] = uint8_t(rnd.Next());
        break;
    }
  }
  return b;
}

// The most memory the process has had in use at once (the peak working
// set; Wine keeps no private-bytes count).
size_t PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

std::string FuzzFile() {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + "veltra_stream_fuzz.bin";
}

// Loads the bytes at /fuzz (through a file when asked, else through the
// callback) and checks the outcome; answers whether it loaded.
bool LoadOnce(const Bytes& bytes, int32_t read_chunk, const std::string& what, bool through_file = false) {
  int ok = 0;
  if (through_file) {
    std::string name = FuzzFile();
    FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    ok = Veltra_Load_tpsss(nullptr, nullptr, "/fuzz", name.c_str(), nullptr);
    DeleteFileA(name.c_str());
  } else {
    MemoryStream mem(bytes);
    mem.read_chunk = read_chunk;
    ok = Veltra_Load_tpssav(nullptr, nullptr, "/fuzz", nullptr, &MemoryStream::Callback, &mem);
  }
  int error = Veltra_LastError();
  if (ok) {
    EXPECT_EQ(error, 0) << what;
    EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, "/fuzz", 1), 1) << what;
    return true;
  }
  EXPECT_GE(error, 1) << what;
  EXPECT_LE(error, 18) << what;
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/fuzz"), 0) << what << ": a failed load left a node";
  return false;
}

TEST_F(StreamFuzzTest, DamagedStreamsLoadOrFailCleanly) {
  const Bytes& seed = *seed_;
  ASSERT_GT(seed.size(), 100u);
  ASSERT_TRUE(LoadOnce(seed, 0, "the seed itself"));

  size_t memory_before = PeakMemory();
  int loaded = 0;
  int failed = 0;
  constexpr int kRounds = 50000;
  for (int round = 0; round < kRounds; ++round) {
    Random rnd{uint64_t(round)};
    Bytes bytes = Mutate(seed, rnd);
    bool ok = LoadOnce(bytes, round % 5 == 0 ? int32_t(1 + rnd.Below(13)) : 0,
                       "round " + std::to_string(round), round % 50 == 7);
    (ok ? loaded : failed)++;
    if (HasFailure()) break;
  }
  // Every cut length of the seed, from nothing to one byte short.
  for (size_t cut = 0; cut < seed.size(); ++cut) {
    EXPECT_FALSE(LoadOnce(Bytes(seed.begin(), seed.begin() + cut), 0, "cut at " + std::to_string(cut)));
    if (HasFailure()) break;
  }
  size_t memory_after = PeakMemory();
  std::printf("%d loaded, %d failed; peak memory %zu KB before, %zu KB after\n", loaded, failed,
              memory_before / 1024, memory_after / 1024);
  EXPECT_GT(failed, kRounds / 4);
  EXPECT_GT(loaded, 0);
  EXPECT_LT(memory_after, memory_before + (64u << 20)) << "memory grew with the damaged streams";
}

// A huge count in every count field of the seed, one at a time: none of them
// may make the loader ask for that much memory or spin.
TEST_F(StreamFuzzTest, HugeCountsAtEveryOffset) {
  const Bytes& seed = *seed_;
  size_t memory_before = PeakMemory();
  int loads = 0;
  for (size_t at = 0; at + 4 <= seed.size(); ++at) {
    for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x0FFFFFFFu, 0x0001F401u}) {
      Bytes bytes = seed;
      PutBigEndian(bytes, at, count);
      LoadOnce(bytes, 0, "count " + std::to_string(count) + " at " + std::to_string(at));
      ++loads;
    }
    if (HasFailure()) break;
  }
  std::printf("%d loads of a %zu-byte stream with a huge count somewhere\n", loads, seed.size());
  EXPECT_LT(PeakMemory(), memory_before + (64u << 20));
}

}  // namespace
