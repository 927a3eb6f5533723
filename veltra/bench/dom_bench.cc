// Prints what one project-shaped document costs in the data tree beside the
// same document as a RapidJSON DOM (a benchmark-only dependency; nothing of
// it goes into the library).
//
// The document: one "dir" holding 1,000 "dir" nodes, each holding 50 "int"
// and 50 "string" leaves. The tree is built by path through the exports
// (Veltra_Set... with the whole path from the root, as the project library
// writes its values), looked up by path, saved to memory through a stream
// callback and loaded back; the DOM is built member by member, looked up
// member by member, written to a string buffer and parsed back. Each phase is
// timed on its own (best of a few runs) and printed with the ratio
// ours / RapidJSON. A last line builds and loads ten times as many nodes and
// prints how much longer that takes, each figure beside its goal. Figures
// only; nothing passes or fails.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
constexpr int kRuns = 3;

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

// A growable memory stream for the callback backend.
struct Memory {
  std::vector<uint8_t> bytes;
  size_t position = 0;

  static int Callback(int kind, Veltra_StreamRequest* r) {
    Memory* m = static_cast<Memory*>(r->user);
    switch (kind) {
      case 1: {
        size_t left = m->bytes.size() - m->position;
        size_t n = std::min(size_t(r->length), left);
        std::memcpy(r->data, m->bytes.data() + m->position, n);
        m->position += n;
        r->count = int32_t(n);
        return 1;
      }
      case 2: {
        const uint8_t* data = static_cast<const uint8_t*>(r->data);
        size_t end = m->position + size_t(r->length);
        if (end > m->bytes.size()) m->bytes.resize(end);
        std::memcpy(m->bytes.data() + m->position, data, size_t(r->length));
        m->position = end;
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

// The paths and names both sides use, made before any clock runs.
struct Document {
  int dirs = 0;
  std::vector<std::string> dir_names, int_names, text_names, texts;
  std::vector<std::string> dir_paths, int_paths, text_paths;  // from the root
  std::vector<int> lookup_dir, lookup_leaf;
  std::vector<std::string> lookup_paths;

  explicit Document(int dir_count) : dirs(dir_count) {
    for (int i = 0; i < kLeafPairs; ++i) {
      int_names.push_back(IntName(i));
      text_names.push_back(TextName(i));
    }
    for (int d = 0; d < dirs; ++d) {
      dir_names.push_back(DirName(d));
      dir_paths.push_back("doc/" + dir_names.back());
      for (int i = 0; i < kLeafPairs; ++i) {
        int_paths.push_back(dir_paths.back() + "/" + int_names[size_t(i)]);
        text_paths.push_back(dir_paths.back() + "/" + text_names[size_t(i)]);
        texts.push_back(TextValue(d, i));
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
      lookup_paths.push_back("doc/" + dir_names[size_t(d)] + "/" + int_names[size_t(i)]);
    }
  }
};

// ---------------------------------------------------------------------------
// The data tree

double TreeBuild(const Document& doc) {
  double start = Now();
  Veltra_MakeDir_tps(nullptr, nullptr, "doc");
  size_t leaf = 0;
  for (int d = 0; d < doc.dirs; ++d) {
    Veltra_MakeDir_tps(nullptr, nullptr, doc.dir_paths[size_t(d)].c_str());
    for (int i = 0; i < kLeafPairs; ++i, ++leaf) {
      Veltra_Set32Bit_tpsi(nullptr, nullptr, doc.int_paths[leaf].c_str(), i);
      Veltra_SetCString_tpss(nullptr, nullptr, doc.text_paths[leaf].c_str(), doc.texts[leaf].c_str());
    }
  }
  return Now() - start;
}

double TreeLookups(const Document& doc, long& sum) {
  double start = Now();
  for (int n = 0; n < kLookups; ++n) {
    int value = 0;
    Veltra_Read32Bit_tpsi(nullptr, nullptr, doc.lookup_paths[size_t(n)].c_str(), &value);
    sum += value;
  }
  return Now() - start;
}

double TreeSave(Memory& memory) {
  memory.bytes.clear();
  memory.position = 0;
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
      dir.AddMember(Value(doc.int_names[size_t(i)].c_str(), alloc), Value(i), alloc);
      dir.AddMember(Value(doc.text_names[size_t(i)].c_str(), alloc),
                    Value(doc.texts[leaf].c_str(), alloc), alloc);
    }
    top.AddMember(Value(doc.dir_names[size_t(d)].c_str(), alloc), dir, alloc);
  }
  dom.AddMember("doc", top, alloc);
  return Now() - start;
}

double DomLookups(const Document& doc, const rapidjson::Document& dom, long& sum) {
  double start = Now();
  for (int n = 0; n < kLookups; ++n) {
    auto top = dom.FindMember("doc");
    auto dir = top->value.FindMember(doc.dir_names[size_t(doc.lookup_dir[size_t(n)])].c_str());
    auto leaf = dir->value.FindMember(doc.int_names[size_t(doc.lookup_leaf[size_t(n)])].c_str());
    sum += leaf->value.GetInt();
  }
  return Now() - start;
}

double DomSave(const rapidjson::Document& dom, rapidjson::StringBuffer& out) {
  out.Clear();
  double start = Now();
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  dom.Accept(writer);
  return Now() - start;
}

double DomLoad(const rapidjson::StringBuffer& text) {
  double start = Now();
  rapidjson::Document dom;
  dom.Parse(text.GetString(), text.GetSize());
  double took = Now() - start;
  if (dom.HasParseError()) std::printf("RapidJSON could not parse its own text\n");
  return took;
}

struct Figures {
  double build = 1e30, lookups = 1e30, save = 1e30, load = 1e30;
  size_t bytes = 0;
  long sum = 0;  // of the values looked up: both sides must agree
};

Figures MeasureTree(const Document& doc, bool with_lookups) {
  Figures f;
  Memory memory;
  for (int run = 0; run < kRuns; ++run) {
    f.build = std::min(f.build, TreeBuild(doc));
    if (with_lookups) f.lookups = std::min(f.lookups, TreeLookups(doc, f.sum));
    f.save = std::min(f.save, TreeSave(memory));
    f.load = std::min(f.load, TreeLoad(memory));
    f.bytes = memory.bytes.size();
    TreeRemove("loaded");
    TreeRemove("doc");
  }
  return f;
}

Figures MeasureDom(const Document& doc) {
  Figures f;
  for (int run = 0; run < kRuns; ++run) {
    rapidjson::Document dom;
    f.build = std::min(f.build, DomBuild(doc, dom));
    f.lookups = std::min(f.lookups, DomLookups(doc, dom, f.sum));
    rapidjson::StringBuffer text;
    f.save = std::min(f.save, DomSave(dom, text));
    f.load = std::min(f.load, DomLoad(text));
    f.bytes = text.GetSize();
  }
  return f;
}

void PrintPhase(const char* phase, double ours, double theirs, double goal) {
  std::printf("  %-16s %9.2f ms %9.2f ms   %5.2f   (goal <= %.1f)\n", phase, ours * 1e3, theirs * 1e3,
              ours / theirs, goal);
}

}  // namespace

int main() {
  if (Veltra_Init() != 1) {
    std::printf("the library did not start\n");
    return 1;
  }
  const long leaves = long(kDirs) * kLeafPairs * 2;
  std::printf("document: 1 dir > %d dirs > %ld int/string leaves; %d lookups by path\n", kDirs, leaves,
              kLookups);
  Document doc(kDirs);
  Figures ours = MeasureTree(doc, true);
  Figures theirs = MeasureDom(doc);
  std::printf("  %-16s %12s %12s   %5s\n", "phase", "data tree", "RapidJSON", "ratio");
  PrintPhase("build by path", ours.build, theirs.build, 2.0);
  PrintPhase("lookups by path", ours.lookups, theirs.lookups, 1.0);
  PrintPhase("save", ours.save, theirs.save, 1.0);
  PrintPhase("load", ours.load, theirs.load, 1.0);
  std::printf("  stream %zu bytes, JSON text %zu bytes\n", ours.bytes, theirs.bytes);
  if (ours.sum != theirs.sum) std::printf("  the lookups disagree: %ld against %ld\n", ours.sum, theirs.sum);

  Document big(kDirs * 10);
  Figures scaled = MeasureTree(big, false);
  std::printf("scaling, %d dirs (%ld leaves) against %d: build %.2f ms (x%.2f), load %.2f ms (x%.2f); "
              "build + load x%.2f (goal <= 11)\n",
              kDirs * 10, leaves * 10, kDirs, scaled.build * 1e3, scaled.build / ours.build,
              scaled.load * 1e3, scaled.load / ours.load,
              (scaled.build + scaled.load) / (ours.build + ours.load));
  Veltra_Cleanup();
  return 0;
}
