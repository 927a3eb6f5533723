// Prints what one project-shaped document costs in the data tree beside the
// same document as a RapidJSON DOM (a benchmark-only dependency; nothing of
// it goes into the library).
//
// The document: one "dir" holding 1,000 "dir" nodes, each holding 50 "int"
// and 50 "string" leaves. The tree is built by path through the exports
// (with the whole path from the root, as the project library writes its
// values: once with Veltra_Set..., once with Veltra_Make...), looked up by
// path, saved to memory through a stream callback and loaded back; the DOM
// is built member by member, looked up member by member, written to a string
// buffer and parsed back. Both sides get the same treatment:
//  - each save writes into a new buffer (the same string buffer type on both
//    sides) that grows as it fills, and is timed once more into a buffer
//    that already has the room: growing into fresh memory costs each side
//    by the bytes it writes;
//  - each load reads the bytes the last save wrote;
//  - each build and load starts from an empty document after the last one
//    was freed, on memory its side kept from the run before (the tree's free
//    lists and load blocks, a RapidJSON pool over one block).
// The two sides take turns; each phase runs five times and the median is
// printed with the ratio ours / RapidJSON beside its goal, and the ratio of
// the best runs.
//
// Memory, each figure measured in a child process of its own: what the
// finished document holds on each side (neither frees while building, so
// this is also the most the build held), and what a process that built,
// saved and loaded trees holds before its first tree, after every tree was
// removed and after Veltra_Cleanup. A last line builds and loads ten times
// as many nodes and prints how much longer that takes. Figures only;
// nothing passes or fails.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"
#include "veltra/veltra.h"

namespace {

constexpr int kDirs = 1000;
constexpr int kLeafPairs = 50;  // "int" and "string" leaves per directory
constexpr int kLookups = 100000;
constexpr int kRuns = 5;

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / frequency;
}

// A memory stream for the callback backend. Its bytes are kept in the same
// string buffer RapidJSON's writer fills, so that both sides' saves grow
// their output the same way.
struct Memory {
  rapidjson::StringBuffer bytes;
  size_t position = 0;

  size_t Size() const { return bytes.GetSize(); }
  // Empty again, keeping the room the buffer has.
  void Clear() {
    bytes.Clear();
    position = 0;
  }

  static int Callback(int kind, Veltra_StreamRequest* r) {
    Memory* m = static_cast<Memory*>(r->user);
    switch (kind) {
      case 1: {
        size_t left = m->Size() - m->position;
        size_t n = std::min(size_t(r->length), left);
        std::memcpy(r->data, m->bytes.GetString() + m->position, n);
        m->position += n;
        r->count = int32_t(n);
        return 1;
      }
      case 2: {
        const char* data = static_cast<const char*>(r->data);
        size_t length = size_t(r->length);
        // A length field patched after it was sent lands inside.
        if (m->position < m->Size()) {
          size_t inside = std::min(length, m->Size() - m->position);
          std::memcpy(const_cast<char*>(m->bytes.GetString()) + m->position, data, inside);
          m->position += inside;
          data += inside;
          length -= inside;
        }
        if (length > 0) {
          std::memcpy(m->bytes.Push(length), data, length);
          m->position += length;
        }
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

std::string DirName(int d) { return "d" + std::to_string(d); }
std::string IntName(int i) { return "i" + std::to_string(i); }
std::string TextName(int i) { return "s" + std::to_string(i); }
std::string TextValue(int d, int i) { return "value " + std::to_string(d) + "." + std::to_string(i); }

// Texts kept one after another in one buffer: a list of a million small
// strings would leave the process heap holding their memory after they go,
// and the memory figures below would count it.
class Texts {
 public:
  void Add(const std::string& text) {
    starts_.push_back(chars_.size());
    chars_.append(text);
    chars_.push_back('\0');
  }
  const char* operator[](size_t i) const { return chars_.data() + starts_[i]; }
  const char* Last() const { return (*this)[starts_.size() - 1]; }

 private:
  std::string chars_;
  std::vector<size_t> starts_;
};

// The paths and names both sides use, made before any clock runs.
struct Document {
  int dirs = 0;
  Texts dir_names, int_names, text_names, texts;
  Texts dir_paths, int_paths, text_paths;  // from the root
  std::vector<int> lookup_dir, lookup_leaf;
  Texts lookup_paths;

  explicit Document(int dir_count) : dirs(dir_count) {
    for (int i = 0; i < kLeafPairs; ++i) {
      int_names.Add(IntName(i));
      text_names.Add(TextName(i));
    }
    for (int d = 0; d < dirs; ++d) {
      dir_names.Add(DirName(d));
      const std::string dir_path = "doc/" + DirName(d);
      dir_paths.Add(dir_path);
      for (int i = 0; i < kLeafPairs; ++i) {
        int_paths.Add(dir_path + "/" + IntName(i));
        text_paths.Add(dir_path + "/" + TextName(i));
        texts.Add(TextValue(d, i));
      }
    }
    uint32_t state = 7;
    for (int n = 0; n < kLookups; ++n) {
      state = state * 1664525u + 1013904223u;
      int d = int((state >> 8) % uint32_t(dirs));
      state = state * 1664525u + 1013904223u;
      int i = int((state >> 8) % uint32_t(kLeafPairs));
      lookup_dir.push_back(d);
      lookup_leaf.push_back(i);
      lookup_paths.Add("doc/" + DirName(d) + "/" + IntName(i));
    }
  }
};

// ---------------------------------------------------------------------------
// The data tree

enum class By { kSet, kMake };

double TreeBuild(const Document& doc, By by) {
  double start = Now();
  Veltra_MakeDir_tps(nullptr, nullptr, "doc");
  size_t leaf = 0;
  for (int d = 0; d < doc.dirs; ++d) {
    Veltra_MakeDir_tps(nullptr, nullptr, doc.dir_paths[size_t(d)]);
    if (by == By::kSet) {
      for (int i = 0; i < kLeafPairs; ++i, ++leaf) {
        Veltra_Set32Bit_tpsi(nullptr, nullptr, doc.int_paths[leaf], i);
        Veltra_SetCString_tpss(nullptr, nullptr, doc.text_paths[leaf], doc.texts[leaf]);
      }
    } else {
      for (int i = 0; i < kLeafPairs; ++i, ++leaf) {
        Veltra_Make32Bit_tpsi(nullptr, nullptr, doc.int_paths[leaf], i);
        Veltra_MakeString_tpss(nullptr, nullptr, doc.text_paths[leaf], doc.texts[leaf]);
      }
    }
  }
  return Now() - start;
}

double TreeLookups(const Document& doc, long& sum) {
  double start = Now();
  for (int n = 0; n < kLookups; ++n) {
    int value = 0;
    Veltra_Read32Bit_tpsi(nullptr, nullptr, doc.lookup_paths[size_t(n)], &value);
    sum += value;
  }
  return Now() - start;
}

// Into a new buffer (the caller's), as RapidJSON's writer gets a new string
// buffer.
double TreeSave(Memory& memory) {
  double start = Now();
  Veltra_Save_tpssav(nullptr, nullptr, "doc", "bench", &Memory::Callback, &memory);
  return Now() - start;
}

double TreeLoad(Memory& memory) {
  memory.position = 0;
  double start = Now();
  Veltra_Load_tpssav(nullptr, nullptr, "loaded", "bench", &Memory::Callback, &memory);
  return Now() - start;
}

void TreeRemove(const char* name) { Veltra_Remove_tpsi(nullptr, nullptr, name, 1); }

// ---------------------------------------------------------------------------
// RapidJSON

using rapidjson::Value;

double DomBuild(const Document& doc, rapidjson::Document& dom) {
  double start = Now();
  dom.SetObject();
  auto& alloc = dom.GetAllocator();
  Value top(rapidjson::kObjectType);
  size_t leaf = 0;
  for (int d = 0; d < doc.dirs; ++d) {
    Value dir(rapidjson::kObjectType);
    for (int i = 0; i < kLeafPairs; ++i, ++leaf) {
      dir.AddMember(Value(doc.int_names[size_t(i)], alloc), Value(i), alloc);
      dir.AddMember(Value(doc.text_names[size_t(i)], alloc), Value(doc.texts[leaf], alloc), alloc);
    }
    top.AddMember(Value(doc.dir_names[size_t(d)], alloc), dir, alloc);
  }
  dom.AddMember("doc", top, alloc);
  return Now() - start;
}

double DomLookups(const Document& doc, const rapidjson::Document& dom, long& sum) {
  double start = Now();
  for (int n = 0; n < kLookups; ++n) {
    auto top = dom.FindMember("doc");
    auto dir = top->value.FindMember(doc.dir_names[size_t(doc.lookup_dir[size_t(n)])]);
    auto leaf = dir->value.FindMember(doc.int_names[size_t(doc.lookup_leaf[size_t(n)])]);
    sum += leaf->value.GetInt();
  }
  return Now() - start;
}

double DomSave(const rapidjson::Document& dom, rapidjson::StringBuffer& out) {
  double start = Now();
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  dom.Accept(writer);
  return Now() - start;
}

// The memory a RapidJSON document takes its values from: one block kept
// from one run to the next, as the tree keeps the objects of a removed tree
// in its free lists and its load blocks for the next (without it each run's
// document would start on memory the system must first hand out).
class DomMemory {
 public:
  // The block is written once here, so that its pages are the process's.
  DomMemory() : block_(size_t(32) << 20, 1) {}
  rapidjson::MemoryPoolAllocator<>& NewPool() {
    pool_.reset();
    pool_.emplace(block_.data(), block_.size());
    return *pool_;
  }

 private:
  std::vector<char> block_;
  std::optional<rapidjson::MemoryPoolAllocator<>> pool_;
};

double DomLoad(const rapidjson::StringBuffer& text, DomMemory& memory) {
  double start = Now();
  rapidjson::Document dom(&memory.NewPool());
  dom.Parse(text.GetString(), text.GetSize());
  double took = Now() - start;
  if (dom.HasParseError()) std::printf("RapidJSON could not parse its own text\n");
  return took;
}

// Each phase's times, one per run.
struct Figures {
  std::vector<double> build, make, lookups, save, save_reused, load;
  size_t bytes = 0;
  long sum = 0;  // of the values looked up: both sides must agree
};

double Median(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// One run of every phase, appended to the figures.
void TreeRun(const Document& doc, bool with_lookups, Figures& f) {
  Memory memory;
  f.build.push_back(TreeBuild(doc, By::kSet));
  if (with_lookups) f.lookups.push_back(TreeLookups(doc, f.sum));
  f.save.push_back(TreeSave(memory));
  f.load.push_back(TreeLoad(memory));
  f.bytes = memory.Size();
  // Once more into the same buffer, which has the room by then.
  memory.Clear();
  f.save_reused.push_back(TreeSave(memory));
  TreeRemove("loaded");
  TreeRemove("doc");
  f.make.push_back(TreeBuild(doc, By::kMake));
  TreeRemove("doc");
}

// `built` and `loaded` hold the documents' values.
void DomRun(const Document& doc, Figures& f, DomMemory& built, DomMemory& loaded) {
  rapidjson::Document dom(&built.NewPool());
  f.build.push_back(DomBuild(doc, dom));
  f.lookups.push_back(DomLookups(doc, dom, f.sum));
  rapidjson::StringBuffer text;
  f.save.push_back(DomSave(dom, text));
  f.load.push_back(DomLoad(text, loaded));
  f.bytes = text.GetSize();
  text.Clear();
  f.save_reused.push_back(DomSave(dom, text));
}

double Best(const std::vector<double>& times) {
  return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// The medians and their ratio against the goal, and the ratio of the best
// runs, which shows how much the machine's load moved the medians.
void PrintPhase(const char* phase, const std::vector<double>& ours, const std::vector<double>& theirs,
                double goal) {
  const double a = Median(ours), b = Median(theirs);
  std::printf("  %-22s %9.2f ms %9.2f ms   %5.2f   <= %.1f   %5.2f%s\n", phase, a * 1e3, b * 1e3, a / b, goal,
              Best(ours) / Best(theirs), a / b <= goal ? "" : "   (not met)");
}

// ---------------------------------------------------------------------------
// Memory

// The private memory the process has committed.
size_t CommittedMemory() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  // Wine leaves PrivateUsage at 0; the pagefile figure counts the same
  // committed private memory there.
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// In a child process, so that nothing the RapidJSON side or the timed
// runs left in the process heap counts: builds, saves and loads the
// document and ten times its nodes, removes every tree, calls
// Veltra_Cleanup, and prints what the process held before the first tree,
// after the removals and after the cleanup.
int MeasureCleanup() {
  if (Veltra_Init() != 1) return 1;
  // The benchmark's own memory is had before the first figure and kept past
  // the last: Wine's heap keeps the pages it once committed for small
  // blocks, so the documents' paths and a vector of times grown among the
  // tree's blocks would count as the library's.
  Figures unused;
  for (std::vector<double>* times :
       {&unused.build, &unused.make, &unused.lookups, &unused.save, &unused.save_reused, &unused.load}) {
    times->reserve(2);
  }
  const Document doc(kDirs), big(kDirs * 10);
  const size_t before = CommittedMemory();
  TreeRun(doc, false, unused);
  TreeRun(big, false, unused);
  const size_t removed = CommittedMemory();
  Veltra_Cleanup();
  const size_t cleaned = CommittedMemory();
  std::printf("%zu %zu %zu\n", before, removed, cleaned);
  return 0;
}

// In a child process: builds the document on one side and prints what the
// process holds when it is built, above what it held before.
int MeasureHeld(const char* side) {
  if (Veltra_Init() != 1) return 1;
  Document doc(kDirs);
  const size_t before = CommittedMemory();
  rapidjson::Document dom;
  if (std::strcmp(side, "dom") == 0) {
    DomBuild(doc, dom);
  } else {
    TreeBuild(doc, std::strcmp(side, "make") == 0 ? By::kMake : By::kSet);
  }
  const size_t built = CommittedMemory();
  std::printf("%zu\n", built > before ? built - before : 0);
  return 0;
}

// An owned handle of this program's own.
struct OwnedHandle {
  HANDLE handle = nullptr;
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Close(); }
  void Close() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
  }
};

// Runs this program with the arguments and reads the figures it prints;
// false when it could not.
bool RunChild(const std::string& arguments, std::vector<double>& figures) {
  char self[MAX_PATH] = "";
  if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) return false;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  OwnedHandle read_end, write_end;
  if (!CreatePipe(&read_end.handle, &write_end.handle, &inherit, 0)) return false;
  SetHandleInformation(read_end.handle, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.handle;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::string command = std::string("\"") + self + "\" " + arguments;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  OwnedHandle child_process, child_thread;
  child_process.handle = process.hProcess;
  child_thread.handle = process.hThread;
  write_end.Close();
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read_end.handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  WaitForSingleObject(child_process.handle, INFINITE);
  figures.clear();
  const char* at = output.c_str();
  for (char* end = nullptr;; at = end) {
    const double value = std::strtod(at, &end);
    if (end == at) break;
    figures.push_back(value);
  }
  return !figures.empty();
}

void PrintMemory() {
  const long leaves = long(kDirs) * kLeafPairs * 2;
  std::vector<double> set, make, dom, cleanup;
  if (!RunChild("--held set", set) || !RunChild("--held make", make) || !RunChild("--held dom", dom) ||
      !RunChild("--cleanup", cleanup) || cleanup.size() != 3) {
    std::printf("memory: the measuring process could not run\n");
    return;
  }
  // Neither side frees anything while it builds, so what the finished
  // document holds is the most the build held (Wine reports no peak).
  std::printf("memory the document holds (each built alone in a new process; also the peak):\n");
  std::printf("  %-22s %9.2f MB %9.2f MB   %5.2f   (%.0f / %.0f bytes per leaf)\n", "built by set",
              Megabytes(set[0]), Megabytes(dom[0]), set[0] / dom[0], set[0] / double(leaves),
              dom[0] / double(leaves));
  std::printf("  %-22s %9.2f MB %9.2f MB   %5.2f\n", "built by make", Megabytes(make[0]), Megabytes(dom[0]),
              make[0] / dom[0]);
  const double removed = cleanup[1] - cleanup[0], cleaned = cleanup[2] - cleanup[0];
  std::printf("memory of a process that built, saved and loaded both documents (%.2f MB before the "
              "first tree):\n  after removing every tree %+.2f MB; after Veltra_Cleanup %+.2f MB   "
              "goal: within 1 MB%s\n",
              Megabytes(cleanup[0]), Megabytes(removed), Megabytes(cleaned),
              cleaned <= 1024.0 * 1024.0 ? "" : "   (not met)");
}

// For a profiler: runs one phase of the data tree side `runs` times (with
// what it needs around it, untimed) and prints its median.
int RepeatPhase(const char* phase, int runs) {
  if (Veltra_Init() != 1) return 1;
  Document doc(kDirs);
  std::vector<double> times;
  long sum = 0;
  Memory memory;
  for (int run = 0; run < runs; ++run) {
    if (std::strcmp(phase, "set") == 0 || std::strcmp(phase, "make") == 0) {
      times.push_back(TreeBuild(doc, phase[0] == 's' ? By::kSet : By::kMake));
      TreeRemove("doc");
      continue;
    }
    if (run == 0) TreeBuild(doc, By::kSet);
    if (std::strcmp(phase, "lookups") == 0) {
      times.push_back(TreeLookups(doc, sum));
    } else if (std::strcmp(phase, "save") == 0) {
      Memory fresh;
      times.push_back(TreeSave(fresh));
    } else if (std::strcmp(phase, "save-reused") == 0) {
      memory.Clear();
      times.push_back(TreeSave(memory));
    } else if (std::strcmp(phase, "load") == 0) {
      if (run == 0) TreeSave(memory);
      times.push_back(TreeLoad(memory));
      TreeRemove("loaded");
    } else {
      std::printf("phases: set make lookups save save-reused load\n");
      return 1;
    }
  }
  std::printf("%s: median of %d runs %.3f ms, best %.3f ms\n", phase, runs, Median(times) * 1e3,
              Best(times) * 1e3);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--repeat") == 0) return RepeatPhase(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "--held") == 0) return MeasureHeld(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--cleanup") == 0) return MeasureCleanup();
  if (Veltra_Init() != 1) {
    std::printf("the library did not start\n");
    return 1;
  }
  const long leaves = long(kDirs) * kLeafPairs * 2;
  Figures ours, theirs, scaled;
  {
    // The two sides take turns, so that a change in the machine's load
    // falls on both.
    Document doc(kDirs);
    DomMemory built, loaded;
    for (int run = 0; run < kRuns; ++run) {
      TreeRun(doc, true, ours);
      DomRun(doc, theirs, built, loaded);
    }
  }
  std::printf("document: 1 dir > %d dirs > %ld int/string leaves; %d lookups by path; median of %d runs\n",
              kDirs, leaves, kLookups, kRuns);
  std::printf("  %-22s %12s %12s   %5s   %-6s  %s\n", "phase", "data tree", "RapidJSON", "ratio", "goal",
              "best runs' ratio");
  PrintPhase("build by path, set", ours.build, theirs.build, 2.0);
  PrintPhase("build by path, make", ours.make, theirs.build, 2.0);
  PrintPhase("lookups by path", ours.lookups, theirs.lookups, 0.5);
  PrintPhase("save, new buffer", ours.save, theirs.save, 1.0);
  PrintPhase("save, reused buffer", ours.save_reused, theirs.save_reused, 1.0);
  PrintPhase("load", ours.load, theirs.load, 1.0);
  std::printf("  stream %zu bytes, JSON text %zu bytes\n", ours.bytes, theirs.bytes);
  if (ours.sum != theirs.sum) std::printf("  the lookups disagree: %ld against %ld\n", ours.sum, theirs.sum);

  {
    Document big(kDirs * 10);
    for (int run = 0; run < kRuns; ++run) TreeRun(big, false, scaled);
  }
  const double small_build = Median(ours.build), small_load = Median(ours.load);
  std::printf("scaling, %d dirs (%ld leaves) against %d: build %.2f ms (x%.2f), load %.2f ms (x%.2f); "
              "build + load x%.2f\n",
              kDirs * 10, leaves * 10, kDirs, Median(scaled.build) * 1e3, Median(scaled.build) / small_build,
              Median(scaled.load) * 1e3, Median(scaled.load) / small_load,
              (Median(scaled.build) + Median(scaled.load)) / (small_build + small_load));
  Veltra_Cleanup();
  PrintMemory();
  return 0;
}
