#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/errors.h"
#include "core/position.h"
#include "links/part_node.h"
#include "values/scalar_nodes.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/stream_test_support.h"

namespace database {
namespace {

using namespace stream_test;

using StreamContainersTest = LibraryFixture;

NodeHolder Make(const char* type) {
  AtomRef atom(NewFreeAtom(type));
  return Types().Create(*atom);
}

// Adds a child under the name (null: none, for "anonymous"); answers it.
T_Node* Add(T_Node& container, const char* name, NodeHolder child) {
  T_Node* node = child.get();
  PositionHolder at = container.OpenPosition(nullptr);
  AtomRef atom(name ? NewFreeAtom(name) : nullptr);
  EXPECT_EQ(at->Insert(atom.Get(), std::move(child), false), 0);
  return node;
}

// "name=value" of every child in order; containers as "name{...}".
std::string Listing(T_Node& container) {
  std::string out;
  PositionHolder at = container.OpenPosition(nullptr);
  for (bool more = at->Begin(); more; more = at->Next()) {
    T_Node* node = at->CurrentNode();
    out += std::string(out.empty() ? "" : " ") + at->CurrentName()->Text();
    if (node->IsContainer() && !node->IsPart()) {
      out += "{" + Listing(*node) + "}";
    } else if (auto* n = dynamic_cast<T_IntNode*>(node)) {
      out += "=" + std::to_string(n->Value());
    } else {
      out += ":" + std::string(node->TypeAtom()->Text());
    }
  }
  return out;
}

Bytes Int(const char* name, uint32_t value) {
  return ByteWriter().Text("int").U32(4 + uint32_t(std::string(name).size()) + 4).Text(name).U32(value).bytes();
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(StreamContainersTest, DocumentedExampleBytes) {
  NodeHolder dir = Make("dir");
  Add(*dir, "a", NewIntNode(5));
  veltra_test::MemoryStream mem;
  AtomRef format(NewFreeAtom("demo"));
  T_POStream out(&veltra_test::MemoryStream::Callback, &mem, format.Get());
  out.WriteStream(*dir);
  out.Flush();
  Bytes expected = Cat({ByteWriter().Raw("Korval").U32(1).U32(1).Text("dir").Text("demo").U32(1).bytes(),
                        {0, 0, 0, 3, 'i', 'n', 't', 0, 0, 0, 9, 0, 0, 0, 1, 'a', 0, 0, 0, 5}});
  EXPECT_EQ(mem.bytes, expected);
}

// A dir of `dirs` dirs, each holding `texts` strings of `length` bytes and
// then an int, as a tree and as the bytes its save must give.
struct TextDirs {
  NodeHolder top;
  Bytes bytes;
  size_t largest_record = 0;
};

TextDirs MakeTextDirs(int dirs, int texts, size_t length) {
  TextDirs made{Make("dir"), ByteWriter().Raw("Korval").U32(1).U32(1).Text("dir").Text("").U32(uint32_t(dirs)).bytes()};
  for (int d = 0; d < dirs; ++d) {
    const std::string name = "d" + std::to_string(d);
    T_Node* dir = Add(*made.top, name.c_str(), Make("dir"));
    Bytes data = ByteWriter().U32(uint32_t(texts) + 1).bytes();
    for (int t = 0; t < texts; ++t) {
      const std::string text(length, char('a' + (d + t) % 26));
      const std::string text_name = "t" + std::to_string(t);
      Add(*dir, text_name.c_str(), NewStringNode(text.c_str()));
      const Bytes value = ByteWriter().Text(text_name).Text(text).bytes();
      data = Cat({data, ByteWriter().Text("string").U32(uint32_t(value.size())).bytes(), value});
    }
    Add(*dir, "n", NewIntNode(d));
    data = Cat({data, Int("n", uint32_t(d))});
    const Bytes record = Cat({ByteWriter().Text("dir").U32(uint32_t(4 + name.size() + data.size())).Text(name).bytes(), data});
    made.largest_record = std::max(made.largest_record, record.size());
    made.bytes = Cat({made.bytes, record});
  }
  return made;
}

// Record lengths are written into the buffer while it still holds their
// field: a full buffer keeps the open records from their length field on
// and sends everything before. Only a record that outgrows what the buffer
// keeps is patched through a seek there and back.
TEST_F(StreamContainersTest, RecordLengthsArePatchedInTheBufferWhileItHoldsThem) {
  struct Case {
    const char* what;
    int dirs, texts;
    size_t length;
    size_t seeks;
  };
  const Case cases[] = {
      {"records that fit the buffer, across several fills", 60, 2, 3000, 0},
      {"many small records in each, across several fills", 40, 300, 20, 0},
      // The first one's seek back goes out with the next record; the last
      // one's is never needed.
      {"records longer than the buffer", 2, 60, 3000, 3},
  };
  for (const auto& c : cases) {
    TextDirs made = MakeTextDirs(c.dirs, c.texts, c.length);
    veltra_test::MemoryStream mem;
    T_POStream out(&veltra_test::MemoryStream::Callback, &mem, nullptr);
    out.WriteStream(*made.top);
    out.Flush();
    ASSERT_EQ(mem.bytes, made.bytes) << c.what;
    size_t seeks = 0;
    for (const veltra_test::StreamCall& call : mem.calls) seeks += call.kind == 3;
    EXPECT_EQ(seeks, c.seeks) << c.what;
    ASSERT_GE(mem.calls.size(), 2u) << c.what;
    if (c.seeks == 0) {
      // The first fill sends more than the older half: just what comes
      // before the open record's length field.
      EXPECT_GE(mem.calls[0].length, T_OutBuffer::kSize - int32_t(made.largest_record)) << c.what;
    }
  }
}

TEST_F(StreamContainersTest, ContainersRoundTripWithTheirNaming) {
  NodeHolder top = Make("dir");
  T_Node* anon = Add(*top, "anon", Make("anonymous"));
  Add(*anon, nullptr, NewIntNode(1));
  Add(*anon, nullptr, NewIntNode(2));
  T_Node* multi = Add(*top, "multi", Make("multiname"));
  Add(*multi, "same", NewIntNode(3));
  Add(*multi, "same", NewIntNode(4));
  T_Node* nested = Add(*top, "nested", Make("dir"));
  Add(*nested, "x", NewIntNode(5));
  Add(*top, "empty", Make("dir"));
  const std::string listing = "anon{0=1 1=2} multi{same=3 same=4} nested{x=5} empty{}";
  ASSERT_EQ(Listing(*top), listing);
  Bytes saved = SaveAlone(*top);
  // The anonymous records carry no names.
  Bytes anon_data = Cat({ByteWriter().U32(2).bytes(), ByteWriter().Text("int").U32(4).U32(1).bytes(),
                         ByteWriter().Text("int").U32(4).U32(2).bytes()});
  Bytes anon_record = Cat({ByteWriter().Text("anonymous").U32(uint32_t(8 + anon_data.size())).Text("anon").bytes(), anon_data});
  Bytes header = ByteWriter().Header("dir").U32(4).bytes();
  EXPECT_EQ(Bytes(saved.begin() + header.size(), saved.begin() + header.size() + anon_record.size()), anon_record);
  NodeHolder loaded = LoadAlone(saved);
  EXPECT_EQ(Listing(*loaded), listing);
  EXPECT_EQ(SaveAlone(*loaded), saved);
}

// A dir with more children than a load makes room for ahead: its names are
// indexed past that room, and every one of them is found after the load.
TEST_F(StreamContainersTest, LargeDirsLoadWithEveryNameFound) {
  NodeHolder top = Make("dir");
  const int count = int(kExpectedNamesBound) + 100;
  for (int i = 0; i < count; ++i) Add(*top, ("c" + std::to_string(i)).c_str(), NewIntNode(i));
  NodeHolder loaded = LoadAlone(SaveAlone(*top));
  PositionHolder at = loaded->OpenPosition(nullptr);
  ASSERT_EQ(at->ChildCount(), count);
  for (int i = 0; i < count; ++i) {
    AtomRef name(NewFreeAtom(("c" + std::to_string(i)).c_str()));
    ASSERT_TRUE(at->Find(*name)) << i;
    EXPECT_EQ(static_cast<T_IntNode*>(at->CurrentNode())->Value(), i);
  }
  AtomRef missing(NewFreeAtom("c-1"));
  EXPECT_FALSE(at->Find(*missing));
}

TEST_F(StreamContainersTest, RecordsThatCannotBeMadeAreSkipped) {
  struct Case {
    const char* what;
    Bytes data;
    const char* listing;
  };
  const Case cases[] = {
      {"unknown type between two ints",
       Cat({ByteWriter().U32(3).bytes(), Int("a", 1), ByteWriter().Text("mystery").U32(7).Text("m").Fill(2, 9).bytes(),
            Int("b", 2)}),
       "a=1 b=2"},
      {"a part record", Cat({ByteWriter().U32(2).bytes(), ByteWriter().Text("part").U32(9).Text("p").U32(0).bytes(), Int("b", 2)}),
       "b=2"},
      {"a child reading less than its record",
       Cat({ByteWriter().U32(2).Text("int").U32(13).Text("a").U32(1).U32(77).bytes(), Int("b", 2)}), "a=1 b=2"},
  };
  for (const auto& c : cases) {
    NodeHolder loaded = LoadAlone(Cat({ByteWriter().Header("dir").bytes(), c.data}));
    EXPECT_EQ(Listing(*loaded), c.listing) << c.what;
  }
}

TEST_F(StreamContainersTest, DamagedContainersFailTheLoad) {
  struct Case {
    const char* what;
    Bytes data;
    bool read_failure;  // else the internal code
    int32_t code;
  };
  // A text over the name limit whose bytes would read as a plausible record
  // ("b" = 7, running to the end of the refused text) if the reader went on
  // after refusing it.
  const Bytes disguised = Cat({ByteWriter().U32(128001).U32(128001 - 4).Text("b").U32(7).bytes(),
                               Bytes(128001 - 4 - 5 - 4, 0)});
  // Enough children for the names to be looked up through an index, one
  // name coming back near the end.
  Bytes many = ByteWriter().U32(40).bytes();
  for (int i = 0; i < 40; ++i) {
    const std::string name = "n" + std::to_string(i == 37 ? 3 : i);
    many = Cat({many, Int(name.c_str(), i)});
  }
  const Case cases[] = {
      {"the same name twice in a dir", Cat({ByteWriter().U32(2).bytes(), Int("a", 1), Int("a", 2)}), false, kErrExists},
      {"the same name twice among many", many, false, kErrExists},
      {"a record type name over the name limit", Cat({ByteWriter().U32(2).bytes(), Int("a", 1), disguised}),
       false, kErrBadStream},
      {"a record name over the name limit",
       Cat({ByteWriter().U32(1).Text("int").U32(4 + 128001 + 4).U32(128001).Fill(128001, 'n').U32(5).bytes()}),
       false, kErrBadStream},
      {"a child reading past its record", Cat({ByteWriter().U32(1).Text("int").U32(6).Text("a").U32(1).bytes()}), true, 0},
      {"more children than the bytes could hold", ByteWriter().U32(0x10000000).bytes(), true, 0},
      {"a record past the end of its parent",
       Cat({ByteWriter().U32(1).Text("dir").U32(13).Text("d").U32(1).bytes(), Int("x", 1)}), true, 0},
  };
  for (const auto& c : cases) {
    Bytes bytes = Cat({ByteWriter().Header("dir").bytes(), c.data});
    try {
      LoadAlone(bytes);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const error_type& e) {
      EXPECT_FALSE(c.read_failure) << c.what;
      EXPECT_EQ(e.code, c.code) << c.what;
    } catch (const int_exception_type<T_PIStream>&) {
      EXPECT_TRUE(c.read_failure) << c.what;
    }
  }
}

// A "dir" record holding the records.
Bytes DirRecord(const std::string& name, const std::vector<Bytes>& children) {
  Bytes data = ByteWriter().U32(uint32_t(children.size())).bytes();
  for (const Bytes& child : children) data = Cat({data, child});
  return Cat({ByteWriter().Text("dir").U32(uint32_t(4 + name.size() + data.size())).Text(name).bytes(), data});
}

// "n0", "n1", ... as ints, with the names at the given places replaced.
std::vector<Bytes> Ints(int count, const std::vector<std::pair<int, std::string>>& replaced = {}) {
  std::vector<Bytes> ints;
  for (int i = 0; i < count; ++i) {
    std::string name = "n" + std::to_string(i);
    for (const auto& r : replaced) {
      if (r.first == i) name = r.second;
    }
    ints.push_back(Int(name.c_str(), uint32_t(i)));
  }
  return ints;
}

TEST_F(StreamContainersTest, DirNamesStayUniqueInEveryDirOfTheLoad) {
  // Directories large enough for their names to be looked up through a name
  // index, nested, side by side (their names remembered by place and
  // depth), and with names that have no registry entry among them.
  std::vector<Bytes> dirs;
  for (int d = 0; d < 20; ++d) dirs.push_back(DirRecord("d" + std::to_string(d), Ints(20)));
  std::vector<Bytes> dirs_then_repeat = dirs;
  dirs_then_repeat.push_back(Int("d3", 1));
  std::vector<Bytes> ints_then_nested = Ints(20);
  ints_then_nested.push_back(DirRecord("sub", Ints(20)));
  std::vector<Bytes> nested_then_repeat = ints_then_nested;
  nested_then_repeat.push_back(Int("n7", 1));
  struct Case {
    const char* what;
    std::vector<Bytes> children;
    bool loads;  // else the load fails with kErrExists
  };
  const Case cases[] = {
      {"siblings whose children share their names", dirs, true},
      {"a name repeated after the nested dirs", dirs_then_repeat, false},
      {"a nested dir repeating its parent's names", ints_then_nested, true},
      {"a parent's name repeated after its nested dir", nested_then_repeat, false},
      {"name expressions among plain names", Ints(30, {{4, "a|b"}, {9, "$v"}}), true},
      {"a plain name repeated after an expression", Ints(30, {{4, "a|b"}, {20, "n2"}}), false},
      {"an expression repeated", Ints(30, {{4, "a|b"}, {25, "a|b"}}), false},
      {"the empty name twice", Ints(30, {{0, ""}, {29, ""}}), false},
      {"a name repeated far down a large dir", Ints(1500, {{1400, "n3"}}), false},
      {"a large dir", Ints(1500), true},
  };
  for (const auto& c : cases) {
    Bytes children = ByteWriter().U32(uint32_t(c.children.size())).bytes();
    for (const Bytes& child : c.children) children = Cat({children, child});
    const Bytes bytes = Cat({ByteWriter().Header("dir").bytes(), children});
    try {
      NodeHolder loaded = LoadAlone(bytes);
      if (!c.loads) {
        ADD_FAILURE() << c.what << ": loaded";
        continue;
      }
      EXPECT_EQ(SaveAlone(*loaded), bytes) << c.what;
      // Every child is found by its name afterwards.
      PositionHolder walk = loaded->OpenPosition(nullptr);
      PositionHolder find = loaded->OpenPosition(nullptr);
      for (bool more = walk->Begin(); more; more = walk->Next()) {
        AtomRef name(NewFreeAtom(walk->CurrentName()->Text()));
        ASSERT_TRUE(find->Find(*name)) << c.what << ": " << name->Text();
        EXPECT_EQ(find->CurrentNode(), walk->CurrentNode()) << c.what << ": " << name->Text();
      }
    } catch (const error_type& e) {
      EXPECT_FALSE(c.loads) << c.what << ": failed";
      EXPECT_EQ(e.code, kErrExists) << c.what;
    }
  }
}

// A directory driver whose load callback adds a child named "dup" to the
// dir its node is loaded into.
int NoNumber(Veltra_DriverHandle, Veltra_DriverHandle) { return 1; }
int Done(Veltra_DriverHandle) { return 1; }
int NoValue(Veltra_DriverHandle, Veltra_Type, void*, int) { return 0; }
int AddingLoad(Veltra_DriverHandle h) {
  int32_t number = 0;
  if (!Veltra_Read_hsi(h, &number, 4)) return 0;
  Veltra_Iterator inside = Veltra_AllocIterator_h(h);
  Veltra_Make32Bit_tpsi(inside, nullptr, "../../dup", 99);
  Veltra_Free_t(inside);
  return 1;
}
int NumberSave(Veltra_DriverHandle h) {
  const int32_t number = 1;
  return Veltra_Write_hsi(h, &number, 4);
}

// A child that a driver's load callback adds to the dir being loaded counts
// among its names: a record of the same name after it fails the load, in a
// dir of a few records and in one whose names the load keeps in a set.
TEST_F(StreamContainersTest, ChildrenADriverAddsDuringTheLoadKeepNamesUnique) {
  Veltra_Driver driver = Veltra_AllocDirDriver_ysi6(nullptr, "test.adding", 4, NoNumber, Done, NoValue, NoValue,
                                                    AddingLoad, NumberSave);
  ASSERT_NE(driver, nullptr);
  Veltra_Type type = Veltra_AllocType_si("test.adding", 0);
  for (int ints : {2, kNameIndexThreshold + 4}) {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/src"), 1);
    ASSERT_EQ(Veltra_Make_tpsy(nullptr, nullptr, "/src/drv", type), 1);
    for (int i = 0; i < ints; ++i) {
      ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, ("/src/n" + std::to_string(i)).c_str(), i), 1);
    }
    ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/src/dup", 7), 1);
    veltra_test::MemoryStream saved;
    ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/src", nullptr, &veltra_test::MemoryStream::Callback, &saved), 1);
    saved.position = 0;
    EXPECT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/u", nullptr, &veltra_test::MemoryStream::Callback, &saved), 0)
        << ints << " values";
    EXPECT_EQ(Veltra_LastError(), 7) << ints << " values";
    EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), 0) << ints << " values";
    Veltra_Remove_tpsi(nullptr, nullptr, "/src", 1);
    Veltra_Remove_tpsi(nullptr, nullptr, "/u", 1);
  }
  Veltra_Free_y(type);
  Veltra_Free_d(driver);
}

TEST_F(StreamContainersTest, NamesMetAtTheSamePlaceBeforeAreTakenOnlyWhenEqual) {
  // Sibling dirs whose first children carry the stored names: the second
  // dir's name is compared with the one met first at that place.
  auto int_named = [](const std::string& stored, uint32_t value) {
    return ByteWriter().Text("int").U32(uint32_t(4 + stored.size() + 4)).Text(stored).U32(value).bytes();
  };
  struct Case {
    std::string first, second;  // as stored
    const char* listing;
  };
  const Case cases[] = {
      {"longname_one", "longname_two", "A{longname_one=1} B{longname_two=2}"},
      {"longname_one", "longname_one", "A{longname_one=1} B{longname_one=2}"},
      {"abcdefgh", "abcdefg", "A{abcdefgh=1} B{abcdefg=2}"},
      {"abcdefg", "abcdefgh", "A{abcdefg=1} B{abcdefgh=2}"},
      {"abc", std::string("abc\0zz", 6), "A{abc=1} B{abc=2}"},
      {"abcdefgh", std::string("abcdefgh\0", 9), "A{abcdefgh=1} B{abcdefgh=2}"},
      {std::string("abcdefghij\0k", 12), "abcdefghijk", "A{abcdefghij=1} B{abcdefghijk=2}"},
      {"", "x", "A{=1} B{x=2}"},
  };
  for (const auto& c : cases) {
    const Bytes a = int_named(c.first, 1);
    const Bytes b = int_named(c.second, 2);
    const Bytes bytes = Cat({ByteWriter().Header("dir").U32(2).bytes(), DirRecord("A", {a}), DirRecord("B", {b})});
    EXPECT_EQ(Listing(*LoadAlone(bytes)), c.listing);
  }
}

TEST_F(StreamContainersTest, PartChildIsWrittenWithTheMountedData) {
  NodeHolder top = Make("dir");
  NodeHolder mounted = Make("dir");
  Add(*mounted, "in", NewIntNode(8));
  Add(*top, "p", NewPartNode(std::move(mounted)));
  Bytes saved = SaveAlone(*top);
  Bytes record = Cat({ByteWriter().Text("part").U32(5 + 4 + uint32_t(Int("in", 8).size())).Text("p").U32(1).bytes(),
                      Int("in", 8)});
  EXPECT_EQ(Bytes(saved.end() - record.size(), saved.end()), record);
  EXPECT_EQ(Listing(*LoadAlone(saved)), "") << "no node is made by the type \"part\"";
}

TEST_F(StreamContainersTest, DeepNestingIsRefusedNotOverflowed) {
  // Records nested far deeper than any tree: each is "dir", a length, a name
  // and a count of 1.
  const int kDepth = 100000;
  ByteWriter w;
  w.Header("dir").U32(1);
  for (int i = 0; i < kDepth; ++i) w.Text("dir").U32(0x7FFFFFF0u - uint32_t(i) * 13).Text("d").U32(1);
  EXPECT_THROW(LoadAlone(w.bytes()), int_exception_type<T_PIStream>);
}

TEST_F(StreamContainersTest, NestingWithinTheLimitLoads) {
  NodeHolder top = Make("dir");
  T_Node* at = top.get();
  for (size_t i = 0; i + 1 < kMaxRecordDepth; ++i) at = Add(*at, "d", Make("dir"));
  Add(*at, "leaf", NewIntNode(1));
  Bytes saved = SaveAlone(*top);
  NodeHolder loaded = LoadAlone(saved);
  EXPECT_EQ(SaveAlone(*loaded), saved);
  // One level more could never be loaded back: the save is refused.
  Add(*Add(*at, "d", Make("dir")), "leaf", NewIntNode(2));
  EXPECT_THROW(SaveAlone(*top), int_exception_type<T_POStream>);
}

}  // namespace
}  // namespace database
