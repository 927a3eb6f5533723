// Streams built to make the loader or any later lookup run without end:
// links that lead back to the part they were loaded into, rings of links
// across parts, links of tens of thousands of parts, deep nesting and counts
// that claim far more than the bytes hold. Each case either is refused or
// loads into a tree on which every lookup ends, all within a time budget;
// then randomly assembled records of the same kinds go through the same
// checks with a budget that grows with their size.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "veltra/testing/memory_stream.h"
#include "veltra/veltra.h"

namespace {

using veltra_test::MemoryStream;
using Bytes = std::vector<uint8_t>;
using Parts = std::vector<std::string>;

void Put(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}
void PutText(Bytes& b, const std::string& s) {
  Put(b, uint32_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A whole stream: header, the saved node's type, no format type, its data.
Bytes StreamOf(const std::string& type, const Bytes& data) {
  Bytes b = {'K', 'o', 'r', 'v', 'a', 'l'};
  Put(b, 1);
  Put(b, 1);
  PutText(b, type);
  PutText(b, "");
  Append(b, data);
  return b;
}

Bytes LinkData(const Parts& parts) {
  Bytes b;
  Put(b, uint32_t(parts.size()));
  for (const std::string& part : parts) PutText(b, part);
  return b;
}

// One named child record of a "dir".
Bytes Record(const std::string& type, const std::string& name, const Bytes& data) {
  Bytes rest;
  PutText(rest, name);
  Append(rest, data);
  Bytes b;
  PutText(b, type);
  Put(b, uint32_t(rest.size()));
  Append(b, rest);
  return b;
}

Bytes DirData(const std::vector<Bytes>& records) {
  Bytes b;
  Put(b, uint32_t(records.size()));
  for (const Bytes& record : records) Append(b, record);
  return b;
}

// `depth` dirs inside one another below the saved dir.
Bytes NestedDirs(int depth) {
  Bytes data = DirData({});
  for (int i = 0; i < depth; ++i) data = DirData({Record("dir", "d", data)});
  return data;
}

Parts Repeated(const Parts& unit, size_t times, Parts head = {}) {
  for (size_t i = 0; i < times; ++i) head.insert(head.end(), unit.begin(), unit.end());
  return head;
}

Bytes CountOnly(uint32_t count) {
  Bytes b;
  Put(b, count);
  return b;
}

// The work this thread has done so far, in ms of processor time (user and
// kernel). The budgets below are of the library's own work on a crafted
// stream: processor time, unlike the clock, does not grow when other
// programs share the machine.
int64_t WorkMs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) { return (int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return (ticks(kernel) + ticks(user)) / 10000;
}

class CraftedStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(Veltra_Init(), 1); }
  static void TearDownTestSuite() { Veltra_Cleanup(); }
  void TearDown() override {
    for (const char* place : {"/c", "/c2"}) Veltra_Remove_tpsi(nullptr, nullptr, place, 1);
  }
};

struct Load {
  const char* at;
  Bytes bytes;
};

// Loads every stream; answers how many loaded.
int LoadAll(const std::vector<Load>& loads) {
  int loaded = 0;
  for (const Load& load : loads) {
    MemoryStream mem(load.bytes);
    if (Veltra_Load_tpssav(nullptr, nullptr, load.at, nullptr, &MemoryStream::Callback, &mem)) {
      EXPECT_EQ(Veltra_LastError(), 0);
      ++loaded;
    } else {
      EXPECT_GE(Veltra_LastError(), 1);
      EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, load.at), 0) << "a refused load left a node";
    }
  }
  return loaded;
}

// The lookups a host makes on a loaded document: tests, value reads through
// whatever links there are, and a walk over what an iterator finds. Each
// must end; their answers do not matter here.
void LookEverywhere(const char* at) {
  const std::string base = at;
  for (const std::string& path :
       {base, base + "/x", base + "/l", base + "/l/x", base + "/l/l/l/l/l/l/l/l/x", base + "/d/d/d/x"}) {
    Veltra_IsExists_tps(nullptr, nullptr, path.c_str());
    Veltra_IsDir_tps(nullptr, nullptr, path.c_str());
    int value = 0;
    Veltra_Read32Bit_tpsi(nullptr, nullptr, path.c_str(), &value);
    char text[64];
    Veltra_ReadString_tpssi(nullptr, nullptr, path.c_str(), text, sizeof text);
    Veltra_Iterator it = Veltra_AllocIterator_tps(nullptr, nullptr, path.c_str());
    if (it != nullptr) {
      int children = 0;
      for (int more = Veltra_Begin_t(it); more && children < 100000; more = Veltra_Next_t(it)) {
        ++children;
        Veltra_Iterator inside = Veltra_AllocIterator_tps(it, nullptr, nullptr);
        Veltra_Free_t(inside);
      }
      Veltra_Free_t(it);
    }
  }
}

struct CraftedCase {
  const char* what;
  std::vector<Load> loads;
  int loaded;  // how many of the loads succeed
};

TEST_F(CraftedStreamTest, EveryCaseEndsWithinItsBudget) {
  constexpr int64_t kCaseBudgetMs = 1000;
  const Parts back_and_forth = {"..", "c"};
  const std::vector<CraftedCase> cases = {
      // 37 bytes: the saved node is a link to the place it is loaded at.
      {"link that leads to its own part", {{"/c", StreamOf("link", LinkData({"/c"}))}}, 1},
      {"link with an empty path as the saved node", {{"/c", StreamOf("link", LinkData({}))}}, 1},
      {"two parts whose links lead to each other",
       {{"/c", StreamOf("link", LinkData({"/c2"}))}, {"/c2", StreamOf("link", LinkData({"/", "c"}))}},
       2},
      {"link in a dir that names itself",
       {{"/c", StreamOf("dir", DirData({Record("link", "l", LinkData({"/c/l"}))}))}},
       1},
      {"link in a dir that leads to the dir's part",
       {{"/c", StreamOf("dir", DirData({Record("link", "l", LinkData({".."}))}))}},
       1},
      {"link of 60,000 parts walking back and forth to its part",
       {{"/c", StreamOf("dir", DirData({Record("link", "l", LinkData(Repeated(back_and_forth, 30000)))}))}},
       1},
      {"link of 32,000 parts", {{"/c", StreamOf("link", LinkData(Repeated({"a"}, 32000)))}}, 1},
      {"link of 60,000 parts", {{"/c", StreamOf("link", LinkData(Repeated({"a"}, 60000)))}}, 1},
      {"link of 60,000 parts in one text",
       {{"/c", StreamOf("link", LinkData({[] {
                          std::string text;
                          for (int i = 0; i < 60000; ++i) text += "a/";
                          return text;
                        }()}))}},
       1},
      {"dirs 1,023 deep", {{"/c", StreamOf("dir", NestedDirs(1023))}}, 1},
      {"dirs 5,000 deep", {{"/c", StreamOf("dir", NestedDirs(5000))}}, 0},
      {"dir claiming 4 billion children", {{"/c", StreamOf("dir", CountOnly(0xFFFFFFFFu))}}, 0},
      {"bin claiming 2 GB", {{"/c", StreamOf("bin", CountOnly(0x7FFFFFFFu))}}, 0},
      {"intvec claiming a billion elements", {{"/c", StreamOf("intvec", CountOnly(0x40000000u))}}, 0},
      {"link claiming 2 billion parts", {{"/c", StreamOf("link", CountOnly(0x7FFFFFFFu))}}, 0},
  };
  for (const CraftedCase& c : cases) {
    const int64_t start = WorkMs();
    EXPECT_EQ(LoadAll(c.loads), c.loaded) << c.what;
    const int64_t loaded = WorkMs();
    LookEverywhere("/c");
    LookEverywhere("/c2");
    const int64_t end = WorkMs();
    std::printf("%-60s load %4lld ms, lookups %4lld ms of processor time\n", c.what, (long long)(loaded - start),
                (long long)(end - loaded));
    EXPECT_LT(end - start, kCaseBudgetMs) << c.what;
    TearDown();
  }
}

// The deepest tree a stream may hold is as usable as one built by calls:
// its contents copy, and the copy saves. (The part it stands in is no node
// of the tree and cannot itself be copied.)
TEST_F(CraftedStreamTest, DeepestLoadableTreeCopiesAndSaves) {
  MemoryStream mem(StreamOf("dir", NestedDirs(1023)));
  ASSERT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/c", nullptr, &MemoryStream::Callback, &mem), 1);
  Veltra_Iterator inside = Veltra_AllocIterator_tps(nullptr, nullptr, "/c");
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(Veltra_Copy_tpstpsiii(inside, nullptr, nullptr, nullptr, nullptr, "/c2", 0, 0, 1), 1)
      << Veltra_LastError();
  Veltra_Free_t(inside);
  std::string deepest = "/c2";
  for (int i = 0; i < 1023; ++i) deepest += "/d";
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, deepest.c_str()), 1);
  MemoryStream saved;
  EXPECT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/c2", nullptr, &MemoryStream::Callback, &saved), 1)
      << Veltra_LastError();
  EXPECT_EQ(saved.bytes, mem.bytes);
}

// A small deterministic generator, so a failing case can be replayed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 7) {}
  uint32_t Below(uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return n ? uint32_t(state_ >> 16) % n : 0;
  }

 private:
  uint64_t state_;
};

// Link paths over the names the generated trees use, so that they often lead
// somewhere: back up, into the other part, into themselves.
Parts RandomPath(Random& rnd) {
  static const char* const kParts[] = {"/", "..", "c", "c2", "l", "m", "d", "x", "c/l", "../l", "|l|m"};
  Parts parts;
  const uint32_t n = rnd.Below(8) == 0 ? 2000 + rnd.Below(4000) : rnd.Below(6);
  for (uint32_t i = 0; i < n; ++i) parts.push_back(kParts[rnd.Below(sizeof kParts / sizeof kParts[0])]);
  return parts;
}

Bytes RandomDirData(Random& rnd, int depth) {
  std::vector<Bytes> records;
  const uint32_t n = rnd.Below(5);
  static const char* const kNames[] = {"l", "m", "d", "x"};
  for (uint32_t i = 0; i < n; ++i) {
    const std::string name = kNames[i];  // names are unique in a dir
    switch (rnd.Below(4)) {
      case 0:
        if (depth < 40) {
          records.push_back(Record("dir", name, RandomDirData(rnd, depth + 1)));
          break;
        }
        [[fallthrough]];
      case 1:
      case 2:
        records.push_back(Record("link", name, LinkData(RandomPath(rnd))));
        break;
      default: {
        Bytes value;
        Put(value, rnd.Below(100));
        records.push_back(Record("int", name, value));
      }
    }
  }
  // Now and then a count that claims more than follows.
  Bytes data = DirData(records);
  if (rnd.Below(10) == 0) data[3] = uint8_t(data[3] + 1 + rnd.Below(200));
  return data;
}

TEST_F(CraftedStreamTest, GeneratedLinkAndNestingRecordsEndInTime) {
  constexpr int kCases = 300;
  int loaded = 0;
  int64_t slowest = 0;
  for (int round = 0; round < kCases; ++round) {
    Random rnd{uint64_t(round)};
    std::vector<Load> loads;
    size_t bytes = 0;
    for (const char* at : {"/c", "/c2"}) {
      Bytes stream = rnd.Below(4) == 0 ? StreamOf("link", LinkData(RandomPath(rnd)))
                                       : StreamOf("dir", RandomDirData(rnd, 0));
      bytes += stream.size();
      loads.push_back({at, stream});
    }
    const int64_t start = WorkMs();
    for (const Load& load : loads) {
      MemoryStream mem(load.bytes);
      loaded += Veltra_Load_tpssav(nullptr, nullptr, load.at, nullptr, &MemoryStream::Callback, &mem);
    }
    LookEverywhere("/c");
    LookEverywhere("/c2");
    const int64_t spent = WorkMs() - start;
    if (spent > slowest) slowest = spent;
    // A fixed allowance for the lookups and one that grows with the bytes.
    const int64_t budget = 500 + int64_t(bytes / 100);
    EXPECT_LT(spent, budget) << "round " << round << ", " << bytes << " bytes";
    TearDown();
    if (HasFailure()) break;
  }
  std::printf("%d of %d streams loaded; slowest round %lld ms of processor time\n", loaded, 2 * kCases,
              (long long)slowest);
  EXPECT_GT(loaded, kCases / 2);
}

}  // namespace
