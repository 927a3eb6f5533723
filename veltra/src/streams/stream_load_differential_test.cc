// A load takes its own ways to the tree it reads: a set of the names of a
// large dir instead of lookups, names remembered by their place in sibling
// dirs, entries and nodes cut from large blocks. Random documents are loaded
// through the exports and built beside them node by node by the plain
// insertion (each name looked up, each node made on its own); the answers
// and the saved trees must be the same, and stay the same while the same
// random operations run on both trees step by step. The long form is run by
// hand as veltra/testing/differential.h says.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/tree_ops.h"
#include "values/scalar_nodes.h"
#include "veltra/testing/differential.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/memory_stream.h"
#include "veltra/testing/stream_test_support.h"

namespace database {
namespace {

using stream_test::ByteWriter;
using stream_test::Bytes;
using veltra_test::MemoryStream;

using LoadDifferentialTest = LibraryFixture;

enum RecordKind { kInt, kString, kDir, kMultiName };

struct Record {
  RecordKind kind;
  std::string name;
  int32_t value;
  std::vector<Record> children;
};

class DocumentMaker {
 public:
  explicit DocumentMaker(uint32_t seed) : random_(seed) {
    // Sibling dirs mostly hold the same names in the same order.
    for (int i = 0; i < 40; ++i) usual_.push_back("n" + std::to_string(i));
  }

  std::vector<Record> Document() { return Children(0); }

  // The document again with a few names and values changed in place.
  void Mutate(std::vector<Record>& records) {
    for (Record& record : records) {
      if (Below(100) < 5) record.name = Name(record.name);
      if (Below(100) < 10) record.value = int32_t(Below(1000));
      Mutate(record.children);
    }
  }

  // A text for an operation, of names the documents use mostly; it stays
  // inside the tree it starts from (no root, no ".." first).
  std::string OperationText() {
    std::string text = Name("");
    if (text.empty() || text == "..") text = "m";
    if (Below(100) < 40) text += "/" + Name("");
    return text;
  }

  uint32_t Below(uint32_t n) { return uint32_t(random_() % n); }

 private:
  std::vector<Record> Children(int depth) {
    // Around the size from which a dir's names are looked up by index.
    const uint32_t count = depth >= 3 ? Below(4) : Below(100) < 50 ? Below(12) : 12 + Below(28);
    std::vector<Record> records;
    for (uint32_t i = 0; i < count; ++i) {
      Record record{RecordKind(Below(100) < 70 ? Below(2) : 2 + Below(2)), "", int32_t(Below(1000)), {}};
      record.name = Below(100) < 93 ? usual_[i] : Name(usual_[i]);
      if (record.kind >= kDir) record.children = Children(depth + 1);
      records.push_back(record);
    }
    return records;
  }

  // Now and then a name a walk treats its own way, the empty one, a long
  // one, or a name that another child of the dir has too.
  std::string Name(const std::string& usual) {
    static const char* const odd[] = {"", "a|b", "$v", "..", "long_name_of_a_record_0123456789", "n1", "n2", "c:"};
    const uint32_t pick = Below(100);
    if (pick < 60) return usual_[Below(uint32_t(usual_.size()))];
    if (pick < 80) return usual.empty() ? std::string("m") : usual + "m";
    return odd[Below(8)];
  }

  std::mt19937 random_;
  std::vector<std::string> usual_;
};

Bytes RecordBytes(const Record& record) {
  static const char* const types[] = {"int", "string", "dir", "multiname"};
  ByteWriter data;
  data.Text(record.name);
  if (record.kind == kInt) {
    data.U32(uint32_t(record.value));
  } else if (record.kind == kString) {
    data.Text("s" + std::to_string(record.value));
  } else {
    data.U32(uint32_t(record.children.size()));
    for (const Record& child : record.children) {
      const Bytes bytes = RecordBytes(child);
      data.Raw(std::string(bytes.begin(), bytes.end()));
    }
  }
  const Bytes& body = data.bytes();
  Bytes out = ByteWriter().Text(types[record.kind]).U32(uint32_t(body.size())).bytes();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes StreamBytes(const std::vector<Record>& records) {
  ByteWriter writer;
  writer.Header("dir").U32(uint32_t(records.size()));
  for (const Record& record : records) {
    const Bytes bytes = RecordBytes(record);
    writer.Raw(std::string(bytes.begin(), bytes.end()));
  }
  return writer.bytes();
}

// The records inserted one by one into the container, in the order a load
// meets them; the first refused insertion's code, or 0.
int32_t Build(T_Node& container, const std::vector<Record>& records) {
  PositionHolder at = container.OpenPosition(nullptr);
  for (const Record& record : records) {
    NodeHolder node = record.kind == kInt      ? NewIntNode(record.value)
                      : record.kind == kString ? NewStringNode(("s" + std::to_string(record.value)).c_str())
                                               : NewContainerNode(record.kind == kDir ? BuiltinKind::kDir
                                                                                      : BuiltinKind::kMultiName);
    T_Node* made = node.get();
    AtomRef name(NewFreeAtom(record.name.c_str()));
    const InternalError inserted = at->Insert(name.Get(), std::move(node), false);
    if (inserted != kErrNone) return inserted;
    if (record.kind >= kDir) {
      if (const int32_t code = Build(*made, record.children)) return code;
    }
  }
  return 0;
}

Bytes Saved(const char* text) {
  MemoryStream mem;
  if (Veltra_Save_tpssav(nullptr, nullptr, text, nullptr, &MemoryStream::Callback, &mem) != 1) return {};
  return mem.bytes;
}

struct Answer {
  int result;
  int error;
  int value;
  bool operator==(const Answer& o) const { return result == o.result && error == o.error && value == o.value; }
};

// One random operation at a text below the iterator (and, moving nodes
// about, at a second text below it).
Answer Operate(Veltra_Iterator at, int kind, const std::string& text, const std::string& other, int value) {
  const char* t = text.c_str();
  const char* t2 = other.c_str();
  const std::string string_value = "w" + std::to_string(value);
  int read = 0;
  int result = 0;
  switch (kind) {
    case 0: result = Veltra_Set32Bit_tpsi(at, nullptr, t, value); break;
    case 1: result = Veltra_SetCString_tpss(at, nullptr, t, string_value.c_str()); break;
    case 2: result = Veltra_MakeDir_tps(at, nullptr, t); break;
    case 3: result = Veltra_Remove_tpsi(at, nullptr, t, 1); break;
    case 4: result = Veltra_Read32Bit_tpsi(at, nullptr, t, &read); break;
    case 5: result = Veltra_GetMembers_tps(at, nullptr, t); break;
    case 6: result = Veltra_MakeMultiName_tps(at, nullptr, t); break;
    case 7: result = Veltra_Move_tpstpsi(at, nullptr, t, at, nullptr, t2, value & 1); break;
    case 8: result = Veltra_Copy_tpstpsiii(at, nullptr, t, at, nullptr, t2, 0, value & 1, 1); break;
    case 9: result = Veltra_Swap_tpstps(at, nullptr, t, at, nullptr, t2); break;
    case 10: result = Veltra_MovePosition_tpsii(at, nullptr, t, value % 5, 1); break;
    default: result = Veltra_IsExists_tps(at, nullptr, t); break;
  }
  return Answer{result, Veltra_LastError(), read};
}

TEST_F(LoadDifferentialTest, LoadsAgainstInsertionsStepByStep) {
  const differential::Runs runs = differential::RunsOf(8, 60);
  for (uint32_t seed = runs.first_seed; seed < runs.first_seed + runs.seeds; ++seed) {
    differential::RestartLibrary();
    DocumentMaker maker(seed);
    std::vector<Record> document = maker.Document();
    // The same document twice and once changed: names are remembered from
    // one load to the next.
    for (int round = 0; round < 3; ++round) {
      if (round == 2) maker.Mutate(document);
      const std::string where = "seed " + std::to_string(seed) + " round " + std::to_string(round);
      MemoryStream stream(StreamBytes(document));
      const int loaded = Veltra_Load_tpssav(nullptr, nullptr, "/u", nullptr, &MemoryStream::Callback, &stream);
      const int load_error = Veltra_LastError();

      NodeHolder reference = NewContainerNode(BuiltinKind::kDir);
      const int32_t refused = Build(*reference, document);
      ASSERT_EQ(loaded, refused == 0 ? 1 : 0) << where;
      if (refused != 0) {
        EXPECT_EQ(load_error, InternalToPublicError(refused)) << where;
        continue;
      }
      InsertAtAddress(T_Address{nullptr, nullptr, "/r"}, std::move(reference), nullptr);
      ASSERT_EQ(Saved("/u"), Saved("/r")) << where << ": as loaded";

      Veltra_Iterator loaded_at = Veltra_AllocIterator_tps(nullptr, nullptr, "/u");
      Veltra_Iterator built_at = Veltra_AllocIterator_tps(nullptr, nullptr, "/r");
      std::ostringstream history;
      for (uint32_t step = 0; step < runs.steps; ++step) {
        const int kind = int(maker.Below(12));
        const std::string text = maker.OperationText();
        const std::string other = maker.OperationText();
        const int value = int(maker.Below(1000));
        history << "  " << step << ": " << kind << " " << text << " " << other << "\n";
        const Answer fast = Operate(loaded_at, kind, text, other, value);
        const Answer plain = Operate(built_at, kind, text, other, value);
        const bool same = fast == plain && Saved("/u") == Saved("/r");
        if (!same) {
          ADD_FAILURE() << where << " step " << step << ": loaded " << fast.result << "/" << fast.error << ", built "
                        << plain.result << "/" << plain.error << "\n"
                        << history.str();
          break;
        }
      }
      Veltra_Free_t(loaded_at);
      Veltra_Free_t(built_at);
      Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
      Veltra_Remove_tpsi(nullptr, nullptr, "/r", 1);
    }
  }
}

}  // namespace
}  // namespace database
