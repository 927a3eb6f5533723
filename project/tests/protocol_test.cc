// The library protocol as the project library answers it, reached by name
// in the loaded DLL as the companion library reaches it.
#include <windows.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "project/library_protocol.h"
#include "project/project.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace {

using namespace library_protocol;

// Checks the entry points through which a host finds, opens and calls the project library. The
// first tests fetch exports by name from the DLL already loaded in this process and call them
// directly: the autoconfig queries, the per-type open, info and base calls, the function table and
// the version data. The last test goes through the companion and compares its trace of the same
// calls, so it shows the order in which they are really used. The companion's opened libraries and
// its trace are process-wide, which is why that test resets both before it starts.
HMODULE ProjectModule() { return GetModuleHandleA("Mirelanta40Projectexp.dll"); }

// Looks an export up by its plain name and gives it the caller's function type. Nothing checks
// that type against the export, so the aliases below must match the library's signatures. An
// absent export yields null, which the tests assert on before calling.
template <class Fn>
Fn Entry(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ProjectModule(), name)));
}

using AutoconfigFn = int32_t (*)(AutoconfigQuery*);
using OpenFn = int32_t (*)(Veltra_Type);
using InfoFn = const LibraryInfoRecord* (*)(Veltra_Type);
using BaseFn = void* const* (*)(Veltra_Type);

// A query record with a sentinel-filled answer area.
struct Query {
  // The two request words take 8 bytes, so the answer starts at offset 8, where the library
  // writes. The tests cast this struct to AutoconfigQuery, so order and sizes must stay as they
  // are.
  int32_t item;
  int32_t index;
  unsigned char answer[64];
};

// Owns one allocated type for a scope; get() only lends it, so the pointer must not be used after
// the holder is gone.
class TypeHolder {
 public:
  explicit TypeHolder(const char* name) : type_(Veltra_AllocType_si(name, 0)) {}
  ~TypeHolder() { Veltra_Free_y(type_); }
  Veltra_Type get() const { return type_; }

 private:
  Veltra_Type type_;
};

TEST(ProtocolTest, AutoconfigAnswersItsOneEntry) {
  auto autoconfig = Entry<AutoconfigFn>("autoconfig");
  ASSERT_NE(autoconfig, nullptr);
  struct Case {
    int32_t item;
    int32_t index;
    int32_t answer;
    const char* text;  // the text expected at offset 8, null: none
  };
  // Items 1 to 3 answer only at index 0: item 2 is refused at both 1 and -1. Item 5 at index 0 is
  // missing here because it answers with a number and is checked after the loop.
  const Case cases[] = {
      {1, 0, 0, "object"},  {2, 0, 0, "rz-project"}, {3, 0, 0, "project"}, {4, 0, -1, nullptr},
      {6, 0, -1, nullptr},  {7, 0, -1, nullptr},     {9, 0, -1, nullptr},  {0, 0, -1, nullptr},
      {10, 0, -1, nullptr}, {2, 1, -1, nullptr},     {2, -1, -1, nullptr}, {5, 1, -1, nullptr},
  };
  for (const Case& c : cases) {
    Query query;
    query.item = c.item;
    query.index = c.index;
    // The fill makes every written byte visible. For "object" (6 letters), byte 6 must be the
    // terminator and byte 7 still 0xAB.
    memset(query.answer, 0xAB, sizeof(query.answer));
    EXPECT_EQ(autoconfig(reinterpret_cast<AutoconfigQuery*>(&query)), c.answer) << c.item << "/" << c.index;
    if (c.text != nullptr) {
      const size_t length = strlen(c.text);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(query.answer)), c.text);
      EXPECT_EQ(query.answer[length], 0);
      EXPECT_EQ(query.answer[length + 1], 0xAB) << "copied past the terminator";
    } else {
      EXPECT_EQ(query.answer[0], 0xAB) << "a refused item wrote " << c.item << "/" << c.index;
    }
  }
  Query kind = {5, 0, {}};
  memset(kind.answer, 0xAB, sizeof(kind.answer));
  ASSERT_EQ(autoconfig(reinterpret_cast<AutoconfigQuery*>(&kind)), 0);
  int32_t value;
  memcpy(&value, kind.answer, 4);
  EXPECT_EQ(value, kKindDataType);
  // The number takes exactly four bytes, so byte 4 must keep the fill.
  EXPECT_EQ(kind.answer[4], 0xAB);
}

TEST(ProtocolTest, AnswersOnlyForItsOwnType) {
  auto open = Entry<OpenFn>("Library_Open_y");
  auto close = Entry<OpenFn>("Library_Close_y");
  auto info = Entry<InfoFn>("Library_Info_y");
  auto base = Entry<BaseFn>("Library_Base_y");
  ASSERT_TRUE(open && close && info && base);
  // The first name merely contains "project": a match on part of the name would wrongly accept it.
  for (const char* foreign : {"object.project.get", "object.composer", "dir"}) {
    TypeHolder type(foreign);
    EXPECT_EQ(open(type.get()), 0) << foreign;
    EXPECT_EQ(info(type.get()), nullptr) << foreign;
    EXPECT_EQ(base(type.get()), nullptr) << foreign;
  }
  EXPECT_EQ(open(nullptr), 0);
  EXPECT_EQ(base(nullptr), nullptr);

  TypeHolder own("object.rz-project");
  EXPECT_EQ(open(own.get()), 1);
  close(own.get());
  const LibraryInfoRecord* record = info(own.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->head, 1);
  for (unsigned char byte : record->zero) EXPECT_EQ(byte, 0);
  // The first function answers 1 and the others 0, whatever they are given.
  using AnyArguments = int32_t (*)(int, int, void*);
  // One call signature serves all 16 entries, since the arguments are expected to have no effect
  // on the result.
  for (int i = 0; i < 16; ++i) {
    ASSERT_NE(record->functions[i], nullptr) << i;
    EXPECT_EQ(reinterpret_cast<AnyArguments>(record->functions[i])(7, -1, nullptr), i == 0 ? 1 : 0) << i;
  }
}

TEST(ProtocolTest, FunctionTableHoldsTheExportsInOrder) {
  TypeHolder own("object.rz-project");
  void* const* table = Entry<BaseFn>("Library_Base_y")(own.get());
  ASSERT_NE(table, nullptr);
  // Word 0 holds the plain number 3, not an address, so it must never be called.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table[0]), 3u);
  for (int word = 1; word < 8; ++word) EXPECT_EQ(table[word], nullptr) << word;

  struct Row {
    int word;
    const char* name;
  };
  const Row rows[] = {
      {8, "Project_Make_tps"},
      {9, "Project_MakeFrom_tpstps"},
      {10, "Project_MakeFrom_tpstps"},
      {24, "Project_Debug"},
      {25, "Project_LastError"},
      {26, "Project_Free_h"},
      {27, "Project_AllocHandle_tps"},
      {28, "Project_GenVersion"},
      {29, "Project_ReadGenVersion_h"},
      {30, "Project_WriteGenVersion_hi"},
      {31, "Project_Create_h"},
      {32, "Project_AllocTimelineIterator_h"},
      {33, "Project_AllocSettingsIterator_h"},
      {44, "Project_CorrectOldDatas_h"},
  };
  // Callers reach functions by word position, so a function moved to another word would break them
  // even with its export intact.
  for (const Row& row : rows) {
    void* exported = reinterpret_cast<void*>(GetProcAddress(ProjectModule(), row.name));
    ASSERT_NE(exported, nullptr) << row.name;
    EXPECT_EQ(table[row.word], exported) << "word " << row.word << " " << row.name;
  }
  // The gap stays null and keeps Project_CorrectOldDatas_h at word 44.
  for (int word = 34; word <= 43; ++word) EXPECT_EQ(table[word], nullptr) << word;
  // Generic slots 3 to 15 are functions answering 0.
  using Generic = int32_t (*)(void*, void*, const char*);
  // Generic slot n sits at word 8 + n, so slots 3 to 15 are words 11 to 23.
  for (int word = 11; word < 24; ++word) {
    ASSERT_NE(table[word], nullptr) << word;
    EXPECT_EQ(reinterpret_cast<Generic>(table[word])(nullptr, nullptr, "x"), 0) << word;
  }
  // The second name of MakeFrom is the same entry point.
  EXPECT_EQ(GetProcAddress(ProjectModule(), "Project_MakeFrom_tpstpstps"),
            GetProcAddress(ProjectModule(), "Project_MakeFrom_tpstps"));
}

TEST(ProtocolTest, VersionTextAndQueries) {
  // The export is a variable, not a function: the looked-up address is that of a pointer, and one
  // dereference gives the text.
  auto* version = reinterpret_cast<const char* const*>(GetProcAddress(ProjectModule(), "gb_VersionString"));
  ASSERT_NE(version, nullptr);
  const std::string text = *version;
  EXPECT_EQ(text.rfind("$VER: project 1.3.289", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 12), "(26.11.2020)") << text;
  EXPECT_EQ(Project_Info_i(1), 1);
  // The last part of the version in the text above, so both change together.
  EXPECT_EQ(Project_Info_i(2), 289);
  EXPECT_EQ(Project_Info_i(3), 0);
  EXPECT_EQ(Project_Info_i(0), 0);
  EXPECT_EQ(Project_GenVersion(), 2);
}

// The companion opens the library by its type name: it reads the kind first,
// then the texts inline, opens it for the type and keeps its table.
TEST(ProtocolTest, CompanionOpensTheLibraryByTypeName) {
  // The companion keeps what it opened: closed first, the open below reads
  // the library anew, whatever ran before in this process.
  VeltraTandem_CloseLibraries();
  // Ties the type name to the built DLL, and must come before the open that looks it up.
  VeltraTandem_SetLibraryFile("object.rz-project", PROJECT_DLL_PATH);
  VeltraTandem_EnableTrace(1);
  VeltraTandem_ClearTrace();
  Veltra_Library library = Veltra_OpenLibrary_ys(nullptr, "object.rz-project");
  // Tracing covers the open alone, so the base call below adds no line to the comparison.
  VeltraTandem_EnableTrace(0);
  ASSERT_NE(library, nullptr);
  void* const* table = Veltra_LibraryBase_j(library);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[8], reinterpret_cast<void*>(GetProcAddress(ProjectModule(), "Project_Make_tps")));
  // The companion walks an item's indexes until one is refused: item 5 answers at index 0 and ends
  // at index 1. The base line appears although tracing was off for Veltra_LibraryBase_j, so the
  // table is fetched during the open. The comparison is exact, so an extra or reordered query
  // fails too.
  const std::vector<std::string> expected = {
      "tandem.autoconfig Mirelanta40Projectexp.dll item=5 index=0 -> 0 kind=2",
      "tandem.autoconfig Mirelanta40Projectexp.dll item=1 index=0 -> 0 object",
      "tandem.autoconfig Mirelanta40Projectexp.dll item=2 index=0 -> 0 rz-project",
      "tandem.autoconfig Mirelanta40Projectexp.dll item=3 index=0 -> 0 project",
      "tandem.autoconfig Mirelanta40Projectexp.dll item=4 index=0 -> -1",
      "tandem.autoconfig Mirelanta40Projectexp.dll item=5 index=1 -> -1 kind=0",
      "tandem.Library_Open_y object.rz-project -> 1",
      "tandem.Library_Base_y object.rz-project -> table",
  };
  EXPECT_EQ(veltratandem::TraceLines(), expected);
  VeltraTandem_ClearTrace();
}

}  // namespace
